#include "app/chat/pages/full_window_page.h"

#include "app/ui/app_snack_bar.h"

#include <QEvent>

FullWindowPage::FullWindowPage(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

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
    for (auto *bar : context->window()->findChildren<AppSnackBar *>())
        bar->deleteLater();
}
