#pragma once

// The main window's page while nobody is signed in. It opens on the QR card
// (companion login run by the session) and offers an e-mail code form that
// signs in with one of the two account providers; which providers exist is
// probed from the IM server at start. The page keeps its own light look
// whatever the theme. From 880 wide an identity pane sits left of the main
// column; narrower, one centred column.
//
// Main thread.

#include "app/shell/login/login_page_rules.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class AppLabel;
class LoginErrorBanner;
class LoginField;
class LoginModeLink;
class LoginPressable;
class ProductSwitcher;
class QrLoginCard;
class QStackedLayout;
class QVBoxLayout;
class QVariantAnimation;
class SendCodeButton;
class SessionPort;
class SubmitButton;
class WindowContext;

class LoginPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideLayoutMinWidth = 880;

    // Reads the window's session and its reduced-motion setting.
    explicit LoginPage(WindowContext *window, QWidget *parent = nullptr);
    LoginPage(SessionPort *session, bool reduceMotion, QWidget *parent = nullptr);
    ~LoginPage() override;

    // Mode and form.
    bool qrMode() const { return m_qrMode; }
    void setQrMode(bool qr);
    const QString &provider() const { return m_provider; }
    void switchProvider(const QString &provider);
    bool configLoading() const { return m_configLoading; }
    bool configFailed() const { return m_configFailed; }
    bool halventoAvailable() const { return m_halventoAvailable; }
    bool quorvexAvailable() const { return m_quorvexAvailable; }
    void probeLoginEntries();

    int countdown() const { return m_countdown.remaining(); }
    LoginCountdown &countdownTimer() { return m_countdown; }
    const LoginSendCodeGate &sendGate() const { return m_sendGate; }
    bool codeJustSent() const { return m_codeJustSent; }
    bool inviteExpanded() const { return m_inviteExpanded; }
    void setInviteExpanded(bool expanded);
    LoginRules::InviteHint inviteHint() const { return m_inviteHint; }
    bool wideLayout() const { return m_wide; }

    // The send-code button's and the form's actions.
    void sendCode();
    void login();

    LoginField *emailField() const { return m_email; }
    LoginField *codeField() const { return m_code; }
    LoginField *inviteField() const { return m_invite; }
    SendCodeButton *sendCodeButton() const { return m_sendButton; }
    SubmitButton *submitButton() const { return m_submit; }
    ProductSwitcher *productSwitcher() const { return m_switcher; }
    LoginModeLink *modeLink() const { return m_modeLink; }
    QrLoginCard *qrCard() const { return m_qrCard; }
    QWidget *form() const { return m_form; }
    QWidget *configStatus() const { return m_configStatus; }
    LoginErrorBanner *errorBanner() const { return m_banner; }

    // Timers (tests shorten them).
    int inviteCheckMs = 450;
    int codeJustSentMs = 900;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildForm();
    QWidget *buildConfigStatus();
    QWidget *buildInviteSection();
    QWidget *buildIdentityPane();
    QWidget *buildNarrowHeader();
    void start();
    void onSessionChanged();
    void onInviteChanged();
    void checkInvite();
    void applyLoginConfig(bool halvento, bool quorvex);
    void markConfigFailed();
    void toast(const QString &text, bool success);
    // Brings every widget in line with the state.
    void sync();
    void placeMainColumn();
    void fitMainColumn();
    bool animate() const;
    QCoro::Task<void> runProbe();
    QCoro::Task<void> runSendCode();
    QCoro::Task<void> runLogin();

    QPointer<SessionPort> m_session;
    bool m_sessionTaken = false;
    bool m_reduceMotion;

    bool m_qrMode = true;
    QString m_provider = kProviderHalvento;
    bool m_userPickedProvider = false;
    bool m_quorvexAvailable = false;
    bool m_halventoAvailable = false;
    bool m_configLoading = true;
    bool m_configFailed = false;
    int m_probeGeneration = 0;
    bool m_inviteExpanded = false;
    LoginRules::InviteHint m_inviteHint = LoginRules::InviteHint::Idle;
    bool m_codeJustSent = false;
    LoginSendCodeGate m_sendGate;
    LoginCountdown m_countdown;
    QTimer m_inviteDebounce;
    QTimer m_justSentTimer;
    bool m_wide = false;

    QStackedLayout *m_content = nullptr;
    QWidget *m_wideView = nullptr;
    QWidget *m_narrowView = nullptr;
    QVBoxLayout *m_wideHost = nullptr;
    QVBoxLayout *m_narrowHost = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_dragArea = nullptr;
    QrLoginCard *m_qrCard = nullptr;
    QWidget *m_configStatus = nullptr;
    QWidget *m_configRing = nullptr;
    QWidget *m_configIcon = nullptr;
    AppLabel *m_configText = nullptr;
    QWidget *m_configRetry = nullptr;
    QWidget *m_form = nullptr;
    AppLabel *m_providerTitle = nullptr;
    QWidget *m_switcherBox = nullptr;
    ProductSwitcher *m_switcher = nullptr;
    LoginField *m_email = nullptr;
    LoginField *m_code = nullptr;
    SendCodeButton *m_sendButton = nullptr;
    LoginPressable *m_inviteToggle = nullptr;
    QWidget *m_inviteBody = nullptr;
    QVariantAnimation *m_titleFade = nullptr;
    QString m_shownProvider;
    LoginField *m_invite = nullptr;
    QWidget *m_inviteStatus = nullptr;
    QWidget *m_bannerBox = nullptr;
    LoginErrorBanner *m_banner = nullptr;
    SubmitButton *m_submit = nullptr;
    LoginModeLink *m_modeLink = nullptr;
};
