/*
 * Connects the risk check to the wallet's dialogs. checkWalletAddressRisk() builds a tip prompt
 * and a sheet adapter for one call, hands them to RiskTips as its user interface and awaits the
 * verdict. The adapter opens DappCheckDialog and translates the way its route closed into a
 * result.
 */
#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/risk/wallet_risk_check.h"

#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/risk/dapp_check_dialog.h"
#include "app/wallet/pages/risk/risk_tip_prompt.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/services/wallet_container.h"

#include <QPointer>

namespace qv::wallet {

namespace {

// The DApp check sheet on a wallet navigator.
class DappCheckSheetUi : public DappCheckSheet
{
public:
    DappCheckSheetUi(QWidget *context, WalletHost *host) : m_context(context), m_host(host) {}

    // Three outcomes are kept apart: a failure when there is no navigator to show the sheet on, an
    // empty optional when the route closed without a value, and true or false from the sheet's
    // buttons.
    QCoro::Task<Result<std::optional<bool>>> show(CheckAddressInfo verdict, std::optional<QString> tips,
                                                  std::optional<DappInfoData> dapp) override
    {
        QPointer<QWidget> context = m_context;
        QPointer<WalletHost> host = m_host;
        if (!walletNavigatorFor(context, host))
            co_return fail(QStringLiteral("no wallet navigator"));
        DappCheckDialog::Stores stores;
        if (host && host->config() && host->config()->boxes())
            stores.risks = &RiskManager::getInstance(*host->config()->boxes());
        if (host)
            stores.data = host->data();
        auto *sheet = new DappCheckDialog(std::move(dapp), std::move(verdict), std::move(tips), stores);
        WalletSheetOptions options;
        // Asks for a sheet that is not dismissed from outside, so that the answer comes from its
        // buttons.
        options.dismissible = false;
        options.background = MobileTone::surface();
        QWidget *at = context ? context.data() : walletNavigatorFor(nullptr, host);
        const QVariant closed = co_await showWalletBottomSheet(at, sheet, options);
        if (closed.isNull())
            co_return std::optional<bool>();
        co_return std::optional<bool>(closed.toBool());
    }

private:
    QPointer<QWidget> m_context;
    QPointer<WalletHost> m_host;
};

} // namespace

QCoro::Task<bool> checkWalletAddressRisk(QWidget *context, WalletHost *host, QString input)
{
    // Resolved before the two dialogs are built, since both keep the host they are given.
    if (!host)
        host = WalletHost::of(context);
    RiskTipPrompt tip(context, host);
    DappCheckSheetUi sheet(context, host);
    RiskTipsDeps deps = host && host->container() ? host->container()->riskTipsDeps() : RiskTipsDeps();
    deps.tip = &tip;
    deps.sheet = &sheet;
    RiskTips risk(deps);
    // RiskTips works with pointers to tip and sheet, which live in this coroutine's frame.
    // Awaiting here keeps them alive until the check ends; returning the inner task unawaited
    // would leave the pointers dangling.
    co_return co_await risk.checkAddressRisk(std::move(input));
}

} // namespace qv::wallet
