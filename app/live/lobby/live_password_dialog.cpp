/*
 * Builds the password prompt, shows it in the shared frame and reduces its ending to one boolean.
 * The buttons, the Enter key and the frame's own closing lead to finish(), which keeps the first
 * outcome and ignores later ones. askRoomPassword() wraps this for coroutines: it opens the
 * dialog, waits for finished() and returns the outcome.
 */
#include "app/live/lobby/live_password_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/live_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QCoroSignal>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The key is copied into the closure and the text is looked up at each call, not once here.
std::function<QString()> livePasswordDialogKeyText(const char *key)
{
    return [k = QString::fromLatin1(key)]() { return AppStrings::s(k); };
}

} // namespace

LivePasswordDialog::LivePasswordDialog(QString expected, QWidget *parent)
    : QWidget(parent), m_expected(std::move(expected))
{
    setObjectName(QStringLiteral("live-password-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(LiveStyle::Lobby::kPasswordPadding);
    m_field = AppTextField::password({}, false, this);
    m_field->setObjectName(QStringLiteral("live-password-field"));
    // The obscuring character is a bullet, whatever the style would pick.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    m_field->setPlaceholderText(AppStrings::s(QStringLiteral("live.passwordHint")));
    column->addWidget(m_field);
    connect(m_field, &AppTextField::submitted, this, &LivePasswordDialog::confirm);

    // Both buttons are made without a parent; open() passes them to the frame.
    m_cancel = new AppButton(AppButton::Kind::Text, livePasswordDialogKeyText("common.cancel"));
    m_cancel->setObjectName(QStringLiteral("live-password-cancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    connect(m_cancel, &QAbstractButton::clicked, this, &LivePasswordDialog::dismiss);
    m_confirm = new AppButton(AppButton::Kind::Filled, livePasswordDialogKeyText("common.confirm"));
    m_confirm->setObjectName(QStringLiteral("live-password-confirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, &LivePasswordDialog::confirm);
}

LivePasswordDialog *LivePasswordDialog::open(QWidget *context, QString expected)
{
    auto *dialog = new LivePasswordDialog(std::move(expected));
    dialog->m_frame = ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("live.passwordTitle")),
                                                     dialog, 400, 0, {dialog->m_cancel, dialog->m_confirm});
    // Closing from the frame counts as a refusal. After a confirmed match this call finds m_result
    // set and changes nothing.
    connect(dialog->m_frame, &ProfileChromeDialogFrame::closed, dialog, [dialog] { dialog->finish(false); });
    dialog->m_field->setFocus();
    return dialog;
}

void LivePasswordDialog::confirm()
{
    // finish() has cleared m_expected by then, so a late Enter would no longer be compared with
    // the real password.
    if (m_result)
        return;
    if (m_field->text() == m_expected) {
        finish(true);
        return;
    }
    AppSnackBar::show(this, AppStrings::s(QStringLiteral("live.wrongPassword")));
}

void LivePasswordDialog::dismiss()
{
    finish(false);
}

void LivePasswordDialog::finish(bool result)
{
    if (m_result)
        return;
    // Set before the signal and closeDialog(), because the frame's closed signal leads back into
    // finish().
    m_result = result;
    m_expected.clear();
    emit finished();
    // Null when the dialog was constructed without open().
    if (m_frame)
        m_frame->closeDialog();
}

QCoro::Task<bool> askRoomPassword(QWidget *context, QString expected)
{
    QPointer<LivePasswordDialog> dialog = LivePasswordDialog::open(context, std::move(expected));
    // Shared with the slot, so the outcome can still be read if the dialog is gone when the wait
    // ends; it stays false if finished() never came.
    auto result = std::make_shared<bool>(false);
    QObject::connect(dialog.data(), &LivePasswordDialog::finished, dialog.data(),
                     [dialog, result] { *result = dialog->result().value_or(false); });
    auto signalled = qv::signalOrGone(dialog.data(), &LivePasswordDialog::finished);
    co_await signalled;
    co_return *result;
}
