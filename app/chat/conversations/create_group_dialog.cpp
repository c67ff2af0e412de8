/*
 * Shows a modeless picker of friends for a new group and hands the ticked ones to the awaiting
 * coroutine. The panel owns the state: the full friend list, the rows that pass the search and the
 * set of ticked uids; the list's model and delegate hold no copy and read it back through the
 * panel. Typing refilters the rows, a click flips a tick, and both buttons and closing the frame
 * end in finish(), which reports one result. showCreateGroupDialog puts panel and buttons into the
 * frame and waits for that result.
 */
#include "app/chat/conversations/create_group_dialog.h"
#include "app/chat/conversations/follow_look.h"

#include "app/chat/conversations/conversations_style.h"
#include "app/chat/conversations/list_avatar_painter.h"
#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_search_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"

#include <QAbstractListModel>
#include <QCoroSignal>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 48;

// A thin view on the panel's shown() list. It stores no rows, so the panel must call reset() or
// rowChanged() after it changes what a row shows, or the view keeps painting the old state.
class FriendRowsModel : public QAbstractListModel
{
public:
    explicit FriendRowsModel(CreateGroupPanel *panel)
        : QAbstractListModel(panel)
        , m_panel(panel)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_panel->shown().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_panel->shown().size())
            return {};
        // Only the name is served here, for text and accessibility; the delegate takes avatar and
        // tick straight from the panel.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_panel->shown().at(index.row()).displayName();
        return {};
    }
    // The panel has already replaced its rows when it calls this, so nothing happens between begin
    // and end; the pair makes the view drop its indexes and ask for the row count again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row), index(row)); }

private:
    CreateGroupPanel *m_panel;
};

// Paints a friend row from the panel's data by row number: avatar at the left, tick box at the
// right, the name elided in what remains between them.
class FriendRowDelegate : public QStyledItemDelegate
{
public:
    FriendRowDelegate(CreateGroupPanel *panel, ListAvatarPainter *avatars)
        : QStyledItemDelegate(panel)
        , m_panel(panel)
        , m_avatars(avatars)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), kRowHeight};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row number is checked against the current list because filtering can shorten it.
        if (index.row() >= m_panel->shown().size())
            return;
        const FriendEntity &f = m_panel->shown().at(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor::fromRgba(AppTheme::listRowHover()));
        UserAvatarInfo info;
        info.id = f.userUid;
        info.name = f.displayName();
        const int side = ChatStyle::Conversations::kFriendAvatar;
        info.size = side;
        if (f.userAvatarFileName)
            info.avatarFileName = *f.userAvatarFileName;
        const QRectF avatar(r.left() + 4, r.top() + (r.height() - side) / 2.0, side, side);
        m_avatars->paint(*p, avatar, info);
        const QRectF check(r.right() - 4 - 20, r.top() + (r.height() - 20) / 2.0, 20, 20);
        const bool on = m_panel->isSelected(f.userUid);
        AppIcons::paintNamed(*p, check, on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                             QColor::fromRgba(on ? AppTheme::accent() : AppTheme::textSecondary()));
        const QFont font = ChatStyle::Conversations::kFriendName.font();
        p->setFont(font);
        p->setPen(ChatStyle::Conversations::kFriendName.ink());
        // The name keeps 16 px from avatar and tick box. In a row 360 wide starting at 0 the
        // avatar ends at 36 and the box starts at 335, so the name runs from 52 to 319.
        const QRectF text(avatar.right() + 16, r.top(), check.left() - 16 - (avatar.right() + 16), r.height());
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(font).elidedText(f.displayName(), Qt::ElideRight, text.width()));
        p->restore();
    }

private:
    CreateGroupPanel *m_panel;
    ListAvatarPainter *m_avatars;
};

// The outlined search field with its icon in front.
AppSearchField *friendSearchField(QWidget *parent)
{
    AppSearchLook look;
    look.border = &AppTheme::inputBorder;
    look.focusBorder = &AppTheme::inputFocus;
    look.iconSize = ChatStyle::Conversations::kFriendFieldIcon;
    look.textRight = ChatStyle::Conversations::kFriendFieldTextRight;
    auto *field = new AppSearchField(look, parent);
    field->setFixedHeight(ChatStyle::Conversations::kFriendFieldHeight);
    field->setHint([] { return AppStrings::s(QStringLiteral("createGroup.search")); });
    return field;
}

} // namespace

// The own entry is dropped here once, so neither filtering nor the result has to look for it; an
// empty `myUid` keeps every friend. The order below matters: connectInputs() needs the search
// field, list and buttons to exist, and rebuild() the list, its model and the empty label.
CreateGroupPanel::CreateGroupPanel(QList<FriendEntity> friends, QString myUid, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("createGroupPanel"));
    for (FriendEntity &f : friends)
        if (myUid.isEmpty() || f.userUid != myUid)
            m_friends.append(std::move(f));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ChatStyle::Conversations::kGroupMargins);
    column->setSpacing(ChatStyle::Conversations::kGroupSpacing);
    m_search = friendSearchField(this);
    m_search->setObjectName(QStringLiteral("createGroupSearch"));
    column->addWidget(m_search);
    column->addWidget(buildList(), 1);
    m_empty = AppLabel::key(QStringLiteral("createGroup.empty"), ChatStyle::Conversations::kGroupEmpty, this);
    m_empty->setObjectName(QStringLiteral("createGroupEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);
    buildActions();
    connectInputs();
    rebuild();
}

// The friends, one row each with its tick; the rows paint themselves.
QListView *CreateGroupPanel::buildList()
{
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("createGroupList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    // Ticks live in the panel's own uid set, not in the view's selection, so they survive a model
    // reset.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setAutoFillBackground(false);
    auto *model = new FriendRowsModel(this);
    m_model = model;
    auto *avatars = new ListAvatarPainter(m_list->viewport());
    // Pictures arrive after the row was first painted with its fallback; the repaint brings them
    // in.
    connect(avatars, &ListAvatarPainter::updated, m_list->viewport(), qOverload<>(&QWidget::update));
    m_list->setModel(model);
    m_list->setItemDelegate(new FriendRowDelegate(this, avatars));
    return m_list;
}

// Cancel and confirm; the dialog places them (confirm counts the ticked
// friends and waits for the first).
void CreateGroupPanel::buildActions()
{
    // Both buttons are made without a parent; the dialog's actions layout gives them one when it
    // is added to the body.
    m_cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    m_cancel->setObjectName(QStringLiteral("createGroupCancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    m_confirm = new AppButton(AppButton::Kind::Filled, [this] {
        return AppStrings::f(QStringLiteral("createGroup.confirm"),
                             {{QStringLiteral("n"), QString::number(m_selected.size())}});
    });
    m_confirm->setObjectName(QStringLiteral("createGroupConfirm"));
    m_confirm->setEnabled(false);
}

void CreateGroupPanel::connectInputs()
{
    connect(m_search, &QLineEdit::textChanged, this, &CreateGroupPanel::rebuild);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.row() < m_shown.size())
            toggle(m_shown.at(index.row()).userUid);
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            finish(selectedFriends());
    });
}

// Matches anywhere in the name, case included: " an " is trimmed to "an" and finds "Dana" but not
// "Anna".
QList<FriendEntity> CreateGroupPanel::filter(const QList<FriendEntity> &friends, const QString &query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return friends;
    QList<FriendEntity> out;
    for (const FriendEntity &f : friends)
        if (f.displayName().contains(q, Qt::CaseSensitive))
            out.append(f);
    return out;
}

// Runs at construction and on each change of the search text. Ticks are left alone, so a friend
// ticked under one search stays ticked when another hides the row. The list and the empty label
// share the same place, one visible at a time.
void CreateGroupPanel::rebuild()
{
    m_shown = filter(m_friends, m_search->text());
    static_cast<FriendRowsModel *>(m_model)->reset();
    m_list->setVisible(!m_shown.isEmpty());
    m_empty->setVisible(m_shown.isEmpty());
}

void CreateGroupPanel::toggle(const QString &uid)
{
    // remove() tells whether the uid was ticked: if it was, it is now unticked, otherwise it gets
    // ticked.
    if (!m_selected.remove(uid))
        m_selected.insert(uid);
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).userUid == uid)
            static_cast<FriendRowsModel *>(m_model)->rowChanged(i);
    m_confirm->setEnabled(!m_selected.isEmpty());
    // The label holds the count, so its width can change, as from 9 to 10.
    m_confirm->updateGeometry();
    m_confirm->update();
}

// Walks the full list rather than the shown rows, so ticked friends hidden by the current search
// are included, and the order does not depend on the order of clicking.
QList<FriendEntity> CreateGroupPanel::selectedFriends() const
{
    QList<FriendEntity> out;
    for (const FriendEntity &f : m_friends)
        if (m_selected.contains(f.userUid))
            out.append(f);
    return out;
}

// The first call wins. Confirming emits finished, which closes the frame; the frame's closed
// signal then calls this again with none, and m_done keeps that from sending a second result.
void CreateGroupPanel::finish(std::optional<QList<FriendEntity>> friends)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(std::move(friends));
}

QCoro::Task<std::optional<QList<FriendEntity>>> showCreateGroupDialog(QWidget *context, QList<FriendEntity> friends,
                                                                      QString myUid)
{
    // The body: the panel, then its actions at the end of a row.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Guarded pointer: the panel belongs to the body and may be deleted while the coroutine is
    // suspended.
    QPointer<CreateGroupPanel> panel = new CreateGroupPanel(std::move(friends), std::move(myUid), body);
    column->addWidget(panel, 1);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(ChatStyle::Conversations::kGroupActionsMargins);
    actions->setSpacing(ChatStyle::Conversations::kGroupActionsSpacing);
    actions->addStretch(1);
    actions->addWidget(panel->cancelButton());
    actions->addWidget(panel->confirmButton());
    column->addLayout(actions);

    ProfileChromeDialogFrame *frame =
        ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("createGroup.title")), body, 400, 520);
    // Closing the frame by its own means counts as cancel; after a button it changes nothing, as
    // the panel is already done.
    QObject::connect(frame, &ProfileChromeDialogFrame::closed, panel, [panel] {
        if (panel)
            panel->finish(std::nullopt);
    });
    QObject::connect(panel, &CreateGroupPanel::finished, frame, &ProfileChromeDialogFrame::closeDialog);
    // Typing goes to the search field (once the frame is shown).
    QPointer<QLineEdit> search = panel->searchField();
    QTimer::singleShot(0, panel, [search] {
        if (search)
            search->setFocus();
    });
    auto signalled = qv::signalOrGone(panel.data(), &CreateGroupPanel::finished);
    const auto result = co_await signalled;
    // Two levels of optional: the outer one is empty when the wait ended without the signal, the
    // inner one is what finished carried, itself none on cancel. Both reach the caller as none.
    if (!result)
        co_return std::nullopt;
    co_return *result;
}
