/*
 * Shows a waiting page while the wallet starts, then opens a DApp's home in the wallet browser.
 * prepare() ends in one of three phases: failed, needWallet or ready. From ready the browser is
 * opened directly; from needWallet the gate first waits for the wallet to be created and for the
 * flow that made it to leave the navigator. Phase changes go through setPhase(), and render()
 * derives the visible widgets from the phase. Much of the work resumes after a suspension or a
 * timer, so the coroutines hold a guarded pointer and test it before touching members again.
 */
#include "app/wallet/pages/host/dapp_web3_gate.h"

#include "app/wallet/pages/host/host_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/services/browser/wallet_browser.h"
#include "app/wallet/services/data/data_service.h"
#include "platform/log.h"

#include <QCoroTimer>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

void gateLog(const QString &text)
{
    qv::log::debugLine(qv::log::wallet(), u"[DappWeb3] ", text);
}

// A ring turning while the gate waits.
class GateRing : public QWidget
{
public:
    explicit GateRing(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dappWeb3GateSpinner"));
        setFixedSize(WalletStyle::Host::kDappRingBox, WalletStyle::Host::kDappRingBox);
        AppSpinner::addCentred(this, WalletStyle::Host::kDappRing, WalletStyle::Host::kRingStroke, &AppTheme::accent);
    }
};

// The phase's icon in the accent colour.
class GateIcon : public QWidget
{
public:
    explicit GateIcon(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dappWeb3GateIcon"));
        setFixedSize(WalletStyle::Host::kDappIcon, WalletStyle::Host::kDappIcon);
        // The colour is read while painting, so a theme change needs no more than a repaint.
        ThemeLook::follow(this, [this] { update(); });
    }
    void setName(const QString &name)
    {
        m_name = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, rect(), m_name, ThemeLook::color(AppTheme::accent()));
    }

private:
    QString m_name;
};

} // namespace

// The widgets for all phases are created once here; render() later shows and hides them.
DappWeb3Gate::DappWeb3Gate(WalletHost *host, QString dappName, QString homeUrl, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_host(host), m_name(std::move(dappName)), m_homeUrl(std::move(homeUrl)),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("dappWeb3Gate"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(WalletStyle::Host::kDappGateMargins);
    column->setSpacing(0);
    column->addStretch(1);
    m_spinner = new GateRing(this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    // render() casts m_icon back to GateIcon without a check, so nothing but a GateIcon may be
    // stored there.
    auto *icon = new GateIcon(this);
    m_icon = icon;
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(WalletStyle::Host::kDappTitleGap);
    // The label gets a function instead of a text, so a new phase appears once render() calls
    // refresh() on it.
    m_title = new AppLabel(WalletStyle::Host::kDappTitle, [this] { return titleText(); }, this);
    m_title->setObjectName(QStringLiteral("dappWeb3GateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(WalletStyle::Host::kDappLineGap);
    m_subtitle = new AppLabel(WalletStyle::Host::kDappSubtitle, [this] { return subtitleText(); }, this);
    m_subtitle->setObjectName(QStringLiteral("dappWeb3GateSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_subtitle);
    column->addSpacing(WalletStyle::Host::kDappTitleGap);
    m_walletHome = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("web3.setUpWallet")); },
                                 this);
    m_walletHome->setObjectName(QStringLiteral("dappWeb3GateWallet"));
    column->addWidget(m_walletHome, 0, Qt::AlignHCenter);
    column->addSpacing(WalletStyle::Host::kDappLineGap);
    m_close = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.close")); }, this);
    m_close->setObjectName(QStringLiteral("dappWeb3GateClose"));
    column->addWidget(m_close, 0, Qt::AlignHCenter);
    column->addStretch(1);
    icon->setName(QStringLiteral("account_balance_wallet"));

    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.closeWindow)
            m_hooks.closeWindow();
    });
    connect(m_walletHome, &QAbstractButton::clicked, this, [this] {
        // The gate is not told which app it sits in, so it climbs its parents to the nearest
        // WalletHostApp. If there is none, the click has no effect.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *app = qobject_cast<WalletHostApp *>(w)) {
                app->pushHomeMain();
                return;
            }
        }
    });
    render();
    // Starts after the constructor has returned, so a creator that connects to phaseChanged right
    // away misses no change. The timer is dropped if the gate is destroyed first.
    QTimer::singleShot(0, this, [this] {
        [](QPointer<DappWeb3Gate> self) -> QCoro::Task<void> {
            if (self)
                co_await self->prepare();
        }(this);
    });
}

QCoro::Task<void> DappWeb3Gate::prepare()
{
    QPointer<DappWeb3Gate> self(this);
    // Preset to a failure, so that a missing host takes the same error path below as a failed
    // initialization.
    Status started = fail(QStringLiteral("web3 wallet: no wallet host"));
    if (m_host)
        started = co_await m_host->bootstrap().ensureInitialized(true);
    // The gate may have been destroyed during the wait; no member may be used before this test.
    if (!self)
        co_return;
    DataService *data = started && m_host ? m_host->data() : nullptr;
    // A successful start without a data service still counts as a failure, since `data` is
    // dereferenced further down.
    if (started && !data)
        started = fail(QStringLiteral("web3 wallet: init DataService failed"));
    if (!started) {
        gateLog(QStringLiteral("钱包初始化失败: ") + started.error());
        setPhase(Web3GatePhase::failed, started.error());
        co_return;
    }
    // The wallet home of this window ("/home_main") reads them.
    m_host->registerControllers();
    // Connected even when a wallet already exists; onWalletCreatedChanged() ignores the signal
    // unless the phase is needWallet.
    connect(data, &DataService::walletCreatedChanged, this, &DappWeb3Gate::onWalletCreatedChanged);
    if (!data->walletCreated()) {
        setPhase(Web3GatePhase::needWallet);
        co_return;
    }
    setPhase(Web3GatePhase::ready);
    QTimer::singleShot(0, this, [this] { startOpening(); });
}

void DappWeb3Gate::onWalletCreatedChanged(bool created)
{
    if (!created || m_phase != Web3GatePhase::needWallet)
        return;
    // Leaving needWallet before going on makes a repeated signal stop at the test above, so the
    // opening is started once.
    setPhase(Web3GatePhase::ready);
    openWhenFlowReturned();
}

// The wallet was made by a flow pushed above the gate: the DApp opens once
// that flow has returned to the wallet home (or to the gate), with the pages
// under it removed, so that the browser lies right above the gate.
void DappWeb3Gate::openWhenFlowReturned()
{
    AppNavigator *nav = m_host ? m_host->navigator() : nullptr;
    // With a creation flow on top of the wallet home the top name is the flow's, so the gate
    // waits; when the flow closes, the home is on top and this turns true. A missing navigator
    // counts as returned, because openWalletBrowser() waits for one itself.
    const bool returned = !nav || nav->routeCount() <= 1
                          || nav->topName() == QString::fromLatin1(WalletRoutes::kHomeMain);
    if (!returned) {
        // The flag keeps later calls from connecting a second time.
        if (!m_waitingForFlow) {
            m_waitingForFlow = true;
            connect(nav, &AppNavigator::stackChanged, this, [this] {
                // The check is put off a turn so that it sees the stack after the change has
                // finished. Several changes can queue several checks, so the flag is tested again
                // when one runs: an earlier check may already have moved on.
                if (m_waitingForFlow)
                    QTimer::singleShot(0, this, [this] {
                        if (m_waitingForFlow)
                            openWhenFlowReturned();
                    });
            });
        }
        return;
    }
    // The flag and the connection are cleared before the pops below, so stack changes they cause
    // do not schedule another check.
    m_waitingForFlow = false;
    if (nav)
        disconnect(nav, &AppNavigator::stackChanged, this, nullptr);
    // Goes on until pop() reports that there was nothing more to remove.
    while (nav && nav->pop()) {
    }
    QTimer::singleShot(0, this, [this] { startOpening(); });
}

void DappWeb3Gate::startOpening()
{
    // The guarded pointer is passed as a parameter so that it lives in the coroutine's frame; the
    // lambda itself is gone after this statement.
    [](QPointer<DappWeb3Gate> self) -> QCoro::Task<void> {
        if (self)
            co_await self->openWalletBrowser();
    }(this);
}

QCoro::Task<void> DappWeb3Gate::openWalletBrowser()
{
    if (m_opened)
        co_return;
    if (m_homeUrl.trimmed().isEmpty()) {
        setPhase(Web3GatePhase::failed, AppStrings::s(QStringLiteral("web3.noHome")));
        co_return;
    }
    QPointer<DappWeb3Gate> self(this);
    AppNavigator *nav = nullptr;
    // Looks for the navigator up to navigatorAttempts times, pausing attemptDelayMs after each
    // miss. The pause returns to the event loop, which lets the host go on setting itself up, but
    // the gate can also be destroyed meanwhile, hence the test after it.
    for (int attempt = 0; attempt < navigatorAttempts; ++attempt) {
        nav = m_host ? m_host->navigator() : nullptr;
        if (nav)
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(attemptDelayMs));
        if (!self)
            co_return;
    }
    // A non-null `nav` came from m_host in the loop above, so m_host is not tested again here. A
    // host without a browser factory ends in the same error as a missing navigator.
    WalletBrowser *browser = nav && m_host->browserFactory ? m_host->browserFactory(*m_host) : nullptr;
    if (!browser) {
        gateLog(QStringLiteral("navigator 未就绪，无法打开浏览器"));
        setPhase(Web3GatePhase::failed, AppStrings::s(QStringLiteral("web3.browserNotReady")));
        co_return;
    }
    // Set before the wait, so a second call arriving while the address is loading returns at the
    // top. A failure clears it again and leaves room for another try; after a success the phase
    // stays ready.
    m_opened = true;
    const Status opened = co_await browser->openUrl(m_homeUrl, m_name, true);
    if (!self)
        co_return;
    if (!opened) {
        gateLog(QStringLiteral("openUrl 失败: ") + opened.error());
        m_opened = false;
        setPhase(Web3GatePhase::failed, opened.error());
    }
}

void DappWeb3Gate::setPhase(Web3GatePhase phase, const QString &error)
{
    // The error is stored and drawn even if the phase stays the same, because a second failure can
    // carry another text. Callers that pass no error clear the old one. The signal is sent for a
    // real change only, and last, so its receivers find the gate already updated.
    m_error = error;
    const bool changed = phase != m_phase;
    m_phase = phase;
    render();
    if (changed)
        emit phaseChanged(phase);
}

QString DappWeb3Gate::titleText() const
{
    switch (m_phase) {
    case Web3GatePhase::loading:
        return AppStrings::s(QStringLiteral("web3.preparing"));
    case Web3GatePhase::needWallet:
        return AppStrings::s(QStringLiteral("web3.needWallet"));
    case Web3GatePhase::ready:
        return AppStrings::s(QStringLiteral("web3.opening")).replace(QStringLiteral("{name}"), m_name);
    case Web3GatePhase::failed:
        return AppStrings::s(QStringLiteral("web3.openFailed"));
    }
    return {};
}

// Empty while loading or ready, which makes render() hide the line. A failure without a text of
// its own gets the general one.
QString DappWeb3Gate::subtitleText() const
{
    if (m_phase == Web3GatePhase::needWallet)
        return AppStrings::s(QStringLiteral("web3.needWalletHint"));
    if (m_phase == Web3GatePhase::failed)
        return m_error.isEmpty() ? AppStrings::s(QStringLiteral("web3.initFailed")) : m_error;
    return {};
}

void DappWeb3Gate::render()
{
    // Ready still counts as busy, since the browser is being opened in that phase. Spinner and
    // icon exclude each other.
    const bool busy = m_phase == Web3GatePhase::loading || m_phase == Web3GatePhase::ready;
    m_spinner->setVisible(busy);
    m_icon->setVisible(!busy);
    static_cast<GateIcon *>(m_icon)->setName(m_phase == Web3GatePhase::failed ? QStringLiteral("error_outline")
                                                                              : QStringLiteral("account_balance_wallet"));
    m_walletHome->setVisible(m_phase == Web3GatePhase::needWallet);
    m_title->refresh();
    m_subtitle->refresh();
    m_subtitle->setVisible(!subtitleText().isEmpty());
}

void DappWeb3Gate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
}

} // namespace qv::wallet
