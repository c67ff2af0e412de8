#pragma once

// The settings page: brand header, Appearance (theme mode), Font Size,
// Language, Storage (clearing the local chat history), Account (referral
// codes; only for "halvento" sessions) and About, in one scrolling column of
// at most 560 wide. Theme, font scale and language belong to the window's
// ThemeController; the page only calls it and follows the look.
//
// Main thread.

#include "app/im/account/halvento_records.h"
#include "platform/app_version.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class AppLabel;
class SessionPort;
class ThemeController;
class WindowContext;
class QVBoxLayout;

class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    // Reads the theme controller and the session of `window`.
    explicit SettingsPage(WindowContext *window, QWidget *parent = nullptr);
    SettingsPage(ThemeController *theme, SessionPort *session, QWidget *parent = nullptr);

    static QString version() { return AppVersion::version() + u'(' + AppVersion::build() + u')'; }

    // The clear-chat block.
    bool clearBusy() const { return m_clearBusy; }
    AppButton *clearButton() const { return m_clearButton; }
    // Runs the clear-chat flow (the button's click).
    void onClear();

    // The Account section (null unless the session is a "halvento" one).
    QWidget *accountSection() const { return m_account; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    QWidget *brandHeader();
    QWidget *appearance();
    QWidget *fontSize();
    QWidget *language();
    QWidget *storage();
    QWidget *about();
    void setClearBusy(bool busy);

    QPointer<ThemeController> m_theme;
    QPointer<SessionPort> m_session;
    AppButton *m_clearButton = nullptr;
    QWidget *m_account = nullptr;
    bool m_clearBusy = false;
};
