#include "app/ui/app_label.h"

#include "app/core/l10n/app_strings.h"

AppLabel::AppLabel(TextLook look, TextSource text, QWidget *parent)
    : QLabel(parent)
    , m_look(std::move(look))
    , m_source(std::move(text))
{
    // Inside a button a label would inherit the button's roles and paint in
    // ButtonText; it keeps its own colour wherever it is placed.
    setForegroundRole(QPalette::WindowText);
    refresh();
    ThemeLook::follow(this, [this] { refresh(); });
}

AppLabel *AppLabel::key(const QString &key, TextLook look, QWidget *parent)
{
    return new AppLabel(std::move(look), [key] { return AppStrings::s(key); }, parent);
}

AppLabel *AppLabel::plain(const QString &text, TextLook look, QWidget *parent)
{
    return new AppLabel(std::move(look), [text] { return text; }, parent);
}

void AppLabel::setTextLook(TextLook look)
{
    m_look = std::move(look);
    refresh();
}

void AppLabel::setTextSource(TextSource text)
{
    m_source = std::move(text);
    refresh();
}

void AppLabel::refresh()
{
    m_plain = m_source ? m_source() : QString();
    const QFont font = ThemeLook::font(m_look);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ThemeLook::color(m_look.color));
    setPalette(p);
    if (m_look.lineHeight > 0) {
        setTextFormat(Qt::RichText);
        // The line height is a multiple of the font size; Qt's percentage is
        // one of the font's own line spacing.
        const qreal spacing = QFontMetricsF(font).lineSpacing();
        const int percent = qRound(m_look.lineHeight * font.pixelSize() / std::max<qreal>(1, spacing) * 100);
        setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                    .arg(percent)
                    .arg(m_plain.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    } else {
        setTextFormat(Qt::PlainText);
        setText(m_plain);
    }
}

QString AppLabel::breakAnywhere(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out += c;
        out += QChar(0x200B);
    }
    return out;
}
