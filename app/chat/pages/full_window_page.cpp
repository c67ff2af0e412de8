/*
 * Provides a page that covers its window, plus toast and text helpers for such pages. openOver()
 * makes the page a child of the window and follows its size through an event filter. closePage()
 * ends it, and m_closing ensures that closed is emitted once however the page goes.
 */
#include "app/chat/pages/full_window_page.h"

#include "app/ui/app_snack_bar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

FullWindowPage::FullWindowPage(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Covers a page deleted without closePage(), for example along with its parent window, so
// listeners still hear closed.
FullWindowPage::~FullWindowPage()
{
    if (!m_closing) {
        m_closing = true;
        emit closed();
    }
}

void FullWindowPage::openOver(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    if (window) {
        setParent(window);
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void FullWindowPage::closePage()
{
    if (m_closing)
        return;
    m_closing = true;
    emit closed();
    hide();
    // Deletion waits for the event loop, because the call may come from a button inside this page.
    deleteLater();
}

bool FullWindowPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void showChatToast(QWidget *context, const QString &text, int milliseconds)
{
    if (context)
        AppSnackBar::show(context, text, milliseconds);
}

void hideChatToast(QWidget *context)
{
    if (!context || !context->window())
        return;
    // Clears the bars of the whole window, not just those of `context`.
    for (auto *bar : context->window()->findChildren<AppSnackBar *>())
        bar->deleteLater();
}

QString elidedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    if (width <= 0 || maxLines <= 0)
        return QString();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines = 2 the first line is wrapped normally and the second takes all remaining
        // text, line breaks turned into spaces, with an ellipsis if it is too wide.
        if (lines.size() == maxLines - 1) {
            // The last line shown takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(u'\n');
}
