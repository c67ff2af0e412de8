#pragma once

// The application object of a fuzz target whose code under test needs one
// (timers, signals), made once, with the program's log and Qt's messages
// silenced so that the fuzzer's output stays readable.

#include "platform/log.h"

#include <QCoreApplication>

namespace qv::fuzz {

// The program's log and Qt's messages off (a target whose code logs would
// otherwise write a line per input).
inline void quiet()
{
    static const bool silenced = [] {
        qv::log::setSink([](const QString &) {});
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)silenced;
}

// `name` must live for the whole run (a string literal).
inline void ensureApp(const char *name)
{
    static const bool made = [name] {
        static int argc = 1;
        static char *argv[] = {const_cast<char *>(name), nullptr};
        new QCoreApplication(argc, argv);
        return true;
    }();
    (void)made;
    quiet();
}

} // namespace qv::fuzz
