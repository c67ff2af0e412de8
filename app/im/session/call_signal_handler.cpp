/*
 * Serves where no call controller exists: each signal is logged with its typeu and dropped, and
 * the other arguments are ignored.
 */
#include "app/im/session/call_signal_handler.h"

#include "platform/log.h"

void NullCallSignalHandler::handleSignal(const QString &, const QString &, int typeu)
{
    qv::log::line(qv::log::im(), u"[Call] ", QStringLiteral("no call controller, signal typeu=%1 dropped").arg(typeu));
}

void NullCallSignalHandler::handledOnOtherDevice(const QString &, int typeu)
{
    qv::log::line(qv::log::im(), u"[Call] ", QStringLiteral("no call controller, other-device typeu=%1 dropped").arg(typeu));
}
