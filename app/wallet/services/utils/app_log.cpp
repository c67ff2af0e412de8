/*
 * Formats wallet log entries and hands them to the platform's debug output. A compile-time flag,
 * set by whether NDEBUG is defined, is tested by the warning, info and debug levels before they
 * build their text, so those calls format nothing when it is off.
 */
#include "app/wallet/services/utils/app_log.h"

#include "platform/log.h"

namespace qv::wallet {

namespace {
constexpr QStringView kTag = u"[Wallet] ";

#ifdef NDEBUG
constexpr bool kEnableLog = false;
#else
constexpr bool kEnableLog = true;
#endif
} // namespace

bool AppLog::enabled()
{
    return kEnableLog;
}

QString AppLog::pretty(QStringView level, const QString &message, const QString &error)
{
    QString out = QStringLiteral("%1 %2").arg(level, message);
    // Without an error text the entry stays on one line.
    if (!error.isEmpty())
        out += QStringLiteral("\n    \u2514 ") + error;
    return out;
}

void AppLog::e(const QString &message, const QString &error)
{
    qv::log::debugLine(kTag, pretty(u"ERROR", message, error));
}

void AppLog::w(const QString &message)
{
    if (kEnableLog)
        qv::log::debugLine(kTag, pretty(u"WARN", message));
}

void AppLog::i(const QString &message)
{
    if (kEnableLog)
        qv::log::debugLine(kTag, pretty(u"INFO", message));
}

void AppLog::d(const QString &message)
{
    if (kEnableLog)
        qv::log::debugLine(kTag, pretty(u"DEBUG", message));
}

} // namespace qv::wallet
