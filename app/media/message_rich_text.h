#pragma once

#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTextCharFormat>

#include <optional>

// One styled piece of message text.
struct RichTextSpan
{
    enum class Kind { Plain, Mention, Link };

    Kind kind = Kind::Plain;
    QString text;           // as shown (emoji codes already replaced)
    QTextCharFormat format; // the base style; mentions and links recoloured
    QString url;            // links: the normalised address to open

    bool operator==(const RichTextSpan &o) const
    {
        return kind == o.kind && text == o.text && url == o.url && format == o.format;
    }
};

// Builds the styled spans of a chat message's text: emoji codes become emoji,
// "@" mentions take a highlight colour and web links become clickable.
//
// Patterns are written for ASCII word characters (\w) and Unicode white space.
class MessageRichText
{
public:
    struct Options
    {
        // Highlight mentions in this colour; none leaves them plain.
        std::optional<QColor> atColor;
        // Detect web links. A link span carries its normalised `url`, the colour
        // #576B95, an anchor whose href is the url, and wants the pointing-hand
        // cursor; the widget that shows it opens the url when it is clicked.
        bool detectLinks = false;
        // Links in this colour instead (a bubble whose fill would hide #576B95),
        // underlined when `underlineLinks`.
        std::optional<QColor> linkColor;
        bool underlineLinks = false;
    };

    static QList<RichTextSpan> spans(const QString &text, const QTextCharFormat &style, const Options &options);

    // The canonical http(s) address of a detected link ("www." gets
    // "https://"); none when it is not an acceptable web link (no host, a user
    // name or password, another scheme).
    static std::optional<QString> normalizeWebUrl(const QString &raw);

    // A link's end without the trailing characters ".,;:!?，。！？、)）]】>'" and '"'.
    static qsizetype trimmedLinkEnd(QStringView text, qsizetype start, qsizetype end);

    static const QRegularExpression &urlPattern();
    static const QRegularExpression &mentionPattern();
    static QColor linkColor() { return QColor(0x57, 0x6B, 0x95); }

    MessageRichText() = delete;
};
