/*
 * Runs the context menu of a chat message: it asks the rules which entries apply, shows them as a
 * popup and carries out the chosen one through the session's services. show awaits the popup and
 * hands the key to run, which does the short actions itself and awaits a further coroutine for
 * delete, forward and group share. Outcomes worth telling go through say as a snack bar. The page,
 * the session or this object can disappear during a wait, so a coroutine that goes on to use
 * members checks its guard first. setConversation must have supplied the current chat, since
 * favourites, forwarding and group share read it.
 */
#include "app/chat/chat_page/message_menu.h"
#include "app/chat/chat_page/chat_page_style.h"

#include "app/core/db/chat_favorites_store.h"
#include "app/chat/chat_page/chat_dialog.h"
#include "app/chat/chat_page/forward_target_picker.h"
#include "app/chat/chat_page/message_menu_rules.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/group_share_item.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/im/session/message_service.h"
#include "app/im/session/revoke_service.h"
#include "app/im/session/roster_service.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QDateTime>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace {
// These are the results the delete dialog finishes with. Its cancel button uses -1, so it matches
// neither and deletes nothing.
constexpr int kDeleteForMe = 0;
constexpr int kDeleteForEveryone = 1;
constexpr QRgb kRed = ChatStyle::kRed;
} // namespace

// The page is the QObject parent, so this object is destroyed with it, even while one of its
// coroutines is waiting.
MessageMenu::MessageMenu(SessionServices &session, QWidget *page) : QObject(page), m_session(&session), m_page(page)
{
}

void MessageMenu::setConversation(const Conversation &conversation, const QString &title)
{
    m_conversation = conversation;
    m_title = title;
}

// Empty when there is no session or nobody is signed in.
QString MessageMenu::myUid() const
{
    return m_session && m_session->user() ? m_session->user()->userUid : QString();
}

// Milliseconds since the epoch, from the environment's clock when one is set, otherwise from the
// system. Time-dependent menu rules thus follow a replaced clock.
qint64 MessageMenu::nowMs() const
{
    if (m_session && m_session->environment().nowMs)
        return m_session->environment().nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

// Without a session the list is empty, and show then opens no menu. Whether the upload failed is
// looked up by fingerprint, as the message service keeps that state and not the message.
QStringList MessageMenu::entryKeys(const ChatMessage &message) const
{
    if (!m_session)
        return {};
    return MessageMenuRules::entryKeys(message, m_session->roster().groups(), myUid(), nowMs(),
                                       m_session->messages().uploadFailedOf(message.fingerprint));
}

// Shows nothing for an empty text or once the page is gone. The bar sits above the anchor when
// there is one, otherwise on the page.
void MessageMenu::say(const QString &text) const
{
    if (!m_page || text.isEmpty())
        return;
    if (m_anchor)
        AppSnackBar::above(m_anchor, text);
    else
        AppSnackBar::show(m_page, text);
}

// The services called here report failure only as false or an empty result, so the reason is taken
// from the session's sign-in state. `key` names the text used when no error is recorded there.
QString MessageMenu::lastErrorOr(const QString &key) const
{
    if (m_session && m_session->signIn().lastError() && !m_session->signIn().lastError()->isEmpty())
        return *m_session->signIn().lastError();
    return AppStrings::s(key);
}

// The message is taken by value, here and in the other coroutines, because it must outlive the
// caller's copy while the popup is open.
QCoro::Task<void> MessageMenu::show(ChatMessage message, QPoint globalPosition)
{
    QPointer<MessageMenu> guard(this);
    const QStringList keys = entryKeys(message);
    if (keys.isEmpty() || !m_page)
        co_return;
    QList<AppPopupItem> items;
    // The last field is true for the delete entry alone.
    for (const QString &key : keys)
        items.append({key, AppStrings::s(MessageMenuRules::labelKey(key)), 0, key == QLatin1String("delete")});
    auto menu = showAppPopupMenu(m_page, globalPosition, items);
    const std::optional<QString> chosen = co_await menu;
    // The guard is tested before anything else, since run is a member call. No choice means the
    // menu was dismissed.
    if (!guard || !chosen)
        co_return;
    auto action = run(*chosen, message);
    co_await action;
}

QCoro::Task<void> MessageMenu::run(QString key, ChatMessage message)
{
    QPointer<MessageMenu> guard(this);
    if (!m_session)
        co_return;
    if (key == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(message.content);
        say(AppStrings::s(QStringLiteral("common.copied")));
    } else if (key == QLatin1String("revoke")) {
        auto revoke = m_session->revokes().revokeMessage(message);
        const bool ok = co_await revoke;
        // On success nothing is said; only a failure brings up a snack bar.
        if (!guard)
            co_return;
        if (!ok)
            say(lastErrorOr(QStringLiteral("chat.revoked")));
    } else if (key == QLatin1String("delete")) {
        auto step = confirmDelete(message);
        co_await step;
    } else if (key == QLatin1String("forward")) {
        auto step = forward(message);
        co_await step;
    } else if (key == QLatin1String("favorite")) {
        // The store is optional; without it the entry does nothing. addFromMessage returning false
        // is reported as already being a favourite.
        ChatFavoritesStore *favorites = m_session->environment().favorites;
        if (!favorites)
            co_return;
        const bool added = favorites->addFromMessage(message, m_conversation.dataId, m_title);
        say(AppStrings::s(added ? QStringLiteral("chat.favorited") : QStringLiteral("chat.alreadyFavorited")));
    } else if (key == QLatin1String("groupShare")) {
        auto step = addToGroupShare(message);
        co_await step;
    } else if (key == QLatin1String("scanQr")) {
        // scanQr and saveAs are callbacks set from outside; while one is unset, its entry has no
        // effect.
        if (scanQr)
            scanQr(message);
    } else if (key == QLatin1String("saveAs")) {
        if (saveAs)
            saveAs(message);
    }
}

QCoro::Task<void> MessageMenu::confirmDelete(ChatMessage message)
{
    QPointer<MessageMenu> guard(this);
    if (!m_page || !m_session)
        co_return;
    // Decided once, before the dialog opens, and it controls only whether the red button is added.
    // A message that may not be deleted for all still offers deletion for oneself.
    const bool forAll = MessageMenuRules::canDeleteForAll(message, m_session->roster().groups(), myUid());
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(ChatStyle::Page::kDialogMargins);
    auto *hint = AppLabel::key(QStringLiteral("chat.deleteMsgHint"), ChatStyle::Page::kDialogHint, body);
    hint->setWordWrap(true);
    column->addWidget(hint);
    // As high as the title bar, the wrapped hint and the action row.
    QPointer<ChatDialog> dialog = ChatDialog::open(m_page, AppStrings::s(QStringLiteral("chat.deleteMsg")), body,
                                                   ChatStyle::Page::kDeleteDialogWidth);
    dialog->setObjectName(QStringLiteral("chat-delete-dialog"));
    dialog->addAction(QStringLiteral("chat-delete-cancel"), [] { return AppStrings::s(QStringLiteral("common.cancel")); },
                      -1);
    dialog->addAction(QStringLiteral("chat-delete-self"),
                      [] { return AppStrings::s(QStringLiteral("chat.deleteSelfOnly")); }, kDeleteForMe);
    if (forAll)
        dialog->addAction(QStringLiteral("chat-delete-everyone"),
                          [] { return AppStrings::s(QStringLiteral("chat.deleteEveryone")); }, kDeleteForEveryone,
                          fixedColor(kRed));
    const std::optional<int> answer = co_await ChatDialog::result(dialog);
    // The order matters: m_session is a member and may be read only after the guard has shown that
    // this object still exists.
    if (!guard || !m_session || !answer)
        co_return;
    if (*answer == kDeleteForEveryone) {
        auto remove = m_session->revokes().deleteMessageForAll(message);
        const bool ok = co_await remove;
        // Only this branch reports a failure; the result of the local deletion below is not looked
        // at.
        if (guard && !ok)
            say(lastErrorOr(QStringLiteral("chat.deleteFailed")));
    } else if (*answer == kDeleteForMe) {
        auto remove = m_session->revokes().deleteMessageLocal(message);
        co_await remove;
    }
}

QCoro::Task<void> MessageMenu::forward(ChatMessage message)
{
    QPointer<MessageMenu> guard(this);
    if (!m_page || !m_session)
        co_return;
    auto pick = showForwardTargetPicker(m_page, m_conversation, m_session);
    const std::optional<Conversation> target = co_await pick;
    if (!guard || !m_session || !target)
        co_return;
    const Conversation to = *target;
    // One click on a row only chooses it: the message goes once the target is
    // confirmed by name.
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("fwd.send"));
    options.confirmKey = QStringLiteral("fwd-confirm-send");
    options.dialogKey = QStringLiteral("fwd-confirm");
    const QString question = AppStrings::f(QStringLiteral("fwd.confirm"), {{QStringLiteral("name"), m_session->conversations().displayTitleOf(to)}});
    auto ask = showAppConfirmDialog(m_page, AppStrings::s(QStringLiteral("fwd.title")), question, options);
    const std::optional<bool> confirmed = co_await ask;
    // Both a dialog closed without an answer and an explicit no end here, before anything is sent.
    // The optional has to be tested before it is dereferenced.
    if (!guard || !m_session || !confirmed || !*confirmed)
        co_return;
    auto send = m_session->messages().forwardMessage(message, to);
    const std::optional<ChatMessage> sent = co_await send;
    // The message may already be forwarded at this point; leaving now only drops the notice, which
    // needs the session for the target's title.
    if (!guard || !m_session)
        co_return;
    if (sent)
        say(AppStrings::f(QStringLiteral("chat.forwarded"),
                          {{QStringLiteral("name"), m_session->conversations().displayTitleOf(to)}}));
    else
        say(lastErrorOr(QStringLiteral("chat.forwardFailed")));
}

QCoro::Task<void> MessageMenu::addToGroupShare(ChatMessage message)
{
    QPointer<MessageMenu> guard(this);
    // The fingerprint to mark is derived from the message's own and its parent's. When none
    // results, the entry ends silently.
    const std::optional<QString> fp = groupShareFingerprint(message.fingerprint, message.parentFp);
    if (!fp || !m_session)
        co_return;
    auto mark = m_session->roster().markGroupShare(m_conversation.dataId, *fp);
    const std::optional<QString> code = co_await mark;
    if (!guard)
        co_return;
    // Success and failure take the same path: the returned code, present or not, is mapped to the
    // text to show.
    say(AppStrings::s(MessageMenuRules::groupShareResultKey(code)));
}
