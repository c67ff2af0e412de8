/*
 * Asks for one line of text and hands the answer to a coroutine. open() builds the dialog and
 * places it in a frame; Save, a submitted field, Cancel and the frame's closed signal lead to
 * finish(), which keeps the first outcome and emits finished. showProfileTextDialog() copies the
 * result on that signal and returns it once its wait ends.
 */
#include "app/social/profile/profile_text_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
} // namespace

ProfileTextDialog::ProfileTextDialog(const QString &initial, const QString &hint, int limit, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-text-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ProfileStyle::Dialogs::kPadding);
    m_field = profileLineField(initial, hint, limit);
    m_field->setObjectName(QStringLiteral("profile-text-field"));
    column->addWidget(m_field);
    connect(m_field, &AppTextField::submitted, this, &ProfileTextDialog::accept);
    // The buttons are not added to this column; open() passes them to the frame.
    m_cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    m_cancel->setForeground(&AppTheme::textPrimary);
    connect(m_cancel, &QAbstractButton::clicked, this, &ProfileTextDialog::dismiss);
    m_save = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.save")); });
    m_save->setObjectName(QStringLiteral("profile-text-save"));
    connect(m_save, &QAbstractButton::clicked, this, &ProfileTextDialog::accept);
}

ProfileTextDialog *ProfileTextDialog::open(QWidget *context, const QString &title, const QString &initial,
                                           const QString &hint, int limit)
{
    auto *dialog = new ProfileTextDialog(initial, hint, limit);
    dialog->m_frame = ProfileChromeDialogFrame::open(context, title, dialog, 400, 0, {dialog->m_cancel, dialog->m_save});
    // A close that starts in the frame counts as cancelling. After finish() has run, m_finished
    // makes this call a no-op.
    connect(dialog->m_frame, &ProfileChromeDialogFrame::closed, dialog, [dialog] { dialog->finish(std::nullopt); });
    QPointer<AppTextField> field = dialog->m_field;
    QTimer::singleShot(0, dialog, [field] {
        if (field)
            field->setFocus();
    });
    return dialog;
}

void ProfileTextDialog::accept()
{
    // Blank input gives an optional holding an empty string, so a caller can tell clearing the
    // text from cancelling.
    finish(m_field->text().trimmed());
}

void ProfileTextDialog::dismiss()
{
    finish(std::nullopt);
}

void ProfileTextDialog::finish(std::optional<QString> result)
{
    if (m_finished)
        return;
    // Set before the signal and closeDialog(), because the frame's closed signal may re-enter
    // finish() with nullopt and would otherwise replace the saved text.
    m_finished = true;
    m_result = std::move(result);
    emit finished();
    if (m_frame)
        m_frame->closeDialog();
}

QCoro::Task<std::optional<QString>> showProfileTextDialog(QWidget *context, QString title, QString initial,
                                                          QString hint, int limit)
{
    QPointer<ProfileTextDialog> dialog = ProfileTextDialog::open(context, title, initial, hint, limit);
    // Held outside the dialog so it can be read after the dialog is gone; it stays nullopt if
    // finished is never emitted.
    auto result = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog.data(), &ProfileTextDialog::finished, dialog.data(),
                     [dialog, result] { *result = dialog->result(); });
    auto signalled = qv::signalOrGone(dialog.data(), &ProfileTextDialog::finished);
    co_await signalled;
    co_return *result;
}
