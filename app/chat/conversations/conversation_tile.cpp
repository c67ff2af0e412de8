#include "app/chat/conversations/conversation_tile.h"

#include "app/chat/conversations/conversations_style.h"
#include "app/chat/conversations/list_avatar_painter.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/l10n/chat_text.h"
#include "app/core/theme/app_theme.h"
#include "app/media/emoji_text.h"
#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ConversationTile {

namespace {
using ChatStyle::Conversations::kAvatar;
constexpr int kPadding = ChatStyle::Conversations::kRowPadding;
const QString kBellOff = QStringLiteral("notifications_off");

QColor conversationTileRgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Draws `text` from `x` on the line box `top`..`top + height`, elided to `width`.
qreal drawLine(QPainter &p, const QString &text, qreal x, qreal top, qreal height, qreal width, const QFont &font,
               const QColor &color, QList<PaintedText> *texts)
{
    if (width <= 0)
        return 0;
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF metrics(font);
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = metrics.elidedText(oneLine, Qt::ElideRight, width);
    p.drawText(QRectF(x, top, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    const qreal drawn = std::min(width, metrics.horizontalAdvance(shown));
    if (texts)
        texts->append({shown, QRectF(x, top, drawn, height), font.pixelSize() > 0 ? qreal(font.pixelSize())
                                                                                   : font.pointSizeF() * 96.0 / 72.0});
    return drawn;
}
} // namespace

QString formatTime(const QDateTime &updatedAt, const QDateTime &now)
{
    if (!updatedAt.isValid() || updatedAt.toMSecsSinceEpoch() <= 0)
        return {};
    const QDateTime local = updatedAt.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return local.toString(QStringLiteral("HH:mm"));
    if (day == today.addDays(-1))
        return AppStrings::s(QStringLiteral("time.yesterday"));
    // Whole days between the two dates, not elapsed hours / 24: across a
    // daylight-saving change a week is 167 or 169 hours. A time after today
    // (a peer's clock ahead of ours) shows its date, never a weekday.
    const qint64 days = day.daysTo(today);
    if (days > 0 && days < 7)
        return AppStrings::s(QStringLiteral("time.weekday.%1").arg(day.dayOfWeek()));
    if (day.year() == today.year())
        return QStringLiteral("%1/%2").arg(day.month()).arg(day.day());
    return QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
}

Preview previewOf(const ConversationTileData &tile)
{
    if (tile.draft && !tile.draft->isEmpty())
        return {AppStrings::s(QStringLiteral("chats.draft")), EmojiText::replace(*tile.draft), true};
    // Stored previews of system kinds are shown in the current language, and
    // emoji codes of rows stored before they were replaced as emoji.
    const QString &last = tile.conversation.lastContent;
    const QString text = last.isEmpty() ? AppStrings::s(QStringLiteral("chats.noMessage"))
                                        : EmojiText::replace(ChatText::previewDisplay(last));
    if (tile.atMe)
        return {AppStrings::s(QStringLiteral("chats.atMe")), text, false};
    return {QString(), text, false};
}

Badges badgesOf(const Conversation &conversation, bool muted)
{
    Badges badges;
    const int unread = conversation.unread;
    if (muted) {
        badges.bell = true;
        badges.dot = unread > 0;
    } else if (unread > 0) {
        badges.count = unread > 99 ? QStringLiteral("99+") : QString::number(unread);
    }
    return badges;
}

void paint(QPainter &p, const QRect &rect, const ConversationTileData &tile, qreal hover, const QDateTime &now,
           ListAvatarPainter *avatars, QList<PaintedText> *texts)
{
    const Conversation &c = tile.conversation;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    if (tile.selected) {
        p.fillRect(rect, conversationTileRgba(kSelectedBg));
    } else {
        // The resting background (pinned or none), the hover colour faded over it.
        if (c.alwaysTop)
            p.fillRect(rect, conversationTileRgba(AppTheme::pinnedTileBg()));
        if (hover > 0) {
            QColor over = conversationTileRgba(AppTheme::listRowHover());
            if (c.alwaysTop) {
                // Cross-fade: the pinned colour gives way to the hover colour.
                QColor base = conversationTileRgba(AppTheme::pinnedTileBg());
                over = QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * hover,
                                        base.greenF() + (over.greenF() - base.greenF()) * hover,
                                        base.blueF() + (over.blueF() - base.blueF()) * hover,
                                        base.alphaF() + (over.alphaF() - base.alphaF()) * hover);
            } else {
                over.setAlphaF(over.alphaF() * hover);
            }
            p.fillRect(rect, over);
        }
    }

    const QColor onSelected = conversationTileRgba(AppTheme::selectedRowText());
    const QColor titleColor = tile.selected ? onSelected : conversationTileRgba(AppTheme::textPrimary());
    // White at 82 % reads only 3.7:1 on the green: the selected row's time and
    // preview take its full ink.
    const QColor secondary = tile.selected ? onSelected : conversationTileRgba(AppTheme::textPreview());

    // Avatar.
    const QRectF avatarBox(rect.left() + kPadding, rect.top() + (rect.height() - kAvatar) / 2.0, kAvatar, kAvatar);
    if (avatars) {
        UserAvatarInfo info;
        info.id = c.dataId;
        info.name = tile.title;
        info.size = kAvatar;
        info.isGroup = c.alarmType == AlarmType::Group;
        avatars->paint(p, avatarBox, info);
    }

    // Text column: line 1 title and time, a gap, line 2 preview and badges.
    const qreal left = avatarBox.right() + ChatStyle::Conversations::kAvatarGap;
    const qreal right = rect.right() + 1 - kPadding;
    const qreal width = right - left;
    // Line boxes grow with the font scale: a large font is never clipped.
    const QFont titleFont = ChatStyle::Conversations::kTitle.font();
    const QFont previewFont = ChatStyle::Conversations::kPreview.font();
    const qreal line1 = std::max<qreal>(ChatStyle::Conversations::kTitle.size * ChatStyle::Conversations::kTitleLine, QFontMetricsF(titleFont).height());
    // The count badge is the tallest part of the line at the normal scale.
    const qreal line2 = std::max<qreal>(ChatStyle::Conversations::kBadgeHeight, QFontMetricsF(previewFont).height());
    const qreal top = rect.top() + (rect.height() - (line1 + ChatStyle::Conversations::kLineGap + line2)) / 2.0;

    const QFont timeFont = ChatStyle::Conversations::kTime.font();
    const QString time = formatTime(c.updatedAt, now);
    qreal timeWidth = 0;
    if (!time.isEmpty()) {
        timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
        p.setFont(timeFont);
        p.setPen(secondary);
        p.drawText(QRectF(right - timeWidth, top, timeWidth + 1, line1), Qt::AlignRight | Qt::AlignVCenter, time);
    }
    drawLine(p, tile.title, left, top, line1, width - (timeWidth > 0 ? timeWidth + ChatStyle::Conversations::kTimeGap : 0), titleFont, titleColor, texts);

    // Badges, from the right end.
    const qreal y2 = top + line1 + ChatStyle::Conversations::kLineGap;
    const Badges badges = badgesOf(c, tile.muted);
    qreal end = right;
    if (!badges.count.isEmpty()) {
        const QFont badgeFont = ChatStyle::Conversations::kBadgeText.font();
        const qreal h = ChatStyle::Conversations::kBadgeHeight;
        const qreal w = std::max<qreal>(h, QFontMetricsF(badgeFont).horizontalAdvance(badges.count) + ChatStyle::Conversations::kBadgePadding);
        const QRectF pill(end - w, y2, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(conversationTileRgba(kBadgeRed));
        p.drawRoundedRect(pill, h / 2, h / 2);
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, badges.count);
        end = pill.left() - ChatStyle::Conversations::kBadgeGap;
    }
    if (badges.dot) {
        const QRectF dot(end - ChatStyle::Conversations::kDot, y2 + ChatStyle::Conversations::kDotTop, ChatStyle::Conversations::kDot, ChatStyle::Conversations::kDot);
        p.setPen(Qt::NoPen);
        p.setBrush(conversationTileRgba(kBadgeRed));
        p.drawEllipse(dot);
        end = dot.left() - ChatStyle::Conversations::kDotGap;
    }
    if (badges.bell) {
        const QRectF bell(end - ChatStyle::Conversations::kBell, y2 + ChatStyle::Conversations::kBellTop, ChatStyle::Conversations::kBell, ChatStyle::Conversations::kBell);
        AppIcons::paintNamed(p, bell, kBellOff, secondary);
        end = bell.left() - ChatStyle::Conversations::kBellGap;
    }

    // Preview.
    const Preview preview = previewOf(tile);
    qreal x = left;
    const qreal previewWidth = end - left;
    if (!preview.prefix.isEmpty()) {
        // Red reads on the plain rows only; on the green of the selected row
        // the prefix takes the row's ink (a draft included).
        const QColor prefixColor = tile.selected ? onSelected : conversationTileRgba(AppTheme::alertText());
        x += drawLine(p, preview.prefix, x, y2, line2, previewWidth, previewFont, prefixColor, texts);
    }
    drawLine(p, preview.text, x, y2, line2, end - x, previewFont, secondary, texts);
    p.restore();
}

} // namespace ConversationTile
