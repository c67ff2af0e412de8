/*
 * Cuts message text into styled spans in three nested passes. spans() walks the emoji codes,
 * decorate() cuts web links out of each piece it is given, and appendMentions() splits what is
 * left at "@" mentions. The passes append to one list in reading order, so the spans' texts joined
 * together give the shown message. Each piece is matched on its own, so a link or mention cannot
 * run across an emoji code.
 */
#include "app/media/message_rich_text.h"

#include "app/media/emoji_text.h"

#include <QUrl>

namespace {

// Unicode white space as the patterns mean it (PCRE's \s alone is ASCII here).
#define QV_WS "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

// untranslated: the punctuation that may follow a link in either language
const QString kTrailing = QStringLiteral(".,;:!?，。！？、)）]】>'\"");

// Appends at least one span, plain when mentions are off or there is no "@". Callers pass
// non-empty pieces to keep empty spans out of the list.
void appendMentions(QList<RichTextSpan> &out, const QString &text, const QTextCharFormat &style,
                    const MessageRichText::Options &options)
{
    if (!options.atColor || !text.contains(QLatin1Char('@'))) {
        out.append({RichTextSpan::Kind::Plain, text, style, {}});
        return;
    }
    QTextCharFormat at = style;
    at.setForeground(*options.atColor);
    qsizetype last = 0;
    auto it = MessageRichText::mentionPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > last)
            out.append({RichTextSpan::Kind::Plain, text.mid(last, m.capturedStart() - last), style, {}});
        out.append({RichTextSpan::Kind::Mention, m.captured(), at, {}});
        last = m.capturedEnd();
    }
    if (last < text.size())
        out.append({RichTextSpan::Kind::Plain, text.mid(last), style, {}});
}

// Cuts the links out of one piece and leaves everything between and after them to
// appendMentions().
void decorate(QList<RichTextSpan> &out, const QString &piece, const QTextCharFormat &style,
              const MessageRichText::Options &options)
{
    if (!options.detectLinks || !MessageRichText::urlPattern().match(piece).hasMatch()) {
        appendMentions(out, piece, style, options);
        return;
    }
    qsizetype position = 0;
    auto it = MessageRichText::urlPattern().globalMatch(piece);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype start = m.capturedStart();
        const qsizetype end = MessageRichText::trimmedLinkEnd(piece, start, m.capturedEnd());
        if (end <= start)
            continue;
        if (start > position)
            appendMentions(out, piece.mid(position, start - position), style, options);
        const QString shown = piece.mid(start, end - start);
        if (const auto url = MessageRichText::normalizeWebUrl(shown)) {
            QTextCharFormat link = style;
            link.setForeground(options.linkColor.value_or(MessageRichText::linkColor()));
            link.setFontUnderline(options.underlineLinks);
            link.setAnchor(true);
            link.setAnchorHref(*url);
            out.append({RichTextSpan::Kind::Link, shown, link, *url});
        } else {
            appendMentions(out, shown, style, options);
        }
        // Continues from the trimmed end, not the match's end, so cut punctuation is still shown.
        // A match over 4 to 14 ending in a full stop gives a link over 4 to 13, and the stop
        // starts the next text.
        position = end;
    }
    if (position < piece.size())
        appendMentions(out, piece.mid(position), style, options);
}

} // namespace

const QRegularExpression &MessageRichText::urlPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(?:https?:\\/\\/|(?<![\\w@])www\\.)[^" QV_WS "<>\\[\\]{}]+"));
    return re;
}

const QRegularExpression &MessageRichText::mentionPattern()
{
    // White space or the end must follow the name, so 33 characters after "@" give no mention
    // rather than a shortened one. In "@a@b" only "@b" matches.
    static const QRegularExpression re(QStringLiteral("@[^" QV_WS "@]{1,32}(?=[" QV_WS "]|\\z)"));
    return re;
}

qsizetype MessageRichText::trimmedLinkEnd(QStringView text, qsizetype start, qsizetype end)
{
    while (end > start && kTrailing.contains(text[end - 1]))
        --end;
    return end;
}

std::optional<QString> MessageRichText::normalizeWebUrl(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.toLower().startsWith(QLatin1String("www.")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::TolerantMode);
    // A user name before the host can make an address read as if it led to another site, so such a
    // link is refused and stays ordinary text.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QList<RichTextSpan> MessageRichText::spans(const QString &text, const QTextCharFormat &style, const Options &options)
{
    QList<RichTextSpan> out;
    qsizetype last = 0;
    auto it = EmojiText::pattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > last)
            decorate(out, text.mid(last, m.capturedStart() - last), style, options);
        const QString code = m.captured();
        // A code without an emoji is kept as typed.
        decorate(out, EmojiText::emojiFor(code).value_or(code), style, options);
        last = m.capturedEnd();
    }
    if (last < text.size())
        decorate(out, text.mid(last), style, options);
    return out;
}
