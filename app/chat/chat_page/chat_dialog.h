#pragma once

// The dialogs of the chat page's flows (merge images, favorites, delete,
// forward): the kit's dialog frame with a row of text buttons, each ending
// the dialog with its result; the close control, a click outside or Escape
// end it with none. It deletes itself (with its overlay) once ended.

#include "app/ui/app_label.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;

class ChatDialog : public ProfileChromeDialogFrame
{
    Q_OBJECT
public:
    // `height` 0: as high as its content needs.
    static ChatDialog *open(QWidget *context, const QString &title, QWidget *body, int width, int height = 0);

    // A text button at the end of the action row; `color` empty: textButtonFg.
    AppButton *addAction(const QString &objectName, AppLabel::TextSource label, int result, ColorRef color = {});

    void finish(std::optional<int> result);

    // Waits for the dialog's result.
    static QCoro::Task<std::optional<int>> result(QPointer<ChatDialog> dialog);

signals:
    // The result, or -1 when dismissed.
    void finished(int result);

private:
    ChatDialog(const QString &title, QWidget *body, int width, int height);

    std::optional<int> m_result;
};
