#pragma once

// The confirm dialog: a card over a dismissible barrier with a tone icon, the
// title, a close button, the message, and Cancel / confirm buttons.
// The answer: true when confirmed, false when cancelled or closed with the
// close button, none when dismissed by a click outside (or Escape).

#include "app/ui/app_label.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
#include "app/ui/app_overlay.h"

enum class AppConfirmTone { Primary, Danger };

struct AppConfirmOptions
{
    QString cancelLabel;  // empty: "common.cancel"
    QString confirmKey;   // objectName of the confirm button
    QString confirmLabel; // empty: "common.confirm"
    QString dialogKey;    // objectName of the dialog card
    uint icon = 0;        // 0: the tone's icon
    AppConfirmTone tone = AppConfirmTone::Primary;
};

class AppConfirmDialog : public QWidget
{
    Q_OBJECT
public:
    // The card. `title` and `message` are shown as given (already looked up).
    AppConfirmDialog(QString title, QString message, AppConfirmOptions options, QWidget *parent = nullptr);

    // Opens a dialog over the window of `context`; it deletes itself (with its
    // overlay) after finished().
    static AppConfirmDialog *open(QWidget *context, QString title, QString message, AppConfirmOptions options);

    AppButton *confirmButton() const { return m_confirm; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *closeButton() const { return m_close; }
    AppOverlay *overlay() const { return m_overlay; }

    // Ends the dialog with an answer (none: dismissed).
    void finish(std::optional<bool> answer);

    // Lays the card out for a window of `windowSize` (width 360..420, 40 / 28
    // from the window's edges).
    void place(QSize windowSize);

signals:
    // 1 confirmed, 0 cancelled or closed, -1 dismissed.
    void finished(int answer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppButton *m_confirm;
    AppButton *m_cancel;
    AppButton *m_close;
    QPointer<AppOverlay> m_overlay;
    bool m_done = false;
};

// Shows the dialog over the window of `context` and gives its answer.
QCoro::Task<std::optional<bool>> showAppConfirmDialog(QWidget *context, QString title, QString message,
                                                      AppConfirmOptions options = {});
