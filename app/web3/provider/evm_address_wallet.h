#pragma once

// The wallet side of the injected provider: connects pages to the current
// account with a per-origin approval the user gives once, signs behind the
// wallet's sheets with the account's key, sends transactions through the
// transaction sheet and switches or adds EVM networks. One per wallet browser;
// approvals live in memory only.
//
// Main thread.

#include "app/web3/provider/injected_handle.h"
#include "app/web3/provider/sheet_turns.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/web3/provider/typed_data.h"
#include "app/web3/provider/web3_sheets.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace qv::wallet {
class ChainDataService;
class ConfigService;
class DataService;
} // namespace qv::wallet

namespace qv::web3 {

class Web3Sheets;

class EvmAddressWallet : public EvmWalletPort
{
public:
    struct Deps
    {
        wallet::DataService *data = nullptr;          // required for accounts and signing
        wallet::ChainDataService *chainData = nullptr; // network switching (null: no switch)
        wallet::ConfigService *config = nullptr;       // RPC URL resolution (may be null)
        Web3Sheets *sheets = nullptr;                  // null: every question is declined
    };

    explicit EvmAddressWallet(Deps deps) : m_deps(deps), m_turns(std::make_unique<SheetTurns>()) {}
    void setDeps(Deps deps) { m_deps = deps; }

    QCoro::Task<QStringList> requestAccounts(std::optional<PageRequester> requester) override;
    QCoro::Task<QString> signTransaction(Json params, PageRequester requester) override;
    QCoro::Task<QString> signMessage(EthSignMessage request, PageRequester requester) override;
    QCoro::Task<QString> signEthMessage(EthSignMessage request, PageRequester requester) override;
    QCoro::Task<QString> ecRecover(EthEcRecover request) override;
    QCoro::Task<bool> addEthereumChain(EthAddEthereumChain request, PageRequester requester) override;
    QCoro::Task<bool> switchEthereumChain(QString chainId) override;
    QString chainId() const override;
    std::optional<QString> address() const override;
    QString rpcUrl() const override;
    QString connectedAddress(const PageRequester &requester) const override;

    // The approvals given so far (origin -> addresses).
    const QHash<QString, QStringList> &approvals() const { return m_approvals; }

    // The bytes signed for a request, by its originalMethod; none when the
    // method signs nothing. `digest` tells whether they are a 32-byte digest
    // (raw signature) or a personal message (EIP-191).
    struct SignInput
    {
        QByteArray bytes;
        bool digest = false;
        // Typed data as it is signed (the JSON of the types encoded and the
        // fields they declare), for the sheet to show.
        std::optional<QString> signedText;
        // The chain the typed data's domain names, when it names one.
        std::optional<wallet::BigInt> domainChainId;
    };
    static std::optional<SignInput> signInput(const EthSignMessage &request, RefusalReason *error = nullptr,
                                              const DigestProgress &progress = {});
    // signInput() on a pool thread (typed data of a megabyte takes a while),
    // its progress told to `progress` on this thread, stopped when that says
    // false; the reason with none (kTypedDataStopped when stopped). `stop`, when
    // given, is set at once to a call that stops the work.
    static QCoro::Task<std::pair<std::optional<SignInput>, RefusalReason>>
    signInputAway(EthSignMessage request, ConfirmProgress progress, std::function<void()> *stop = nullptr);
    // The address that signed the personal message, in lower case as
    // eth_accounts gives addresses, or the empty text.
    static QString recoverPersonalSigner(const EthEcRecover &request);

    // The queue of the sheets pages asked for (tests).
    const SheetTurns &turns() const { return *m_turns; }

private:
    // Signing and sending are for pages the user connected to this account:
    // an origin that was never approved (or approved another account) is
    // refused before any sheet opens.
    bool isApproved(const PageRequester &requester, const QString &address) const;
    QCoro::Task<std::optional<QString>> sign(SignInput input, ConfirmProgress progress);

    // The current account when the requester's origin is connected to it;
    // else the request is refused (4100) before any sheet opens.
    wallet::AccountAddressData connectedAccount(const PageRequester &requester) const;
    // A chain as the person knows it: the wallet's name of it and its id, or
    // the id alone for a chain the wallet does not have.
    QString chainLabel(const wallet::BigInt &id) const;

    Deps m_deps;
    QHash<QString, QStringList> m_approvals;
    std::unique_ptr<SheetTurns> m_turns;
};

} // namespace qv::web3
