#pragma once

#include <QString>

namespace qv::wallet {

// The wallet log. Lines are printed only in debug builds; a release build prints
// nothing at any level. Never pass secrets (passwords, mnemonics, keys, tokens).
class AppLog
{
public:
    // On in debug builds, off in release builds.
    static bool enabled();

    // Error level: the message and, when given, the error text.
    static void e(const QString &message, const QString &error = {});
    // Warning level: passes only while enabled().
    static void w(const QString &message);
    // Info and debug levels: pass only while enabled().
    static void i(const QString &message);
    static void d(const QString &message);

    // The printed form of one entry (a level mark, the message, and the error on
    // its own indented line); exposed for tests.
    static QString pretty(QStringView level, const QString &message, const QString &error = {});
};

} // namespace qv::wallet
