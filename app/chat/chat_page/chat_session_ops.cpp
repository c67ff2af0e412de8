/*
 * Serves the chat page's stored-history and group-share requests through the session it is given.
 * A history read takes two steps: the fingerprint finds an anchor message, then the anchor's time
 * selects the rows around it. Failures come back as an empty optional, with no message shown here.
 */
#include "app/chat/chat_page/chat_session_ops.h"

#include "app/core/db/chat_database.h"
#include "app/im/api/group_share_api.h"
#include "app/im/session/session_controller.h"

#include <QPointer>

namespace ChatSessionOps {

int chatTypeOf(const Conversation &conversation)
{
    return conversation.alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single;
}

QCoro::Task<std::optional<QList<ChatMessage>>> loadAroundWindow(SessionController *session, Conversation conversation,
                                                                QString fingerprint)
{
    QPointer<SessionController> guard(session);
    ChatDatabase *database = session->environment().database;
    // Without a database or a fingerprint there is nothing to look up, so no query is started.
    if (!database || fingerprint.isEmpty())
        co_return std::nullopt;
    auto lookup = database->messageByFingerprintOrParent(fingerprint);
    const auto anchor = co_await lookup;
    // `anchor` has two layers: the query itself can fail, or succeed and find no message. Both end
    // here, as does a session destroyed during the wait.
    if (!guard || !anchor || !anchor.value())
        co_return std::nullopt;
    const int chatType = chatTypeOf(conversation);
    const QString peer = conversation.dataId;
    const qint64 anchorMs = anchor.value()->time.toMSecsSinceEpoch();
    auto around = database->loadMessagesAround(chatType, peer, anchorMs);
    const auto rows = co_await around;
    if (!rows)
        co_return std::nullopt;
    std::optional<QList<ChatMessage>> list = rows.value();
    co_return list;
}

QCoro::Task<std::optional<QString>> markGroupShare(SessionController *session, QString gid, QString sourceFp)
{
    if (!session)
        co_return std::nullopt;
    GroupShareApi api(session->restClient());
    auto mark = api.mark(gid, sourceFp);
    const GroupShareApi::TextResult result = co_await mark;
    co_return result ? result.value() : std::nullopt;
}

} // namespace ChatSessionOps
