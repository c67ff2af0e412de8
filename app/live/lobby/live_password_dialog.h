#pragma once

// The password of a protected meeting, asked before entering it: an obscured
// field in the shared dialog frame (width 400) with Cancel and OK. OK or Enter
// compares the text, unchanged, with the password the meeting service listed
// for the meeting: a match closes the dialog with true; anything else says
// "live.wrongPassword" and keeps the dialog open. Cancel, the close control,
// Escape or a press outside close it with false.
//
// The expected password is only compared: never logged, shown or stored.
//
// Main thread.

#include "app/ui/app_text_field.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class ProfileChromeDialogFrame;

class LivePasswordDialog : public QWidget
{
    Q_OBJECT
public:
    explicit LivePasswordDialog(QString expected, QWidget *parent = nullptr);

    // In its frame over the window of `context`.
    static LivePasswordDialog *open(QWidget *context, QString expected);

    AppTextField *field() const { return m_field; }
    AppButton *confirmButton() const { return m_confirm; }
    AppButton *cancelButton() const { return m_cancel; }
    // Set once the dialog has finished: true only for a confirmed match.
    std::optional<bool> result() const { return m_result; }

    void confirm();
    void dismiss();

signals:
    void finished();

private:
    void finish(bool result);

    QString m_expected;
    AppTextField *m_field;
    AppButton *m_cancel;
    AppButton *m_confirm;
    ProfileChromeDialogFrame *m_frame = nullptr;
    std::optional<bool> m_result;
};

// Opens the dialog over `context` and waits for it; true only for a confirmed
// match.
QCoro::Task<bool> askRoomPassword(QWidget *context, QString expected);
