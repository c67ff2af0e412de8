/*
 * Builds the two-pane contacts tab and keeps it in step with the session port. User input and
 * session news end up as changes to a few fields (query, expanded flags, selection, friend
 * requests), after which rebuild() takes a snapshot of them with state(), turns it into list rows
 * and lets showDetail() pick the right pane. Clicks, Enter and the context menu lead through
 * activateRow() or the group menu to a new selection, a dialog or a conversation signal. Work that
 * waits runs in static coroutines that hold the page by QPointer and check it again after waiting.
 * The widgets must exist before the first rebuild(), which uses them unchecked.
 */
#include "app/chat/contacts/contacts_page.h"

#include "app/chat/contacts/contacts_list_model.h"
#include "app/chat/contacts/contacts_port.h"
#include "app/chat/contacts/contacts_style.h"
#include "app/chat/contacts/session_contacts_port.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/api/friend_req_unread_store.h"
#include "app/im/session/session_services.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_search_field.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_fill.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "platform/window_context.h"

#include <QAbstractButton>
#include <QCursor>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using ContactsRows::Row;
using ContactsRows::Section;

namespace {

constexpr uint kIconContacts = 0xE2EB; // group
constexpr uint kIconPick = 0xE491;     // person
constexpr int kLeftWidth = ChatStyle::Contacts::kListWidth;

// The strip stands at the top of the hint and of the group column. The friend panel gets none
// here, as it is put into the right pane just as the profiles object returns it.
QWidget *dragStrip(QWidget *parent)
{
    auto *strip = WindowChrome::dragArea();
    strip->setParent(parent);
    strip->setFixedHeight(ChatStyle::Contacts::kDragStrip);
    return strip;
}

} // namespace

namespace {

// The window's contacts port, made once over its session services.
ContactsPort *windowSession(WindowContext *window)
{
    // A null window gives a null port. The page still builds then: state() leaves friends and
    // groups empty, and the flows that need a session return at once.
    if (!window)
        return nullptr;
    return &window->ensure<SessionContactsPort>(
        [window] { return std::make_unique<SessionContactsPort>(SessionServices::forWindow(*window)); });
}

} // namespace

ContactsPage::ContactsPage(WindowContext *window, QWidget *parent)
    : ContactsPage(windowSession(window), nullptr, parent)
{
}

ContactsPage::ContactsPage(WindowContext *window, std::unique_ptr<ContactsProfiles> profiles, QWidget *parent)
    : ContactsPage(windowSession(window), std::move(profiles), parent)
{
}

// The other two constructors end here. `m_profiles` is never null after this body, which
// showDetail() relies on when it asks for a panel.
ContactsPage::ContactsPage(ContactsPort *session, std::unique_ptr<ContactsProfiles> profiles, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_profiles(std::move(profiles))
{
    setObjectName(QStringLiteral("contacts-page"));
    if (!m_profiles) {
        // The callback asks the port for the token at each call instead of keeping a copy, and
        // answers with an empty string once the port is gone.
        QPointer<ContactsPort> s = m_session;
        m_profiles = std::make_unique<BasicContactsProfiles>([s] { return s ? s->token() : QString(); });
    }
    // Comes before the connections and the theme hook, because they all lead to rebuild(), which
    // uses the list, the model and both stacks without null checks.
    build();
    if (m_session) {
        connect(m_session, &ContactsPort::changed, this, &ContactsPage::rebuild);
        connect(m_session, &ContactsPort::requestsChanged, this, [this] { refreshFriendReqUnread(); });
    }
    // rebuild() leaves the detail panel alone when the selection has not changed, so the loop asks
    // every descendant widget to repaint as well.
    ThemeLook::follow(this, [this] {
        rebuild();
        for (QWidget *w : findChildren<QWidget *>())
            w->update();
    });
    rebuild();

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The requests show up with a later rebuild().
    refreshFriendReqUnread();
    // Waits for the event loop, so the roster refresh starts after construction. With `this` as
    // context the call is cancelled if the page is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (m_session)
            m_session->refreshRosterProfiles();
    });
}

// Members are destroyed before QWidget deletes the child widgets, so a detail panel still open
// outlives `m_profiles` for a moment and must not use it while being destroyed.
ContactsPage::~ContactsPage() = default;

// Called once, from the constructor. Creation order matters for the list: the hover object needs
// the viewport, the delegate takes the hover object, and the event filters use both `m_list` and
// `m_hover`, so they are installed after those are set.
void ContactsPage::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new ThemeFill(&AppTheme::listBg, this);
    left->setObjectName(QStringLiteral("contacts-left"));
    left->setFixedWidth(kLeftWidth);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(buildHeader());

    m_leftBody = new QStackedWidget(left);
    m_model = new ContactsListModel(this);
    QPointer<ContactsPort> s = m_session;
    m_list = new QListView(m_leftBody);
    m_hover = new ContactsHover(m_list->viewport());
    m_delegate = new ContactsDelegate([s] { return s ? s->token() : QString(); }, m_hover, this);
    m_list->setObjectName(QStringLiteral("contacts-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // Qt's own selection is off because the page keeps the selection itself, in `m_selectedFriend`
    // and `m_selectedGroup`, and hands it to the rows through state().
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches the list (a click does not take the focus from the page),
    // the arrows move along it and Enter opens the row.
    m_list->setFocusPolicy(Qt::TabFocus);
    // Two filters are needed: key presses go to the list itself, while mouse and hover events go
    // to its viewport.
    m_list->installEventFilter(this);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the scroll bar count pixels, not rows, so the position rebuild() saves and restores is
    // a pixel offset.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, the view emits `entered` and gets mouse moves only while a button is held,
    // and the cursor would not follow the rows.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->installEventFilter(this);
    // Neither the viewport nor the list fills its background, so the pane's `listBg` fill shows
    // behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_delegate, &ContactsDelegate::avatarLoaded, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    // The cursor goes by the same enabled flag as hoverRowAt(), so a row with a hover fill also
    // gets the pointing hand.
    connect(m_list, &QListView::entered, this, [this](const QModelIndex &index) {
        const bool clickable = m_model->flags(index) & Qt::ItemIsEnabled;
        m_list->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    // For a scroll area this position is in viewport coordinates, hence the viewport's
    // mapToGlobal(). A click below the last row has no valid index, so the pointer from rowAt() is
    // checked. The group is passed by value because the rows may be replaced while the menu is
    // open.
    connect(m_list, &QListView::customContextMenuRequested, this, [this](QPoint pos) {
        const Row *r = m_model->rowAt(m_list->indexAt(pos).row());
        if (r && r->kind == Row::Group)
            showGroupMenu(r->group, m_list->viewport()->mapToGlobal(pos));
    });
    m_leftBody->addWidget(m_list);

    auto *refresh = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("contacts.refresh")); });
    refresh->setObjectName(QStringLiteral("contacts-refresh"));
    connect(refresh, &AppButton::clicked, this, [this] { refreshAll(); });
    EmptyState::Options emptyOptions;
    emptyOptions.hint = [] { return AppStrings::s(QStringLiteral("contacts.emptyHint")); };
    emptyOptions.action = refresh;
    m_empty = new EmptyState(kIconContacts, [] { return AppStrings::s(QStringLiteral("contacts.empty")); },
                             emptyOptions, m_leftBody);
    m_empty->setObjectName(QStringLiteral("contacts-empty"));
    m_leftBody->addWidget(m_empty);
    leftColumn->addWidget(m_leftBody, 1);
    row->addWidget(left);

    auto *divider = new ThemeFill(&AppTheme::listSep, this);
    divider->setFixedWidth(1);
    row->addWidget(divider);

    m_right = new QStackedWidget(this);
    m_right->setObjectName(QStringLiteral("contacts-right"));
    auto *pick = new ThemeFill(&AppTheme::pageGray, m_right);
    pick->setObjectName(QStringLiteral("contacts-pick"));
    auto *pickColumn = new QVBoxLayout(pick);
    pickColumn->setContentsMargins(0, 0, 0, 0);
    pickColumn->setSpacing(0);
    pickColumn->addWidget(dragStrip(pick));
    EmptyState::Options pickOptions;
    pickOptions.hint = [] { return AppStrings::s(QStringLiteral("contacts.pickHint")); };
    pickOptions.compact = true;
    pickOptions.background = &AppTheme::pageGray;
    pickColumn->addWidget(new EmptyState(kIconPick, [] { return AppStrings::s(QStringLiteral("contacts.pickTitle")); },
                                         pickOptions, pick),
                          1);
    m_pick = pick;
    // The first widget added to a QStackedWidget becomes the current one. The hint therefore shows
    // from the start, even though the first showDetail() returns early with nothing selected and
    // nothing shown.
    m_right->addWidget(m_pick);
    row->addWidget(m_right, 1);
}

// Sets `m_search` and `m_clear`, and returns the drag area wrapped around the header's contents,
// not the inner widget that holds the layout.
QWidget *ContactsPage::buildHeader()
{
    auto *inner = new QWidget;
    auto *header = new QHBoxLayout(inner);
    header->setContentsMargins(ChatStyle::Contacts::kHeaderMargins);
    header->setSpacing(ChatStyle::Contacts::kHeaderSpacing);

    AppSearchLook look;
    look.radius = ChatStyle::Contacts::kSearchRadius;
    look.fill = &AppTheme::searchFieldBg;
    look.textLeft = ChatStyle::Contacts::kSearchTextLeft;
    look.textRight = ChatStyle::Contacts::kSearchTextRight;
    look.textVertical = ChatStyle::Contacts::kSearchTextVertical;
    auto *search = new AppSearchField(look, inner);
    search->setObjectName(QStringLiteral("contacts-search"));
    search->setHint([] { return AppStrings::s(QStringLiteral("contacts.search")); });
    m_search = search;
    auto *clear = new AppIconButton(QStringLiteral("close"), ChatStyle::Contacts::kClearIcon, ChatStyle::Contacts::kClearButton);
    clear->setObjectName(QStringLiteral("contacts-search-clear"));
    search->setClearButton(clear);
    m_clear = clear;
    // The query is the trimmed text: " ann " searches for "ann", and a field holding only spaces
    // counts as no search and hides the clear button. Each edit rebuilds the rows at once, with no
    // delay.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text.trimmed();
        m_clear->setVisible(!m_query.isEmpty());
        rebuild();
    });
    header->addWidget(search, 1);

    auto *add = new AppIconButton(QStringLiteral("person_add"), ChatStyle::Contacts::kAddIcon, ChatStyle::Contacts::kAddButton, inner);
    add->setObjectName(QStringLiteral("contacts-add"));
    add->setToolTipKey(QStringLiteral("contacts.addFriend"));
    add->setFocusPolicy(Qt::TabFocus); // Tab reaches it; a click leaves the focus where it was
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (m_profiles)
            m_profiles->showAddFriendDialog(this);
    });
    header->addWidget(add);

    auto *drag = WindowChrome::dragArea(inner);
    drag->setObjectName(QStringLiteral("contacts-header"));
    return drag;
}

void ContactsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(&AppTheme::pageGray));
}

// Gives -1 both for a point outside the rows and for a row that is not enabled, so these get no
// hover fill.
int ContactsPage::hoverRowAt(QPoint viewportPos) const
{
    const QModelIndex index = m_list->indexAt(viewportPos);
    return index.isValid() && (m_model->flags(index) & Qt::ItemIsEnabled) ? index.row() : -1;
}

// Only Enter on a current row is consumed. Everything else, the arrow keys and mouse events
// included, passes on to the list after the hover row has been updated.
bool ContactsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Without a current row Enter is left to the list. With one, returning true keeps the list
        // from handling the same key press a second time.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
            activateRow(m_list->currentIndex().row());
            return true;
        }
    }
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            m_hover->setRow(hoverRowAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
            break;
        case QEvent::HoverMove:
            m_hover->setRow(hoverRowAt(static_cast<QHoverEvent *>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave: m_hover->setRow(-1); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ContactsPage::sectionExpanded(Section section) const
{
    switch (section) {
    case Section::NewFriends: return m_newFriendsExpanded;
    case Section::Groups: return m_groupsExpanded;
    case Section::People: return m_peopleExpanded;
    }
    return false;
}

QWidget *ContactsPage::detail() const
{
    return m_right->currentWidget();
}

// A snapshot by value, so ContactsRows::build() works on its arguments alone and needs no access
// to the page or the session.
ContactsRows::State ContactsPage::state() const
{
    ContactsRows::State s;
    s.query = m_query;
    if (m_session) {
        s.friends = m_session->friends();
        s.groups = m_session->groups();
        s.userUid = m_session->userUid();
    }
    s.requests = m_friendRequests;
    s.unread = m_friendReqUnread;
    s.newFriendsExpanded = m_newFriendsExpanded;
    s.groupsExpanded = m_groupsExpanded;
    s.peopleExpanded = m_peopleExpanded;
    s.selectedFriendUid = m_selectedFriend ? m_selectedFriend->userUid : QString();
    s.selectedGroupId = m_selectedGroup ? m_selectedGroup->gId : QString();
    return s;
}

// Looks up the selected record again by its id and takes over the whole entity. A record that now
// compares unequal to the shown one makes showDetail() build a new panel. With no session, or no
// match, the selection becomes empty.
void ContactsPage::refreshSelection()
{
    // The selection follows the session's current record, and leaves with it.
    if (m_selectedFriend) {
        std::optional<FriendEntity> fresh;
        if (m_session)
            for (const FriendEntity &f : m_session->friends())
                if (f.userUid == m_selectedFriend->userUid) {
                    fresh = f;
                    break;
                }
        m_selectedFriend = fresh;
    }
    if (m_selectedGroup) {
        std::optional<GroupEntity> fresh;
        if (m_session)
            for (const GroupEntity &g : m_session->groups())
                if (g.gId == m_selectedGroup->gId) {
                    fresh = g;
                    break;
                }
        m_selectedGroup = fresh;
    }
}

// The single path by which changes reach the screen. The selection is refreshed first because
// state() copies its ids into the rows' input and showDetail() compares it with what is shown.
void ContactsPage::rebuild()
{
    refreshSelection();
    const ContactsRows::State s = state();
    // Read before the rows are replaced and put back afterwards, so an update does not throw the
    // user to the top. The scroll bar clamps the value to the range it has at that moment.
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setRows(ContactsRows::build(s));
    m_list->verticalScrollBar()->setValue(scroll);
    // Row numbers may mean other rows now, so the hovered row is worked out again from the
    // pointer's position instead of being kept.
    m_hover->reset(m_list->viewport()->underMouse() ? hoverRowAt(m_list->viewport()->mapFromGlobal(QCursor::pos()))
                                                    : -1);
    // Tests the whole roster, not the filtered rows: a search without matches stays on the list,
    // where the no-match line can show. The cast gives both branches a common pointer type.
    m_leftBody->setCurrentWidget(s.friends.isEmpty() && s.groups.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list);
    showDetail();
}

// Replaces the right pane only if the selection differs from what the panel was built from, so a
// rebuild for a search or a folded section keeps the open panel. Going from a friend to a group
// changes both pairs and swaps the panel once.
void ContactsPage::showDetail()
{
    if (m_selectedFriend == m_shownFriend && m_selectedGroup == m_shownGroup)
        return;
    if (m_shownDetail) {
        // The panel may be the one calling (a deleted friend): delete it later.
        m_right->removeWidget(m_shownDetail);
        // removeWidget() takes the panel out of the stack but leaves it a child of `m_right`, so
        // it is hidden until the event loop deletes it.
        m_shownDetail->hide();
        m_shownDetail->deleteLater();
        m_shownDetail = nullptr;
    }
    // Recorded before the new panel is made, so a rebuild() set off while it is being built finds
    // nothing changed and does not start a second one.
    m_shownFriend = m_selectedFriend;
    m_shownGroup = m_selectedGroup;
    // The panels keep these callbacks and may call them late, so they hold a guarded pointer in
    // place of `this`.
    QPointer<ContactsPage> page(this);
    if (m_selectedFriend) {
        QWidget *panel = m_profiles->friendProfileDetail(
            *m_selectedFriend,
            [page](FriendEntity f) {
                if (page)
                    page->openFriendConversation(std::move(f));
            },
            [page] {
                if (!page)
                    return;
                // Cleared by hand: refreshSelection() would keep the friend for as long as the
                // session's list still contains it.
                page->m_selectedFriend.reset();
                page->rebuild();
            },
            m_right);
        panel->setObjectName(QStringLiteral("detail-") + m_selectedFriend->userUid);
        m_shownDetail = panel;
    } else if (m_selectedGroup) {
        auto *column = new ThemeFill(ChatStyle::Contacts::kProfileFill, m_right);
        column->setObjectName(QStringLiteral("group-detail-") + m_selectedGroup->gId);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(dragStrip(column));
        // The callbacks need their own copy, as `m_selectedGroup` can be replaced or emptied
        // later.
        const GroupEntity group = *m_selectedGroup;
        layout->addWidget(m_profiles->groupInfoPanel(
                              group.gId, group.gName,
                              [page, group] {
                                  if (page)
                                      groupConversationFlow(page, group, std::nullopt);
                              },
                              [page, group](QString fingerprint) {
                                  if (page)
                                      groupConversationFlow(page, group, std::move(fingerprint));
                              },
                              column),
                          1);
        m_shownDetail = column;
    }
    if (m_shownDetail) {
        m_right->addWidget(m_shownDetail);
        m_right->setCurrentWidget(m_shownDetail);
    } else {
        m_right->setCurrentWidget(m_pick);
    }
}

// Friend and group exclude each other, so selecting one clears the other. A friend the session
// does not list is dropped again by refreshSelection() inside this rebuild(), and the hint
// appears.
void ContactsPage::selectFriend(const FriendEntity &friendEntity)
{
    m_selectedFriend = friendEntity;
    m_selectedGroup.reset();
    rebuild();
}

void ContactsPage::selectGroup(const GroupEntity &group)
{
    // The argument may refer to a row inside the model, which rebuild() replaces. It is copied
    // first and must not be used after that call.
    m_selectedGroup = group;
    m_selectedFriend.reset();
    rebuild();
}

void ContactsPage::toggleSection(Section section)
{
    switch (section) {
    case Section::NewFriends: m_newFriendsExpanded = !m_newFriendsExpanded; break;
    case Section::Groups: m_groupsExpanded = !m_groupsExpanded; break;
    case Section::People: m_peopleExpanded = !m_peopleExpanded; break;
    }
    rebuild();
}

void ContactsPage::activateRow(int row)
{
    // `r` points into the model's rows and may dangle once a branch below has rebuilt them, so
    // each branch reads it just once, for the call's argument.
    const Row *r = m_model->rowAt(row);
    if (!r)
        return;
    switch (r->kind) {
    case Row::SectionHeader: toggleSection(r->section); break;
    case Row::Request:
    case Row::MoreRequests: openFriendRequests(); break;
    case Row::Friend: selectFriend(r->friendEntity); break;
    case Row::Group: selectGroup(r->group); break;
    // Titles and the other rows not named above do nothing when activated.
    default: break;
    }
}

// --- asynchronous steps ---------------------------------------------------------------

QCoro::Task<void> ContactsPage::refreshFriendReqUnread()
{
    // A member coroutine would go on using `this` after the page is deleted. The static flow keeps
    // a QPointer in its own frame instead, and the other public async methods follow the same
    // pattern.
    return requestsFlow(QPointer<ContactsPage>(this));
}

QCoro::Task<void> ContactsPage::requestsFlow(QPointer<ContactsPage> page)
{
    if (!page || !page->m_session)
        co_return;
    QPointer<ContactsPort> session = page->m_session;
    const QString uid = session->userUid();
    if (uid.isEmpty())
        co_return;
    // Numbers this read before its first wait. If a second one starts meanwhile, the counter goes
    // from 1 to 2, and the first finds 1 != 2 at the end and drops its result, so a slow old
    // answer cannot overwrite a newer one.
    const int generation = ++page->m_requestGeneration;
    QCoro::Task<std::optional<QList<FriendRequestEntity>>> query = session->queryFriendRequests(uid);
    const std::optional<QList<FriendRequestEntity>> requests = co_await query;
    if (!page || !session || !requests)
        co_return;
    QCoro::Task<std::optional<qint64>> read = session->readWatermark(uid);
    const std::optional<qint64> watermark = co_await read;
    // Dropped when the page is gone, a newer read started or the user changed;
    // a failed read leaves the previous list and count.
    if (!page || !session || !watermark || generation != page->m_requestGeneration || session->userUid() != uid)
        co_return;
    // List and count are set together after both reads succeeded, so the unread number belongs to
    // the list shown beside it.
    page->m_friendRequests = *requests;
    page->m_friendReqUnread = FriendReqUnreadStore::unreadCount(*requests, *watermark);
    page->rebuild();
}

QCoro::Task<void> ContactsPage::refreshAll()
{
    return refreshAllFlow(QPointer<ContactsPage>(this));
}

QCoro::Task<void> ContactsPage::refreshAllFlow(QPointer<ContactsPage> page)
{
    if (!page || !page->m_session)
        co_return;
    // Awaited to its end before the requests are read. The page may be deleted during the wait, so
    // it is checked before going on, and requestsFlow() checks the session again for itself.
    QCoro::Task<void> roster = page->m_session->refreshRosterAndOffline();
    co_await roster;
    if (!page)
        co_return;
    QCoro::Task<void> requests = requestsFlow(page);
    co_await requests;
}

QCoro::Task<void> ContactsPage::openFriendRequests()
{
    return friendRequestsDialogFlow(QPointer<ContactsPage>(this));
}

QCoro::Task<void> ContactsPage::friendRequestsDialogFlow(QPointer<ContactsPage> page)
{
    if (!page || !page->m_profiles)
        co_return;
    // The flow waits here until the dialog's task finishes, so the read below sees what was
    // changed in it.
    QCoro::Task<void> dialog = page->m_profiles->showFriendRequestsDialog(page);
    co_await dialog;
    if (!page)
        co_return;
    // The dialog may have marked requests read.
    QCoro::Task<void> requests = requestsFlow(page);
    co_await requests;
}

QCoro::Task<void> ContactsPage::showGroupMenu(GroupEntity group, QPoint globalPosition)
{
    return groupMenuFlow(QPointer<ContactsPage>(this), std::move(group), globalPosition);
}

QCoro::Task<void> ContactsPage::groupMenuFlow(QPointer<ContactsPage> page, GroupEntity group, QPoint globalPosition)
{
    // `page` needs no check yet: the coroutine starts running inside showGroupMenu(), so the page
    // is alive until the first wait.
    QList<AppPopupItem> items;
    items.append(AppPopupItem{QStringLiteral("message"), AppStrings::s(QStringLiteral("contacts.sendMessage"))});
    items.append(AppPopupItem{QStringLiteral("view"), AppStrings::s(QStringLiteral("contacts.viewGroup"))});
    QCoro::Task<std::optional<QString>> menu = showAppPopupMenu(page, globalPosition, items);
    const std::optional<QString> chosen = co_await menu;
    // No value means the menu closed without a choice.
    if (!page || !chosen)
        co_return;
    // The ids compared here are the first fields of the items above and must be changed together
    // with them. If the group left the session while the menu was open, selectGroup() ends with
    // the hint.
    if (*chosen == u"view") {
        page->selectGroup(group);
    } else if (*chosen == u"message") {
        QCoro::Task<void> open = groupConversationFlow(page, group, std::nullopt);
        co_await open;
    }
}

QCoro::Task<void> ContactsPage::openFriendConversation(FriendEntity friendEntity)
{
    return friendConversationFlow(QPointer<ContactsPage>(this), std::move(friendEntity));
}

// The entity is taken by value, so it lives in the coroutine's frame while the session works on
// it. The signal goes out only if the page still exists when the conversation is ready.
QCoro::Task<void> ContactsPage::friendConversationFlow(QPointer<ContactsPage> page, FriendEntity friendEntity)
{
    if (!page || !page->m_session)
        co_return;
    QCoro::Task<Conversation> ensure = page->m_session->ensureFriendConversation(friendEntity);
    const Conversation conversation = co_await ensure;
    if (!page)
        co_return;
    emit page->openConversation(conversation);
}

QCoro::Task<void> ContactsPage::openGroupConversation(GroupEntity group)
{
    return groupConversationFlow(QPointer<ContactsPage>(this), std::move(group), std::nullopt);
}

QCoro::Task<void> ContactsPage::groupConversationFlow(QPointer<ContactsPage> page, GroupEntity group,
                                                      std::optional<QString> fingerprint)
{
    if (!page || !page->m_session)
        co_return;
    QCoro::Task<Conversation> ensure = page->m_session->ensureGroupConversation(group);
    const Conversation conversation = co_await ensure;
    if (!page)
        co_return;
    // A fingerprint comes from the group panel's second callback and leads to that message. The
    // menu, the panel's first callback and openGroupConversation() pass none and just open the
    // conversation.
    if (fingerprint)
        emit page->locateMessage(conversation, *fingerprint);
    else
        emit page->openConversation(conversation);
}
