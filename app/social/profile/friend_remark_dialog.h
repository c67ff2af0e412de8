#pragma once

// The remark editor of one friend: a private remark name, a phone number and
// a description, saved together on the server (trimmed; empty texts clear the
// values there). The dialog closes with true after a successful save; a
// refusal or an error keeps it open with what was entered. The caller reloads
// the roster afterwards.
//
// Main thread.

#include "app/core/models/friend_entity.h"

#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class FriendService;
class ProfilePort;

class FriendRemarkEditDialog : public QWidget
{
    Q_OBJECT
public:
    FriendRemarkEditDialog(ProfilePort &session, FriendEntity friendEntity, QWidget *parent = nullptr);

    // In its frame over the window of `context`.
    static FriendRemarkEditDialog *open(QWidget *context, ProfilePort &session, FriendEntity friendEntity);

    AppTextField *remarkField() const { return m_remark; }
    AppTextField *mobileField() const { return m_mobile; }
    AppTextArea *descField() const { return m_desc; }
    AppButton *saveButton() const { return m_save; }
    bool saving() const { return m_saving; }
    // True after a save, none otherwise (set when finished).
    std::optional<bool> result() const { return m_result; }

    QCoro::Task<void> save();
    void dismiss();

signals:
    void finished();

private:
    void finish(std::optional<bool> result);
    void setSaving(bool saving);

    QPointer<ProfilePort> m_session;
    FriendService *m_friends;
    FriendEntity m_friend;
    AppTextField *m_remark;
    AppTextField *m_mobile;
    AppTextArea *m_desc;
    AppButton *m_cancel;
    AppButton *m_save;
    QPointer<ProfileChromeDialogFrame> m_frame;
    bool m_saving = false;
    bool m_finished = false;
    std::optional<bool> m_result;
};

// True only after a successful save; none when closed otherwise.
QCoro::Task<std::optional<bool>> showFriendRemarkEditDialog(QWidget *context, ProfilePort &session,
                                                            FriendEntity friendEntity);
