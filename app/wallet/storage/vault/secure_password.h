#pragma once

// Random passwords of the vault (the app password, the database password).

#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <optional>

namespace qv::wallet {

// 32 characters: one each of lower case, upper case, digit and special
// ("!@#$%^&*()_+-=[]{}|;:,.<>?"), 28 more from all 88, then shuffled; every
// choice uniform from the secure generator. Fails only if the generator fails.
[[nodiscard]] Result<QString> generateSecurePassword();

} // namespace qv::wallet
