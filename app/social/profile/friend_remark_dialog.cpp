/*
 * Edits a friend's remark, phone and description in a framed dialog and reports the outcome once.
 * Saving, cancelling and closing the frame all end in finish(), which stores the result, emits
 * finished and closes the frame. The coroutine at the end wraps this for callers that want to
 * await the answer: true after a successful save, nullopt when dismissed.
 */
#include "app/social/profile/friend_remark_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/profile/friend_service.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
} // namespace

FriendRemarkEditDialog::FriendRemarkEditDialog(ProfilePort &session, FriendEntity friendEntity, QWidget *parent)
    : QWidget(parent)
    , m_session(&session)
    , m_friends(new FriendService(session, this))
    , m_friend(std::move(friendEntity))
{
    setObjectName(QStringLiteral("friend-remark-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ProfileStyle::Dialogs::kPadding);
    column->setSpacing(ProfileStyle::Dialogs::kFieldSpacing);
    m_remark = profileLineField(m_friend.remark.value_or(QString()),
                                AppStrings::s(QStringLiteral("remark.nameHint")), 20);
    m_remark->setObjectName(QStringLiteral("remark-name"));
    m_mobile = profileLineField(m_friend.mobileNum.value_or(QString()),
                                AppStrings::s(QStringLiteral("remark.phoneHint")), 20);
    m_mobile->setObjectName(QStringLiteral("remark-phone"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_desc = profileTextArea(m_friend.moreDesc.value_or(QString()),
                             AppStrings::s(QStringLiteral("remark.descHint")), 100, 4);
    m_desc->setObjectName(QStringLiteral("remark-desc"));
    column->addWidget(labelledField(AppStrings::s(QStringLiteral("remark.name")), m_remark));
    column->addWidget(labelledField(AppStrings::s(QStringLiteral("remark.phone")), m_mobile));
    column->addWidget(labelledField(AppStrings::s(QStringLiteral("remark.desc")), m_desc));

    // Neither button goes into this column; open() hands both to the frame, so a dialog built
    // without open() would not show them.
    m_cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    m_cancel->setObjectName(QStringLiteral("remark-cancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    connect(m_cancel, &QAbstractButton::clicked, this, &FriendRemarkEditDialog::dismiss);
    m_save = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.save")); });
    m_save->setObjectName(QStringLiteral("remark-save"));
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
}

FriendRemarkEditDialog *FriendRemarkEditDialog::open(QWidget *context, ProfilePort &session,
                                                     FriendEntity friendEntity)
{
    // The title is made before friendEntity is moved into the dialog, as the name could not be
    // relied on afterwards.
    const QString title =
        AppStrings::f(QStringLiteral("remark.title"), {{QStringLiteral("name"), friendEntity.displayName()}});
    auto *dialog = new FriendRemarkEditDialog(session, std::move(friendEntity));
    dialog->m_frame =
        ProfileChromeDialogFrame::open(context, title, dialog, 400, 0, {dialog->m_cancel, dialog->m_save});
    // Covers the ways of closing that bypass the Cancel button. After a save the frame closes too,
    // but m_finished is already set by then, so this nullopt does not replace the true.
    connect(dialog->m_frame, &ProfileChromeDialogFrame::closed, dialog, [dialog] { dialog->finish(std::nullopt); });
    // Typing goes to the first field (once the frame is shown).
    QPointer<AppTextField> first = dialog->m_remark;
    QTimer::singleShot(0, dialog, [first] {
        if (first)
            first->setFocus();
    });
    return dialog;
}

// The flag backs up the disabled button: save() checks it, so a call that does not come from a
// click cannot start a second request either.
void FriendRemarkEditDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setBusy(saving);
    m_save->setEnabled(!saving);
}

void FriendRemarkEditDialog::dismiss()
{
    finish(std::nullopt);
}

// The order matters. m_finished is set first to stop a nested call, the result is stored before
// the signal because listeners read it there, and the frame is closed last.
void FriendRemarkEditDialog::finish(std::optional<bool> result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    emit finished();
    if (m_frame)
        m_frame->closeDialog();
}

// Runs as a coroutine started by the click. It does nothing while a save is running, after the
// dialog has finished or without a signed-in uid.
QCoro::Task<void> FriendRemarkEditDialog::save()
{
    if (m_saving || m_finished || !m_session)
        co_return;
    const QString myUid = m_session->myUid();
    if (myUid.isEmpty())
        co_return;
    setSaving(true);
    // The dialog can be destroyed or dismissed while the request is under way. guard is tested
    // first after the wait, since reading m_finished needs a living object.
    QPointer<FriendRemarkEditDialog> guard(this);
    // Texts are read before the wait, so later typing does not alter the request. A field of
    // blanks is sent as an empty string.
    const QString remark = m_remark->text().trimmed();
    const QString mobile = m_mobile->text().trimmed();
    const QString desc = m_desc->text().trimmed();
    const QString friendUid = m_friend.userUid;
    auto saving = m_friends->saveRemark(friendUid, remark, mobile, desc);
    const ApiResult<bool> saved = co_await saving;
    if (!guard || m_finished)
        co_return;
    setSaving(false);
    // Success needs both a completed request and a true answer. A completed request answering
    // false shows the general message, a failed one adds its error. In both cases the dialog stays
    // open with the typed text, ready for another try.
    if (saved.ok() && *saved) {
        finish(true);
        co_return;
    }
    AppSnackBar::show(this, saved.ok() ? AppStrings::s(QStringLiteral("profile.saveFailed"))
                                       : AppStrings::f(QStringLiteral("profile.saveFailedDetail"),
                                                       {{QStringLiteral("error"), saved.error()}}));
}

QCoro::Task<std::optional<bool>> showFriendRemarkEditDialog(QWidget *context, ProfilePort &session,
                                                            FriendEntity friendEntity)
{
    QPointer<FriendRemarkEditDialog> dialog = FriendRemarkEditDialog::open(context, session, std::move(friendEntity));
    // Shared between this coroutine and the handler, so the answer outlives the dialog. The
    // handler is connected ahead of the wait, and if the dialog goes without emitting finished,
    // the value remains nullopt.
    auto result = std::make_shared<std::optional<bool>>();
    QObject::connect(dialog.data(), &FriendRemarkEditDialog::finished, dialog.data(),
                     [dialog, result] { *result = dialog->result(); });
    auto signalled = qv::signalOrGone(dialog.data(), &FriendRemarkEditDialog::finished);
    co_await signalled;
    co_return *result;
}
