#include "app/chat/chat_page/chat_session_ops.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/api/group_api.h"
#include "app/im/lists/roster_display.h"
#include "app/im/session/session_controller.h"

#include <QPointer>

namespace ChatSessionOps {

namespace {
const QString kDraftPrefix = QStringLiteral("chat_draft:");

QString draftPreferenceKey(const SessionController &session, int alarmType, const QString &dataId)
{
    const QString uid = session.user() && !session.user()->userUid.isEmpty() ? session.user()->userUid
                                                                             : QStringLiteral("guest");
    return kDraftPrefix + uid + QLatin1Char(':') + ChatMuteStore::keyOf(alarmType, dataId);
}
} // namespace

int chatTypeOf(const Conversation &conversation)
{
    return conversation.alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single;
}

QCoro::Task<QList<ChatMessage>> openConversation(SessionController *session, Conversation conversation)
{
    QPointer<SessionController> guard(session);
    const int chatType = chatTypeOf(conversation);
    session->setActiveConversation(conversation.dataId, chatType);
    ChatDatabase *database = session->environment().database;
    if (database) {
        const int alarmType = conversation.alarmType;
        const QString dataId = conversation.dataId;
        auto cleared = database->clearUnread(alarmType, dataId);
        co_await cleared;
    }
    if (!guard)
        co_return {};
    session->notifyListeners();
    if (!database)
        co_return {};
    const QString peer = conversation.dataId;
    auto load = database->loadMessages(chatType, 200, peer);
    const auto rows = co_await load;
    if (!rows)
        co_return {};
    QList<ChatMessage> list = rows.value();
    co_return list;
}

std::optional<QString> draftFor(const SessionController &session, int alarmType, const QString &dataId)
{
    const QString text = session.drafts().value(ChatMuteStore::keyOf(alarmType, dataId));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<void> saveDraft(SessionController *session, int alarmType, QString dataId, QString text)
{
    const QString key = ChatMuteStore::keyOf(alarmType, dataId);
    const bool had = session->drafts().contains(key);
    if (text.isEmpty() && !had)
        co_return;
    if (!text.isEmpty() && session->drafts().value(key) == text)
        co_return;
    PreferenceStore prefs = session->environment().prefs;
    const QString prefKey = draftPreferenceKey(*session, alarmType, dataId);
    if (text.isEmpty())
        prefs.remove(prefKey);
    else
        prefs.setString(prefKey, text);
    session->reloadDrafts();
    session->notifyListeners();
    co_return;
}

QCoro::Task<QList<GroupMemberInfo>> loadGroupMembers(SessionController *session, QString groupId)
{
    GroupApi api(session->restClient());
    auto query = api.queryGroupMembers(groupId, 200, 0);
    const GroupMemberPage page = co_await query;
    QList<GroupMemberInfo> members = page.members;
    co_return members;
}

QString displayTitleOf(const SessionController &session, const Conversation &conversation)
{
    return RosterDisplay::conversationTitle(conversation, session.friends(), session.groups());
}

QCoro::Task<std::optional<QList<ChatMessage>>> loadAroundWindow(SessionController *session, Conversation conversation,
                                                                QString fingerprint)
{
    QPointer<SessionController> guard(session);
    ChatDatabase *database = session->environment().database;
    if (!database || fingerprint.isEmpty())
        co_return std::nullopt;
    auto lookup = database->messageByFingerprintOrParent(fingerprint);
    const auto anchor = co_await lookup;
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

} // namespace ChatSessionOps
