/*
 * Builds the conversation column and turns input on it into port calls and signals. When ChatsPort
 * reports a change, the list model reloads its rows, then refreshState() decides on the banner and
 * shows either the list or the empty page. The rows are not widgets: TileDelegate paints them from
 * the model's tile data, with a hover strength from TileHover, which the pane's event filter feeds
 * with the row under the pointer. The menu, group and reconnect actions are coroutines that can
 * outlive the click that began them, so they hold a QPointer to the pane and test it after a wait
 * before using the pane again.
 */
#include "app/chat/conversations/chats_pane.h"
#include "app/chat/conversations/follow_look.h"

#include "app/chat/conversations/chats_port.h"
#include "app/chat/conversations/conversation_list_model.h"
#include "app/chat/conversations/conversation_tile.h"
#include "app/chat/conversations/conversations_style.h"
#include "app/chat/conversations/create_group_dialog.h"
#include "app/chat/conversations/list_avatar_painter.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_search_field.h"
#include "app/ui/keyboard_focus.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"

#include <QAbstractButton>
#include <QCursor>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QVariantList>
#include <QVariantMap>

namespace {

constexpr uint kChatIcon = 0xE155;

// fromRgba() keeps the alpha of the value; the QColor(QRgb) constructor would ignore it and make a
// translucent theme colour opaque.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Moves each colour channel of `base` towards `over` by the share `alpha`, and keeps the alpha of
// `base`. A channel at 0.2 under white with alpha 0.08 becomes 0.2 + 0.8 * 0.08 = 0.264.
QColor blend(const QColor &base, const QColor &over, qreal alpha)
{
    return QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * alpha,
                            base.greenF() + (over.greenF() - base.greenF()) * alpha,
                            base.blueF() + (over.blueF() - base.blueF()) * alpha, base.alphaF());
}

// The pill that opens the search: icon and "Search" on searchFieldBg,
// lighter (dark) or the row hover (light) under the pointer.
AppTapArea *searchEntry(QWidget *parent)
{
    AppTapArea::Style style;
    style.fill = &AppTheme::searchFieldBg;
    // A function, not a fixed colour: the isDark() branch is taken at each call, so it gives the
    // right colour after a theme change too.
    style.hoverFill = [] {
        const QColor base = rgba(AppTheme::searchFieldBg());
        return AppTheme::isDark() ? blend(base, Qt::white, 0.08).rgba() : AppTheme::listRowHover();
    };
    style.radius = ChatStyle::Conversations::kSearchRadius;
    style.fadeMs = 120;
    auto *entry = new AppTapArea(style, parent);
    entry->setObjectName(QStringLiteral("chatsSearchEntry"));
    entry->setFixedHeight(ChatStyle::Conversations::kSearchHeight);
    entry->setContent([entry](QPainter &p) {
        const QRectF box = entry->boxRect();
        // The search field's icon over the tap area's box (which fills it).
        AppSearchLook look;
        look.radius = ChatStyle::Conversations::kSearchRadius;
        look.iconSize = ChatStyle::Conversations::kSearchIcon;
        look.iconLeft = ChatStyle::Conversations::kSearchIconLeft;
        AppSearchField::paintFrame(p, box, look, false);
        p.setFont(ChatStyle::Conversations::kSearchText.font());
        p.setPen(ChatStyle::Conversations::kSearchText.ink());
        const qreal left = ChatStyle::Conversations::kSearchTextLeft;
        // The width loses both insets, because the left edge has already moved by `left`; taking
        // off the right one alone would let the text end that much too far to the right.
        p.drawText(QRectF(box.left() + left, box.top(), box.width() - left - ChatStyle::Conversations::kSearchTextRight, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   AppStrings::s(QStringLiteral("common.search")));
    });
    return entry;
}

// A header icon button, the label as tooltip.
AppIconButton *headerIconButton(const QString &icon, const QString &labelKey, QWidget *parent)
{
    auto *button = new AppIconButton(icon, ChatStyle::Conversations::kHeaderIcon, ChatStyle::Conversations::kHeaderButton, parent);
    button->setHoverFill(&AppTheme::listRowHover, ChatStyle::Conversations::kHeaderButtonRadius);
    button->setToolTipKey(labelKey);
    button->setFocusPolicy(Qt::TabFocus); // Tab reaches it; a click leaves the focus where it was
    return button;
}

// The offline banner: "Connecting…" (inert) or "offline, tap to retry"
// (its text, set by setBannerConnecting), wrapped on warnBannerBg.
AppTapArea *offlineBanner(QWidget *parent)
{
    AppTapArea::Style style;
    style.fill = &AppTheme::warnBannerBg;
    auto *banner = new AppTapArea(style, parent);
    banner->setObjectName(QStringLiteral("chatsBanner"));
    banner->setContent([banner](QPainter &p) {
        const QRectF box = banner->boxRect();
        p.setFont(ChatStyle::Conversations::kBannerText.font());
        p.setPen(ChatStyle::Conversations::kBannerText.ink());
        p.drawText(box.marginsRemoved(ChatStyle::Conversations::kBannerPadding), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   banner->text());
    });
    // The height comes from the font's metrics plus the padding, so it is worked out in the look
    // callback and not just once.
    followLook(banner, [banner] {
        const QMargins &pad = ChatStyle::Conversations::kBannerPadding;
        banner->setFixedHeight(int(QFontMetricsF(ChatStyle::Conversations::kBannerText.font()).height()) + pad.top() + pad.bottom());
    });
    return banner;
}

// A disabled button sends no clicked(), so the retry cannot be started from the banner while a
// connection is under way. The text is stored in the button, where the banner's painter reads it
// at each repaint.
void setBannerConnecting(QAbstractButton *banner, bool connecting)
{
    banner->setEnabled(!connecting);
    banner->setText(AppStrings::s(connecting ? QStringLiteral("chats.connecting") : QStringLiteral("chats.disconnectedRetry")));
    banner->update();
}

// The 120 ms hover fade of the rows: the row under the pointer fades in, the
// one it left fades out.
class TileHover : public QObject
{
public:
    // Both animations run from 0 to 1; amountOf() turns the second one into a falling value. Each
    // step repaints the whole viewport, since the rows have no widgets of their own. As a child of
    // the viewport this object goes away with it.
    explicit TileHover(QWidget *viewport)
        : QObject(viewport)
        , m_viewport(viewport)
    {
        for (QVariantAnimation *a : {&m_in, &m_out}) {
            a->setDuration(120);
            a->setStartValue(0.0);
            a->setEndValue(1.0);
            connect(a, &QVariantAnimation::valueChanged, viewport, qOverload<>(&QWidget::update));
        }
    }
    // Makes `row` the one fading in and the previous one the one fading out; -1 means no row. Just
    // one outgoing row is remembered, so an older one that was still fading is dropped.
    void setRow(int row)
    {
        // Mouse moves within one row arrive here again and again; without this return each would
        // restart the fade.
        if (row == m_row)
            return;
        m_outRow = m_row;
        // Has to be read before m_row changes and m_in restarts. If row 3 has reached 0.25 when
        // the pointer goes to row 4, row 3 fades from 0.25 and halfway stands at 0.25 * (1 - 0.5)
        // = 0.125, with no jump to full strength first.
        m_outFrom = amountOf(m_row);
        m_row = row;
        m_out.stop();
        m_in.stop();
        ThemeLook::animate(&m_out);
        ThemeLook::animate(&m_in);
        m_viewport->update();
    }
    qreal amount(int row) const
    {
        return amountOf(row);
    }

private:
    // An animation that has no current value counts as finished: full hover for the incoming row,
    // none for the outgoing one.
    static qreal progress(const QVariantAnimation &a)
    {
        return a.currentValue().isValid() ? a.currentValue().toReal() : 1.0;
    }
    qreal amountOf(int row) const
    {
        // Tested first because m_row is -1 while the pointer is on no row; -1 would otherwise
        // match it and pass on a hover amount for a row that does not exist.
        if (row < 0)
            return 0;
        if (row == m_row)
            return progress(m_in);
        if (row == m_outRow)
            return m_outFrom * (1.0 - progress(m_out));
        return 0;
    }
    QWidget *m_viewport;
    QVariantAnimation m_in;
    QVariantAnimation m_out;
    int m_row = -1;
    int m_outRow = -1;
    qreal m_outFrom = 0;
};

class TileDelegate : public QStyledItemDelegate
{
public:
    // The delegate keeps plain pointers to the model, the avatar painter and the hover, so all
    // three have to be there whenever a row is painted. `parent` has to be the list view, as
    // paint() finds the viewport through it.
    TileDelegate(ConversationListModel *model, ListAvatarPainter *avatars, TileHover *hover, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_avatars(avatars)
        , m_hover(hover)
    {
    }
    // The list is set to uniform item sizes, so the hint of one row serves for the others; the
    // height must not come to depend on the index.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), ConversationTile::kHeight};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() >= m_model->rowCount())
            return;
        QList<ConversationTile::PaintedText> texts;
        // The row the keyboard is on shows as hovered.
        const bool keyRow = (option.state & QStyle::State_HasFocus) && KeyboardFocus::lastInputWasKey();
        ConversationTile::paint(*p, option.rect, m_model->tileAt(index.row()), keyRow ? 1.0 : m_hover->amount(index.row()),
                                QDateTime::currentDateTime(), m_avatars, &texts);
        // What the rows painted, for the screenshots tool's legibility check
        // (the viewport's "paintedTexts": {text, rect, pixelSize}).
        for (const ConversationTile::PaintedText &t : std::as_const(texts))
            m_painted.append(QVariantMap{{QStringLiteral("text"), t.text},
                                         {QStringLiteral("rect"), t.rect.toAlignedRect()},
                                         {QStringLiteral("pixelSize"), t.pixelSize}});
        // Set again after each row, so once the last row of a pass is painted the property holds
        // the whole pass.
        if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
            view->viewport()->setProperty("paintedTexts", m_painted);
    }
    // A new paint of the viewport starts a new list.
    void beginPaint() { m_painted.clear(); }

private:
    ConversationListModel *m_model;
    ListAvatarPainter *m_avatars;
    TileHover *m_hover;
    mutable QVariantList m_painted;
};

// The conversation list. Its rows are painted; hitAreas() names what each row
// on screen shows (title and preview line, in the view's coordinates) for the
// flow tests, which read the screen as a person does.
class ConversationListView : public QListView
{
    Q_OBJECT
public:
    explicit ConversationListView(ConversationListModel *model) : m_model(model) {}

    Q_INVOKABLE QVariantList hitAreas() const
    {
        QVariantList out;
        const QRect port = viewport()->rect();
        for (int row = 0; row < m_model->rowCount(); ++row) {
            // visualRect() is in viewport coordinates and can lie off screen. In a 600-high
            // viewport a 72-high row starting at y 560 is cut to 40; a row wholly outside becomes
            // empty and is skipped.
            const QRect rect = visualRect(m_model->index(row)).intersected(port);
            if (rect.isEmpty())
                continue;
            const ConversationTileData &tile = m_model->tileAt(row);
            const ConversationTile::Preview preview = ConversationTile::previewOf(tile);
            // Moves the rectangle from viewport to view coordinates. The title and preview entries
            // both carry this rectangle of the whole visible row, not that of their own text line.
            const QRect inView = rect.translated(viewport()->pos());
            const auto area = [&](const char *name, const QString &text) {
                return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                                   {QStringLiteral("text"), text},
                                   {QStringLiteral("item"), tile.title},
                                   {QStringLiteral("rect"), inView}};
            };
            out.append(area("conversation-title", tile.title));
            out.append(area("conversation-preview", preview.prefix + preview.text));
        }
        return out;
    }

private:
    ConversationListModel *m_model;
};

} // namespace

ChatsPane::ChatsPane(ChatsPort &port, QWidget *parent)
    : QWidget(parent)
    , m_port(&port)
{
    setObjectName(QStringLiteral("chatsPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildHeader());

    auto *banner = offlineBanner(this);
    m_banner = banner;
    column->addWidget(banner);

    m_body = new QStackedLayout;
    m_empty = new EmptyState(kChatIcon, [] { return AppStrings::s(QStringLiteral("chats.empty")); },
                             EmptyStateOptions{[] { return AppStrings::s(QStringLiteral("chats.emptyHint")); }});
    m_empty->setObjectName(QStringLiteral("chatsEmpty"));
    m_body->addWidget(m_empty);
    m_body->addWidget(buildList());
    column->addLayout(m_body, 1);

    connect(banner, &QAbstractButton::clicked, this, [this] { reconnect(); });
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount())
            emit openConversation(m_model->tileAt(index.row()).conversation);
    });
    // The model connected to changed() in its own constructor, during buildList(). Qt runs
    // directly connected slots in the order of connection, so the rows are reloaded before
    // refreshState() counts them. Connecting the pane before building the list would make it judge
    // by the old count.
    connect(&port, &ChatsPort::changed, this, &ChatsPane::refreshState);
    connect(&port, &ChatsPort::linkChanged, this, &ChatsPane::refreshState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ChatsPane::refreshState);
    followLook(this, [this] {
        refreshState();
        update();
        m_list->viewport()->update();
    });
    // The model has already filled itself in its constructor, before the pane listened to
    // modelReset, so the first banner and page have to be set by hand. This uses the banner, the
    // model, the list and the stack, which must all exist by now.
    refreshState();
}

// The header (part of the window's drag area): the search pill, new group and
// refresh.
QWidget *ChatsPane::buildHeader()
{
    auto *headerContent = new QWidget;
    auto *header = new QHBoxLayout(headerContent);
    header->setContentsMargins(ChatStyle::Conversations::kHeaderMargins);
    header->setSpacing(ChatStyle::Conversations::kHeaderSpacing);
    auto *search = searchEntry(headerContent);
    header->addWidget(search, 1);
    auto *newGroup = headerIconButton(QStringLiteral("group_add"), QStringLiteral("chats.newGroup"), headerContent);
    newGroup->setObjectName(QStringLiteral("chatsNewGroup"));
    header->addWidget(newGroup);
    auto *refresh = headerIconButton(QStringLiteral("refresh"), QStringLiteral("common.refresh"), headerContent);
    refresh->setObjectName(QStringLiteral("chatsRefresh"));
    header->addWidget(refresh);
    DragArea *drag = WindowChrome::dragArea(headerContent);
    drag->setParent(this);
    drag->setFixedHeight(ChatStyle::Conversations::kHeaderHeight);
    connect(search, &QAbstractButton::clicked, this, &ChatsPane::openSearch);
    connect(newGroup, &QAbstractButton::clicked, this, [this] { createGroup(); });
    // m_port is a QPointer and turns null when the port is destroyed; the click then does nothing.
    // The returned task is not awaited, so the result is not looked at here.
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        if (m_port)
            m_port->refreshRosterAndOffline();
    });
    return drag;
}

// The conversations: Tab reaches the list (a click does not take the focus
// from the page), the arrows move along it and Enter opens the row.
QWidget *ChatsPane::buildList()
{
    m_model = new ConversationListModel(*m_port, this);
    m_list = new ConversationListView(m_model);
    m_list->setObjectName(QStringLiteral("chatsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Without tracking, the viewport gets mouse moves only while a button is held, and the hover
    // would not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    // The view keeps no selection of its own: the selected row is marked in the model's tile data
    // through setSelected(). Clicks and the current index work without it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->installEventFilter(this);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    // Keys are delivered to the list but mouse and paint events to its viewport, so the filter has
    // to be on both.
    m_list->viewport()->installEventFilter(this);
    auto *avatars = new ListAvatarPainter(m_list->viewport());
    connect(avatars, &ListAvatarPainter::updated, m_list->viewport(), qOverload<>(&QWidget::update));
    m_list->setModel(m_model);
    m_hover = new TileHover(m_list->viewport());
    // A view does not take ownership of its delegate, so the list is made its parent. m_hover is
    // declared as a plain QObject because TileHover is known only in this source file, hence the
    // casts back.
    m_list->setItemDelegate(new TileDelegate(m_model, avatars, static_cast<TileHover *>(m_hover), m_list));
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    return m_list;
}

// ChatsPort::of() creates the port when the window has none, so there is one to dereference here.
ChatsPane::ChatsPane(WindowContext &window, QWidget *parent)
    : ChatsPane(*ChatsPort::of(window), parent)
{
}

void ChatsPane::setSelected(std::optional<Conversation> selected)
{
    m_model->setSelected(std::move(selected));
}

// Works out the whole state anew from the port and the model, so extra calls do no harm. A
// changed() that alters the number of rows comes here twice, through modelReset and through the
// pane's own connection.
void ChatsPane::refreshState()
{
    if (!m_port)
        return;
    auto *banner = static_cast<QAbstractButton *>(m_banner);
    const bool online = m_port->imOnline();
    banner->setVisible(!online);
    // The text matters only while the banner is shown, so it is left alone when online.
    if (!online)
        setBannerConnecting(banner, m_port->connecting());
    m_body->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : static_cast<QWidget *>(m_list));
}

void ChatsPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), rgba(AppTheme::listBg()));
}

// Runs before the list or its viewport handles the event. Returning true keeps the event from
// them; the hover and paint branches fall through so that normal handling still follows.
bool ChatsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        // Enter without a current row, as in an empty list, is passed on to the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid() && current.row() < m_model->rowCount()) {
            emit openConversation(m_model->tileAt(current.row()).conversation);
            return true;
        }
    }
    // Clears the collected texts before the viewport paints its rows. TileDelegate has no
    // Q_OBJECT, so qobject_cast cannot be used to find it.
    if (watched == m_list->viewport() && event->type() == QEvent::Paint)
        if (auto *tiles = dynamic_cast<TileDelegate *>(m_list->itemDelegate()))
            tiles->beginPaint();
    if (watched == m_list->viewport()
        && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave || event->type() == QEvent::Wheel)) {
        // Only a mouse move carries the position read here; for a wheel event the pointer is
        // looked up on the screen and mapped into the viewport. Leave passes an invalid index,
        // which becomes row -1 and fades the last row out.
        const QPoint at = event->type() == QEvent::MouseMove
                              ? static_cast<QMouseEvent *>(event)->position().toPoint()
                              : m_list->viewport()->mapFromGlobal(QCursor::pos());
        const QModelIndex index = event->type() == QEvent::Leave ? QModelIndex() : m_list->indexAt(at);
        static_cast<TileHover *>(m_hover)->setRow(index.isValid() ? index.row() : -1);
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The view sends clicked() for the left button only, so the right button is handled here.
        // The menu gets the global position, while finding the row takes the viewport's own.
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            if (index.isValid() && index.row() < m_model->rowCount()) {
                showTileMenu(m_model->tileAt(index.row()).conversation, mouse->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the conversation by value: the coroutine is suspended while the menu is open, and a reload
// may replace the model's rows in that time, which would leave a reference to a tile dangling.
QCoro::Task<void> ChatsPane::showTileMenu(Conversation conversation, QPoint globalPos)
{
    QPointer<ChatsPane> self = this;
    QList<AppPopupItem> items;
    items.append({QStringLiteral("pin"),
                  AppStrings::s(conversation.alwaysTop ? QStringLiteral("chats.unpin") : QStringLiteral("chats.pin"))});
    items.append({QStringLiteral("delete"), AppStrings::s(QStringLiteral("chats.deleteConv")), 0, true});
    const std::optional<QString> chosen = co_await showAppPopupMenu(this, globalPos, items);
    // While the menu was open the pane or the port may have been destroyed, or the menu closed
    // without a choice; each of these ends the action.
    if (!self || !self->m_port || !chosen)
        co_return;
    if (*chosen == u"pin") {
        co_await self->m_port->togglePinConversation(conversation);
        co_return;
    }
    if (*chosen != u"delete")
        co_return;
    const QString name = self->m_port->displayTitleOf(conversation);
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("common.delete"));
    options.confirmKey = QStringLiteral("chatsDeleteConfirm");
    options.tone = AppConfirmTone::Danger;
    const QString title = AppStrings::s(QStringLiteral("chats.deleteConv"));
    const QString message = AppStrings::f(QStringLiteral("chats.deleteConvConfirm"), {{QStringLiteral("name"), name}});
    const std::optional<bool> confirmed = co_await showAppConfirmDialog(self, title, message, options);
    // An empty answer and false both differ from true, so closing the dialog without confirming
    // deletes nothing.
    if (!self || !self->m_port || confirmed != true)
        co_return;
    co_await self->m_port->deleteConversation(conversation);
}

QCoro::Task<void> ChatsPane::createGroup()
{
    QPointer<ChatsPane> self = this;
    // m_creating stays set from opening the picker until the group call has ended, so another
    // click on the button meanwhile opens no second dialog.
    if (!m_port || m_creating)
        co_return;
    m_creating = true;
    const QList<FriendEntity> friends = m_port->friends();
    const QString myUid = m_port->myUid();
    const std::optional<QList<FriendEntity>> picked = co_await showCreateGroupDialog(this, friends, myUid);
    // Has to come before any use of a member, m_creating included, since the pane may be gone
    // after the wait.
    if (!self)
        co_return;
    // Cancelling, picking nobody and a lost port end the same way. The flag must be cleared here,
    // or no group could be started again from this pane.
    if (!picked || picked->isEmpty() || !m_port) {
        m_creating = false;
        co_return;
    }
    const QList<FriendEntity> members = *picked;
    const std::optional<Conversation> group = co_await m_port->createGroup(members);
    if (!self)
        co_return;
    m_creating = false;
    if (group)
        emit openConversation(*group);
    else
        failed(QStringLiteral("chats.createGroupFailed"));
}

QCoro::Task<void> ChatsPane::reconnect()
{
    QPointer<ChatsPane> self = this;
    if (!m_port)
        co_return;
    const bool ok = co_await m_port->reconnect();
    // `ok` is a local of the coroutine and can be read even if the pane is gone; `self` is tested
    // before isVisible(). A failure is not announced when the pane is hidden by then.
    if (!ok && self && self->isVisible())
        self->failed(QStringLiteral("shell.connectFailed"));
}

// Shows the port's own error when it has a text that is not empty, else the string for
// `fallbackKey`. A port that is gone counts as having no error, so the fallback is shown.
void ChatsPane::failed(const QString &fallbackKey)
{
    const std::optional<QString> error = m_port ? m_port->lastError() : std::nullopt;
    AppSnackBar::show(this, error && !error->isEmpty() ? *error : AppStrings::s(fallbackKey));
}

#include "chats_pane.moc"
