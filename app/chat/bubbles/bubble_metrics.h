#pragma once

// The numbers and texts of message bubbles that follow from a message alone:
// picture box sizes, voice width and label, which body a text message shows,
// the red-packet amount line, and the album stack's geometry and drag rules.
// Pure functions, shared by the bubble widgets and their tests.

#include <QSize>
#include <QSizeF>
#include <QString>

struct RedPacketMeta;

namespace BubbleMetrics {

inline constexpr int kMaxBubbleWidth = 420;
inline constexpr int kPictureBox = 200;

// The box of a picture of w x h pixels: 200 x 200 for an unknown or empty
// size, else scaled into 200 x 200 and never enlarged (at least 1 x 1).
QSize pictureDisplaySize(int width, int height);

// 110 px for up to a second, growing to 230 px at 60 s and more.
qreal voiceWidth(int seconds);
// "3''/12''" while playing past the first second, "3''/--" without a
// duration; else "12''", or "" without a duration.
QString voiceLabel(bool playing, qint64 positionMs, int seconds);
// Height of wave bar `index` (0..2) at animation value t in [0,1).
qreal waveBarHeight(qreal t, int index);

// What a text message's content is shown as.
enum class TextContent { Text, File, ShortVideo, Album };
TextContent textContentOf(const QString &content);

// "<currency> <amount>" trimmed (an absent currency counts as empty); "" without an amount.
QString redPacketAmountLine(const RedPacketMeta &meta);

// Lower-case extension of a file name ("" when none).
QString extensionOf(const QString &fileName);
// Whether a file of this name plays in the video player (mp4, mov, mkv, webm, avi, m4v).
bool isVideoFileName(const QString &fileName);

} // namespace BubbleMetrics

namespace AlbumMetrics {

inline constexpr int kCardWidth = 132;
inline constexpr int kCardHeight = 168;
inline constexpr qreal kFlingVelocity = 600; // px/s
inline constexpr qreal kSendThreshold = kCardWidth * 0.3;

// Visible back cards: up to two.
int backCount(int items);
// The stored front index brought into 0..items-1.
int frontIndex(int stored, int items);
// Vertical and horizontal room the fan needs beyond one card.
int fanTop(int back);
int fanExtraWidth(int back);
QSize stackSize(int items);

// Front card's angle (degrees) for a horizontal drag offset.
qreal dragAngle(qreal offset);
// What a released drag does: +1 / -1 send the front card to the back in that
// direction, 0 snaps it back.
int dragOutcome(qreal offset, qreal velocityX);

// The badge: the count text when the first picture is in front, else "i/n".
QString badgeText(int front, int items);

// Grid: two columns of 96 px for two pictures, else three of 76 px, 3 px apart.
int gridColumns(int items);
int gridCell(int items);
QSize gridSize(int items);

} // namespace AlbumMetrics
