/*
 * Runs the scrolling feed: posts, header and footer come in through the setters and go to the
 * model, while mouse, wheel and keys become signals, text selection or calls to the tile actions.
 * Tile layouts are made on demand by layoutOf(), and the same rectangles serve painting, hover,
 * clicks and hitAreas(), which keeps them in agreement. Those rectangles are relative to the tile,
 * so a viewport point is shifted by the row's corner and tileLeft() before it is tested. Whatever
 * moves or resizes rows has to end in placeInput(), so that the comment box follows its tile.
 */
#include "app/social/moments/moment_feed_view.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_feed_delegate.h"
#include "app/social/moments/moment_images.h"
#include "app/social/moments/moment_media_viewer.h"
#include "app/social/moments/moment_time.h"
#include "app/social/moments/moment_video_player.h"
#include "app/social/moments/moments_api.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
} // namespace

MomentFeedView::MomentFeedView(MomentsController &controller, bool withHeader, QWidget *parent)
    : QListView(parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("moments-feed"));
    m_model = new MomentFeedModel(withHeader, this);
    // m_controller is checked at each call, since pictures can be requested at any time; without a
    // controller the request gets no extra headers.
    m_images = new MomentImages([this](const QString &url) {
        return m_controller ? m_controller->api().headersFor(url) : QVariantMap();
    }, this);
    setModel(m_model);
    setItemDelegate(new MomentFeedDelegate(*this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    overlayScrollBar();
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setResizeMode(QListView::Adjust);
    // Rows are laid out 50 at a time, so the scroll range can grow in steps after a change; the
    // rangeChanged connection below checks for the near end again at each step.
    setLayoutMode(QListView::Batched);
    setBatchSize(50);
    viewport()->setAutoFillBackground(true);

    m_comments = new MomentCommentBox(&controller, viewport(), this);
    m_actions = new MomentFeedActions(*this, &controller, *m_comments, *m_images);
    // The box's input is part of its tile's layout, so a change there can alter the tile's height.
    // The rows are measured again before the box is placed.
    connect(m_comments, &MomentCommentBox::changed, this, [this] {
        m_model->postsChanged();
        placeInput();
    });
    connect(m_images, &MomentImages::ready, viewport(), [this] { viewport()->update(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
    // A feed shorter than the viewport cannot be scrolled and its value never changes, so the
    // range has to trigger the check too.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkNearEnd(); });
    // Wheel, keys and the scroll bar act through the bar (also at its end,
    // where its value does not change): the user asks again.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        m_nearEndHeld = false;
        // QAbstractSlider emits actionTriggered before the new value is applied. The queued call
        // runs afterwards and compares the position that the user scrolled to.
        QMetaObject::invokeMethod(this, [this] { checkNearEnd(); }, Qt::QueuedConnection);
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { placeInput(); });
    ThemeLook::follow(this, [this] {
        QPalette pal = viewport()->palette();
        pal.setColor(QPalette::Base, ThemeLook::color(&AppTheme::momentBg));
        viewport()->setPalette(pal);
        // The cached layouts go first, so that the measuring set off by postsChanged() builds new
        // ones for the new look.
        m_layouts.clear();
        m_comments->restyle();
        overlayScrollBar();
        m_model->postsChanged();
    });
}

void MomentFeedView::overlayScrollBar()
{
    // The rows run under the thin scroll bar, as on the phone: the cover
    // reaches the window's right edge instead of stopping at the bar.
    setViewportMargins(0, 0, -verticalScrollBar()->sizeHint().width(), 0);
    // The widened viewport now reaches under the bar, so the bar's container is raised to stay
    // visible and clickable.
    verticalScrollBar()->parentWidget()->raise();
}

MomentFeedView::~MomentFeedView() = default;

MomentsController *MomentFeedView::controller() const
{
    return m_controller;
}

// Everything tied to a post that is no longer listed is let go before the model changes: the open
// comment box, the cached layout and the text selection. The model's signals can bring layout
// requests, and those should already meet the new state.
void MomentFeedView::setPosts(const QList<MomentPostPtr> &posts)
{
    if (m_comments->post() && !posts.contains(m_comments->post()))
        m_comments->close();
    m_layouts.keepOnly(posts);
    if (m_selection.post() && !posts.contains(m_selection.post())) {
        m_selection.clear();
        viewport()->update();
    }
    m_model->setPosts(posts);
    placeInput();
}

void MomentFeedView::setHeader(const MomentFeedHeader &header)
{
    m_header = header;
    m_model->headerChanged();
    // A new header can have another kind and so another height; headerChanged() alone announces
    // only a new look.
    m_model->postsChanged();
}

void MomentFeedView::setFooter(const MomentFeedFooter &footer)
{
    m_footer = footer;
    // After a failed load the near-end check is held. Otherwise the list, still resting at its
    // end, would ask again at once and repeat the failure. The user's next scroll action lifts the
    // hold. It is set before the model signals, so a check caused by the new footer height already
    // finds it.
    if (footer.error && !footer.loadingMore)
        m_nearEndHeld = true;
    m_model->footerChanged();
    m_model->postsChanged();
}

int MomentFeedView::tileWidth() const
{
    return std::min(kMaxTileWidth, viewport()->width());
}

int MomentFeedView::tileLeft() const
{
    // Splits the space beside the tile evenly: a tile of 600 in a viewport of 800 starts at 100.
    // When the viewport is narrower than kMaxTileWidth, this is 0.
    return (viewport()->width() - tileWidth()) / 2;
}

// Has to match what MomentFeedDelegate::paintHeader() draws; the small cover is half as high as
// the viewport is wide.
int MomentFeedView::headerHeight() const
{
    if (m_header.kind == MomentFeedHeader::Kind::MiniCover)
        return viewport()->width() / 2 + MomentsStyle::Feed::kMiniHeaderExtra;
    return MomentsStyle::Feed::kHeaderHeight;
}

// Loading is tested first and the empty list second, as in paintFooter(), so the height belongs to
// the state that gets drawn. With posts, no error and more to load, only the padding remains.
int MomentFeedView::footerHeight() const
{
    if (m_footer.loadingMore)
        return MomentsStyle::Feed::kFooterLoading;
    if (m_model->posts().isEmpty())
        return m_footer.friendPanel ? MomentsStyle::Feed::kFooterEmptyFriend : MomentsStyle::Feed::kFooterEmpty;
    if (m_footer.error && !m_footer.friendPanel)
        return MomentsStyle::Feed::kFooterLoading;
    if (!m_footer.hasMore)
        return MomentsStyle::Feed::kFooterPadding + QFontMetrics(MomentsStyle::Feed::kFooterText.font()).height() + MomentsStyle::Feed::kFooterPadding;
    return MomentsStyle::Feed::kFooterPadding;
}

const MomentTileLayout &MomentFeedView::layoutOf(const MomentPostPtr &post)
{
    // Names as the user knows them: a remark given since changes the tile.
    const MomentPost shown = m_controller ? m_controller->withShownNames(*post) : *post;
    // The cache key is the address of the real post, because `shown` is a temporary copy with
    // other names. Width and the open comment box are passed too, as both affect the tile's size.
    return m_layouts.layoutOf(post.get(), shown, m_controller ? m_controller->myUid() : QString(), tileWidth(),
                              m_comments->post() == post);
}

void MomentFeedView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The tile width may have changed and with it line breaks and heights, so all rows are
    // measured again.
    m_model->postsChanged();
    placeInput();
}

void MomentFeedView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeInput();
    // Scrolling moves the rows under a resting mouse without any mouse event, so the hover is
    // worked out again from the cursor's position.
    updateHover(viewport()->mapFromGlobal(QCursor::pos()));
}

// Pulling past the top asks for a refresh. Upward wheel movement is added up only while the bar
// already stands at 0, and 360 is three ordinary notches of 120. The value is read before the base
// class scrolls, so the notch that reaches the top does not count, and any other wheel movement
// starts the sum again.
void MomentFeedView::wheelEvent(QWheelEvent *event)
{
    if (verticalScrollBar()->value() == 0 && event->angleDelta().y() > 0) {
        m_pullDelta += event->angleDelta().y();
        if (m_pullDelta >= 360) {
            m_pullDelta = 0;
            emit pullRefresh();
        }
    } else {
        m_pullDelta = 0;
    }
    QListView::wheelEvent(event);
}

void MomentFeedView::paintEvent(QPaintEvent *event)
{
    // Below the last row (a short feed) the page's own colour, not the
    // viewport's palette (which the style may hand a grey of its own).
    {
        // The block ends this painter before QListView::paintEvent() opens its own, as a widget
        // can have only one active painter at a time.
        QPainter p(viewport());
        p.fillRect(event->rect(), ThemeLook::color(&AppTheme::momentBg));
    }
    QListView::paintEvent(event);
}

// The signal is emitted at each check while the bar is near its end, not once per approach, so the
// receiver has to ignore repeats during a load. An empty list does not ask from here.
void MomentFeedView::checkNearEnd()
{
    const QScrollBar *bar = verticalScrollBar();
    if (m_model->posts().isEmpty() || m_nearEndHeld)
        return;
    if (nearEnd(bar->value(), bar->maximum()))
        emit nearEndReached();
}

// Moves the comment box to the input rectangle of its tile, in viewport coordinates. With no open
// post, a post that is not in the list, or a row without a valid rectangle, the box is given no
// place.
void MomentFeedView::placeInput()
{
    const MomentPostPtr post = m_comments->post();
    const int row = post ? m_model->rowOf(post.get()) : -1;
    const QRect rowRect = row >= 0 ? visualRect(m_model->index(row)) : QRect();
    if (row < 0 || !rowRect.isValid()) {
        m_comments->place(std::nullopt);
        return;
    }
    m_comments->place(layoutOf(post).input.translated(rowRect.left() + tileLeft(), rowRect.top()));
}

// Works out what lies under the mouse: the post, its comment, its text or the full cover. The
// result goes to m_hover and m_header.coverHovered, which the delegate reads when painting. A
// point outside the rows clears them all.
void MomentFeedView::updateHover(QPoint point)
{
    const MomentPost *post = nullptr;
    int comment = -1;
    bool overCover = false;
    bool overText = false;
    const QModelIndex index = indexAt(point);
    if (index.isValid()) {
        const QRect row = visualRect(index);
        switch (m_model->kindAt(index.row())) {
        case MomentFeedModel::Kind::Header:
            overCover = m_header.kind == MomentFeedHeader::Kind::Cover && point.y() - row.top() < MomentsStyle::Feed::kCoverHeight;
            break;
        case MomentFeedModel::Kind::Post:
            if (const MomentPostPtr p = m_model->postAt(index.row())) {
                post = p.get();
                const QPoint local = point - QPoint(row.left() + tileLeft(), row.top());
                const MomentTileLayout &l = layoutOf(p);
                for (const MomentTileLayout::CommentRow &c : l.comments)
                    if (c.rect.contains(local))
                        comment = c.index;
                overText = l.contentLayout && l.content.contains(local);
            }
            break;
        case MomentFeedModel::Kind::Footer:
            break;
        }
    }
    // The header is announced only when the flag flips, not at each mouse move.
    if (overCover != m_header.coverHovered) {
        m_header.coverHovered = overCover;
        m_model->headerChanged();
    }
    // The text cursor is kept during a drag, even when the mouse leaves the text.
    const Qt::CursorShape shape = overCover                    ? Qt::PointingHandCursor
                                  : overText || m_selection.dragging() ? Qt::IBeamCursor
                                                            : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
    m_hover = {post, comment};
    // Repaints at each move, even when m_hover is the same: the like and comment buttons are
    // highlighted by the cursor position that the delegate reads while painting.
    viewport()->update();
}

void MomentFeedView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_selection.dragging() && (event->buttons() & Qt::LeftButton) && m_selection.post()) {
        // The drag keeps to the post where it began. The point is taken relative to that post's
        // row even when the mouse is over another one, so a selection does not spread across
        // tiles. If the post has left the list, the row is -1 and the selection stays as it is.
        const MomentPostPtr post = m_selection.post();
        const int row = m_model->rowOf(post.get());
        if (row >= 0) {
            const QRect rect = visualRect(m_model->index(row));
            m_selection.extendTo(MomentTextSelection::positionAt(
                layoutOf(post), point - QPoint(rect.left() + tileLeft(), rect.top())));
            viewport()->update();
        }
    }
    updateHover(point);
    QListView::mouseMoveEvent(event);
}

void MomentFeedView::leaveEvent(QEvent *event)
{
    m_hover = {};
    if (m_header.coverHovered) {
        m_header.coverHovered = false;
        m_model->headerChanged();
    }
    viewport()->update();
    QListView::leaveEvent(event);
}

void MomentFeedView::mousePressEvent(QMouseEvent *event)
{
    // Kept for the release, which compares against it to tell a click from a drag.
    m_pressPoint = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    QPoint local;
    const MomentPostPtr post = postAt(m_pressPoint, &local);
    // Null when the press is not on a post, and such a press clears an older selection below.
    const MomentTileLayout *l = post ? &layoutOf(post) : nullptr;
    if (l && l->contentLayout && l->content.contains(local)) {
        // A press on the post's text starts a selection.
        m_selection.begin(post, MomentTextSelection::positionAt(*l, local));
        // The focus policy is NoFocus, so focus must be taken explicitly; without it the copy
        // shortcut would not reach keyPressEvent().
        setFocus(Qt::MouseFocusReason);
    } else if (m_selection.post()) {
        m_selection.clear();
    }
    viewport()->update();
}

void MomentFeedView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // Pressing on text starts a selection at once, so a plain click there also arrives here. When
    // finish() reports nothing selected, the selection is dropped and the release goes on as a
    // click.
    if (m_selection.dragging()) {
        if (m_selection.finish())
            return; // a drag over the text selected part of it
        m_selection.clear();
        viewport()->update();
    }
    // Small movements still count as a click: 4 across and 3 down add up to 7 and pass, 5 and 3
    // make 8 and do not.
    if ((point - m_pressPoint).manhattanLength() < 8)
        clickAt(point);
}

void MomentFeedView::keyPressEvent(QKeyEvent *event)
{
    // Asking for the range in the selection's own post tells whether there is anything to copy;
    // otherwise the key goes to the list.
    if (event->matches(QKeySequence::Copy) && m_selection.rangeIn(m_selection.post().get())) {
        MomentFeedActions::copyText(m_selection.text());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void MomentFeedView::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint local;
    const MomentPostPtr post = postAt(event->pos(), &local);
    const MomentTileLayout *l = post ? &layoutOf(post) : nullptr;
    // The menu opens over the post's text only, not over names, media or comments.
    if (!l || !l->contentLayout || !l->content.contains(local))
        return;
    // The selection when the menu is opened over it, else the whole text.
    const QString text = m_selection.rangeIn(post.get()) ? m_selection.text() : post->content;
    m_actions->openCopyMenu(event->globalPos(), text);
}

// `local` receives the point in tile coordinates, but is written only when the point is on a post
// row, so callers check the returned post before using it.
MomentPostPtr MomentFeedView::postAt(QPoint viewportPoint, QPoint *local) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid() || m_model->kindAt(index.row()) != MomentFeedModel::Kind::Post)
        return nullptr;
    const QRect row = visualRect(index);
    *local = viewportPoint - QPoint(row.left() + tileLeft(), row.top());
    return m_model->postAt(index.row());
}

void MomentFeedView::clickAt(QPoint point)
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return;
    const QRect row = visualRect(index);
    switch (m_model->kindAt(index.row())) {
    case MomentFeedModel::Kind::Header:
        // The row is higher than the cover, so a click beside the avatar below the cover does
        // nothing. The small cover is not clickable.
        if (m_header.kind == MomentFeedHeader::Kind::Cover && point.y() - row.top() < MomentsStyle::Feed::kCoverHeight)
            emit coverClicked();
        return;
    case MomentFeedModel::Kind::Footer:
        // The same conditions under which paintFooter() gets to the retry button; loading or an
        // empty list shows something else in its place.
        if (m_footer.error && !m_footer.loadingMore && !m_model->posts().isEmpty()
            && MomentFeedDelegate::retryRect(row).contains(point))
            emit retryRequested();
        return;
    case MomentFeedModel::Kind::Post:
        break;
    }
    const MomentPostPtr post = m_model->postAt(index.row());
    if (!post || !m_controller)
        return;
    const QPoint origin(row.left() + tileLeft(), row.top());
    // The action code gets the click in tile coordinates, and the tile's corner on the screen
    // along with it.
    m_actions->clickTile(post, layoutOf(post), point - origin, viewport()->mapToGlobal(origin));
}

// Lists the named areas of the laid out rows with their text, the post they belong to and their
// rectangle. Rectangles are in the view's coordinates, not the viewport's, and are not clipped, so
// a row scrolled out of sight can be listed with a position outside the view.
QVariantList MomentFeedView::hitAreas() const
{
    QVariantList out;
    const QPoint offset = viewport()->geometry().topLeft();
    const auto add = [&](const char *name, const QString &text, const QString &item, const QRect &rect) {
        // Buttons that a tile does not have come with an empty rectangle and are left out of the
        // list here.
        if (rect.isEmpty())
            return;
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("item"), item},
                               {QStringLiteral("rect"), rect.translated(offset)}});
    };
    // layoutOf() is not const because it may fill the layout cache; nothing else is changed
    // through this pointer.
    auto *self = const_cast<MomentFeedView *>(this);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QRect rowRect = visualRect(m_model->index(row));
        if (!rowRect.isValid())
            continue;
        switch (m_model->kindAt(row)) {
        case MomentFeedModel::Kind::Header:
            if (m_header.kind == MomentFeedHeader::Kind::Cover) {
                const QString cover = AppStrings::s(m_header.coverUrl.isEmpty() ? QStringLiteral("moments.setCover")
                                                                                : QStringLiteral("moments.changeCover"));
                add("moment-cover", cover, {}, QRect(rowRect.left(), rowRect.top(), rowRect.width(), MomentsStyle::Feed::kCoverHeight));
                const int nameHeight = QFontMetrics(MomentsStyle::Feed::kHeaderName.font()).height();
                // The area is the whole band left of the avatar, wider than the drawn name. Its
                // right edge and height follow the name box in paintHeader().
                add("moment-cover-name", m_header.name, {},
                    QRect(rowRect.left(), rowRect.top() + MomentsStyle::Feed::kHeaderHeight - MomentsStyle::Feed::kHeaderNameRise - nameHeight,
                          rowRect.width() - MomentsStyle::Feed::kHeaderAvatarInset - MomentsStyle::Feed::kHeaderAvatar - MomentsStyle::Feed::kHeaderNameGap,
                          nameHeight));
            }
            break;
        case MomentFeedModel::Kind::Footer:
            if (m_footer.error && !m_footer.loadingMore && !m_model->posts().isEmpty())
                add("moment-retry", AppStrings::s(QStringLiteral("common.retry")), {},
                    MomentFeedDelegate::retryRect(rowRect));
            else if (!m_footer.loadingMore && !m_footer.hasMore && !m_model->posts().isEmpty())
                add("moment-end", AppStrings::s(QStringLiteral("moments.noMore")), {}, rowRect);
            break;
        case MomentFeedModel::Kind::Post: {
            const MomentPostPtr post = m_model->postAt(row);
            if (!post)
                break;
            const MomentTileLayout &l = self->layoutOf(post);
            const QPoint origin(rowRect.left() + tileLeft(), rowRect.top());
            // A post without text, such as one with only pictures, is identified by its id.
            const QString item = post->content.isEmpty() ? post->postId : post->content;
            add("moment-author", l.authorName, item, l.name.translated(origin));
            add("moment-more", AppStrings::s(QStringLiteral("common.more")), item, l.more.translated(origin));
            add("moment-text", post->content, item, l.content.translated(origin));
            for (const QRect &media : l.media)
                add("moment-media", {}, item, media.translated(origin));
            add("moment-time", formatMomentTime(post->publishedTime), item, l.time.translated(origin));
            add("moment-like", AppStrings::s(post->likedByMe ? QStringLiteral("moments.unlike") : QStringLiteral("moments.like")),
                item, l.likeButton.translated(origin));
            add("moment-comment", AppStrings::s(QStringLiteral("moments.comment")), item, l.commentButton.translated(origin));
            if (l.likesLayout)
                add("moment-likes", l.likesLayout->text(), item, l.likesRow.translated(origin));
            for (const MomentTileLayout::CommentRow &c : l.comments) {
                add("moment-comment-row", c.layout ? c.layout->text() : QString(), item, c.rect.translated(origin));
                add("moment-reply", AppStrings::s(QStringLiteral("moments.reply")), item, c.reply.translated(origin));
                add("moment-delete-comment", AppStrings::s(QStringLiteral("common.delete")), item,
                    c.remove.translated(origin));
            }
            break;
        }
        }
    }
    return out;
}
