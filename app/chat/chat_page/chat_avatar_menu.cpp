/*
 * Works out which actions a message's sender offers, shows them as a popup and carries out the
 * chosen one. Actions travel as string keys: popup asks keysFor for the list, gives each key a
 * label, and passes the picked key to run, which derives the target from the message again. Friend
 * lookups read the session's roster at the moment of use, so an entry whose friend has left the
 * roster by the time it is picked does nothing.
 */
#include "app/chat/chat_page/chat_avatar_menu.h"

#include "app/chat/chat_page/chat_composer.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/lists/at_mention.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/session_services.h"
#include "app/ui/app_popup.h"

ChatAvatarMenu::ChatAvatarMenu(SessionServices &session, ChatComposer &composer,
                               const std::function<void(const FriendEntity &)> &openProfile, QWidget &page)
    : QObject(&page), m_session(&session), m_composer(composer), m_openProfile(openProfile), m_page(page)
{
}

QString ChatAvatarMenu::myUid() const
{
    return m_session && m_session->user() ? m_session->user()->userUid : QString();
}

std::optional<FriendEntity> ChatAvatarMenu::friendOf(const QString &uid) const
{
    // The session is held weakly and may be gone; an empty uid is turned away before the roster is
    // searched.
    if (!m_session || uid.isEmpty())
        return std::nullopt;
    for (const FriendEntity &f : m_session->roster().friends())
        if (f.userUid == uid)
            return f;
    return std::nullopt;
}

bool ChatAvatarMenu::opensProfile(const ChatMessage &message) const
{
    return m_openProfile && !message.isOutgoing && friendOf(message.fromUid).has_value();
}

QStringList ChatAvatarMenu::keysFor(const ChatMessage &message) const
{
    const bool group = message.chatType == ChatType::Group;
    const bool tap = opensProfile(message);
    // In a private chat a sender who is no friend gives no entries; in a group the mention below
    // is still tried. The order of appending is the order in the menu.
    if (message.isOutgoing || !(group || tap))
        return {};
    QStringList keys;
    if (AtMentionTarget::fromMessage(message.fromUid, group, myUid(), message.nickName, message.isOutgoing))
        keys << QStringLiteral("mention");
    if (tap)
        keys << QStringLiteral("profile");
    return keys;
}

void ChatAvatarMenu::run(const ChatMessage &message, const QString &key)
{
    if (key == QLatin1String("mention")) {
        const auto target = AtMentionTarget::fromMessage(message.fromUid, message.chatType == ChatType::Group, myUid(),
                                                         message.nickName, message.isOutgoing);
        if (target)
            m_composer.insertAtMember({target->uid, target->name, std::nullopt});
    } else if (key == QLatin1String("profile")) {
        if (const auto f = friendOf(message.fromUid); f && m_openProfile)
            m_openProfile(*f);
    }
}

QCoro::Task<void> ChatAvatarMenu::popup(ChatMessage message, QPoint at)
{
    // The menu can be destroyed with its page while the popup waits, so the guard is checked
    // before run touches any member.
    QPointer<ChatAvatarMenu> guard(this);
    const QStringList keys = keysFor(message);
    if (keys.isEmpty())
        co_return;
    QList<AppPopupItem> items;
    for (const QString &key : keys) {
        QString label;
        if (key == QLatin1String("mention")) {
            const auto target = AtMentionTarget::fromMessage(message.fromUid, message.chatType == ChatType::Group,
                                                             myUid(), message.nickName, message.isOutgoing);
            label = AppStrings::f(QStringLiteral("at.mentionUser"),
                                  {{QStringLiteral("name"), target ? target->name : QString()}});
        } else {
            label = AppStrings::s(QStringLiteral("chat.viewProfile"));
        }
        items.append({key, label, 0, false});
    }
    auto shown = showAppPopupMenu(&m_page, at, items);
    const std::optional<QString> chosen = co_await shown;
    if (guard && chosen)
        guard->run(message, *chosen);
}
