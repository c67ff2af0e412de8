#pragma once

// The signed-in user's own profile: avatar with its change badge, name,
// account id and mail; nickname, bio and "My Moments" rows; the two moments
// settings (default visibility, how far back friends may look), saved
// optimistically and rolled back on failure; and logging out. Shown in a
// 400 × 640 dialog by showMyProfileDialog. Rebuilds on every session change.
//
// Main thread.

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
class ProfilePort;
class QStackedWidget;
class QVBoxLayout;
class UserAvatar;
class AvatarBadge;
class MomentSettingsService;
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

    explicit MyProfilePanel(ProfilePort &session, QWidget *parent = nullptr);

    MomentSettingsService &settings() { return *m_settingsService; }
    int defaultVisibility() const;
    int visibleDays() const;
    bool settingsLoading() const;
    bool settingsSaving() const;
    bool avatarUploading() const { return m_avatarUploading; }
    // Whether the row of `option` shows as selected.
    bool isSelected(const SettingOption &option) const;
    // The name shown ("profile.me" without a nickname).
    QString displayName() const;

    // Tools (uishots): shows these settings as read; the service's answer is ignored.
    void setSettingsFixture(int visibility, int days, bool loading = false);

    // The click of a setting row: saves (visibility, days).
    QCoro::Task<void> saveSettings(int visibility, int days);
    QCoro::Task<void> chooseOption(int index);
    QCoro::Task<void> editNickname();
    QCoro::Task<void> editWhatsUp();
    QCoro::Task<void> changeAvatar();
    QCoro::Task<void> confirmLogout();

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildRows();
    void addMomentSettings(QVBoxLayout *column);
    void refresh();
    QCoro::Task<void> editText(bool nickname);

    QPointer<ProfilePort> m_session;
    MomentSettingsService *m_settingsService;
    bool m_avatarUploading = false;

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
ProfileChromeDialogFrame *showMyProfileDialog(QWidget *context, ProfilePort &session);
