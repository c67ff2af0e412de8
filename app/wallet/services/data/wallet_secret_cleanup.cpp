/*
 * Works out which vault entries a deleted account leaves without users, then removes those. The
 * check starts from "unused" and walks the networks; one row still found, or one failed lookup,
 * switches an entry back to kept. Run it after the row is deleted, or that row itself counts as a
 * user.
 */
#include "app/wallet/services/data/wallet_secret_cleanup.h"

#include "platform/log.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"

namespace qv::wallet {

UnusedSecrets unusedSecretsAfterDelete(AppDatabase &db, const AccountAddressData &deleted)
{
    UnusedSecrets unused{true, !deleted.walletId.isEmpty()};
    const Result<QList<NetworkData>> networks = db.networks().allNetWork();
    if (!networks) {
        // Unsure what still uses them: keep both.
        return UnusedSecrets{};
    }
    for (const NetworkData &n : networks.value()) {
        // Once cleared, a flag is not set again, so later networks skip its query.
        if (unused.privateKey) {
            const auto row = db.accounts().oneAccountByAccountID(n.chainType, n.chainid, deleted.accountId);
            if (!row || row.value())
                unused.privateKey = false;
        }
        if (unused.phrase) {
            const auto rows = db.accounts().findWalletsByChain(deleted.walletId, n.chainType, n.chainid);
            if (!rows || !rows.value().isEmpty())
                unused.phrase = false;
        }
    }
    return unused;
}

// `deleted` is a copy because it is read after a suspension; `vault` must stay alive until the
// last delete finishes.
QCoro::Task<void> removeUnusedSecrets(AppDatabase *db, SecureStorageImpl *vault, AccountAddressData deleted)
{
    if (!db || !vault)
        co_return;
    const UnusedSecrets unused = unusedSecretsAfterDelete(*db, deleted);
    if (unused.privateKey && !deleted.accountId.isEmpty()) {
        const Status removed = co_await vault->deleteAccountPrivateKey(deleted.accountId);
        if (!removed)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("delete private key fail"), removed.error());
    }
    // Needs no empty-id test, as this flag starts false without a wallet id. A failed key delete
    // above does not stop it.
    if (unused.phrase) {
        const Status removed = co_await vault->deleteAccountPrivateKey(deleted.walletId);
        if (!removed)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("delete mnemonic fail"), removed.error());
    }
}

} // namespace qv::wallet
