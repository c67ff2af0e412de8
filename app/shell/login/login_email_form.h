#pragma once

// The login page's e-mail code form: the provider title and switcher, the
// address and code fields with the send-code button under its gate and
// countdown, the invite (or referral) section, the session's error banner and
// the submit button. It sends codes and signs in through the session; which
// providers it offers comes from the page's probe.
//
// Main thread.

#include "app/shell/login/login_page_rules.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class AppLabel;
class LoginErrorBanner;
class LoginField;
class LoginPressable;
class ProductSwitcher;
class QVariantAnimation;
class SendCodeButton;
class SessionPort;
class SubmitButton;

class LoginEmailForm : public QWidget
{
    Q_OBJECT
public:
    LoginEmailForm(SessionPort *session, bool reduceMotion, QWidget *parent = nullptr);

    const QString &provider() const { return m_provider; }
    void switchProvider(const QString &provider);
    // The probe's answer (at least one of them): the switcher shows with both,
    // and a form nobody touched yet moves to the one offered.
    void setProvidersAvailable(bool halvento, bool quorvex);

    int countdown() const { return m_countdown.remaining(); }
    LoginCountdown &countdownTimer() { return m_countdown; }
    const LoginSendCodeGate &sendGate() const { return m_sendGate; }
    bool codeJustSent() const { return m_codeJustSent; }
    bool inviteExpanded() const { return m_inviteExpanded; }
    void setInviteExpanded(bool expanded);
    LoginRules::InviteHint inviteHint() const { return m_inviteHint; }

    // Puts the address kept from the last sign-in into the field; it is
    // selected whenever the field takes focus, until the user types.
    void keepAddress(const QString &address);

    // The send-code button's and the submit button's actions.
    void sendCode();
    void login();
    // Enter in the address field: an address moves on to the code field and
    // asks for a code (the gate permitting), or signs in when a code is typed
    // already; anything else is refused as the send-code button refuses it.
    void submitEmail();

    LoginField *emailField() const { return m_email; }
    LoginField *codeField() const { return m_code; }
    LoginField *inviteField() const { return m_invite; }
    SendCodeButton *sendCodeButton() const { return m_sendButton; }
    ProductSwitcher *productSwitcher() const { return m_switcher; }
    LoginErrorBanner *errorBanner() const { return m_banner; }

    // Brings every widget in line with the state and the session.
    void sync();

    // Timers (tests shorten them).
    int inviteCheckMs = 450;
    int codeJustSentMs = 900;

signals:
    // After a sync: what the form shows may have changed its height.
    void synced();

private:
    void build();
    QWidget *buildInviteSection();
    void onInviteChanged();
    void checkInvite();
    void syncInvite();
    void toast(const QString &text);
    // The form's check of the address: "Please enter a valid email" under the
    // field when it is none; true when it is one.
    bool checkEmail();
    bool animate() const;
    QCoro::Task<void> runSendCode();
    QCoro::Task<void> runLogin();

    QPointer<SessionPort> m_session;
    bool m_reduceMotion;

    QString m_provider = kProviderHalvento;
    bool m_userPickedProvider = false;
    bool m_bothProviders = false;
    bool m_inviteExpanded = false;
    LoginRules::InviteHint m_inviteHint = LoginRules::InviteHint::Idle;
    bool m_codeJustSent = false;
    LoginSendCodeGate m_sendGate;
    LoginCountdown m_countdown;
    QTimer m_inviteDebounce;
    QTimer m_justSentTimer;

    AppLabel *m_providerTitle = nullptr;
    QVariantAnimation *m_titleFade = nullptr;
    QString m_shownProvider;
    QWidget *m_switcherBox = nullptr;
    ProductSwitcher *m_switcher = nullptr;
    LoginField *m_email = nullptr;
    LoginField *m_code = nullptr;
    SendCodeButton *m_sendButton = nullptr;
    LoginPressable *m_inviteToggle = nullptr;
    QWidget *m_inviteBody = nullptr;
    LoginField *m_invite = nullptr;
    QWidget *m_inviteStatus = nullptr;
    QWidget *m_bannerBox = nullptr;
    LoginErrorBanner *m_banner = nullptr;
    SubmitButton *m_submit = nullptr;
};
