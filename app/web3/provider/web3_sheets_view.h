#pragma once

// The request sheets of the wallet browser shown over a window: the connect
// sheet, the signature sheet and the transaction sheet (rows, fee tiers,
// confirm), and the page's proposed network as a confirmation.

#include "app/web3/provider/web3_dialog_manager.h"
#include "app/web3/provider/web3_sheets.h"

#include <QPointer>
#include <QWidget>

namespace qv::wallet {
class EvmService;
class WalletContainer;
} // namespace qv::wallet

namespace qv::web3 {

class Web3SheetsView : public Web3Sheets
{
public:
    // `context`: any widget of the window the sheets open over (looked up on
    // every question, so the page that asks may come and go).
    Web3SheetsView(std::function<QWidget *()> context, wallet::WalletContainer *wallet);

    QCoro::Task<bool> connect(wallet::AccountAddressData account, PageRequester requester) override;
    QCoro::Task<std::optional<QString>> sign(wallet::AccountAddressData account, EthSignMessage request,
                                             PageRequester requester,
                                             std::function<QCoro::Task<std::optional<QString>>(ConfirmProgress)> onConfirm) override;
    QCoro::Task<std::optional<QString>> transaction(wallet::AccountAddressData account, Json params,
                                                    PageRequester requester, DappTxResult *result) override;
    QCoro::Task<bool> addChain(EthAddEthereumChain request, PageRequester requester) override;
    std::unique_ptr<SignPreparing> preparing(const PageRequester &requester, std::function<void()> cancel) override;
    void refused(const QString &textKey) override;
    void refusedBecause(const QString &textKey, const QStringList &reasons) override;
    void tell(const wallet::Notice &notice) override;

    // The manager's dependencies of this window.
    Web3DialogManager::Deps managerDeps() const;

    // The wallet's own dialog for a network a page proposes, when the window
    // has one; without it a plain confirmation is asked.
    std::function<QCoro::Task<bool>(EthAddEthereumChain, PageRequester)> addChainDialog;

    // The sheets' texts by key (with a fallback) and the network of their
    // requests; unset: the wallet's string table and the account's network
    // in the wallet. Screenshots without a wallet give theirs here.
    std::function<QString(const QString &, const QString &)> text;
    std::optional<wallet::NetworkData> network;
    // The chain's answers (fee estimates); unset: the network's node.
    // Screenshots give a node of their own here.
    std::function<std::unique_ptr<wallet::EvmService>(const wallet::NetworkData &)> makeService;
    // Shows a toast over the wallet's screens (unset: nothing is shown).
    std::function<void(const QString &)> toast;

private:
    std::function<QWidget *()> m_context;
    wallet::WalletContainer *m_wallet;
};

// The content of a request sheet (exposed for screenshots and tests).
class Web3DialogWidget : public QWidget
{
    Q_OBJECT
public:
    Web3DialogWidget(Web3DialogManager *manager, const PageRequester &requester, QWidget *parent = nullptr);
    void rebuild();
    // While the work behind Confirm runs: Confirm is off and the part done
    // shows above the buttons.
    void showProgress(int percent);

signals:
    void cancelled();
    void confirmed();

private:
    Web3DialogManager *m_manager;
    PageRequester m_requester;
    bool m_moreOpen = false;
    QWidget *m_body = nullptr;
    // The rows scroll here; the buttons stay under it.
    QWidget *m_scroll = nullptr;
    QWidget *m_progress = nullptr;
};

// The content of the connect sheet.
class DappConnectWidget : public QWidget
{
    Q_OBJECT
public:
    DappConnectWidget(const QString &address, const PageRequester &requester,
                      std::function<QString(const QString &, const QString &)> text, QWidget *parent = nullptr);

signals:
    void cancelled();
    void confirmed();
};

} // namespace qv::web3
