#pragma once

// The sheets through which the user approves what a page asks of the wallet:
// the connect sheet, the signing sheet and the transaction sheet, and the
// dialog that adds a page's proposed network. The window installs its widgets;
// tests use scripted ones.

#include "app/web3/provider/injected_handle.h"
#include "app/wallet/services/utils/wallet_notice.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qv::web3 {

class DappTxResult;

// How far the work behind a sheet's Confirm got (0-100), told on the UI
// thread; false once the sheet is gone (the work then stops).
using ConfirmProgress = std::function<bool(int percent)>;

// A signing request being made ready (what is signed worked out), as the
// window shows it; it goes when this is destroyed.
class SignPreparing
{
public:
    virtual ~SignPreparing() = default;
    // How far the work got (0-100).
    virtual void setProgress(int percent) = 0;
};

class Web3Sheets
{
public:
    virtual ~Web3Sheets() = default;

    // True only when the user confirmed.
    virtual QCoro::Task<bool> connect(wallet::AccountAddressData account, PageRequester requester) = 0;
    // Runs `onConfirm` when the user confirms; its signature, or none. The
    // sheet stays up until `onConfirm` reports 100 (it then steps aside for
    // the password sheet), showing the part done of the work before it.
    virtual QCoro::Task<std::optional<QString>> sign(wallet::AccountAddressData account, EthSignMessage request,
                                                     PageRequester requester,
                                                     std::function<QCoro::Task<std::optional<QString>>(ConfirmProgress)> onConfirm) = 0;
    // Shows the transaction; submission reports through `result`. Returns when
    // the sheet closed, with its value.
    virtual QCoro::Task<std::optional<QString>> transaction(wallet::AccountAddressData account, Json params,
                                                            PageRequester requester, DappTxResult *result) = 0;
    // The custom network dialog for a page's proposal; true when added.
    virtual QCoro::Task<bool> addChain(EthAddEthereumChain request, PageRequester requester) = 0;
    // Shows, once the work has lasted more than a moment, that the request of
    // `requester` is being made ready to sign, with how far it got and a
    // Cancel that runs `cancel` (and takes the notice away). None: nothing is
    // shown.
    virtual std::unique_ptr<SignPreparing> preparing(const PageRequester &requester, std::function<void()> cancel)
    {
        (void)requester;
        (void)cancel;
        return nullptr;
    }
    // Tells the user on screen why a page's request was refused without a
    // sheet (`textKey` of the wallet's string table).
    virtual void refused(const QString &textKey) { (void)textKey; }
    // As refused(), with a text of the app's string table (`textKey`) that
    // names `reasons` (its "%1", "%2", ...).
    virtual void refusedBecause(const QString &textKey, const QStringList &reasons)
    {
        (void)reasons;
        refused(textKey);
    }
    // Tells the user on screen what came of the wallet's work for a page
    // (a key that does not open, a network that was not added).
    virtual void tell(const wallet::Notice &notice) { (void)notice; }
};

} // namespace qv::web3
