/*
 * Turns a message's content into styled spans, one shown string and one QTextLayout, then
 * measures, paints and hit-tests that layout. rebuild() makes all three together and settles the
 * natural size. Painting and hit-testing first call layoutAt() with the widget's width, which
 * breaks the lines again only when the width has changed. Mouse and keyboard input move an anchor
 * and a cursor, both indexes into the shown string, from which the selection is painted and
 * copied. A click on a link emits linkActivated(), and openLink() is connected to it.
 */
#include "app/chat/bubbles/text_body.h"

#include "app/chat/bubbles/bubble_bodies.h"
#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubble_services.h"
#include "app/chat/bubbles/bubbles_style.h"
#include "app/ui/theme_look.h"
#include "app/webview/dapp_launcher.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Inside the bubble's padding.
constexpr int kInnerWidth = BubbleMetrics::kMaxBubbleWidth - ChatStyle::Bubbles::kBubblePadding.left()
                            - ChatStyle::Bubbles::kBubblePadding.right();

} // namespace

TextBody::TextBody(const ChatMessage &message, QWidget *parent)
    : QWidget(parent)
    , m_source(message.content)
    , m_group(message.chatType == ChatType::Group)
    , m_outgoing(message.isOutgoing)
{
    setObjectName(QStringLiteral("message-text"));
    // The copy and select-all shortcuts reach keyPressEvent() only with the focus, which a click
    // gives.
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is down, and the pointer would not change
    // over links.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &TextBody::linkActivated, this, &TextBody::openLink);
    rebuild();
    // The colours are stored in the layout's formats as fixed values, so a theme change needs a
    // rebuild, not just a repaint.
    ThemeLook::follow(this, [this] {
        rebuild();
        updateGeometry();
        update();
    });
}

TextBody::~TextBody() = default;

// Lays the text out twice: at the widest the bubble allows to find the longest line, then at that
// line's width, so that short text gets a narrow bubble. Any selection is dropped.
void TextBody::rebuild()
{
    MessageRichText::Options options;
    if (m_group)
        options.atColor = ThemeLook::color(BubbleColors::accent());
    options.detectLinks = true;
    // On the dark theme's fills #576B95 all but disappears: links there take a
    // light blue, or on the user's own green bubble its text colour, underlined.
    if (ThemeLook::instance().isDark()) {
        options.linkColor = m_outgoing ? ThemeLook::color(&AppTheme::textPrimary) : QColor::fromRgba(ChatStyle::Bubbles::peerLink());
        options.underlineLinks = m_outgoing;
    }
    m_spans = MessageRichText::spans(m_source, QTextCharFormat(), options);

    m_shown.clear();
    QList<QTextLayout::FormatRange> formats;
    for (const RichTextSpan &span : m_spans) {
        const int start = int(m_shown.size());
        m_shown += span.text;
        // Plain spans and spans without a colour get no range; they are drawn with the pen
        // paintEvent() sets.
        if (span.kind != RichTextSpan::Kind::Plain && span.format.hasProperty(QTextFormat::ForegroundBrush))
            formats.append({start, int(span.text.size()), span.format});
    }
    // Line breaks as the layout knows them.
    QString laid = m_shown;
    // One character for one, so indexes into the layout and into m_shown stay the same, while
    // copied text keeps its "\n".
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);

    const QFont font = ChatStyle::Bubbles::kBody.font();
    m_lineHeight = font.pixelSize() * ChatStyle::Bubbles::kBody.lineHeight;
    m_layout = std::make_unique<QTextLayout>(laid, font);
    QTextOption option;
    // A long address has no word boundary to break at and would otherwise run out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    m_layout->setCacheEnabled(true);
    // The layout is new and has no lines yet; a remembered width would make layoutAt() return the
    // old text's height.
    m_laidWidth = -1;

    layoutAt(kInnerWidth);
    qreal widest = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i)
        widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
    // Rounded up with a pixel to spare, so that the longest line does not wrap at its own width:
    // 120.3 gives 122.
    const int width = std::min(kInnerWidth, int(std::ceil(widest)) + 1);
    m_natural = QSize(width, int(std::ceil(layoutAt(width))));
    // The old indexes may lie past the end of the new text.
    m_anchor = m_cursor = -1;
}

// All callers share one layout, and heightForWidth() may leave it at a width other than the
// widget's. Code that reads lines must therefore call this with width() first.
qreal TextBody::layoutAt(qreal width) const
{
    width = std::max<qreal>(1, width);
    if (width == m_laidWidth)
        return m_laidHeight;
    m_layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Lines 1.35 times the size apart, each centred in its slot.
        const qreal slot = std::max(m_lineHeight, line.height() * 0.9);
        line.setPosition(QPointF(0, y + (slot - line.height()) / 2));
        y += slot;
    }
    m_layout->endLayout();
    m_laidWidth = width;
    m_laidHeight = y;
    return y;
}

QSize TextBody::sizeHint() const
{
    return m_natural;
}

QSize TextBody::minimumSizeHint() const
{
    return {std::min(m_natural.width(), 40), m_natural.height()};
}

int TextBody::heightForWidth(int width) const
{
    // From the natural width up the stored height is answered, without disturbing the shared
    // layout.
    if (width >= m_natural.width())
        return m_natural.height();
    return int(std::ceil(layoutAt(width)));
}

void TextBody::paintEvent(QPaintEvent *)
{
    layoutAt(width());
    QPainter p(this);
    p.setPen(ThemeLook::color(&AppTheme::textPrimary));
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor >= 0 && m_cursor >= 0 && m_anchor != m_cursor) {
        QTextCharFormat selected;
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
        // The cursor may lie before the anchor after a drag to the left: anchor 7 and cursor 3
        // give start 3, length 4.
        selections.append({std::min(m_anchor, m_cursor), std::abs(m_anchor - m_cursor), selected});
    }
    m_layout->draw(&p, QPointF(0, 0), selections);
}

int TextBody::cursorAt(const QPoint &pos) const
{
    layoutAt(width());
    const int count = m_layout->lineCount();
    if (count == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // A point above the text counts as on the first line and one below it as on the last, so a
        // drag that leaves the widget goes on selecting.
        if (pos.y() < line.y() + line.height() || i == count - 1)
            return line.xToCursor(pos.x());
    }
    return int(m_shown.size());
}

// Takes the middle between the character's edge and the next one's, so that the point falls on the
// character itself. Null when no line holds the index.
QPoint TextBody::positionOf(int index) const
{
    layoutAt(width());
    const QTextLine line = m_layout->lineForTextPosition(index);
    if (!line.isValid())
        return {};
    const qreal x = line.cursorToX(index);
    const qreal next = line.cursorToX(std::min<int>(index + 1, int(m_shown.size())));
    return QPoint(int((x + next) / 2), int(line.y() + line.height() / 2));
}

// Stricter than cursorAt(): a point beside a line's text or between lines hits nothing. The spans
// make up the shown text in order, so adding up their lengths finds the one holding the character.
QString TextBody::linkAt(const QPoint &pos) const
{
    layoutAt(width());
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (pos.y() < line.y() || pos.y() >= line.y() + line.height())
            continue;
        if (pos.x() < line.x() || pos.x() > line.x() + line.naturalTextWidth())
            return {};
        // Asks for the character under the pointer, not the nearest gap. For a link at 5 to 8, the
        // right half of character 8 would otherwise give 9, past the link.
        const int index = line.xToCursor(pos.x(), QTextLine::CursorOnCharacter);
        int start = 0;
        for (const RichTextSpan &span : m_spans) {
            const int end = start + int(span.text.size());
            if (index >= start && index < end)
                return span.kind == RichTextSpan::Kind::Link ? span.url : QString();
            start = end;
        }
        return {};
    }
    return {};
}

QString TextBody::selectedText() const
{
    if (m_anchor < 0 || m_cursor < 0 || m_anchor == m_cursor)
        return {};
    return m_shown.mid(std::min(m_anchor, m_cursor), std::abs(m_anchor - m_cursor));
}

void TextBody::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons go on to the bubble (its menu).
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_pressedLink = linkAt(pos);
    // Both ends start at the same place, which is an empty selection until the pointer moves.
    m_anchor = m_cursor = cursorAt(pos);
    m_selecting = true;
    update();
    event->accept();
}

void TextBody::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        const int cursor = cursorAt(pos);
        if (cursor != m_cursor) {
            m_cursor = cursor;
            update();
        }
        event->accept();
        return;
    }
    setCursor(linkAt(pos).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void TextBody::mouseReleaseEvent(QMouseEvent *event)
{
    // A double click does not set m_selecting, so the release after it ends here and leaves the
    // selected word alone.
    if (event->button() != Qt::LeftButton || !m_selecting) {
        event->ignore();
        return;
    }
    m_selecting = false;
    event->accept();
    const QString pressed = std::exchange(m_pressedLink, QString());
    // Opens only when press and release hit the same address and nothing was selected; a drag that
    // begins on a link just selects text.
    if (!pressed.isEmpty() && m_anchor == m_cursor && linkAt(event->position().toPoint()) == pressed)
        emit linkActivated(pressed);
}

void TextBody::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Selects the word under the pointer.
    const int at = std::clamp(cursorAt(event->position().toPoint()), 0, int(m_shown.size()));
    // False outside the text, which stops both loops below at its ends. In "see foo42, ok" a start
    // at 6 grows to 4 and 9, "foo42"; between two non-word characters the selection stays empty.
    auto isWord = [this](int i) { return i >= 0 && i < m_shown.size() && m_shown.at(i).isLetterOrNumber(); };
    int start = at;
    int end = at;
    while (isWord(start - 1))
        --start;
    while (isWord(end))
        ++end;
    m_anchor = start;
    m_cursor = end;
    update();
    event->accept();
}

void TextBody::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        // With nothing selected the shortcut is still consumed, but the clipboard keeps what it
        // had.
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = int(m_shown.size());
        update();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextBody::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Another text took the focus: one selection at a time. A menu opening
    // over the chat keeps it (its copy action may want it).
    if (event->reason() != Qt::PopupFocusReason && m_anchor != m_cursor) {
        m_anchor = m_cursor = -1;
        update();
    }
}

void TextBody::openLink(const QString &url)
{
    if (!isVisible())
        return;
    // Only web addresses leave the chat.
    if (!DappLauncher::acceptedUrl(url))
        return;
    BubbleServices::of(this).dappLauncher(this).openUntrustedWeb(this, url);
}
