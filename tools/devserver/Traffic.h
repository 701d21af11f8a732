#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sockline/TcpServer.h"

// The development server's traffic mode, for long runs of the client against
// a hall script that checks what it receives (the soak hall). On the hall
// connection it sends numbered messages at a steady rate, with a burst and a
// round of faults each cycle; on the game connection a slower stream of its
// own; it checks the echoes the hall sends back, counts the picture
// connection's messages and keep-alives, and prints the figures at the end.
//
// Traffic message (command kTrafficHall or kTrafficGame): u32 sequence number,
// u32 length n, n filler bytes (byte i is (31 * seq + 7 * i + 13) mod 256),
// u32 checksum (Adler-32 of the 8 + n bytes before it). The numbers of each
// stream run on across reconnects; a message cut by a fault is sent again
// whole on the next connection, so a hall that keeps count sees every number
// once. After the identity the hall receives kHello (u16 port of the game
// listener) and echoes a share of the traffic unchanged; every second it sends
// kReport (u32 fields, see Traffic::HallReport).
//
// Faults, each once a cycle at a fixed point of it: the hall connection closed
// between messages, closed in the middle of a message, reset in the middle of
// a message, one message written a byte at a time, the picture server not
// reading for a while (the client's sends fill the socket buffers), the game
// connection closed, and the hall connection closed with reconnects refused
// for longer than the keep-alive period.
namespace devserver {

constexpr uint32_t kTrafficHall = 300;
constexpr uint32_t kTrafficGame = 310;
constexpr uint32_t kTrafficHello = 301;
constexpr uint32_t kTrafficReport = 302;
constexpr uint32_t kTrafficPicture = 303;

struct TrafficOptions {
    bool enabled = false;
    double seconds = 60;         // how long traffic flows; then a quiet while and the figures
    double quietSeconds = 5;     // after the traffic: the hall's last report arrives
    double cycleSeconds = 60;    // one burst and one round of faults each cycle
    double rate = 200;           // hall messages a second
    double gameRate = 20;        // game messages a second
    uint32_t burst = 2000;       // messages of each cycle's burst
    double stallSeconds = 20;    // the picture server not reading
    double hallDownSeconds = 17; // reconnects refused (longer than the 15 s keep-alive period)
    std::string reportFile;      // where the figures go too (empty: standard output only)
};

// The payload of traffic message `seq` (what the hall must receive and echo).
std::vector<uint8_t> TrafficPayload(uint32_t seq);
uint32_t Adler32(const uint8_t* data, size_t size);

class Traffic {
public:
    // The counters of the hall's report, in order.
    struct HallReport {
        uint32_t received = 0, duplicated = 0, corrupted = 0, gaps = 0, echoed = 0;
        uint32_t gameReceived = 0, gameDuplicated = 0, gameCorrupted = 0, gameGaps = 0;
        uint32_t picturesSent = 0, spare = 0, longestFrameMs = 0;
        uint32_t hallReconnects = 0, gameReconnects = 0, cycles = 0, cycleErrors = 0;
    };

    Traffic(TrafficOptions options, std::FILE* log);
    ~Traffic();
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;

    // Starts the traffic; the hall is told the game listener's port.
    void Start(unsigned gamePort);
    void Stop();
    // Whether the traffic and its quiet while are over (the figures printed).
    bool Done() const { return m_done.load(); }

    // From the listeners' threads.
    bool RefusesHall() const;
    void OnIdentity(int kind, sockline::ServerConnection& connection);
    void OnClosed(sockline::ServerConnection& connection);
    // A message of the traffic's own commands; false for any other.
    bool OnMessage(int kind, sockline::ServerConnection& connection, uint32_t command, const uint8_t* data,
                   uint32_t size);
    void OnKeepAlive(int kind, bool wellFormed);
    // The picture listener calls this before it handles a message: it returns
    // once the picture server reads again.
    void WaitWhilePictureStalls();

private:
    struct Stream {
        Stream(const char* streamName, uint32_t streamCommand) : name(streamName), command(streamCommand) {}
        const char* name;
        uint32_t command;
        double rate = 0;
        sockline::ServerConnection* connection = nullptr;
        uint32_t nextSeq = 0;
        uint64_t sent = 0;
        double tokens = 0;
        int connects = 0;
        double connectedSince = -1;
        double connectedSeconds = 0;
        double downSince = -1;
        double longestDown = 0;
        int keepAlives = 0;
        int keepAlivesBad = 0;
        std::vector<int> keepAlivesByCycle; // seen in each cycle of the traffic
    };
    enum class FaultKind {
        kBurst,
        kHallClosed,
        kByteAtATime,
        kHallClosedMidMessage,
        kPictureStall,
        kHallResetMidMessage,
        kGameClosed,
        kHallDown,
    };
    struct Fault {
        FaultKind kind;
        const char* name;
        double at; // fraction of the cycle
        int times = 0;
        std::string outcome;
    };

    void Run();
    double Now() const;
    void Tick(double now);
    void SendDue(Stream& stream, double dt);
    bool SendOne(Stream& stream);
    void Detach(Stream& stream, double now);
    void Inject(size_t fault, double now);
    void Report();
    void Log(const char* format, ...) const;

    TrafficOptions m_options;
    unsigned m_gamePort = 0;
    std::FILE* m_log;
    std::chrono::steady_clock::time_point m_start;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Stream m_hall{"hall", kTrafficHall};
    Stream m_game{"game", kTrafficGame};
    std::vector<Fault> m_faults;
    int m_cycle = -1;
    size_t m_nextFault = 0;
    double m_refuseHallUntil = -1;
    double m_stallUntil = -1;
    bool m_burstDone = false;
    // Echoes: right, wrong (bytes differ from what was sent under that number),
    // and of a number never sent.
    uint64_t m_echoes = 0, m_echoesWrong = 0;
    uint64_t m_reports = 0;
    HallReport m_report;
    uint64_t m_pictures = 0, m_pictureBytes = 0, m_picturesDuringStall = 0;
    double m_lastPictureStallEnd = -1;
    mutable int m_hallRefused = 0;
};

} // namespace devserver
