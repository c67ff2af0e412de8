/*
 * Looks up one user from a typed query and offers to send that user a friend request. What shows
 * below the search row is derived from m_found, m_searched and the session by resultState(), and
 * rebuild() throws the old result widgets away and makes new ones from that state. search()
 * therefore changes the fields first and calls rebuild() after, once when the lookup starts and
 * once when it ends. sendRequest() uses the found user and the greeting field that the last
 * rebuild left, and closes the dialog on success.
 */
#include "app/social/profile/add_friend_dialog.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/friend_service.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/empty_state.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
} // namespace

namespace {

constexpr uint kIconSearch = 0xE567;

QString s(const char *key)
{
    return AppStrings::s(QLatin1String(key));
}

} // namespace

AddFriendDialog::AddFriendDialog(ProfilePort &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_friends(new FriendService(session, this))
{
    setObjectName(QStringLiteral("add-friend-dialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ProfileChromeTitleBar(s("addFriend.title")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ProfileStyle::AddFriend::kPadding);
    column->setSpacing(ProfileStyle::AddFriend::kSpacing);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(ProfileStyle::AddFriend::kSearchSpacing);
    m_search = profileLineField(QString(), s("addFriend.searchHint"), 100);
    m_search->setObjectName(QStringLiteral("add-friend-search"));
    // Enter in the field reaches search() even while the button is off, so search() checks for an
    // empty query itself. The returned task is dropped and the coroutine runs on without it.
    connect(m_search, &AppTextField::submitted, this, [this] { search(); });
    searchRow->addWidget(m_search, 1);
    m_searchButton = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.search")); });
    m_searchButton->setObjectName(QStringLiteral("add-friend-search-button"));
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] { search(); });
    // Nothing to look for yet: the button says so by being off.
    m_searchButton->setEnabled(false);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchButton->setEnabled(!text.trimmed().isEmpty()); });
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);
    auto *result = new QWidget;
    m_result = new QVBoxLayout(result);
    m_result->setContentsMargins(0, 0, 0, 0);
    m_result->setSpacing(ProfileStyle::AddFriend::kResultSpacing);
    column->addWidget(result);
    outer->addWidget(content);
    // Comes last because rebuild() uses both m_searchButton and m_result.
    rebuild();
}

// The order of the tests decides. No user gives "none" before and during a search and "notFound"
// after one; then one's own account is tested, then the friend list. With the session gone a found
// user still gives "send", and sendRequest() returns early in that case.
QString AddFriendDialog::resultState() const
{
    if (!m_found)
        return m_searched ? QStringLiteral("notFound") : QStringLiteral("none");
    if (m_session && m_found->userUid == m_session->myUid())
        return QStringLiteral("self");
    if (m_session) {
        const QList<FriendEntity> friends = m_session->friends();
        for (const FriendEntity &f : friends)
            if (f.userUid == m_found->userUid)
                return QStringLiteral("already");
    }
    return QStringLiteral("send");
}

// Reads the typed greeting before its field goes away, empties the result area, then fills it for
// the present state. The text survives only when "send" follows "send": a new search passes
// through "none", where no field is made, so the next user found starts with an empty greeting.
void AddFriendDialog::rebuild()
{
    m_searchButton->setBusy(m_searching);
    const QString keepGreeting = m_greeting ? m_greeting->text() : QString();
    // Cleared before the widgets go, so that m_greeting does not point to a deleted field in the
    // states that make no new one.
    m_greeting = nullptr;
    while (QLayoutItem *item = m_result->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater waits for the event loop, so the widget is hidden at once to keep it
            // from showing together with its replacement. A click handler of the old widget may
            // also still be running here.
            w->hide();
            w->deleteLater();
        }
        // takeAt gives the layout item to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    const QString state = resultState();
    if (state == QStringLiteral("notFound")) {
        m_result->addWidget(buildNotFound());
    } else if (state != QStringLiteral("none")) {
        // m_found is set here: resultState() gives a state other than "none" and "notFound" only
        // with a user.
        m_result->addWidget(buildResultCard(*m_found));
        if (state == QStringLiteral("self") || state == QStringLiteral("already"))
            m_result->addWidget(buildNote(state));
        else
            addGreetingAndSend(keepGreeting);
    }
    // The dialog is as high as its content: place it again once laid out.
    if (ProfileChromeDialogFrame *frame = ProfileWidgets::frameOf(this))
        if (auto *overlay = qobject_cast<AppOverlay *>(frame->parentWidget()))
            QMetaObject::invokeMethod(overlay, [overlay] { emit overlay->resized(); }, Qt::QueuedConnection);
}

QWidget *AddFriendDialog::buildNotFound()
{
    auto *empty = new EmptyState(kIconSearch, [] { return AppStrings::s(QStringLiteral("addFriend.notFound")); },
                                 EmptyStateOptions{[] { return AppStrings::s(QStringLiteral("addFriend.notFoundHint")); },
                                                   {}, true});
    empty->setObjectName(QStringLiteral("add-friend-not-found"));
    empty->setMinimumHeight(ProfileStyle::AddFriend::kNotFoundHeight);
    return empty;
}

// The user found: avatar, name and account.
QWidget *AddFriendDialog::buildResultCard(const UserEntity &u)
{
    auto *card = new ChromeCardSurface;
    card->setObjectName(QStringLiteral("add-friend-result"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(ProfileStyle::AddFriend::kCardPadding);
    line->setSpacing(ProfileStyle::AddFriend::kCardSpacing);
    UserAvatarInfo info;
    info.id = u.userUid;
    info.name = u.nickname;
    info.size = ProfileStyle::AddFriend::kAvatar;
    info.circle = true;
    info.avatarFileName = u.userAvatarFileName;
    // The token is left empty when the session is gone or has no user.
    info.authToken = m_session && m_session->user() ? m_session->user()->token : QString();
    line->addWidget(new UserAvatar(info));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ProfileStyle::AddFriend::kTextSpacing);
    texts->addWidget(new ChromeText(u.nickname.isEmpty() ? s("common.unknownUser") : u.nickname,
                                    ProfileStyle::AddFriend::kName));
    texts->addWidget(new ChromeText(AppStrings::f(QStringLiteral("addFriend.account"), {{QStringLiteral("id"), u.userUid}}),
                                    ProfileStyle::AddFriend::kAccount));
    line->addLayout(texts, 1);
    return card;
}

// Why no request can go out: the user is me ("self") or a friend ("already").
QWidget *AddFriendDialog::buildNote(const QString &state)
{
    auto *note = AppLabel::key(state == QStringLiteral("self") ? QStringLiteral("addFriend.self")
                                                               : QStringLiteral("addFriend.already"),
                               ProfileStyle::AddFriend::kNote);
    note->setObjectName(QStringLiteral("add-friend-note"));
    note->setAlignment(Qt::AlignCenter);
    return note;
}

// The greeting (it keeps what was typed across a rebuild) and the send button.
void AddFriendDialog::addGreetingAndSend(const QString &keepGreeting)
{
    // The session's own nickname goes into the hello text; without a user the name in it is empty.
    const std::optional<UserEntity> me = m_session ? m_session->user() : std::nullopt;
    m_greeting = profileLineField(keepGreeting,
                                  AppStrings::f(QStringLiteral("addFriend.hello"),
                                                {{QStringLiteral("name"), me ? me->nickname : QString()}}),
                                  100);
    m_greeting->setObjectName(QStringLiteral("add-friend-greeting"));
    m_result->addWidget(m_greeting);
    auto *send = new AppButton(AppButton::Kind::Filled, [this] {
        return AppStrings::s(m_sending ? QStringLiteral("addFriend.sending") : QStringLiteral("addFriend.send"));
    });
    send->setObjectName(QStringLiteral("add-friend-send"));
    send->setEnabled(!m_sending);
    send->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(send, &QAbstractButton::clicked, this, [this] { sendRequest(); });
    m_result->addWidget(send);
}

// Runs no lookup. Since m_searched is set, a missing user shows as "notFound", and setting the
// text switches the search button through textChanged.
void AddFriendDialog::setFixture(QString query, std::optional<UserEntity> found)
{
    m_search->setText(query);
    m_found = std::move(found);
    m_searched = true;
    rebuild();
}

// One search runs at a time. The early returns change nothing and do not emit searchFinished; a
// finished lookup emits it, whether or not a user was found.
QCoro::Task<void> AddFriendDialog::search()
{
    const QString q = m_search->text().trimmed();
    if (q.isEmpty() || m_searching || !m_session)
        co_return;
    const QString myUid = m_session->myUid();
    if (myUid.isEmpty())
        co_return;
    m_searching = true;
    // Clearing both fields makes the state "none", so the former result disappears while the
    // lookup runs.
    m_searched = false;
    m_found.reset();
    rebuild();
    // The dialog can be closed and deleted during the wait; after that no member may be touched,
    // which is why the guard is checked first.
    QPointer<AddFriendDialog> guard(this);
    const std::optional<UserEntity> found = co_await m_friends->searchUser(q);
    if (!guard)
        co_return;
    m_found = found;
    m_searched = true;
    m_searching = false;
    rebuild();
    // Emitted after the rebuild, so listeners find the new state and its widgets in place.
    emit searchFinished();
}

QCoro::Task<void> AddFriendDialog::sendRequest()
{
    if (!m_found || !m_session || m_sending)
        co_return;
    const QString myUid = m_session->myUid();
    if (myUid.isEmpty())
        co_return;
    m_sending = true;
    const QString text = m_greeting ? m_greeting->text().trimmed() : QString();
    // A greeting that is blank after trimming is passed as no greeting rather than as an empty
    // string.
    const std::optional<QString> greeting = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    const std::optional<int> code = m_friends->sendRequest(greeting, m_found->userUid);
    // Without a code the dialog stays open with no message, and a further click can try again.
    if (!code) {
        m_sending = false;
        co_return;
    }
    if (*code == 0) {
        // The window is taken before the frame closes, because the message has to show on
        // something that outlasts this dialog. m_sending stays set here, so another click on the
        // way out sends nothing.
        QWidget *window = this->window();
        ProfileWidgets::closeFrameOf(this);
        AppSnackBar::show(window, s("addFriend.sent"));
        co_return;
    }
    m_sending = false;
    AppSnackBar::show(this, AppStrings::f(QStringLiteral("addFriend.sendFailed"), {{QStringLiteral("code"), QString::number(*code)}}));
}

ProfileChromeDialogFrame *showAddFriendDialog(QWidget *context, ProfilePort &session)
{
    auto *dialog = new AddFriendDialog(session);
    ProfileChromeDialogFrame *frame = ProfileWidgets::openPanel(context, dialog, 400, 0);
    // Typing goes to the search field (once the frame is shown).
    QPointer<AppTextField> search = dialog->searchField();
    // The zero timer runs once control is back in the event loop. With the dialog as its context
    // it is dropped if the dialog is deleted first.
    QTimer::singleShot(0, dialog, [search] {
        if (search)
            search->setFocus();
    });
    return frame;
}
