// Received IM messages, dispatched by typeu.
#include "app/im/session/session_controller.h"

#include "platform/log.h"

void SessionController::onImMessage(const QString &fingerPrint, const QString &from, const QString &content,
                                    qint64 typeu)
{
    Q_UNUSED(from);
    Q_UNUSED(content);
    // Chat, group and multi-device messages are stored and dispatched here
    // once their handling exists; until then they are only counted in the log
    // (type and fingerprint, never the content).
    qv::log::debugLine(u"【IM收包】", QStringLiteral("typeu=%1 fp=%2 not handled").arg(typeu).arg(fingerPrint));
}
