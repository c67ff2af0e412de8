// lav_fake_server: runs the media server and its two relays on a loopback address
// until interrupted. Usage: lav_fake_server [--ip 127.0.0.9] [--port P] [--password TEXT]
#include "lav_fake_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// Runs a LavFakeServer in the foreground: main collects the options, starts the server, prints
// where it listens and sleeps until SIGINT or SIGTERM sets this flag. It is a volatile
// sig_atomic_t, a type a signal handler may write portably.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char **argv)
{
    LavFakeServer::Options options;
    // Read before the arguments, so that --password overrides the environment.
    if (const char *pw = std::getenv("QV_LAV_PASSWORD"))
        options.password = pw;
    for (int i = 1; i < argc; ++i) {
        // An option that comes last without its value falls through to the usage branch and exit
        // code 2.
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--ip") && hasValue)
            options.ip = argv[++i];
        else if (!std::strcmp(argv[i], "--port") && hasValue)
            options.port = uint16_t(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--password") && hasValue)
            options.password = argv[++i];
        else {
            const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
            std::fprintf(help ? stdout : stderr, "usage: lav_fake_server [--ip 127.0.0.x] [--port P] [--password TEXT]\n");
            return help ? 0 : 2;
        }
    }
    LavFakeServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "lav_fake_server: cannot bind %s\n", options.ip.c_str());
        return 1;
    }
    std::printf("listening %s %u\n", server.ip().c_str(), server.port());
    // Into a pipe stdout is fully buffered: without the flush a script waiting for the port would
    // see nothing while the process sleeps.
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        pause();
    server.stop();
    return 0;
}
