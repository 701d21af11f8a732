// The development server program: see DevServer.h and --help.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"

namespace {

// Set by the signal handler and polled by the wait loop in main. It goes from false to true and is
// not cleared again, so a second signal changes nothing.
std::atomic<bool> g_stop{false};

// Only stores the flag: a handler can interrupt the program at any point, even inside the
// allocator or a locked stream, so printing or closing sockets here could deadlock. The server is
// stopped later by main, on its own thread, once its loop sees the flag.
void OnSignal(int) {
    g_stop = true;
}

// The caller picks the stream: standard output when the text was asked for, standard error when it
// follows a wrong command line, so a script that reads standard output is not handed usage text as
// data. Adjacent literals join into one string, so each line needs its own \n.
void PrintUsage(std::FILE* out) {
    std::fputs("usage: devserver [--login PORT --accounts FILE] [--hall PORT] [--game PORT] [--pic PORT]\n"
               "                 [--video PORT] [options]\n"
               "\n"
               "A development server that speaks the platform's protocol: every message is a\n"
               "u32 command, a u32 payload length and the payload, little-endian. The hall,\n"
               "game and picture listeners ask every new connection for its identity (command\n"
               "5 whose payload byte names the listener's kind: hall 1, game 4, picture 7),\n"
               "check the answer (command 6: u32 id and 33 UTF-16 units of code id), and count\n"
               "keep-alives (command 4294967294). For each listener it prints one line on\n"
               "standard output,\n"
               "  devserver: <login|hall|game|picture|video> listening on <host>:<port>\n"
               "and it logs connections, logins, identities, video logins and keep-alives on\n"
               "standard error.\n"
               "\n"
               "The login server answers the login request (command 2: account-kind byte,\n"
               "account in 13 UTF-16 units, password MD5 in 33 UTF-16 units) with the reply\n"
               "(command 3: 16 bytes, the result 1 ok, 2 wrong password, 3 banned, 4 no such\n"
               "account, then after a success the 227-byte player block with a fresh code id)\n"
               "and, after a success, the server list (command 4: 40-byte entries of u16 kind\n"
               "1 hall, 7 picture, 3 video relay, u16 port, 18 UTF-16 units of address) naming\n"
               "this server's own hall, picture and video listeners. While it runs, the other\n"
               "listeners accept only identities whose code id it handed out, for that user id;\n"
               "any other identity closes the connection.\n"
               "\n"
               "The video relay takes the video-chat kit's login (command 1: u32 id, u32\n"
               "length, then the code id's bytes in the client's code page), checks it in the\n"
               "same way (a refused or malformed login closes the connection) and counts it;\n"
               "it logs the id, never the code id.\n"
               "\n"
               "Accounts file (UTF-8; one account a line; blank lines and lines starting with\n"
               "'#' are skipped):\n"
               "  <account> <password MD5> <user id> [Field=Value ...]\n"
               "the account has 1 to 12 characters, the MD5 is 32 hex digits of the password's\n"
               "bytes in the client's code page (GBK), the user id a 32-bit number. Fields of\n"
               "the player block: numbers Sex Type Level Money Charm OnLinTime RisLevTime\n"
               "Condition Head SMoney Gold Coin SGold SCoin SHead Board DesType Escape Show;\n"
               "texts ACCName (default: the account) NickName District Description (no\n"
               "spaces); Banned=1 answers every login of the account with result 3. Example:\n"
               "  demo e10adc3949ba59abbe56e057f20f883e 10001 NickName=Demo Money=500\n"
               "\n"
               "Listeners (at least one; port 0 lets the system choose a free port):\n"
               "  --login PORT         the login server (needs --accounts)\n"
               "  --accounts FILE      the login server's accounts\n"
               "  --hall PORT          the hall server\n"
               "  --game PORT          the game server\n"
               "  --pic PORT           the picture server\n"
               "  --video PORT         the video relay (takes the video-chat kit's logins)\n"
               "  --host ADDRESS       the address to listen on (default 127.0.0.1; loopback only\n"
               "                       is what this server is meant for)\n"
               "\n"
               "Test modes:\n"
               "  --echo               send every other command back unchanged\n"
               "  --burst N            send N packets to each new connection (after the identity\n"
               "                       request); each holds u32 sequence, u32 listener kind and\n"
               "                       zero bytes up to --burst-size\n"
               "  --burst-size BYTES   payload size of the burst packets (default 8, at least 8)\n"
               "  --burst-command N    their command (default 100)\n"
               "  --close-after BYTES  close a connection once this many bytes were sent to it,\n"
               "                       cutting a message if need be\n"
               "  --no-server-list     a successful login gets no server list\n"
               "  --short-reply        a successful login's reply ends after its result byte,\n"
               "                       without the player block (the server list follows)\n"
               "  --stall-header       send half a message header to each new connection, then\n"
               "                       nothing (no identity request)\n"
               "  --no-identity        do not ask for the identity\n"
               "  --identity-byte N    the payload byte of the identity request (default: the\n"
               "                       listener's kind)\n"
               "  --max-message BYTES  longest message accepted, header included (default 16 MiB)\n"
               "\n"
               "Traffic mode (a long run against the soak hall; see bench/soak.sh):\n"
               "  --traffic SECONDS    send the hall numbered, checksummed messages (command 300)\n"
               "                       for this long, with a burst and a round of faults each\n"
               "                       cycle, and the game connection a stream of its own\n"
               "                       (command 310); then wait 5 s for the hall's last report,\n"
               "                       print the figures (lines starting \"soak:\") and stop\n"
               "  --traffic-cycle S    the cycle (default 60): burst, hall closed, a message\n"
               "                       written a byte at a time, hall closed and hall reset in\n"
               "                       the middle of a message, picture server not reading,\n"
               "                       game closed, hall down (reconnects refused) past a\n"
               "                       keep-alive\n"
               "  --traffic-rate N     hall messages a second (default 200)\n"
               "  --traffic-burst N    messages of each burst (default 2000)\n"
               "  --traffic-stall S    seconds the picture server does not read (default 20)\n"
               "  --traffic-report F   write the figures to file F too\n"
               "\n"
               "Other:\n"
               "  --duration SECONDS   stop by itself after this long (default: run until\n"
               "                       interrupted)\n"
               "  --verbose            log every message\n"
               "  --help               this text\n"
               "\n"
               "Exit status: 0 after a clean stop, 1 when a listener cannot be opened, 2 for a\n"
               "wrong command line.\n",
               out);
}

} // namespace

// Works in a fixed order: parse the whole command line, check the combination of options, load the
// accounts, then build and start the server. A mistake in the first three steps returns 2 before
// the server exists; a failed start returns 1.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    devserver::Options options;
    // Seconds to run; 0 means no limit, which is why --duration accepts nothing below 1.
    long long duration = 0;
    std::string accountsFile;
    for (size_t i = 0; i < args.size(); ++i) {
        // Refers to the option's own element and stays there when i moves on to the value, so
        // later comparisons and messages still see the option's name.
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        // Reads the number after the current option and steps i past it, so the loop does not take
        // it for an option of its own. With "--burst 50" at i = 3, args[4] is parsed and i becomes
        // 4; the loop's ++i then goes on to 5. On a missing or bad number it prints the accepted
        // range itself and leaves i alone, so callers just return 2.
        auto value = [&](long long low, long long high, long long& out) {
            if (i + 1 >= args.size() || !devserver::ParseInteger(args[i + 1], low, high, out)) {
                std::fprintf(stderr, "devserver: %s needs a number from %lld to %lld\n", arg.c_str(), low,
                             high);
                return false;
            }
            ++i;
            return true;
        };
        // Common landing place for each numeric option. It is wider than the fields it is copied
        // to, so values up to 4294967295 arrive whole and the range given to value() makes the
        // later cast lossless.
        long long n = 0;
        // The five port options share one range check, and the chained conditional then selects
        // the field to assign. "--game 9000" stores 9000 in gamePort. The last branch, picPort, is
        // reached by --pic alone, because the outer test lets in just these five names; a new port
        // option must be added in both places.
        if (arg == "--hall" || arg == "--game" || arg == "--pic" || arg == "--login" || arg == "--video") {
            if (!value(0, 65535, n))
                return 2;
            (arg == "--hall"    ? options.hallPort
             : arg == "--game"  ? options.gamePort
             : arg == "--login" ? options.loginPort
             : arg == "--video" ? options.videoPort
                                : options.picPort) = static_cast<int>(n);
        } else if (arg == "--accounts") {
            if (i + 1 >= args.size()) {
                std::fputs("devserver: --accounts needs a file\n", stderr);
                return 2;
            }
            // Just remembered here and loaded after the loop, so --accounts and --login may come
            // in either order.
            accountsFile = args[++i];
        } else if (arg == "--short-reply") {
            options.shortLoginReply = true;
        } else if (arg == "--no-server-list") {
            // This switch and --no-identity turn off something that is on by default, so they
            // store false where the other switches store true.
            options.sendServerList = false;
        } else if (arg == "--host") {
            if (i + 1 >= args.size()) {
                std::fputs("devserver: --host needs an address\n", stderr);
                return 2;
            }
            options.host = args[++i];
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--burst") {
            if (!value(0, 100000000, n))
                return 2;
            options.burstCount = static_cast<uint32_t>(n);
        } else if (arg == "--burst-size") {
            // The lower limit is 8 because each burst packet starts with two u32 values, its
            // sequence number and the listener kind; a smaller payload could not hold them.
            if (!value(8, 16 * 1024 * 1024, n))
                return 2;
            options.burstSize = static_cast<uint32_t>(n);
        } else if (arg == "--burst-command") {
            // A command is a full u32 on the wire, so the whole unsigned range is accepted.
            if (!value(0, 0xFFFFFFFFLL, n))
                return 2;
            options.burstCommand = static_cast<uint32_t>(n);
        } else if (arg == "--close-after") {
            // The limit is 2 to the 40th, one TiB. The LL suffix matters: shifting a 32-bit int by
            // 40 is undefined.
            if (!value(0, 1LL << 40, n))
                return 2;
            options.closeAfterBytes = n;
        } else if (arg == "--stall-header") {
            options.stallHeader = true;
        } else if (arg == "--no-identity") {
            options.askIdentity = false;
        } else if (arg == "--identity-byte") {
            // The identity request carries this value in a single payload byte, hence 0 to 255.
            if (!value(0, 255, n))
                return 2;
            options.identityByte = static_cast<int>(n);
        } else if (arg == "--max-message") {
            // The size counts the header, which is two u32 values, so 8 is the length of a message
            // without payload and the smallest limit that lets any message through.
            if (!value(8, 0xFFFFFFFFLL, n))
                return 2;
            options.maxMessageSize = static_cast<uint32_t>(n);
        } else if (arg == "--duration") {
            // At most one week: 7 * 24 * 3600 is 604800 seconds.
            if (!value(1, 7 * 24 * 3600, n))
                return 2;
            duration = n;
        } else if (arg == "--traffic" || arg == "--traffic-cycle" || arg == "--traffic-stall") {
            // Three lengths of time in whole seconds share the range of --duration; the fields are
            // doubles, hence the cast.
            if (!value(1, 7 * 24 * 3600, n))
                return 2;
            (arg == "--traffic"         ? options.traffic.seconds
             : arg == "--traffic-cycle" ? options.traffic.cycleSeconds
                                        : options.traffic.stallSeconds) = static_cast<double>(n);
            // Only --traffic switches the mode on; the other two just adjust it. The "or" keeps an
            // earlier --traffic in force: for "--traffic 600 --traffic-cycle 30" the first option
            // sets enabled, and the second would clear it again if the comparison were assigned
            // alone.
            options.traffic.enabled = options.traffic.enabled || arg == "--traffic";
        } else if (arg == "--traffic-rate" || arg == "--traffic-burst") {
            // Zero is accepted for both.
            if (!value(0, 100000, n))
                return 2;
            // An if instead of the conditional used above, because the two fields differ in type:
            // rate is a double, burst a uint32_t, and a conditional over them would not give a
            // variable to assign to.
            if (arg == "--traffic-rate")
                options.traffic.rate = static_cast<double>(n);
            else
                options.traffic.burst = static_cast<uint32_t>(n);
        } else if (arg == "--traffic-report") {
            if (i + 1 >= args.size()) {
                std::fputs("devserver: --traffic-report needs a file\n", stderr);
                return 2;
            }
            options.traffic.reportFile = args[++i];
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            // Also reached by a plain word without dashes, as this program takes no positional
            // arguments. The message comes before the long usage text.
            std::fprintf(stderr, "devserver: unknown argument: %s\n", arg.c_str());
            PrintUsage(stderr);
            return 2;
        }
    }
    // A negative port means the option was not given. Zero cannot serve for that, since it asks
    // the system for a free port.
    if (options.hallPort < 0 && options.gamePort < 0 && options.picPort < 0 && options.loginPort < 0 &&
        options.videoPort < 0) {
        std::fputs("devserver: give at least one of --login, --hall, --game, --pic, --video\n", stderr);
        PrintUsage(stderr);
        return 2;
    }
    // True when exactly one of the two is present. "--login 0" alone gives true != false and is
    // refused, as is --accounts alone; both or neither pass.
    if ((options.loginPort >= 0) != !accountsFile.empty()) {
        std::fputs("devserver: --login and --accounts go together\n", stderr);
        return 2;
    }
    // Done before the server is built, because the server is constructed from options and the
    // accounts must already be in it.
    if (!accountsFile.empty()) {
        std::string error;
        if (!devserver::LoadAccounts(accountsFile, options.accounts, error)) {
            std::fprintf(stderr, "devserver: %s\n", error.c_str());
            return 2;
        }
    }

    // Installed before Start, so that an interrupt while the listeners are being opened is kept in
    // the flag and ends the loop at its first test, instead of killing the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    devserver::DevServer server(options, stderr);
    if (!server.Start())
        return 1;
    // Counted from the end of Start, so opening the listeners does not use up the time. The steady
    // clock is used because a change of the system time does not move it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(duration);
    // Ends on a signal, at the deadline or when the traffic run is done, whichever comes first.
    // The test for duration 0 has to precede the clock comparison: without a limit, end is the
    // moment the loop was reached and has already passed. The flag is looked at about every 50 ms,
    // so that is roughly the longest a stop request waits.
    while (!g_stop.load() && (duration == 0 || std::chrono::steady_clock::now() < end) &&
           !server.TrafficDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Called before the last message, so "stopped" appears when the shutdown call has returned.
    server.Stop();
    std::fputs("devserver: stopped\n", stderr);
    return 0;
}
