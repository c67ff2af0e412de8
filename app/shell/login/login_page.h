#pragma once

// The main window's page while nobody is signed in. It opens on the QR card
// (companion login run by the session) and offers an e-mail code form that
// signs in with one of the two account providers; which providers exist is
// probed from the IM server at start. The page keeps its own light look
// whatever the theme. From 880 wide an identity pane sits left of the main
// column; narrower, one centred column.
//
// Main thread.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

class AppLabel;
class LoginEmailForm;
class LoginModeLink;
class QrLoginCard;
class QStackedLayout;
class QVBoxLayout;
class SessionPort;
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

    // Mode and the provider probe.
    bool qrMode() const { return m_qrMode; }
    void setQrMode(bool qr);
    bool configLoading() const { return m_configLoading; }
    bool configFailed() const { return m_configFailed; }
    void probeLoginEntries();
    bool wideLayout() const { return m_wide; }

    LoginEmailForm *emailForm() const { return m_form; }
    LoginModeLink *modeLink() const { return m_modeLink; }
    QrLoginCard *qrCard() const { return m_qrCard; }
    QWidget *configStatus() const { return m_configStatus; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildConfigStatus();
    QWidget *buildIdentityPane();
    QWidget *buildNarrowHeader();
    void start();
    void onSessionChanged();
    void applyLoginConfig(bool halvento, bool quorvex);
    void markConfigFailed();
    // Brings every widget in line with the state.
    void sync();
    void placeMainColumn();
    void fitMainColumn();
    QCoro::Task<void> runProbe();

    QPointer<SessionPort> m_session;
    bool m_sessionTaken = false;
    bool m_reduceMotion;

    bool m_qrMode = true;
    bool m_configLoading = true;
    bool m_configFailed = false;
    int m_probeGeneration = 0;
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
    LoginEmailForm *m_form = nullptr;
    LoginModeLink *m_modeLink = nullptr;
};
