#pragma once

// The framed dialog of the chat page's flows (merge images, favorites, delete,
// forward): a card on the dialog colour, radius 12, the title, a body and a
// row of text buttons, over a dimmed barrier of the window. Each button ends
// the dialog with its result; a click outside or Escape ends it with none.
// It deletes itself (with its overlay) once ended.

#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/theme_look.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class QVBoxLayout;

class ChatDialog : public QWidget
{
    Q_OBJECT
public:
    // `height` 0: as high as its content needs.
    static ChatDialog *open(QWidget *context, const QString &title, QWidget *body, int width, int height = 0);

    // A text button at the end of the action row; `color` empty: textButtonFg.
    AppButton *addAction(const QString &objectName, AppLabel::TextSource label, int result, ColorRef color = {});

    QWidget *body() const { return m_body; }
    AppOverlay *overlay() const { return m_overlay; }
    void finish(std::optional<int> result);

    // Waits for the dialog's result.
    static QCoro::Task<std::optional<int>> result(QPointer<ChatDialog> dialog);

signals:
    // The result, or -1 when dismissed.
    void finished(int result);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatDialog(const QString &title, QWidget *body, int width, int height, QWidget *parent);
    void place();

    QWidget *m_body;
    QWidget *m_actions;
    int m_width;
    int m_height;
    QPointer<AppOverlay> m_overlay;
    bool m_done = false;
};
