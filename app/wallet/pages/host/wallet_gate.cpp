/*
 * Drives a stack of spinner, failure column and wallet page from one coroutine. The constructor
 * queues prepare(), which awaits the wallet's start and ends in showFailure() or showContent();
 * retry() runs the same path again. After the first success the data service's signal calls
 * showContent() directly, so the page changes with the wallet-created flag without a new start.
 * State changes go through setState(), which signals real changes only.
 */
#include "app/wallet/pages/host/wallet_gate.h"

#include "app/wallet/pages/host/host_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_spinner.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/services/data/data_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A centred ring.
class GateSpinner : public QWidget
{
public:
    explicit GateSpinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("wallet-gate-spinner"));
        AppSpinner::addCentred(this, WalletStyle::Host::kGateRing, WalletStyle::Host::kRingStroke, &AppTheme::accent);
    }

protected:
    // The colour is looked up at each paint, so a repaint is enough to pick up a changed theme.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
    }
};

class GateBackground : public QWidget
{
public:
    explicit GateBackground(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
    }
};

} // namespace

WalletGate::WalletGate(WalletHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("wallet-gate"));
    m_stack = new QStackedLayout(this);
    m_spinner = new GateSpinner(this);
    m_stack->addWidget(m_spinner);

    m_failure = new GateBackground(this);
    m_failure->setObjectName(QStringLiteral("wallet-gate-failed"));
    auto *outer = new QVBoxLayout(m_failure);
    outer->addStretch(1);
    auto *column = new QWidget(m_failure);
    column->setMaximumWidth(WalletStyle::Host::kFailureMaxWidth);
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(WalletStyle::Host::kFailureMargins);
    box->setSpacing(WalletStyle::Host::kFailureSpacing);
    auto *icon = new AppIconView(QStringLiteral("error_outline"), WalletStyle::Host::kFailureIcon, MobileTone::color(&MobileTone::danger), column);
    box->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = AppLabel::key(QStringLiteral("assets.initFailed"), WalletStyle::Host::kFailureTitle, column);
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    m_errorLabel = new QLabel(column);
    // Error text can hold characters that look like markup; plain text shows them literally.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setObjectName(QStringLiteral("wallet-gate-error"));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(WalletStyle::Host::kFailureError.font());
    box->addWidget(m_errorLabel);
    auto *retryButton = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.retry")); },
                                      column);
    retryButton->setObjectName(QStringLiteral("wallet-gate-retry"));
    connect(retryButton, &QAbstractButton::clicked, this, &WalletGate::retry);
    box->addWidget(retryButton, 0, Qt::AlignHCenter);
    // Centred by stretches, not by alignment: the column then gets its width
    // from the row and its height for that width, so that a long error wraps
    // into as many lines as it needs instead of being cut.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // Stretches of 1, 4 and 1 give the column four sixths of the row: 400 of 600 pixels. From a
    // row of 720 on, the maximum width of 480 holds and the side stretches take the rest.
    centred->addWidget(column, 4);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    m_stack->addWidget(m_failure);

    // Deferred to the event loop so that the creator can still set prepareForTesting and connect
    // to stateChanged after the constructor. The timer is bound to this gate and does not fire
    // once it is gone.
    QTimer::singleShot(0, this, [this] {
        [](QPointer<WalletGate> self) -> QCoro::Task<void> {
            if (self)
                co_await self->prepare();
        }(this);
    });
}

// Ignored while loading, so two preparations never run side by side through repeated clicks.
void WalletGate::retry()
{
    if (m_state == State::Loading)
        return;
    m_error.clear();
    setState(State::Loading);
    m_stack->setCurrentWidget(m_spinner);
    // The pointer is a parameter because a coroutine copies its parameters into its frame; a
    // capture would die with the temporary lambda at the first suspension.
    [](QPointer<WalletGate> self) -> QCoro::Task<void> {
        if (self)
            co_await self->prepare();
    }(this);
}

// Awaits the test's start if one is set, else the host's, and turns a missing host into an
// ordinary failure. No member may be touched after the await before the check of self.
QCoro::Task<void> WalletGate::prepare()
{
    QPointer<WalletGate> self(this);
    Status started;
    if (prepareForTesting) {
        started = co_await prepareForTesting();
    } else if (m_host) {
        started = co_await m_host->bootstrap().ensureInitialized(false);
    } else {
        started = fail(QStringLiteral("web3 wallet: no wallet host"));
    }
    // The gate can be destroyed while the start is pending, for example when its window closes.
    if (!self)
        co_return;
    if (!started) {
        showFailure(started.error());
        co_return;
    }
    if (m_host)
        m_host->registerControllers();
    showContent();
}

// The error is stored before the state changes, so a listener of stateChanged already reads it
// from errorText().
void WalletGate::showFailure(const QString &error)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_stack->setCurrentWidget(m_failure);
    setState(State::Failed);
}

// Runs after a successful start and again on each change of the wallet-created flag. Without a
// host or data service even a successful start ends as a failure.
void WalletGate::showContent()
{
    DataService *data = m_host ? m_host->data() : nullptr;
    if (!data) {
        showFailure(QStringLiteral("web3 wallet: init DataService failed"));
        return;
    }
    // A retry comes through here again; the flag keeps the signal connected once instead of once
    // per attempt.
    if (!m_following) {
        m_following = true;
        connect(data, &DataService::walletCreatedChanged, this, [this] { showContent(); });
    }
    const bool created = data->walletCreated();
    const State wanted = created ? State::Dashboard : State::Onboarding;
    // Keeps the page, and what the user did in it, when the flag has not really changed. After a
    // retry the state is Loading, which matches neither wanted state, so the page is rebuilt.
    if (m_content && m_state == wanted)
        return;
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Deleted from the event loop, since the flag can change while code of the old page is
        // still running.
        m_content->deleteLater();
    }
    const WalletRoutes &routes = m_host->routes();
    m_content = created ? routes.assetsDashboard(*m_host) : routes.onboarding(*m_host);
    m_stack->addWidget(m_content);
    // A stacked layout does not switch to an added widget by itself unless it was empty.
    m_stack->setCurrentWidget(m_content);
    // Comes last so that listeners find the new page in content().
    setState(wanted);
}

void WalletGate::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace qv::wallet
