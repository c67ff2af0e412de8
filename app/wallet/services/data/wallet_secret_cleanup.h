#pragma once

// After an account row is deleted: its private key and its wallet's phrase
// leave the vault once no remaining account row (on any chain) uses them.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>

namespace qv::wallet {

class AppDatabase;
class SecureStorageImpl;

// Which of the deleted account's secrets no remaining row uses.
struct UnusedSecrets
{
    bool privateKey = false; // the entry under the account id
    bool phrase = false;     // the entry under the wallet id
};
[[nodiscard]] UnusedSecrets unusedSecretsAfterDelete(AppDatabase &db, const AccountAddressData &deleted);

QCoro::Task<void> removeUnusedSecrets(AppDatabase *db, SecureStorageImpl *vault, AccountAddressData deleted);

} // namespace qv::wallet
