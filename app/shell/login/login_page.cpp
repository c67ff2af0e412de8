#include "app/shell/login/login_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/app_snack_bar.h"
#include "app/shell/login/login_mode_link.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/login/product_switcher.h"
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
    , m_countdown(m_sendGate)
{
    setObjectName(QStringLiteral("login-page"));
    m_inviteDebounce.setSingleShot(true);
    m_justSentTimer.setSingleShot(true);
    connect(&m_inviteDebounce, &QTimer::timeout, this, &LoginPage::checkInvite);
    connect(&m_justSentTimer, &QTimer::timeout, this, [this] {
        m_codeJustSent = false;
        sync();
    });
    connect(&m_countdown, &LoginCountdown::changed, this, &LoginPage::sync);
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
        m_email->edit()->setText(*saved);
    probeLoginEntries();
    connect(m_session, &SessionPort::changed, this, &LoginPage::onSessionChanged);
    connect(m_session, &SessionPort::qrChanged, this, &LoginPage::onSessionChanged);
    if (m_qrMode)
        m_session->startQrLogin();
    sync();
}

void LoginPage::onSessionChanged()
{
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
    const int generation = ++m_probeGeneration;
    m_configLoading = true;
    m_configFailed = false;
    sync();
    QCoro::Task<LoginProbeOutcome> task = ::probeLoginEntries(m_session.data());
    const LoginProbeOutcome outcome = co_await task;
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
    if (!halvento && !quorvex) {
        markConfigFailed();
        return;
    }
    m_halventoAvailable = halvento;
    m_quorvexAvailable = quorvex;
    m_configLoading = false;
    m_configFailed = false;
    const bool untouched = !m_userPickedProvider && !m_countdown.running() && m_code->text().isEmpty();
    m_provider = LoginRules::providerAfterProbe(m_provider, untouched, halvento, quorvex);
    sync();
}

void LoginPage::switchProvider(const QString &provider)
{
    if (provider == m_provider)
        return;
    m_userPickedProvider = true;
    m_countdown.cancel();
    m_sendGate.reset();
    m_provider = provider;
    m_code->edit()->clear();
    m_justSentTimer.stop();
    m_codeJustSent = false;
    m_inviteDebounce.stop();
    m_invite->edit()->clear();
    m_inviteExpanded = false;
    m_inviteHint = LoginRules::InviteHint::Idle;
    sync();
}

void LoginPage::setInviteExpanded(bool expanded)
{
    if (expanded == m_inviteExpanded)
        return;
    m_inviteExpanded = expanded;
    sync();
}

void LoginPage::onInviteChanged()
{
    // What cannot be typed for an invite code never reaches the field.
    const QString typed = m_invite->text();
    const QString allowed = LoginRules::filterInviteInput(m_provider, typed);
    if (allowed != typed) {
        const QSignalBlocker block(m_invite->edit());
        m_invite->edit()->setText(allowed);
    }
    m_inviteDebounce.stop();
    if (allowed.trimmed().isEmpty()) {
        m_inviteHint = LoginRules::InviteHint::Idle;
        sync();
        return;
    }
    m_inviteHint = LoginRules::InviteHint::Checking;
    m_inviteDebounce.start(inviteCheckMs);
    sync();
}

void LoginPage::checkInvite()
{
    m_inviteHint = LoginRules::inviteHintFor(m_provider, m_invite->text());
    sync();
}

void LoginPage::sendCode()
{
    runSendCode();
}

QCoro::Task<void> LoginPage::runSendCode()
{
    QPointer<LoginPage> guard(this);
    const QString email = m_email->text().trimmed();
    if (!LoginRules::isEmail(email)) {
        toast(AppStrings::s(QStringLiteral("login.enterValidEmail")), false);
        co_return;
    }
    if (m_sendGate.isLocked(m_countdown.remaining(), email) || !m_session || m_session->sendingCode())
        co_return;
    QPointer<SessionPort> session = m_session;
    QCoro::Task<bool> task = session->sendEmailCode(email, m_provider);
    const bool ok = co_await task;
    if (!guard)
        co_return;
    if (ok) {
        guard->toast(AppStrings::s(QStringLiteral("login.codeSent")), true);
        guard->m_codeJustSent = true;
        guard->m_justSentTimer.start(guard->codeJustSentMs);
        guard->m_sendGate.rememberSent(email);
        guard->m_countdown.start(session ? session->codeCooldownSeconds() : 0);
    } else {
        const std::optional<QString> error = session ? session->lastError() : std::nullopt;
        guard->toast(error && !error->isEmpty() ? *error : AppStrings::s(QStringLiteral("login.sendFailed")), false);
    }
    guard->sync();
}

void LoginPage::login()
{
    runLogin();
}

QCoro::Task<void> LoginPage::runLogin()
{
    QPointer<LoginPage> guard(this);
    if (!m_session || m_session->signingIn())
        co_return;
    const QString email = m_email->text().trimmed();
    const QString code = m_code->text().trimmed();
    m_email->setError(LoginRules::isEmail(email) ? QString() : AppStrings::s(QStringLiteral("login.emailInvalid")));
    m_code->setError(code.isEmpty() ? AppStrings::s(QStringLiteral("login.codeRequired")) : QString());
    if (!m_email->error().isEmpty() || !m_code->error().isEmpty())
        co_return;
    const QString invite = m_invite->text().trimmed();
    if (!invite.isEmpty() && m_inviteHint == LoginRules::InviteHint::Invalid) {
        toast(AppStrings::s(QStringLiteral("login.inviteInvalidFormat")), false);
        co_return;
    }
    const std::optional<QString> referral = invite.isEmpty() ? std::nullopt : std::optional<QString>(invite);
    QPointer<SessionPort> session = m_session;
    QCoro::Task<bool> task = session->loginWithEmailCode(code, email, referral, m_provider);
    const bool ok = co_await task;
    if (!guard || ok)
        co_return;
    const std::optional<QString> error = session ? session->lastError() : std::nullopt;
    guard->toast(error && !error->isEmpty() ? *error : AppStrings::s(QStringLiteral("login.loginFailed")), false);
}

void LoginPage::toast(const QString &text, bool)
{
    AppSnackBar::show(this, text);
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
