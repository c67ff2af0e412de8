#pragma once

// One row of the conversation list, painted (the list is virtual): avatar,
// title and time, then the preview and the unread badges. The pieces that
// decide what a row says (time text, preview, badges) are plain functions.
//
// Main thread (fonts).

#include "app/chat/chat_style.h"
#include "app/core/models/conversation.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QRect>
#include <QString>

#include <optional>

class ListAvatarPainter;
class QPainter;

struct ConversationTileData
{
    Conversation conversation;
    QString title; // as the session displays it
    std::optional<QString> draft;
    bool atMe = false;
    bool muted = false;
    bool selected = false;
};

namespace ConversationTile {

constexpr int kHeight = 64;
constexpr QRgb kSelectedBg = 0xFF058643; // the brand green, deep enough for white texts
constexpr QRgb kBadgeRed = ChatStyle::kRed;

// The time text of a row: "" for no time, "HH:mm" today, "Yesterday", the
// weekday within the last week (counted in calendar days, so a day of 23 or
// 25 hours counts as one), month/day this year, year/month/day before.
QString formatTime(const QDateTime &updatedAt, const QDateTime &now);

// The preview line: a red prefix ("[Draft] ", "[You were mentioned] " or
// none) and the text after it. A draft wins over a mention.
struct Preview
{
    QString prefix;
    QString text;
    bool draft = false;
};
Preview previewOf(const ConversationTileData &tile);

// The badges at the end of the preview line: a muted conversation shows the
// bell and, with unread messages, a dot; another one the count ("99+" above 99).
struct Badges
{
    bool bell = false;
    bool dot = false;
    QString count; // "" for none
};
Badges badgesOf(const Conversation &conversation, bool muted);

// A line of text as painted: what it shows and where (for the legibility
// check of the screenshots tool, which measures each on the rendering).
struct PaintedText
{
    QString text;
    QRectF rect;
    qreal pixelSize = 0;
};

// Paints the row into `rect`; `hover` (0..1) is how far the hover background
// has faded in. `texts`, when given, gets the lines of text painted.
void paint(QPainter &painter, const QRect &rect, const ConversationTileData &tile, qreal hover,
           const QDateTime &now, ListAvatarPainter *avatars, QList<PaintedText> *texts = nullptr);

} // namespace ConversationTile
