#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// One cell of the emoji picker: the code it inserts and the emoji it shows.
struct EmojiEntry
{
    QString code;  // "[/微笑]"
    QString emoji; // "🙂"
};

// Chat text carries emoji as codes "[/" name "]"; they are sent and stored as
// codes and become emoji only on display.
class EmojiText
{
public:
    // "\[/[^\]]+\]": any text between "[/" and the next "]".
    static const QRegularExpression &pattern();

    // The 127 codes with their emoji, in table order (also the picker's cells).
    static const QList<EmojiEntry> &entries();
    // The emoji of a known code; none for any other text.
    static std::optional<QString> emojiFor(const QString &code);

    // Every known code in `text` replaced by its emoji; unknown codes stay as
    // typed. A text without "[/" comes back at once, unscanned.
    static QString replace(const QString &text);
    // The reverse, for a field that shows emoji: every emoji of the table in
    // `text` back to its code (an emoji typed from the keyboard that the
    // table holds becomes its code too; the others stay as typed).
    static QString toCodes(const QString &text);

    EmojiText() = delete;
};
