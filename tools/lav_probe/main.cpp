// lav_probe: logs one account in to a media server and prints what the engine reports.
//   lav_probe --server IP:PORT --account N [--bind IP] [--scale F] [--wait SECONDS] [--until-ready]
// Prints one line per event ("event <id> <account>"), "relays audio=<0|1> video=<0|1>"
// when both relays have answered a login, and exits 0 once logged in with both relays
// up (--until-ready) or after --wait real seconds (1 when not logged in by then).
#include "lav_api.h"
#include "p2p_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {
// Logs one account in through a P2pEngine and turns the outcome into printed lines and an exit
// code. main parses the options, registers the event handler, initialises the engine, logs in and
// polls engine.state() until the deadline. Events come through the handler, relay states through
// the polling; outMutex guards loggedIn, which both sides use, and keeps their lines apart. Bad
// arguments give 2, a login or relays not up in time 1.
constexpr const char *kUsage =
    "usage: lav_probe --server IP:PORT --account N [--bind IP] [--scale F] [--wait S] [--until-ready]\n";
} // namespace

int main(int argc, char **argv)
{
    std::string server;
    long long account = 0;
    lav::EngineOptions options;
    double scale = 1.0;
    double waitSeconds = 10;
    bool untilReady = false;
    std::string password = lav::kDefaultLoginPassword;
    if (const char *pw = std::getenv("QV_LAV_PASSWORD"))
        password = pw;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--server") && hasValue)
            server = argv[++i];
        else if (!std::strcmp(argv[i], "--account") && hasValue)
            account = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "--bind") && hasValue)
            options.bindIp = argv[++i];
        else if (!std::strcmp(argv[i], "--scale") && hasValue)
            scale = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--wait") && hasValue)
            waitSeconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--until-ready"))
            untilReady = true;
        else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("%s", kUsage);
            return 0;
        } else {
            // An emptied server fails the check below, so an unknown option or one without its
            // value ends with the usage text and code 2.
            server.clear();
            break;
        }
    }
    const auto colon = server.rfind(':');
    if (server.empty() || colon == std::string::npos || account == 0 || scale <= 0) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (scale != 1.0) {
        options.clock = std::make_shared<lav::ScaledClock>(scale);
        // The tick shrinks with the scale but not below 5 ms: scale 20 gives 50, scale 500 would
        // give 2 and gets 5.
        options.tickMs = std::max(5, int(1000 / scale));
    }
    lav::P2pEngine engine(options);
    std::mutex outMutex;
    bool loggedIn = false;
    // Registered before p2pInit and c2sLogin, so that no event of the login is missed.
    engine.setEventHandler([&](int id, int64_t who, const uint8_t *, size_t) {
        std::lock_guard lock(outMutex);
        std::printf("event %d %lld\n", id, static_cast<long long>(who));
        std::fflush(stdout);
        if (id == lav::event::LoggedIn)
            loggedIn = true;
    });
    engine.p2pInit(server.substr(0, colon), uint16_t(std::atoi(server.c_str() + colon + 1)), 0, 10);
    if (!options.bindIp.empty())
        engine.p2pSetLocalIpAndPort(options.bindIp);
    engine.c2sLogin(account, password);

    // Real time: --scale does not shorten or stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    bool relaysReported = false;
    int rc = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        const lav::EngineState s = engine.state();
        // Latched at the first look that finds both states at 1: the line is printed once, and a
        // relay that drops later does not undo it. loggedIn is never cleared either.
        if (!relaysReported && s.audioState == 1 && s.videoState == 1) {
            relaysReported = true;
            std::lock_guard lock(outMutex);
            std::printf("relays audio=%d video=%d\n", s.audioState, s.videoState);
            std::fflush(stdout);
        }
        bool in;
        {
            std::lock_guard lock(outMutex);
            in = loggedIn;
        }
        if (untilReady && in && relaysReported) {
            rc = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // With --until-ready only the break above sets 0, so a timeout leaves 1. Without it the whole
    // wait passes and the login alone decides.
    if (!untilReady) {
        std::lock_guard lock(outMutex);
        rc = loggedIn ? 0 : 1;
    }
    engine.c2sLogout();
    engine.p2pExit();
    return rc;
}
