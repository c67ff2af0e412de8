#pragma once

// Typed data as the signing sheet shows it: the domain and the message of an
// EIP-712 request (a Permit's spender, value and deadline, a Mail's people)
// as rows of name and value, a nested struct or list as a row of its own with
// its fields one level further in.
//
// Pure functions.

#include "app/core/json/json.h"
#include "app/web3/provider/web3_dialog_manager.h"

#include <QList>

namespace qv::web3 {

// The rows of `typed` (the page's JSON object with "domain" and "message"):
// a `domainLabel` heading with the domain's fields, then a `messageLabel`
// heading whose value is the primary type, with the message's fields; none
// when `typed` has no message object. At most `maxRows` rows, the last then
// saying that more follow ("…").
QList<DetailItem> typedDataRows(const Json &typed, const QString &domainLabel, const QString &messageLabel,
                                int maxRows = 400);

} // namespace qv::web3
