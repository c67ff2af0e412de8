/*
 * Holds the page's state: QR or e-mail mode, and whether the provider probe is loading, failed or
 * answered. Changes come from the mode link, the session's signals and the probe, and each ends in
 * sync(), which derives what is visible. Construction builds the widgets at once but leaves the
 * session alone until start() runs from the event loop. From then on the page drives the session's
 * QR login and stops it when destroyed.
 */
#include "app/shell/login/login_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/shell/login/login_email_form.h"
#include "app/shell/login/login_mode_link.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/login/qr_login_card.h"
#include "app/shell/session/session_port.h"
#include "platform/window_context.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>

LoginPage::LoginPage(WindowContext *window, QWidget *parent)
    : LoginPage(window ? SessionPort::of(*window) : nullptr,
                window && window->find<ThemeController>() ? window->find<ThemeController>()->reduceMotion() : false,
                parent)
{
}

LoginPage::LoginPage(SessionPort *session, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("login-page"));
    build();
    sync();
    // After the first frame.
    QPointer<LoginPage> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->start();
    });
}

LoginPage::~LoginPage()
{
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        // A page destroyed before start() ran has not begun a QR login, so it must not stop one.
        if (m_sessionTaken)
            m_session->stopQrLogin();
    }
}

void LoginPage::start()
{
    if (!m_session)
        return;
    m_sessionTaken = true;
    if (const std::optional<QString> saved = m_session->savedLoginEmail(); saved && !saved->isEmpty())
        m_form->keepAddress(*saved);
    probeLoginEntries();
    // Connected before startQrLogin(), so a change emitted during that call already reaches the
    // page.
    connect(m_session, &SessionPort::changed, this, &LoginPage::onSessionChanged);
    connect(m_session, &SessionPort::qrChanged, this, &LoginPage::onSessionChanged);
    if (m_qrMode)
        m_session->startQrLogin();
    sync();
}

void LoginPage::onSessionChanged()
{
    // QR login turned off by the session moves the page to e-mail mode. It bypasses setQrMode(),
    // so no stopQrLogin() is sent back from inside the session's own signal.
    if (m_qrMode && m_session && m_session->qrState() == u"disabled") {
        m_qrMode = false;
        m_modeLink->setQrMode(false);
    }
    sync();
}

void LoginPage::setQrMode(bool qr)
{
    if (qr == m_qrMode)
        return;
    m_qrMode = qr;
    m_modeLink->setQrMode(qr);
    if (m_session) {
        if (qr)
            m_session->startQrLogin();
        else
            m_session->stopQrLogin();
    }
    sync();
}

void LoginPage::probeLoginEntries()
{
    runProbe();
}

QCoro::Task<void> LoginPage::runProbe()
{
    QPointer<LoginPage> guard(this);
    // Each run takes a new number. If a retry starts run 2 while run 1 still waits, run 1 resumes
    // with 1 against 2 and drops its answer.
    const int generation = ++m_probeGeneration;
    m_configLoading = true;
    m_configFailed = false;
    sync();
    QCoro::Task<LoginProbeOutcome> task = ::probeLoginEntries(m_session.data());
    const LoginProbeOutcome outcome = co_await task;
    // The page may have been deleted during the wait, so the guard is tested before any member is
    // read.
    if (!guard || generation != guard->m_probeGeneration)
        co_return;
    if (outcome.failed)
        guard->markConfigFailed();
    else
        guard->applyLoginConfig(outcome.halvento, outcome.quorvex);
}

void LoginPage::markConfigFailed()
{
    m_configLoading = false;
    m_configFailed = true;
    sync();
}

void LoginPage::applyLoginConfig(bool halvento, bool quorvex)
{
    // With no provider there is no form to show, so this counts as a failed probe and brings up
    // the retry.
    if (!halvento && !quorvex) {
        markConfigFailed();
        return;
    }
    m_configLoading = false;
    m_configFailed = false;
    m_form->setProvidersAvailable(halvento, quorvex);
    sync();
}

void LoginPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(LoginTone::pageBackground()));
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeMainColumn();
    if (m_dragArea) {
        m_dragArea->setGeometry(0, 0, width(), 56);
        m_dragArea->raise();
    }
}
