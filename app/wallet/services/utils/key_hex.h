#pragma once

#include "app/wallet/services/utils/wallet_notice.h"

#include <QString>

#include <optional>

namespace qv::wallet {

// A private key read from the vault for the user: its hex text, or none and
// what the user is to be told (the entry does not open with the app password;
// nothing when the prompt was closed or there is no key).
struct KeyHex
{
    std::optional<QString> hex;
    Notice notice;

    explicit operator bool() const { return hex.has_value(); }
};

} // namespace qv::wallet
