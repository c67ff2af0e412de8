#pragma once

// The signed-in user's own profile: avatar with its change badge, name,
// account id and mail; nickname, bio and "My Moments" rows; the two moments
// settings (default visibility, how far back friends may look), saved
// optimistically and rolled back on failure; and logging out. Shown in a
// 400 × 640 dialog by showMyProfileDialog. Rebuilds on every session change.
//
// Main thread.

#include "app/core/json/json.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ChromeText;
class ProfileChromeDangerButton;
class ProfileChromeDialogFrame;
class ProfileChromeRow;
class ProfileSession;
class QStackedWidget;
class UserAvatar;
class AvatarBadge;
class SettingsOptionRow;

class MyProfilePanel : public QWidget
{
    Q_OBJECT
public:
    // One of the six setting rows: which group it belongs to and the value it selects.
    struct SettingOption
    {
        QString key;
        bool visibility; // true: default visibility, false: visible days
        int value;
    };
    static const QList<SettingOption> &settingOptions();
    // A settings value: an integer, or a text read as one, else 0.
    static int settingValue(const Json &settings, const char *key);

    explicit MyProfilePanel(ProfileSession &session, QWidget *parent = nullptr);

    int defaultVisibility() const { return m_defaultVisibility; }
    int visibleDays() const { return m_visibleDays; }
    bool settingsLoading() const { return m_settingsLoading; }
    bool settingsSaving() const { return m_settingsSaving; }
    bool avatarUploading() const { return m_avatarUploading; }
    // Whether the row of `option` shows as selected.
    bool isSelected(const SettingOption &option) const;
    // The name shown ("profile.me" without a nickname).
    QString displayName() const;

    // Tools (uishots): shows these settings as read; the service's answer is ignored.
    void setSettingsFixture(int visibility, int days, bool loading = false);

    QCoro::Task<void> loadSettings();
    // The click of a setting row: saves (visibility, days).
    QCoro::Task<void> saveSettings(int visibility, int days);
    QCoro::Task<void> chooseOption(int index);
    QCoro::Task<void> editNickname();
    QCoro::Task<void> editWhatsUp();
    QCoro::Task<void> changeAvatar();
    QCoro::Task<void> confirmLogout();

private:
    void build();
    void refresh();
    QCoro::Task<void> editText(bool nickname);

    QPointer<ProfileSession> m_session;
    int m_defaultVisibility = 0;
    int m_visibleDays = 0;
    bool m_settingsLoading = true;
    bool m_settingsSaving = false;
    bool m_avatarUploading = false;
    bool m_fixture = false;

    AvatarBadge *m_avatar = nullptr;
    ChromeText *m_name = nullptr;
    ChromeText *m_uid = nullptr;
    ChromeText *m_mail = nullptr;
    ProfileChromeRow *m_nicknameRow = nullptr;
    ProfileChromeRow *m_signatureRow = nullptr;
    QStackedWidget *m_settings = nullptr;
    QList<SettingsOptionRow *> m_options;
};

// The panel in its dialog over the window of `context`.
ProfileChromeDialogFrame *showMyProfileDialog(QWidget *context, ProfileSession &session);
