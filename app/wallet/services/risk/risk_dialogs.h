#pragma once

// What the risk checks need of the wallet screens: the modal tip dialog and
// the DApp check sheet. The screens install their widgets; tests use
// scripted forms.

#include "app/wallet/services/hive/check_address_info.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv::wallet {

class RiskManager;

// A tip dialog's own footer: one centred button that closes it with false.
struct TipFooter
{
    QString buttonText;
};

class RiskTipDialog
{
public:
    virtual ~RiskTipDialog() = default;
    // The modal tip on the root window, not dismissed by a click outside:
    // the title, the text and the footer (or the dialog's own buttons).
    // True when the user confirms; false otherwise, and at once when no
    // window can show it.
    virtual QCoro::Task<bool> show(QString text, QString title, std::optional<TipFooter> footer) = 0;
};

class DappCheckSheet
{
public:
    virtual ~DappCheckSheet() = default;
    // The DApp check view (`verdict`, warning sentence or none, DApp row or
    // none) in a draggable bottom sheet that a click outside does not close.
    // What it closed with (none: no result); a failure when it could not be
    // shown. Its confirm calls confirmDappCheck() first.
    virtual QCoro::Task<Result<std::optional<bool>>> show(CheckAddressInfo verdict, std::optional<QString> tips,
                                                          std::optional<DappInfoData> dapp) = 0;
};

// What the check view's confirm stores when its risk-statement box is
// ticked: under the verdict's address, the stored verdict with isNoPrompt
// set, or a new verdict ("black" address type, empty type and action) with
// isNoPrompt set.
void confirmDappCheck(RiskManager &risks, const CheckAddressInfo &verdict, bool statementTicked);

} // namespace qv::wallet
