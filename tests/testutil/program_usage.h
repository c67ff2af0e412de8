#pragma once

// The first lines of every test and benchmark program, before it opens a
// window, a file or a socket:
//  - `--help` or `-h` among its arguments prints its usage on standard output
//    and ends the program with status 0;
//  - a program that draws runs on the offscreen platform when neither a
//    platform nor a display is set (as ctest runs it), instead of aborting
//    where QApplication finds no display.

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::program {

inline bool asksForHelp(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    }
    return false;
}

// The program's file name, without its folder.
inline const char *programName(char **argv)
{
    const char *slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

// `usage` on standard output and status 0 when the arguments ask for help.
inline void answerHelp(int argc, char **argv, const char *usage)
{
    if (!asksForHelp(argc, argv))
        return;
    std::fputs(usage, stdout);
    std::fflush(stdout);
    std::exit(0);
}

// The offscreen platform when no platform is chosen and there is no display.
inline void offscreenWithoutDisplay()
{
    const auto unset = [](const char *name) {
        const char *value = std::getenv(name);
        return !value || !*value;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A benchmark's arguments: help as above; an unknown option, or more than
// `maxArguments` arguments, is a usage error (status 2) before anything runs,
// so that no option is ever taken for a folder or a count.
inline void benchArguments(int argc, char **argv, const char *usage, int maxArguments)
{
    answerHelp(argc, argv, usage);
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' || i > maxArguments) {
            std::fprintf(stderr, "%s: unexpected argument \"%s\"\n", programName(argv), argv[i]);
            std::fputs(usage, stderr);
            std::exit(2);
        }
    }
}

// A test program with a main() of its own: help, and the offscreen platform
// without a display. QTest's own options are listed by `-help`.
inline void startTestProgram(int argc, char **argv)
{
    if (asksForHelp(argc, argv)) {
        std::printf("usage: %s [QTest options] [test function[:data tag]]...\n"
                    "Runs this program's Qt Test class; `%s -help` lists QTest's options and `%s -functions`\n"
                    "the test functions. Without a display it runs on the offscreen platform.\n",
                    programName(argv), programName(argv), programName(argv));
        std::fflush(stdout);
        std::exit(0);
    }
    offscreenWithoutDisplay();
}

} // namespace qv::program
