/*
 * Splits the service's Chinese gift notice into sender, gift, count and receiver, and builds the
 * same sentence again in the user's language. Text that does not parse is shown as it came.
 */
#include "app/live/room/room_gift_line.h"

#include "app/core/l10n/app_strings.h"

#include <QRegularExpression>

std::optional<RoomGiftLine> RoomGiftLine::parse(const QString &content)
{
    static const QString kSent = QStringLiteral(" 送出 "); // untranslated: the service's notice
    static const QString kTo = QStringLiteral(" 给 ");     // untranslated: the service's notice
    const QString &text = content;
    const qsizetype sent = text.indexOf(kSent);
    if (sent < 0)
        return std::nullopt;
    RoomGiftLine line;
    line.sender = text.left(sent).trimmed();
    // For "Echo 送出 火箭 x3 给 Alice" the rest is "火箭 x3 给 Alice"; the receiver is cut off next, which
    // leaves the count at the end for the pattern below.
    QString rest = text.mid(sent + kSent.size());
    if (const qsizetype to = rest.indexOf(kTo); to >= 0) {
        line.receiver = rest.mid(to + kTo.size()).trimmed();
        rest = rest.left(to);
        if (line.receiver.isEmpty())
            return std::nullopt;
    }
    line.gift = rest.trimmed();
    // A letter x needs a space before it, so a gift named "Box3" keeps its name, while "×" may
    // touch the name. Six digits do not match.
    static const QRegularExpression kCount(QStringLiteral("^(.*\\S)(?:\\s+[xX×]|×)\\s*(\\d{1,5})$"));
    if (const QRegularExpressionMatch m = kCount.match(line.gift); m.hasMatch()) {
        const int count = m.captured(2).toInt();
        // With "x0" the suffix stays in the gift's name and the count stays 1.
        if (count >= 1) {
            line.gift = m.captured(1);
            line.count = count;
        }
    }
    if (line.sender.isEmpty() || line.gift.isEmpty())
        return std::nullopt;
    return line;
}

QString roomGiftLineDisplay(const QString &content)
{
    const std::optional<RoomGiftLine> line = RoomGiftLine::parse(content);
    if (!line)
        return content;
    QString gift = line->gift;
    // The count is folded into the gift text first, so both sentences below need only one gift
    // placeholder.
    if (line->count > 1)
        gift = AppStrings::f(QStringLiteral("live.giftCount"),
                             {{QStringLiteral("gift"), gift}, {QStringLiteral("count"), QString::number(line->count)}});
    if (line->receiver.isEmpty())
        return AppStrings::f(QStringLiteral("live.giftSentBy"),
                             {{QStringLiteral("sender"), line->sender}, {QStringLiteral("gift"), gift}});
    return AppStrings::f(QStringLiteral("live.giftLine"), {{QStringLiteral("sender"), line->sender},
                                                           {QStringLiteral("gift"), gift},
                                                           {QStringLiteral("receiver"), line->receiver}});
}
