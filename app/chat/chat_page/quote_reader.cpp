/*
 * Covers a window with a quoted text until a click, Escape or the locate pill closes it. open
 * builds the reader as a child of the window, sizes it and makes it the window's event filter, so
 * that it follows later resizes. The same eventFilter takes mouse releases on the scroll viewport,
 * while those on the bare margins come to mouseReleaseEvent. Each way out goes through
 * closeReader.
 */
#include "app/chat/chat_page/quote_reader.h"

#include "app/chat/chat_page/chat_page_style.h"
#include "app/media/message_rich_text.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The rich-text spans of the quote as HTML (links in the reader's colour).
QString quoteHtml(const QString &text)
{
    QTextCharFormat style;
    MessageRichText::Options options;
    options.detectLinks = true;
    // The colour is written into the HTML, so a reader already open keeps it when the theme
    // changes.
    const QString linkColor = ThemeLook::instance().isDark() ? QStringLiteral("#8EA4D2") : QStringLiteral("#576B95");
    QString html;
    for (const RichTextSpan &span : MessageRichText::spans(text, style, options)) {
        // Escaping has to come before the line breaks go in, or the inserted tags would be escaped
        // as well: "a<b", newline, "c" becomes "a&lt;b<br>c".
        QString piece = span.text.toHtmlEscaped();
        piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // A link is only coloured, not made an anchor, so a click on it closes the reader like any
        // other. Both markers are filled in one pass, which leaves a "%1" inside the quoted text
        // alone.
        if (span.kind == RichTextSpan::Kind::Link)
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(linkColor, piece);
        else
            html += piece;
    }
    return html;
}

// The pill that closes the reader and shows the quoted message: a locate
// icon and "Locate", on a raised surface.
AppButton *locatePill(QWidget *parent)
{
    auto *pill = new AppButton(ChatStyle::Page::kQuoteLocate,
                               [] { return AppStrings::s(QStringLiteral("chat.quoteLocate")); }, parent);
    pill->setObjectName(QStringLiteral("quote-reader-locate"));
    pill->setIconName(QStringLiteral("my_location"), ChatStyle::Page::kQuoteLocateIcon);
    pill->setHorizontalPadding(ChatStyle::Page::kQuoteLocatePadding);
    pill->setMinimumExtent(QSize(0, ChatStyle::Page::kQuoteLocateHeight));
    return pill;
}

} // namespace

QuoteReader::QuoteReader(QWidget *window, const QString &text, std::function<void()> onLocate)
    : QWidget(window), m_text(text), m_onLocate(std::move(onLocate))
{
    setObjectName(QStringLiteral("quote-reader"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ChatStyle::Page::kQuoteMargins);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder takes the viewport's width, so the label wraps, and at least its height, so the
    // two stretches centre a short text; a longer one scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->installEventFilter(this);
    auto *holder = new QWidget(scroll);
    holder->setAutoFillBackground(false);
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->addStretch(1);
    auto *label = new QLabel(holder);
    label->setObjectName(QStringLiteral("quote-reader-text"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    label->setFont(ChatStyle::Page::kQuoteText.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ThemeLook::color(AppTheme::textPrimary()));
    label->setPalette(pal);
    label->setText(QStringLiteral("<div style=\"line-height:145%\">%1</div>").arg(quoteHtml(text)));
    // Lets a click fall through to the holder, which ignores it, and so on to the viewport, where
    // eventFilter closes the reader.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    holderColumn->addWidget(label);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // setWidget turned it on
    column->addWidget(scroll);
    // The pill stays out of the layout and is created after the scroll area, so it lies on top;
    // open and eventFilter place it by hand.
    if (m_onLocate) {
        auto *pill = locatePill(this);
        m_locate = pill;
        connect(pill, &QAbstractButton::clicked, this, [this] {
            // The copy keeps the callback alive even if the reader is destroyed while it runs.
            std::function<void()> locate = m_onLocate;
            closeReader();
            locate();
        });
    }
}

QuoteReader *QuoteReader::open(QWidget *context, const QString &text, std::function<void()> onLocate)
{
    QWidget *window = context->window();
    auto *reader = new QuoteReader(window, text, std::move(onLocate));
    reader->setGeometry(window->rect());
    window->installEventFilter(reader);
    if (reader->m_locate) {
        const QSize size = reader->m_locate->sizeHint();
        // In an 800 x 600 window a 100 x 36 pill lands at x = 800 - 20 - 100 = 680 and y = 600 -
        // 28 - 36 = 536. eventFilter repeats this sum, so change both together.
        reader->m_locate->setGeometry(reader->width() - 20 - size.width(), reader->height() - 28 - size.height(),
                                      size.width(), size.height());
    }
    reader->show();
    reader->raise();
    // Key presses go to the focused widget; without focus, Escape would not arrive here.
    reader->setFocus();
    return reader;
}

void QuoteReader::closeReader()
{
    hide();
    // Deletion waits for the event loop because the callers are still inside handlers of the
    // reader or its pill.
    deleteLater();
}

void QuoteReader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(ChatStyle::Page::quotePage()));
}

void QuoteReader::mouseReleaseEvent(QMouseEvent *)
{
    closeReader();
}

void QuoteReader::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        closeReader();
    else
        QWidget::keyPressEvent(event);
}

bool QuoteReader::eventFilter(QObject *watched, QEvent *event)
{
    // Not consumed: the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (m_locate) {
            const QSize size = m_locate->sizeHint();
            m_locate->setGeometry(width() - 20 - size.width(), height() - 28 - size.height(), size.width(),
                                  size.height());
        }
    } else if (watched != parentWidget() && event->type() == QEvent::MouseButtonRelease) {
        closeReader();
        // Consumed, so the release does not travel on to the reader and close it a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
