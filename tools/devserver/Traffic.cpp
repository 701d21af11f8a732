/*
 * Sends numbered messages to the hall and game connections from one thread, disturbs them with
 * timed faults, and tallies what comes back until the figures are printed. The listeners' threads
 * hand over connections, echoes, reports and keep-alives, and the sending thread picks up the
 * connections they registered. Both sides share the streams and counters under m_lock, which the
 * sending thread gives up only while it waits. A stream's number moves on only after its message
 * was handed over whole, so a number cut short goes out again after a reconnect.
 */
#include "Traffic.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "sockline/MessageCutter.h"

namespace devserver {

namespace {

// At the default 200 messages a second, one tick of 5 ms earns 200 * 0.005 = 1 hall message.
constexpr double kTickSeconds = 0.005;
// Used for the printed figures alone: a cycle of 60 s shows as 60 / 15 = 4.0 periods. It sets no
// timer.
constexpr double kKeepAlivePeriod = 15.0;
// Must equal the number of targets in OnMessage; a report therefore needs at least 4 * 16 = 64
// bytes.
constexpr int kReportFields = 16;

// Shifting makes the byte order little-endian on every host: 300 (0x12C) goes out as 2C 01 00 00.
void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Puts the eight header bytes, command then length, before the payload. The length leaves out the
// header itself.
std::vector<uint8_t> Framed(uint32_t command, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes;
    bytes.reserve(sockline::kHeaderSize + payload.size());
    PutLE32(bytes, command);
    PutLE32(bytes, static_cast<uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace

// The second sum adds up the first one's running values, so swapped bytes change the result.
// Reducing at each step keeps both below 65521, so each fits its 16-bit half. The single byte 0x61
// gives a = 98 and b = 98, hence 0x00620062; no bytes give 1.
uint32_t Adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Depends on the number alone, so OnMessage can rebuild what was sent instead of storing it, and a
// message sent again has the same bytes. Number 0 has 4 filler bytes (13, 20, 27, 34); number 1
// has 4 + 37 = 41, which makes a payload of 53 bytes and 61 with the header.
std::vector<uint8_t> TrafficPayload(uint32_t seq) {
    // Lengths from 4 to 100 bytes, so that faults cut messages at every place.
    const uint32_t length = 4 + (seq * 37u) % 97u;
    std::vector<uint8_t> payload;
    payload.reserve(12 + length);
    PutLE32(payload, seq);
    PutLE32(payload, length);
    for (uint32_t i = 0; i < length; ++i)
        payload.push_back(static_cast<uint8_t>((31u * seq + 7u * i + 13u) % 256u));
    PutLE32(payload, Adler32(payload.data(), payload.size()));
    return payload;
}

Traffic::Traffic(TrafficOptions options, std::FILE* log) : m_options(std::move(options)), m_log(log) {
    m_hall.rate = m_options.rate;
    m_game.rate = m_options.gameRate;
    // Keep these in ascending order of their cycle fraction: Tick walks the table forward and
    // stops at the first one not yet due, so an entry out of order would run late.
    m_faults = {
        {FaultKind::kBurst, "burst", 0.05, 0, {}},
        {FaultKind::kHallClosed, "hall closed between messages", 0.15, 0, {}},
        {FaultKind::kByteAtATime, "hall message written a byte at a time", 0.25, 0, {}},
        {FaultKind::kHallClosedMidMessage, "hall closed in the middle of a message", 0.35, 0, {}},
        {FaultKind::kPictureStall, "picture server not reading", 0.45, 0, {}},
        {FaultKind::kHallResetMidMessage, "hall reset in the middle of a message", 0.55, 0, {}},
        {FaultKind::kGameClosed, "game connection closed", 0.62, 0, {}},
        {FaultKind::kHallDown, "hall down past a keep-alive", 0.68, 0, {}},
    };
}

Traffic::~Traffic() {
    Stop();
}

// The clock's origin has to be set before the thread starts, because Run measures everything from
// it. The lock covers the port, which OnIdentity reads on a listener's thread.
void Traffic::Start(unsigned gamePort) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gamePort = gamePort;
        m_start = std::chrono::steady_clock::now();
    }
    m_thread = std::thread([this] { Run(); });
}

// The flag is set without the lock, so a notification can fall just before a wait begins. The
// waits all have a time limit, so that costs a short delay and not a hang. Calling this again, or
// without Start, joins nothing.
void Traffic::Stop() {
    m_stop = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// Seconds since Start, on a clock that changes to the system time don't move.
double Traffic::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

// Callers hold m_lock, which keeps this class's lines from mixing with each other. Without a log
// file nothing is written, but Report still prints.
void Traffic::Log(const char* format, ...) const {
    if (m_log == nullptr)
        return;
    std::fputs("devserver: traffic: ", m_log);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_log, format, args);
    va_end(args);
    std::fputc('\n', m_log);
    std::fflush(m_log);
}

// The limit starts at -1, so nothing is refused until the hall-down fault sets it. Each refusal is
// counted for the report, which is why the counter is mutable.
bool Traffic::RefusesHall() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (Now() < m_refuseHallUntil) {
        ++m_hallRefused;
        return true;
    }
    return false;
}

void Traffic::OnIdentity(int kind, sockline::ServerConnection& connection) {
    if (kind != 1 && kind != 4)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    Stream& stream = kind == 1 ? m_hall : m_game;
    const double now = Now();
    // A new connection can arrive before the old one's closing was noticed. Detaching the old one
    // first books its connected time and sets the start of the downtime to now.
    if (stream.connection != nullptr)
        Detach(stream, now);
    // The stream borrows this pointer and doesn't own it; OnClosed has to clear it before the
    // connection goes away.
    stream.connection = &connection;
    stream.connectedSince = now;
    // Starting without tokens keeps the new connection from getting a flood of messages for the
    // time it was down.
    stream.tokens = 0;
    // The count is tested before it is raised, so the first connection isn't logged as a
    // reconnect.
    if (stream.connects++ > 0 && stream.downSince >= 0) {
        const double down = now - stream.downSince;
        stream.longestDown = std::max(stream.longestDown, down);
        Log("%s connected again after %.2f s; the stream goes on at %u", stream.name, down, stream.nextSeq);
    }
    // Sent while m_lock is held, so the hello goes out before any traffic message on this
    // connection. The port is little-endian: 8080 (0x1F90) becomes 90 1F.
    if (kind == 1) {
        std::vector<uint8_t> hello = {static_cast<uint8_t>(m_gamePort),
                                      static_cast<uint8_t>(m_gamePort >> 8)};
        std::vector<uint8_t> bytes = Framed(kTrafficHello, hello);
        if (!connection.Send(bytes.data(), bytes.size()))
            Detach(stream, now);
    }
}

void Traffic::OnClosed(sockline::ServerConnection& connection) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Comparing pointers means that a late notice for a connection already replaced leaves its
    // successor attached.
    for (Stream* stream : {&m_hall, &m_game})
        if (stream->connection == &connection)
            Detach(*stream, Now());
}

// The caller holds m_lock. A failed send, a fault and OnClosed may each report the same loss; the
// null check lets the first one count, so connected time isn't added twice and the downtime keeps
// its true start.
void Traffic::Detach(Stream& stream, double now) {
    if (stream.connection == nullptr)
        return;
    stream.connection = nullptr;
    stream.connectedSeconds += now - stream.connectedSince;
    stream.downSince = now;
}

bool Traffic::OnMessage(int kind, sockline::ServerConnection&, uint32_t command, const uint8_t* data,
                        uint32_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (kind == 7 && command == kTrafficPicture) {
        ++m_pictures;
        m_pictureBytes += size;
        return true;
    }
    if (kind == 1 && command == kTrafficHall) {
        // An echo: the bytes sent under its number.
        uint32_t seq = size >= 4 ? sockline::ReadLE32(data) : 0;
        // A number not sent yet is wrong whatever its bytes. An echo too short to hold a number is
        // read as 0 and is wrong by its size.
        bool right = size >= 4 && seq < m_hall.nextSeq;
        if (right) {
            std::vector<uint8_t> expected = TrafficPayload(seq);
            right = expected.size() == size && std::memcmp(expected.data(), data, size) == 0;
        }
        ++(right ? m_echoes : m_echoesWrong);
        if (!right)
            Log("echo of %u bytes (number %u) is not what was sent", size, seq);
        return true;
    }
    if (kind == 1 && command == kTrafficReport) {
        // A short report is dropped but still answered with true, since the command belongs to the
        // traffic. Bytes beyond the 16 fields are ignored.
        if (size < 4 * kReportFields) {
            Log("short report (%u bytes)", size);
            return true;
        }
        uint32_t fields[kReportFields];
        for (int i = 0; i < kReportFields; ++i)
            fields[i] = sockline::ReadLE32(data + 4 * i);
        HallReport& r = m_report;
        // The order here is the order on the wire. Each report replaces the one before instead of
        // adding to it, so the sender has to keep running totals.
        uint32_t* targets[kReportFields] = {
            &r.received,       &r.duplicated,     &r.corrupted, &r.gaps,         &r.echoed, &r.gameReceived,
            &r.gameDuplicated, &r.gameCorrupted,  &r.gameGaps,  &r.picturesSent, &r.spare,  &r.longestFrameMs,
            &r.hallReconnects, &r.gameReconnects, &r.cycles,    &r.cycleErrors};
        for (int i = 0; i < kReportFields; ++i)
            *targets[i] = fields[i];
        ++m_reports;
        return true;
    }
    return false;
}

void Traffic::OnKeepAlive(int kind, bool wellFormed) {
    std::lock_guard<std::mutex> lock(m_lock);
    Stream* stream = kind == 1 ? &m_hall : kind == 4 ? &m_game : nullptr;
    if (stream == nullptr)
        return;
    ++(wellFormed ? stream->keepAlives : stream->keepAlivesBad);
    // The cycle is -1 before the first tick, which can't be an index. Keep-alives in the quiet
    // while count in the total but in no cycle.
    if (m_cycle >= 0 && Now() < m_options.seconds) {
        // Cycles without a keep-alive are filled with zeros: if the first one after cycle 0 comes
        // in cycle 3, the list grows from 1 to 4 entries.
        if (stream->keepAlivesByCycle.size() <= static_cast<size_t>(m_cycle))
            stream->keepAlivesByCycle.resize(static_cast<size_t>(m_cycle) + 1, 0);
        ++stream->keepAlivesByCycle[static_cast<size_t>(m_cycle)];
    }
}

void Traffic::WaitWhilePictureStalls() {
    bool waited = false;
    std::unique_lock<std::mutex> lock(m_lock);
    // Nothing signals the end of a stall, so the time is checked again every 50 ms. The wait gives
    // up m_lock, so traffic goes on meanwhile, and Stop ends it early.
    while (!m_stop.load() && Now() < m_stallUntil) {
        waited = true;
        m_wake.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (waited)
        ++m_picturesDuringStall;
}

void Traffic::Run() {
    double last = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop.load()) {
        m_wake.wait_for(lock, std::chrono::duration<double>(kTickSeconds));
        const double now = Now();
        if (now >= m_options.seconds) {
            // With 60 s of traffic and 5 s of quiet the figures come at 65 s, once. The done flag
            // is set after Report, so whoever sees it can rely on the figures being printed. The
            // loop then idles until Stop.
            if (now >= m_options.seconds + m_options.quietSeconds && !m_done.load()) {
                Report();
                m_done = true;
            }
            continue;
        }
        Tick(now);
        // The time was taken before Tick, so a fault that holds the thread for 0.5 s is made up on
        // the next pass: about 0.505 s * 200 = 101 hall messages.
        SendDue(m_hall, now - last);
        SendDue(m_game, now - last);
        last = now;
    }
}

void Traffic::Tick(double now) {
    const int cycle = static_cast<int>(now / m_options.cycleSeconds);
    if (cycle != m_cycle) {
        m_cycle = cycle;
        m_nextFault = 0;
    }
    const double phase = now - cycle * m_options.cycleSeconds;
    // A loop, so that several faults that fell due during a slow pass all get their turn. The
    // index moves on even when Inject leaves a fault out, so it isn't tried again in that cycle.
    // At 130 s with cycles of 60 s, this is cycle 2 at phase 10 s, and the faults at 3 s and 9 s
    // are due.
    while (m_nextFault < m_faults.size() && phase >= m_faults[m_nextFault].at * m_options.cycleSeconds)
        Inject(m_nextFault++, now);
}

void Traffic::SendDue(Stream& stream, double dt) {
    if (stream.connection == nullptr) {
        stream.tokens = 0;
        return;
    }
    // Fractions carry over: 20 messages a second earn 0.1 a tick, so one goes out every ten ticks.
    // The cap is one second's worth, but at least 1, or a rate below one a second could never
    // reach a whole message.
    stream.tokens = std::min(stream.tokens + stream.rate * dt, std::max(1.0, stream.rate));
    while (stream.tokens >= 1.0 && stream.connection != nullptr) {
        if (!SendOne(stream))
            break;
        stream.tokens -= 1.0;
    }
}

// The caller holds m_lock and has checked the connection. An echo can't be judged before the
// number has moved on, because OnMessage waits for the same lock.
bool Traffic::SendOne(Stream& stream) {
    std::vector<uint8_t> bytes = Framed(stream.command, TrafficPayload(stream.nextSeq));
    if (!stream.connection->Send(bytes.data(), bytes.size())) {
        Detach(stream, Now());
        return false;
    }
    ++stream.nextSeq;
    ++stream.sent;
    return true;
}

// Entered and left with m_lock held, though some faults give it up for a while; after such a wait
// the hall's connection may be gone or replaced. A fault that finds no connection returns early
// and isn't counted.
void Traffic::Inject(size_t index, double now) {
    Fault& fault = m_faults[index];
    const FaultKind kind = fault.kind;
    // A fault whose effect would outlast the traffic is left out: the hall must be
    // back for its last report.
    const double left = m_options.seconds - now;
    // With the default 60 s of traffic, the hall goes down at 0.68 * 60 = 40.8 s. That leaves 19.2
    // s, less than the 17 + 3 = 20 s needed, so this fault is left out.
    const double lasts = kind == FaultKind::kHallDown       ? m_options.hallDownSeconds + 3
                         : kind == FaultKind::kPictureStall ? m_options.stallSeconds + 1
                                                                : 3;
    if (left < lasts)
        return;
    Stream& hall = m_hall;
    // Takes over the lock Run already holds, so that the wait can open it to the listeners'
    // threads. Without the release at the end, the destructor would unlock the mutex while Run
    // still counts on holding it.
    auto unlocked = [this](double seconds) {
        std::unique_lock<std::mutex> relock(m_lock, std::adopt_lock);
        m_wake.wait_for(relock, std::chrono::duration<double>(seconds));
        relock.release();
    };
    if (kind == FaultKind::kBurst) {
        if (hall.connection == nullptr)
            return;
        std::vector<uint8_t> burst;
        for (uint32_t i = 0; i < m_options.burst; ++i) {
            std::vector<uint8_t> bytes = Framed(hall.command, TrafficPayload(hall.nextSeq + i));
            burst.insert(burst.end(), bytes.begin(), bytes.end());
        }
        // The numbers move on for the whole burst or not at all; after a failure they are all sent
        // again on the next connection.
        if (!hall.connection->Send(burst.data(), burst.size())) {
            Detach(hall, now);
            return;
        }
        hall.nextSeq += m_options.burst;
        hall.sent += m_options.burst;
        fault.outcome = std::to_string(m_options.burst) + " messages, " + std::to_string(burst.size()) +
                        " bytes in one write";
    } else if (kind == FaultKind::kHallClosed || kind == FaultKind::kHallDown) {
        if (hall.connection == nullptr)
            return;
        // Only whole messages are handed over before this point, so the cut falls on a message
        // boundary. Detaching at once keeps SendDue, later in the same pass, off the closed
        // connection.
        hall.connection->Close();
        Detach(hall, now);
        if (kind == FaultKind::kHallDown)
            m_refuseHallUntil = now + m_options.hallDownSeconds;
    } else if (kind == FaultKind::kHallClosedMidMessage || kind == FaultKind::kHallResetMidMessage) {
        const bool reset = kind == FaultKind::kHallResetMidMessage;
        if (reset)
            unlocked(0.5); // what was sent is read before the reset throws queued bytes away
        // Read after the half-second wait, not before it, since the connection may have changed in
        // between.
        sockline::ServerConnection* connection = hall.connection;
        if (connection == nullptr)
            return;
        std::vector<uint8_t> bytes = Framed(hall.command, TrafficPayload(hall.nextSeq));
        // The smallest message has 24 bytes, so at least 12 go out and the cut falls behind the
        // eight-byte header. The number isn't moved on, so the message goes again whole.
        connection->Send(bytes.data(), bytes.size() / 2);
        if (reset)
            connection->Reset();
        else
            connection->Close();
        Detach(hall, Now());
    } else if (kind == FaultKind::kByteAtATime) {
        sockline::ServerConnection* connection = hall.connection;
        if (connection == nullptr)
            return;
        std::vector<uint8_t> bytes = Framed(hall.command, TrafficPayload(hall.nextSeq));
        const double began = Now();
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (hall.connection != connection || !connection->Send(&bytes[i], 1)) {
                // Cut short: the number goes again whole on the next connection.
                Detach(hall, Now());
                return;
            }
            // The pause opens the lock, so a closing can be noticed between two bytes. Ordinary
            // messages can't slip in, since SendDue runs on this same thread. The longest message,
            // 120 bytes, takes about 0.36 s.
            unlocked(0.003);
        }
        ++hall.nextSeq;
        ++hall.sent;
        char text[64];
        std::snprintf(text, sizeof(text), "%zu bytes over %.2f s", bytes.size(), Now() - began);
        fault.outcome = text;
    } else if (kind == FaultKind::kPictureStall) {
        // Only sets the time; the picture listener's thread does the waiting in
        // WaitWhilePictureStalls, so the other streams keep running.
        m_stallUntil = now + m_options.stallSeconds;
        m_lastPictureStallEnd = m_stallUntil;
    } else if (kind == FaultKind::kGameClosed) {
        if (m_game.connection == nullptr)
            return;
        m_game.connection->Close();
        Detach(m_game, now);
    }
    ++fault.times;
    Log("%s at %.1f s", fault.name, now);
}

void Traffic::Report() {
    const double now = Now();
    // Books the time of connections still open. Moving their start to now keeps a later Detach
    // from adding the same time again.
    for (Stream* stream : {&m_hall, &m_game})
        if (stream->connection != nullptr) {
            stream->connectedSeconds += now - stream->connectedSince;
            stream->connectedSince = now;
        }
    const HallReport& r = m_report;
    // Signed, because a hall that counts duplicates as received can report more than was sent: 100
    // sent and 103 received give -3, not a huge number.
    const long long lost = static_cast<long long>(m_hall.sent) - r.received;
    const long long gameLost = static_cast<long long>(m_game.sent) - r.gameReceived;
    std::string text;
    // Collects the text so that standard output and the report file get the same. A line is cut at
    // 511 characters, and the values must match the format, which isn't checked here.
    auto line = [&text](const char* format, auto... values) {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), format, values...);
        text += buffer;
        text += '\n';
    };
    line("soak: traffic %.0f s, cycle %.0f s, %.0f hall and %.0f game messages a second, bursts of %u",
         m_options.seconds, m_options.cycleSeconds, m_options.rate, m_options.gameRate, m_options.burst);
    line("soak: hall messages sent %llu received %u lost %lld duplicated %u corrupted %u gaps %u",
         static_cast<unsigned long long>(m_hall.sent), r.received, lost, r.duplicated, r.corrupted, r.gaps);
    line("soak: game messages sent %llu received %u lost %lld duplicated %u corrupted %u gaps %u",
         static_cast<unsigned long long>(m_game.sent), r.gameReceived, gameLost, r.gameDuplicated,
         r.gameCorrupted, r.gameGaps);
    line("soak: echoes sent by the hall %u, received right %llu, wrong %llu", r.echoed,
         static_cast<unsigned long long>(m_echoes), static_cast<unsigned long long>(m_echoesWrong));
    // Keep-alives come on the client's 15 s timer: a cycle holds a fixed number
    // of its periods, and one that falls due while the connection is down is
    // not sent later. The whole cycles (not the first, not a last partial one)
    // show the least and the most a cycle got.
    const int wholeCycles = static_cast<int>(m_options.seconds / m_options.cycleSeconds);
    for (Stream* stream : {&m_hall, &m_game}) {
        // Both stay at -1 when there are fewer than two whole cycles, as with 60 s of traffic in
        // cycles of 60 s. Counts of 4, 3 and 4 print as 3 to 4.
        int least = -1, most = -1;
        for (int c = 1; c < wholeCycles; ++c) {
            const int n = static_cast<size_t>(c) < stream->keepAlivesByCycle.size()
                              ? stream->keepAlivesByCycle[static_cast<size_t>(c)]
                              : 0;
            least = least < 0 || n < least ? n : least;
            most = n > most ? n : most;
        }
        line("soak: %s keep-alives seen %d (malformed %d), %d to %d a cycle of %.0f s (%.1f periods of %.0f "
             "s); "
             "%.0f s connected; connects %d, longest down %.1f s",
             stream->name, stream->keepAlives, stream->keepAlivesBad, least, most, m_options.cycleSeconds,
             m_options.cycleSeconds / kKeepAlivePeriod, kKeepAlivePeriod, stream->connectedSeconds,
             stream->connects, stream->longestDown);
    }
    line("soak: hall reconnects %u, game reconnects %u, reconnects refused while the hall was down %d",
         r.hallReconnects, r.gameReconnects, m_hallRefused);
    line("soak: pictures sent by the hall %u, received %llu (%llu bytes), %llu waited for the stalled server",
         r.picturesSent, static_cast<unsigned long long>(m_pictures),
         static_cast<unsigned long long>(m_pictureBytes),
         static_cast<unsigned long long>(m_picturesDuringStall));
    line("soak: longest frame of the hall %u ms; create-and-release cycles %u (failed %u); reports %llu",
         r.longestFrameMs, r.cycles, r.cycleErrors, static_cast<unsigned long long>(m_reports));
    for (const Fault& fault : m_faults)
        line("soak: fault \"%s\": %d times%s%s", fault.name, fault.times, fault.outcome.empty() ? "" : "; ",
             fault.outcome.c_str());
    // At least one report is required, since without one the hall's counters are just their
    // initial zeros. Gaps, keep-alives and failed cycles are printed but don't affect the verdict.
    const bool clean = lost == 0 && gameLost == 0 && r.duplicated == 0 && r.corrupted == 0 &&
                       r.gameDuplicated == 0 && r.gameCorrupted == 0 && m_echoesWrong == 0 && m_reports > 0;
    line("soak: messages %s", clean ? "ok" : "FAILED");
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    // An existing file is replaced. If it can't be opened, the figures remain on standard output
    // alone.
    if (!m_options.reportFile.empty())
        if (std::FILE* file = std::fopen(m_options.reportFile.c_str(), "w")) {
            std::fputs(text.c_str(), file);
            std::fclose(file);
        }
}

} // namespace devserver
