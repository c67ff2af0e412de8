#pragma once

// The one-line text dialog of the own profile (nickname, bio): the field
// starts with the current text and has a length limit; Save or Enter closes
// with the trimmed text, Cancel, the close button and a click outside with
// none.
//
// Main thread.

#include "app/ui/app_text_field.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class ProfileChromeDialogFrame;

class ProfileTextDialog : public QWidget
{
    Q_OBJECT
public:
    ProfileTextDialog(const QString &initial, const QString &hint, int limit, QWidget *parent = nullptr);
    static ProfileTextDialog *open(QWidget *context, const QString &title, const QString &initial,
                                   const QString &hint, int limit);

    AppTextField *field() const { return m_field; }
    AppButton *saveButton() const { return m_save; }
    const std::optional<QString> &result() const { return m_result; }

    void accept();
    void dismiss();

signals:
    void finished();

private:
    void finish(std::optional<QString> result);

    AppTextField *m_field;
    AppButton *m_cancel;
    AppButton *m_save;
    ProfileChromeDialogFrame *m_frame = nullptr;
    bool m_finished = false;
    std::optional<QString> m_result;
};

QCoro::Task<std::optional<QString>> showProfileTextDialog(QWidget *context, QString title, QString initial,
                                                          QString hint, int limit);
