/*
 * Asks a question in a dialog and delivers the answer to a waiting coroutine. A button stores its
 * number through finish(), a dismissal stores nothing, and both then arrive at the frame's closed
 * signal, whose handler emits finished with the stored number or -1. Numbers given to addAction()
 * must therefore be zero or above, since result() turns a negative one into no answer.
 */
#include "app/chat/chat_page/chat_dialog.h"
#include "app/chat/chat_page/chat_page_style.h"

#include "app/core/async/signal_wait.h"
#include "app/ui/app_button.h"
#include "app/ui/app_overlay.h"

#include <QCoroSignal>

ChatDialog::ChatDialog(const QString &title, QWidget *body, int width, int height)
    : ProfileChromeDialogFrame(title, body, width, height)
{
    setObjectName(QStringLiteral("chat-dialog"));
    // Every way of closing (the close control, outside, Escape) ends the dialog.
    connect(this, &ProfileChromeDialogFrame::closed, this, [this] { emit finished(m_result.value_or(-1)); });
}

ChatDialog *ChatDialog::open(QWidget *context, const QString &title, QWidget *body, int width, int height)
{
    auto *dialog = new ChatDialog(title, body, width, height);
    dialog->presentOver(context, ChatStyle::Page::dialogScrim());
    if (dialog->overlay())
        dialog->overlay()->setFocus();
    return dialog;
}

AppButton *ChatDialog::addAction(const QString &objectName, AppLabel::TextSource label, int result, ColorRef color)
{
    auto *button = new AppButton(AppButton::Kind::Text, std::move(label));
    button->setObjectName(objectName);
    if (color)
        button->setForeground(std::move(color));
    connect(button, &QAbstractButton::clicked, this, [this, result] { finish(result); });
    ProfileChromeDialogFrame::addAction(button);
    return button;
}

void ChatDialog::finish(std::optional<int> result)
{
    if (isClosed())
        return;
    // Stored before closing, because the handler of closed reads it; a handler run during
    // closeDialog() would otherwise report -1.
    m_result = result;
    closeDialog();
}

QCoro::Task<std::optional<int>> ChatDialog::result(QPointer<ChatDialog> dialog)
{
    if (!dialog)
        co_return std::nullopt;
    auto signalled = qv::signalOrGone(dialog.data(), &ChatDialog::finished);
    const std::optional<int> answer = co_await signalled;
    // No value means the dialog went away before it answered. A result of 0 is a real answer and
    // passes.
    if (!answer || *answer < 0)
        co_return std::nullopt;
    co_return *answer;
}
