/*
 * Measures and draws the rows of the feed, taking row kinds and posts from the view's model,
 * heights and rectangles from its layouts, and pictures from its image store. sizeHint() and
 * paint() both branch on the row kind, and the heights given by the first must leave room for what
 * the second draws. Tile rectangles are relative to the tile's corner, so the painter is shifted
 * there before a tile is drawn. No feed state is kept here: hover, selection, header and footer
 * are read from the view at each paint, so a change shows once the view repaints.
 */
#include "app/social/moments/moment_feed_delegate.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moment_images.h"
#include "app/social/moments/moment_time.h"
#include "app/social/moments/moments_api.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"
#include "platform/window_context.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Takes the colour's getter instead of its value, so the theme is read at the moment of painting
// and a repaint is enough to pick up a new one.
QColor token(QRgb (*read)())
{
    return ThemeLook::color(read());
}

// Smooth corners need the Antialiasing hint, which the calling paint methods set on the painter
// beforehand.
void roundedFill(QPainter &p, const QRectF &box, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, color);
}

// A square of `size` around `centre`.
QRectF centred(QPoint centre, int size)
{
    // Halving in floating point keeps odd sizes exact: a size of 17 around (50, 50) starts at 41.5
    // on both axes.
    return QRectF(centre - QPointF(size / 2.0, size / 2.0), QSizeF(size, size));
}

void paintSpinner(QPainter &p, const QPointF &centre, qreal size)
{
    // The ring's box is 2 larger than `size`: for a size of 20 it is 22 wide and starts 11 to the
    // left of the centre.
    const qreal box = size + 2;
    AppSpinner::paintRing(p, QRectF(centre.x() - box / 2, centre.y() - box / 2, box, box), 0,
                          token(&AppTheme::textSecondary), 2);
}

} // namespace

// The view is passed on as the QObject parent too, so the delegate is deleted along with the view
// that m_view refers to.
MomentFeedDelegate::MomentFeedDelegate(MomentFeedView &view) : QStyledItemDelegate(&view), m_view(view) {}

QSize MomentFeedDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Rows span the whole viewport, even where the tile is narrower; paint() centres the tile
    // inside its row.
    const int width = m_view.viewport()->width();
    switch (m_view.feedModel().kindAt(index.row())) {
    case MomentFeedModel::Kind::Header:
        return {width, m_view.headerHeight()};
    case MomentFeedModel::Kind::Footer:
        return {width, m_view.footerHeight()};
    case MomentFeedModel::Kind::Post:
        break;
    }
    // A row without a post gets height 0, and paint() draws no tile for it.
    const MomentPostPtr post = m_view.feedModel().postAt(index.row());
    return {width, post ? m_view.layoutOf(post).height : 0};
}

// Fills the row's full width first, because a centred tile leaves bare strips on both sides. The
// save and restore keep pens, fonts and clips of one row from reaching the next.
void MomentFeedDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    p.save();
    p.fillRect(option.rect, token(&AppTheme::momentBg));
    switch (m_view.feedModel().kindAt(index.row())) {
    case MomentFeedModel::Kind::Header:
        paintHeader(p, option.rect);
        break;
    case MomentFeedModel::Kind::Footer:
        paintFooter(p, option.rect);
        break;
    case MomentFeedModel::Kind::Post:
        if (const MomentPostPtr post = m_view.feedModel().postAt(index.row())) {
            const QPoint origin(option.rect.left() + m_view.tileLeft(), option.rect.top());
            paintTile(p, origin, *post, m_view.layoutOf(post));
            // The divider takes the row's last pixel line and is painted after the tile, so it
            // stays on top. QRect::bottom() is top + height - 1: a row at 100 with height 50 has
            // its divider at 149.
            p.fillRect(QRect(origin.x(), option.rect.bottom(), m_view.tileWidth(), 1), token(&AppTheme::momentDivider));
        }
        break;
    }
    p.restore();
}

// Draws the picture when the image store has one, else a coloured box with the initial of the
// name. Both use the same rounded outline, so the shape does not change when the picture arrives.
void MomentFeedDelegate::paintAvatar(QPainter &p, const QRect &box, const QString &uid, const QString &name,
                                     bool circle) const
{
    UserAvatarInfo info;
    info.id = uid;
    info.name = name;
    info.size = box.width();
    const WindowContext *window = WindowContext::of(&m_view);
    // Without a window context the lookup runs with a null directory. An empty address skips the
    // image store and leads to the initial.
    const QString url = UserAvatar::urlFor(info, window ? window->find<AvatarDirectory>() : nullptr);
    // The corner radius is capped at a sixth of the width, so small avatars do not turn into
    // circles: a box 30 wide gets at most 5.
    const qreal radius = circle ? box.width() / 2.0 : std::min(MomentsStyle::Feed::kAvatarRadius, box.width() / 6.0);
    // The size is in logical pixels, so the device pixel ratio goes along with it for a picture
    // that suits a high-density screen.
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_view.images().cover(url, box.size(), p.device()->devicePixelRatioF());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), radius, radius);
    if (!picture.isNull()) {
        p.setClipPath(clip);
        p.drawPixmap(box, picture);
    } else {
        p.fillPath(clip, token(&AppTheme::placeholderBlue));
        p.setPen(token(&AppTheme::accent));
        p.setFont(ThemeLook::font(box.height() * MomentsStyle::Feed::kInitialRatio, MomentsStyle::Feed::kInitialWeight));
        p.drawText(box, Qt::AlignCenter, UserAvatar::initialOf(name));
    }
    p.restore();
}

// Draws a media picture scaled to cover `box`. While there is none, the placeholder stays plain;
// the broken-image icon is added only once the store reports a failure, so loading and failed look
// different. The view repaints on MomentImages::ready, which is how a late picture replaces the
// placeholder.
void MomentFeedDelegate::paintPicture(QPainter &p, const QRect &box, const QString &url, qreal radius) const
{
    // cover() and failed() must be asked with this same converted address, not with the raw `url`,
    // or the failure would be looked up under another key.
    const QString address = MomentsApi::mediaUrl(url);
    const QPixmap picture = m_view.images().cover(address, box.size(), p.device()->devicePixelRatioF());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), radius, radius);
    if (!picture.isNull()) {
        p.setClipPath(clip);
        p.drawPixmap(box, picture);
    } else {
        p.fillPath(clip, token(&AppTheme::placeholderBlue));
        if (m_view.images().failed(address))
            AppIcons::paintNamed(p, centred(box.center(), MomentsStyle::Feed::kBrokenIcon),
                                 QStringLiteral("broken_image"), token(&AppTheme::textSecondary));
    }
    p.restore();
}

// `post` has to be the model's own object, not a copy: hover and text selection are matched by its
// address. Shown names are taken from the layout, because the view builds it from a copy of the
// post with the names as the user knows them.
void MomentFeedDelegate::paintTile(QPainter &p, QPoint origin, const MomentPost &post, const MomentTileLayout &l) const
{
    p.save();
    p.translate(origin);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = m_view.hover().post == &post;
    paintAvatar(p, l.avatar, post.authorUid, l.authorName, false);

    p.setFont(MomentTileLayout::nameFont());
    p.setPen(token(&AppTheme::momentLink));
    p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(l.authorName, Qt::ElideRight, l.name.width()));
    // An empty rectangle in the layout means that the tile has no such button.
    if (!l.more.isEmpty())
        AppIcons::paintNamed(p, centred(l.more.center(), MomentsStyle::Feed::kActionIcon), QStringLiteral("more_horiz"),
                             token(&AppTheme::textSecondary));
    if (l.contentLayout) {
        // The pen is set first because QTextLayout draws text without a colour of its own in the
        // painter's current pen.
        p.setPen(token(&AppTheme::textPrimary));
        QList<QTextLayout::FormatRange> selection;
        if (const auto range = m_view.textSelection().rangeIn(&post)) {
            QTextLayout::FormatRange r;
            r.start = range->first;
            // The selection is a half-open range, while the format wants a start and a length: 3
            // to 8 becomes start 3, length 5.
            r.length = range->second - range->first;
            QColor back = token(&AppTheme::accent);
            // Partly transparent, so the accent colour only tints the background behind the
            // selected text.
            back.setAlpha(90);
            r.format.setBackground(back);
            selection.append(r);
        }
        l.contentLayout->draw(&p, l.content.topLeft(), selection);
    }

    switch (l.mediaKind) {
    case MomentTileLayout::MediaKind::None:
        break;
    case MomentTileLayout::MediaKind::Picture:
    case MomentTileLayout::MediaKind::Grid:
        // Stops at the shorter of the two lists, so three rectangles with two media entries paint
        // two pictures, and entries beyond the laid out rectangles are not drawn.
        for (int i = 0; i < l.media.size() && i < post.media.size(); ++i)
            paintPicture(p, l.media[i], post.media[i].thumbUrl, MomentsStyle::Feed::kMediaRadius);
        break;
    case MomentTileLayout::MediaKind::Video: {
        // A layout of this kind must come with at least one rectangle and the post with at least
        // one media entry, since first() needs a non-empty list.
        const QRect box = l.media.first();
        const MomentMedia &video = post.media.first();
        paintPicture(p, box, video.thumbUrl, MomentsStyle::Feed::kMediaRadius);
        // Order matters here: the dark disc goes over the thumbnail and the white arrow, inset by
        // 6 on each side, over the disc, so the arrow stays readable on a bright picture.
        const QRectF mark = centred(box.center(), MomentsStyle::Feed::kVideoMark);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(mark);
        AppIcons::paintNamed(p, mark.adjusted(6, 6, -6, -6), QStringLiteral("play_arrow"), Qt::white);
        // A duration of 0 or less draws no label.
        if (video.durationMs > 0) {
            p.setFont(MomentsStyle::Feed::kVideoDuration.font());
            p.setPen(MomentsStyle::Feed::kVideoDuration.ink());
            p.drawText(box.adjusted(8, 0, 0, -8), Qt::AlignLeft | Qt::AlignBottom, formatMomentDuration(video.durationMs));
        }
        break;
    }
    }

    p.setFont(MomentTileLayout::smallFont());
    p.setPen(token(&AppTheme::textSecondary));
    p.drawText(l.time, Qt::AlignLeft | Qt::AlignVCenter, formatMomentTime(post.publishedTime));
    // hover() records the post and the comment but not the button, so the cursor is read at paint
    // time and moved into tile coordinates. The `hovered` test below is still needed: after
    // leaveEvent() clears the hover, no button stays lit.
    const QPoint mouse = m_view.viewport()->mapFromGlobal(QCursor::pos()) - origin;
    for (const QRect &button : {l.likeButton, l.commentButton}) {
        if (hovered && button.contains(mouse))
            roundedFill(p, button, MomentsStyle::Feed::kActionRadius, token(&AppTheme::momentActionBg));
    }
    const QRectF likeIcon = centred(l.likeButton.center(), MomentsStyle::Feed::kActionIcon);
    if (post.likedByMe)
        AppIcons::paintNamed(p, likeIcon, QStringLiteral("favorite"), QColor::fromRgba(MomentsStyle::Feed::kHeartRed));
    else
        AppIcons::paintNamed(p, likeIcon, QStringLiteral("favorite_border"), token(&AppTheme::textSecondary));
    AppIcons::paintNamed(p, centred(l.commentButton.center(), MomentsStyle::Feed::kActionIcon),
                         QStringLiteral("chat_bubble_outline"), token(&AppTheme::textSecondary));

    // The block holds likes and comments; an empty rectangle skips both.
    if (!l.block.isEmpty()) {
        roundedFill(p, l.block, MomentsStyle::Feed::kBlockRadius, token(&AppTheme::momentActionBg));
        if (l.likesLayout) {
            AppIcons::paintNamed(p, QRectF(l.likesRow.left(), l.likesRow.top() + 1, MomentsStyle::Feed::kLikeIcon, MomentsStyle::Feed::kLikeIcon),
                                 QStringLiteral("favorite_border"), token(&AppTheme::momentLink));
            p.setPen(token(&AppTheme::momentLink));
            // The names start kLikeIconRoom to the right of the row's edge, which leaves the space
            // where the heart was drawn.
            l.likesLayout->draw(&p, l.likesRow.topLeft() + QPoint(MomentsStyle::Feed::kLikeIconRoom, 0));
        }
        // A negative dividerY stands for no line between likes and comments.
        if (l.dividerY >= 0)
            p.fillRect(QRect(l.block.left(), l.dividerY, l.block.width(), 1), token(&AppTheme::momentDivider));
        for (const MomentTileLayout::CommentRow &row : l.comments) {
            p.setPen(token(&AppTheme::textPrimary));
            row.layout->draw(&p, row.text.topLeft());
            // Both sides use the layout's own comment index, which updateHover() stored; with no
            // comment under the mouse it is -1.
            if (hovered && m_view.hover().comment == row.index) {
                // The backing covers the reply button alone, or both buttons when the comment has
                // a delete one. It is painted after the comment's text and so lies over it where
                // they overlap.
                const QRect actions = row.remove.isEmpty() ? row.reply : row.reply.united(row.remove);
                roundedFill(p, actions.adjusted(-2, -1, 2, 1), 3, token(&AppTheme::momentActionBg));
                p.setFont(MomentTileLayout::smallFont());
                p.setPen(token(&AppTheme::momentLink));
                p.drawText(row.reply, Qt::AlignCenter, AppStrings::s(QStringLiteral("moments.reply")));
                if (!row.remove.isEmpty()) {
                    p.setPen(QColor::fromRgba(MomentsStyle::Feed::kHeartRed));
                    p.drawText(row.remove, Qt::AlignCenter, AppStrings::s(QStringLiteral("common.delete")));
                }
            }
        }
    }
    p.restore();
}

// Draws one of two headers: the small cover, which returns early, or the full cover with hover
// label, avatar and name. The vertical positions depend on the row height from
// MomentFeedView::headerHeight(), so the two have to change together.
void MomentFeedDelegate::paintHeader(QPainter &p, const QRect &row) const
{
    const MomentFeedHeader &h = m_view.header();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (h.kind == MomentFeedHeader::Kind::MiniCover) {
        // Half the width, the same as in headerHeight(). The extra height added there is the strip
        // below the cover into which the avatar reaches.
        const int coverHeight = row.width() / 2;
        const QRect cover(row.left(), row.top(), row.width(), coverHeight);
        if (h.coverUrl.isEmpty())
            p.fillRect(cover, token(&AppTheme::momentActionBg));
        else
            paintPicture(p, cover, h.coverUrl, 0);
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. In a row from 0 to
        // 399 with an inset of 10 and an avatar of 50, the left edge is 399 - 10 - 50 + 1 = 340,
        // and exactly 10 pixels stay free on the right.
        const QRect avatar(row.right() - MomentsStyle::Feed::kHeaderAvatarInset - MomentsStyle::Feed::kMiniAvatar + 1,
                           row.bottom() - MomentsStyle::Feed::kMiniAvatar + 1, MomentsStyle::Feed::kMiniAvatar, MomentsStyle::Feed::kMiniAvatar);
        const int ring = MomentsStyle::Feed::kHeaderAvatarRing;
        // The white box is larger than the avatar by `ring` on each side and must be painted
        // first, so that only its rim remains visible.
        roundedFill(p, avatar.adjusted(-ring, -ring, ring, ring), MomentsStyle::Feed::kMiniAvatarRadius, Qt::white);
        paintAvatar(p, avatar, h.avatarUid, h.name, false);
        p.restore();
        return;
    }
    const QRect cover(row.left(), row.top(), row.width(), MomentsStyle::Feed::kCoverHeight);
    if (h.coverUrl.isEmpty()) {
        p.fillRect(cover, token(&AppTheme::momentActionBg));
        const QString text = AppStrings::s(QStringLiteral("moments.setCover"));
        const QFont font = MomentsStyle::Feed::kCoverText.font();
        const int textHeight = QFontMetrics(font).height();
        const int icon = MomentsStyle::Feed::kCoverIcon;
        // Centres icon, gap and text as one stack: with 24, 6 and 16 the stack is 46 high and
        // starts 23 above the cover's centre.
        const int top = cover.center().y() - (icon + MomentsStyle::Feed::kCoverIconGap + textHeight) / 2;
        AppIcons::paintNamed(p, QRectF(cover.center().x() - icon / 2, top, icon, icon), QStringLiteral("image"),
                             token(&AppTheme::textSecondary));
        p.setFont(font);
        p.setPen(MomentsStyle::Feed::kCoverText.ink());
        p.drawText(QRect(cover.left(), top + icon + MomentsStyle::Feed::kCoverIconGap, cover.width(), textHeight), Qt::AlignHCenter,
                   text);
    } else {
        paintPicture(p, cover, h.coverUrl, 0);
    }
    if (h.coverHovered) {
        const QString text = AppStrings::s(QStringLiteral("moments.changeCover"));
        const QFont font = MomentsStyle::Feed::kCoverText.font();
        const int pad = MomentsStyle::Feed::kCoverChipPadding;
        const int icon = MomentsStyle::Feed::kCoverChipIcon;
        // The text begins after padding, icon and gap. With 8, 16 and 4 that is 28, and a text 60
        // wide makes the label 28 + 60 + 8 = 96 wide.
        const int textLeft = pad + icon + MomentsStyle::Feed::kCoverChipIconGap;
        const int w = textLeft + QFontMetrics(font).horizontalAdvance(text) + pad;
        // The padding is added once to the height, so half of it falls above the content and half
        // below, while the sides get the full padding each.
        const int hgt = std::max(icon, QFontMetrics(font).height()) + pad;
        const QRect label(cover.right() - MomentsStyle::Feed::kCoverChipInset - w + 1, cover.top() + MomentsStyle::Feed::kCoverChipInset, w, hgt);
        roundedFill(p, label, MomentsStyle::Feed::kCoverChipRadius, QColor(0, 0, 0, 115));
        AppIcons::paintNamed(p, QRectF(label.left() + pad, label.center().y() - icon / 2, icon, icon),
                             QStringLiteral("image"), Qt::white);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(label.adjusted(textLeft, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const int size = MomentsStyle::Feed::kHeaderAvatar;
    // The bottom edge lies at kHeaderHeight, the full height of the row, so the avatar ends flush
    // with the header.
    const QRect avatar(row.right() - MomentsStyle::Feed::kHeaderAvatarInset - size + 1, row.top() + MomentsStyle::Feed::kHeaderHeight - size, size,
                       size);
    const int ring = MomentsStyle::Feed::kHeaderAvatarRing;
    roundedFill(p, avatar.adjusted(-ring, -ring, ring, ring), MomentsStyle::Feed::kHeaderAvatarRadius, Qt::white);
    paintAvatar(p, avatar, h.avatarUid, h.name, false);
    const QFont nameFont = MomentsStyle::Feed::kHeaderName.font();
    p.setFont(nameFont);
    // Fractional advances: the rounded width alone can elide a short name whole.
    const int nameWidth = std::min(int(std::ceil(QFontMetricsF(nameFont).horizontalAdvance(h.name))) + 2,
                                   row.width() / 2);
    // The box ends kHeaderNameGap before the avatar and grows to the left with the name. An
    // advance of 61.3 gives 62 + 2 = 64; a long name is held to half the row and elided below.
    const QRect name(avatar.left() - MomentsStyle::Feed::kHeaderNameGap - nameWidth,
                     row.top() + MomentsStyle::Feed::kHeaderHeight - MomentsStyle::Feed::kHeaderNameRise - QFontMetrics(nameFont).height(), nameWidth,
                     QFontMetrics(nameFont).height());
    const QString shown = QFontMetrics(nameFont).elidedText(h.name, Qt::ElideRight, nameWidth);
    if (h.coverUrl.isEmpty()) {
        // On the plain area without a cover, white is unreadable in the light theme.
        p.setPen(MomentsStyle::Feed::kHeaderName.ink());
        p.drawText(name, Qt::AlignRight | Qt::AlignVCenter, shown);
    } else {
        // A dark copy one pixel lower is painted first as a shadow, which keeps the white name
        // readable on a bright cover.
        p.setPen(QColor(0, 0, 0, 140));
        p.drawText(name.translated(0, 1), Qt::AlignRight | Qt::AlignVCenter, shown);
        p.setPen(Qt::white);
        p.drawText(name, Qt::AlignRight | Qt::AlignVCenter, shown);
    }
    p.restore();
}

// The error text and the button are centred as one group. With a text of 100, a gap of 8 and a
// button of 50 the group is 158 wide, starts 79 left of the centre, and the button begins 29 right
// of it. Painting, clicks and hitAreas() share this function, so the button reacts where it is
// drawn; the widths follow the current strings.
QRect MomentFeedDelegate::retryRect(const QRect &row)
{
    const int w1 = QFontMetrics(MomentsStyle::Feed::kFooterText.font()).horizontalAdvance(AppStrings::s(QStringLiteral("moments.loadError")));
    const int w2 = QFontMetrics(MomentsStyle::Feed::kRetry.font()).horizontalAdvance(AppStrings::s(QStringLiteral("common.retry")))
                   + MomentsStyle::Feed::kRetryPadding;
    const int left = row.center().x() - (w1 + MomentsStyle::Feed::kRetryGap + w2) / 2;
    return QRect(left + w1 + MomentsStyle::Feed::kRetryGap, row.center().y() - MomentsStyle::Feed::kRetryHeight / 2, w2, MomentsStyle::Feed::kRetryHeight);
}

// The states exclude each other, and their order decides: loading, then the empty list, then the
// error, then the end mark. An error with no posts therefore shows the empty state, and clickAt()
// accepts a retry only when there are posts. With more to load and nothing going on, nothing is
// drawn.
void MomentFeedDelegate::paintFooter(QPainter &p, const QRect &row) const
{
    const MomentFeedFooter &f = m_view.footer();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool empty = m_view.feedModel().posts().isEmpty();
    if (f.loadingMore) {
        paintSpinner(p, QRectF(row).center(), MomentsStyle::Feed::kFooterSpinner);
    } else if (empty) {
        const QRect block = row;
        const QString title = AppStrings::s(f.friendPanel ? QStringLiteral("moments.emptyFriend")
                                                          : QStringLiteral("moments.empty"));
        const QString hint = f.friendPanel ? QString() : AppStrings::s(QStringLiteral("moments.emptyHint"));
        const int icon = MomentsStyle::Feed::kEmptyIcon;
        // Starts one icon height above the centre, so the icon sits over the middle and the text
        // under it. The title takes 60 to 84 below this point and the hint starts at 88; a larger
        // icon needs these offsets moved.
        const int top = block.center().y() - icon;
        AppIcons::paintNamed(p, QRectF(block.center().x() - icon / 2, top, icon, icon), QStringLiteral("photo_camera"),
                             token(&AppTheme::textPreview));
        p.setFont(MomentsStyle::Feed::kEmptyTitle.font());
        p.setPen(MomentsStyle::Feed::kEmptyTitle.ink());
        p.drawText(QRect(block.left() + 16, top + 60, block.width() - 32, 24), Qt::AlignHCenter | Qt::AlignVCenter,
                   title);
        if (!hint.isEmpty()) {
            p.setFont(MomentsStyle::Feed::kEmptyHint.font());
            p.setPen(MomentsStyle::Feed::kEmptyHint.ink());
            p.drawText(QRect(block.left() + 16, top + 88, block.width() - 32, 40), Qt::AlignHCenter | Qt::TextWordWrap,
                       hint);
        }
    } else if (f.error) {
        // The message is aligned right against the gap before the button, which puts it in the
        // space that retryRect() reserved for it.
        const QRect retry = retryRect(row);
        p.setFont(MomentsStyle::Feed::kFooterText.font());
        p.setPen(MomentsStyle::Feed::kFooterText.ink());
        p.drawText(QRect(row.left(), row.top(), retry.left() - MomentsStyle::Feed::kRetryGap - row.left(), row.height()),
                   Qt::AlignRight | Qt::AlignVCenter, AppStrings::s(QStringLiteral("moments.loadError")));
        p.setFont(MomentsStyle::Feed::kRetry.font());
        p.setPen(MomentsStyle::Feed::kRetry.ink());
        p.drawText(retry, Qt::AlignCenter, AppStrings::s(QStringLiteral("common.retry")));
    } else if (!f.hasMore) {
        p.setFont(MomentsStyle::Feed::kFooterText.font());
        p.setPen(MomentsStyle::Feed::kFooterText.ink());
        p.drawText(row, Qt::AlignCenter, AppStrings::s(QStringLiteral("moments.noMore")));
    }
    p.restore();
}
