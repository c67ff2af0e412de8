/*
 * Paints the wallet pages' small text pieces by hand and cuts long addresses short for display.
 * Colours and fonts are asked for while painting, so a repaint is enough to show a new theme. The
 * highlighted address is turned into one piece of HTML, which is laid out once to measure its
 * height and again to draw it; both passes must set the document up alike or the text would not
 * fit its widget. After drawing, it also publishes where each piece of text landed.
 */
#include "app/wallet/pages/widgets/wallet_labels.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariantList>

namespace qv::wallet {

namespace {

// The highlight's gold: the design's #F0B90B reads on the dark cards only; on
// light ones it takes a deeper gold of the same hue (5.1:1 on white).
QColor highlightInk()
{
    // Read at each call, so a repaint after a theme switch takes the other gold.
    return AppTheme::isDark() ? QColor(0xF0B90B) : QColor(0x8F6700);
}

} // namespace

QString shortenWalletAddress(const QString &address)
{
    // Trimmed first, so that outer spaces neither count towards the limit of 12 nor end up in the
    // visible head or tail. A 42-character address comes out as 6 + 3 + 4 = 13 characters.
    const QString t = address.trimmed();
    if (t.size() <= 12)
        return t;
    return t.left(6) + QStringLiteral("\u00B7\u00B7\u00B7") + t.right(4);
}

LetterAvatar::LetterAvatar(QString text, qreal radius, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_radius(radius)
{
    // A virtual call in a constructor runs this class's own sizeHint(), which needs m_radius; the
    // initialiser list has set it by now.
    setFixedSize(sizeHint());
}

QString LetterAvatar::letter() const
{
    return m_text.isEmpty() ? QStringLiteral("?") : m_text.left(1).toUpper();
}

QSize LetterAvatar::sizeHint() const
{
    // The side of the square, with any fraction cut off: a radius of 20 gives 40, one of 16.3
    // gives 32.
    const int d = int(m_radius * 2);
    return {d, d};
}

void LetterAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::accent));
    p.drawEllipse(rect());
    // The circle was filled with no pen, which would leave the letter undrawn, so a pen is set
    // again before the text.
    p.setPen(WalletStyle::Widgets::kLetter.ink());
    p.setFont(WalletStyle::Widgets::kLetter.font());
    p.drawText(rect(), Qt::AlignCenter, letter());
}

HighlightedAddress::HighlightedAddress(QString address, Qt::Alignment alignment, qreal fontSize, QWidget *parent)
    : QWidget(parent), m_address(std::move(address)), m_alignment(alignment), m_fontSize(fontSize)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Painted: the address is what assistive tools read.
    setAccessibleName(m_address);
    // A repaint is all it takes: html() is built anew each time with the colours then in force.
    ThemeLook::follow(this, [this] { update(); });
}

HighlightedAddress::Runs HighlightedAddress::runsOf(const QString &address)
{
    // Head and tail take 6 characters each, so up to 12 there is nothing left between them and the
    // whole text becomes the head. With 42 characters the middle gets 30, with 13 just one.
    if (address.size() <= 12)
        return {address, {}, {}};
    return {address.left(6), address.mid(6, address.size() - 12), address.right(6)};
}

QString HighlightedAddress::html() const
{
    // The runs are escaped so that markup characters show as text, and one arg() call fills all
    // places together, so a "%1" inside an address is not taken for a place. Head and tail share
    // %6, the gold; vertical alignment flags are ignored.
    const Runs r = runsOf(m_address);
    const QString align = m_alignment & Qt::AlignHCenter ? QStringLiteral("center")
                          : m_alignment & Qt::AlignRight ? QStringLiteral("right")
                                                          : QStringLiteral("left");
    // The middle takes the theme's text ink: a fixed near-black could not be read on the dark cards.
    return QStringLiteral("<div style=\"line-height:145%;\" align=\"%1\"><span style=\"color:%6\">%2</span>"
                          "<span style=\"color:%5\">%3</span><span style=\"color:%6\">%4</span></div>")
        .arg(align, r.head.toHtmlEscaped(), r.middle.toHtmlEscaped(), r.tail.toHtmlEscaped(),
             MobileTone::color(&MobileTone::text).name(), highlightInk().name());
}

int HighlightedAddress::heightForWidth(int width) const
{
    // Font, margin, HTML and width must match paintEvent(). The added pixel makes up for the
    // fraction that int() cuts off: 40.6 becomes 41.
    QTextDocument doc;
    doc.setDefaultFont(ThemeLook::font(m_fontSize, 700));
    doc.setDocumentMargin(0);
    doc.setHtml(html());
    doc.setTextWidth(width);
    return int(doc.size().height()) + 1;
}

QSize HighlightedAddress::sizeHint() const
{
    return {300, heightForWidth(300)};
}

void HighlightedAddress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QTextDocument doc;
    doc.setDefaultFont(ThemeLook::font(m_fontSize, 700));
    doc.setDocumentMargin(0);
    doc.setHtml(html());
    doc.setTextWidth(width());
    doc.drawContents(&p);
    // Each run's lines as drawn, for the tools that read the painted texts.
    QVariantList painted;
    // The HTML is a single div, hence one block, and drawing has already laid it out. With no
    // document margin, its positions are the widget's own coordinates.
    const QTextBlock block = doc.firstBlock();
    const QTextLayout *layout = block.layout();
    const QPointF origin = layout->position();
    const Runs r = runsOf(m_address);
    int start = 0;
    // Start and end count characters in the block, where the runs stand back to back. If a
    // 42-character address broke after 30, the middle (6 to 36) would give two entries, 6 to 30 on
    // the first line and 30 to 36 on the second.
    for (const QString &run : {r.head, r.middle, r.tail}) {
        const int end = start + int(run.size());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int from = std::max(start, line.textStart());
            const int to = std::min(end, line.textStart() + line.textLength());
            // This run has nothing on this line; empty runs of a short address drop out here too.
            if (from >= to)
                continue;
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(to);
            const QRectF box(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
            painted << QVariantMap{{QStringLiteral("text"), run.mid(from - start, to - from)},
                                   {QStringLiteral("rect"), box.toAlignedRect()},
                                   {QStringLiteral("pixelSize"), m_fontSize}};
        }
        start = end;
    }
    // Replaced as a whole at each paint, so it describes the last painting and is not set before
    // the first.
    setProperty("paintedTexts", painted);
}

TitleWithLeftLine::TitleWithLeftLine(QString title, QWidget *parent)
    : TitleWithLeftLine(std::move(title), WalletStyle::Widgets::kSheetTitleBar, WalletStyle::Widgets::kSheetTitle.size,
                        WalletStyle::Widgets::kSheetTitle.weight, parent)
{
}

TitleWithLeftLine::TitleWithLeftLine(QString title, int barHeight, qreal fontSize, int weight, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_barHeight(barHeight), m_fontSize(fontSize), m_weight(weight)
{
    // Fixed both ways, so a layout keeps the title at its sizeHint() and does not stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TitleWithLeftLine::sizeHint() const
{
    const QFontMetrics fm(ThemeLook::font(m_fontSize, m_weight));
    // Bar 4, gap 8, the text and 2 spare: a text of 50 gives a width of 64. The 4 and 8 must agree
    // with the bar width and the text's left offset of 12 in paintEvent().
    return {4 + 8 + fm.horizontalAdvance(m_title) + 2, std::max(m_barHeight, fm.height())};
}

void TitleWithLeftLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, (height() - m_barHeight) / 2, 4, m_barHeight), MobileTone::color(&MobileTone::text));
    p.setPen(MobileTone::color(&MobileTone::text));
    p.setFont(ThemeLook::font(m_fontSize, m_weight));
    p.drawText(rect().adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

} // namespace qv::wallet
