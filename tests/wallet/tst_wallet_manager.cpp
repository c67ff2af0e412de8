// The wallet manager: creating and importing wallets (default names, refusals
// before any password, an imported key attached to its phrase's wallet),
// sub-wallets (indexes, names, vault roll-back of only what a failed batch
// created), copies onto other networks, the backup mark and user tokens.

#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/storage/keys/multi_chain_wallet.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <QTest>

namespace tst_wallet_manager {

using namespace qv::wallet;
using qv::test::await;
using qv::test::kPhraseA;
using qv::test::kPhraseB;
using qv::test::mnemonicOf;

namespace {
const QString kEvm = QStringLiteral("evm");
const QString kBnb = QStringLiteral("56");
// Sixty-four hex digits make the 32 bytes of one private key. It is imported with no phrase behind
// it, so its account rows keep an empty walletId.
const char *kKeyHex = "4646464646464646464646464646464646464646464646464646464646464646";

// Derives the expected accounts straight from the phrase, without the manager or the database, so
// the tests compare against an independent result. Mind the argument order, count before start:
// derive(phrase, 3, 1) yields indexes 1, 2 and 3.
std::vector<WalletAccount> derive(const char *phrase, quint32 count, quint32 start)
{
    MultiChainWallet wallet(mnemonicOf(phrase));
    return wallet.deriveAccounts(QStringLiteral("evm"), count, start).value();
}
} // namespace

class TestWalletManager : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    std::unique_ptr<WalletManager> m_manager;

    SecureStorageImpl &vault() { return m_core->data->secureStorage(); }
    // Vault entries are looked up by two kinds of id in these tests: a phrase by its walletId, an
    // account's key by its privateKeyHash.
    bool inVault(const QString &id) { return await(vault().containsEntry(id)); }
    QList<AccountAddressData> accounts(const QString &chainId = kBnb)
    {
        return m_core->db().accounts().findAccountByChain(kEvm, chainId).value();
    }
    // The outcome's notice text (the page shows it), in the UI language.
    static QString told(const Outcome &outcome) { return noticeText(outcome.notice, nullptr); }
    // Runs one creation on chain 56 to its end. The type matters only to what is stored on the
    // wallet row; the same call serves new and imported phrases.
    Outcome create(const char *phrase, WalletType type = WalletType::appCreateMnemonic)
    {
        return await(m_manager->createFirstWalletFromMnemonicForChain(kEvm, kBnb, false, mnemonicOf(phrase), type));
    }

private slots:
    void init()
    {
        // Qt Test calls init before each test function, so prompt and overlay counters start
        // afresh. That is what lets tests compare them with absolute numbers such as askedNew ==
        // 1.
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        m_core->kit.setL10n(AppLocalizations::load(QStringLiteral("en")).value());
        m_manager = std::make_unique<WalletManager>(*m_core->data, m_core->chainData.get());
    }
    void cleanup()
    {
        // The manager was built on a reference to the core's data and a pointer to its chain data,
        // so it has to go before the core does.
        m_manager.reset();
        m_core.reset();
    }

    void createNamesAndCurrent()
    {
        QVERIFY(create(kPhraseA));
        QCOMPARE(m_core->prompt.askedNew, 1); // the first wallet sets the wallet password
        QVERIFY(create(kPhraseB, WalletType::importMnemonic));
        // The second creation asks for the password already set instead of a new one.
        QCOMPARE(m_core->prompt.askedExisting, 1);
        const QList<AccountAddressData> rows = accounts();
        QCOMPARE(rows.size(), 2);
        QStringList names;
        for (const AccountAddressData &a : rows)
            names.append(a.name);
        // Sorting keeps the check independent of the order in which the query returns rows.
        names.sort();
        // Default names take the number of accounts already on the chain: none before the first
        // wallet gives BNB-0, one before the second gives BNB-1. The count spans phrases, so the
        // second wallet does not start again at 0.
        QCOMPARE(names, (QStringList{"BNB-0", "BNB-1"}));
        const WalletAccount second = derive(kPhraseB, 1, 0).front();
        // The wallet created last becomes the current one, here the one from the second phrase.
        QCOMPARE(m_core->data->currentAccount()->address, second.address().value());
        QVERIFY(m_core->data->walletCreated());
        QCOMPARE(m_core->data->currentAccount()->walletId, mnemonicOf(kPhraseB).walletId());
        // Secrets in the vault, balance row of the coin, overlay shown and hidden.
        QVERIFY(inVault(mnemonicOf(kPhraseA).walletId()));
        QVERIFY(inVault(second.privateKeyHash()));
        QCOMPARE(m_core->db().balances().findBalanceByChainAddress(kEvm, kBnb, second.address().value()).value().size(), 1);
        // One overlay per creation, and none left open: a show without its matching hide would
        // leave visible above 0.
        QCOMPARE(m_core->loading.shown, 2);
        QCOMPARE(m_core->loading.visible, 0);
        const auto wallet = m_core->db().accounts().oneWalletByChain(mnemonicOf(kPhraseB).walletId(), kEvm, kBnb).value();
        QCOMPARE(wallet->walletType, qint64(1));
        // The wallet row's accountIndex is already 1 although its one account was derived at index
        // 0. It agrees with the next index that getLastSubWallet offers after one creation.
        QCOMPARE(wallet->accountIndex, qint64(1));
    }

    void existingPhraseRefusedBeforePassword()
    {
        QVERIFY(create(kPhraseA));
        // Taking the prompt total before the refused call, and finding it unchanged afterwards,
        // shows that the duplicate is detected before the user has to type a password.
        const int asked = m_core->prompt.asked();
        const Outcome again = create(kPhraseA);
        QVERIFY(!again);
        QCOMPARE(m_core->prompt.asked(), asked);
        QCOMPARE(told(again), QStringLiteral("助记词已存在"));
        QCOMPARE(accounts().size(), 1);
    }

    void closedPromptCreatesNothing()
    {
        // With no value to hand out, the prompt behaves like one the user closed.
        m_core->prompt.newPassword.reset();
        QVERIFY(!create(kPhraseA));
        QVERIFY(accounts().isEmpty());
        QVERIFY(!inVault(mnemonicOf(kPhraseA).walletId()));
        // The overlay belongs to the work after the password, so a closed prompt must never bring
        // it up.
        QCOMPARE(m_core->loading.shown, 0);
    }

    void importedKeyAttachedToItsWallet()
    {
        // Index 0 is the account that creating a wallet from the same phrase derives first, so the
        // later create() meets a key that is already on the chain.
        const WalletAccount first = derive(kPhraseA, 1, 0).front();
        QVERIFY(await(m_manager->importPrivateKeyCreateWallet(QStringLiteral("imported"), kEvm, kBnb,
                                                               first.privateKey())));
        // Type 1 marks an account imported by its key; attaching it to a phrase's wallet below
        // turns it into 0.
        QCOMPARE(accounts().constFirst().type, qint64(1));
        // The same key again is refused before the password.
        const int asked = m_core->prompt.asked();
        const Outcome again =
            await(m_manager->importPrivateKeyCreateWallet(QStringLiteral("again"), kEvm, kBnb, first.privateKey()));
        QVERIFY(!again);
        QCOMPARE(m_core->prompt.asked(), asked);
        QCOMPARE(again.notice, Notice::wallet(QStringLiteral("wallet_exists")));

        // Unlike the repeated key import, creating from the phrase succeeds, because it brings
        // something new: the wallet that this key belongs to.
        QVERIFY(create(kPhraseA));
        const QList<AccountAddressData> rows = accounts();
        QCOMPARE(rows.size(), 1); // attached, not added
        QCOMPARE(rows.constFirst().type, qint64(0));
        QCOMPARE(rows.constFirst().walletId, mnemonicOf(kPhraseA).walletId());
        // Attaching fills in walletId and changes the type, but the name the user gave survives
        // and no BNB-n default replaces it.
        QCOMPARE(rows.constFirst().name, QStringLiteral("imported"));
        QVERIFY(m_core->db().accounts().oneWalletByChain(mnemonicOf(kPhraseA).walletId(), kEvm, kBnb).value());
    }

    void subWallets()
    {
        QVERIFY(create(kPhraseA));
        const QString walletId = mnemonicOf(kPhraseA).walletId();
        // Despite its name, this returns the sub-wallet that would come next: after index 0 it
        // offers index 1 with the name BNB-1, and nothing has been created yet.
        QCOMPARE(m_manager->getLastSubWallet(kEvm, kBnb, walletId)->index, qint64(1));
        QCOMPARE(m_manager->getLastSubWallet(kEvm, kBnb, walletId)->name, QStringLiteral("BNB-1"));
        QVERIFY(await(m_manager->createSubWalletFromMnemonic(kEvm, kBnb, 3, walletId)));
        const QList<WalletDataInfo> list = m_manager->subWalletList(kEvm, kBnb, walletId);
        // The batch of 3 adds indexes 1, 2 and 3 to the index 0 made with the wallet.
        QCOMPARE(list.size(), 4);
        QHash<qint64, WalletDataInfo> byIndex;
        for (const WalletDataInfo &info : list)
            byIndex.insert(info.index, info);
        // Equal indexes would overwrite each other in the hash, so four keys show that no index
        // was given twice.
        QCOMPARE(byIndex.keys().size(), 4);
        QCOMPARE(byIndex.value(3).name, QStringLiteral("BNB-3")); // named by the chain's account count
        QCOMPARE(byIndex.value(1).name, QStringLiteral("BNB-1"));
        QCOMPARE(byIndex.value(3).address, std::optional<QString>(derive(kPhraseA, 1, 3).front().address().value()));
        // The stored path is the base without the account's own number; index 3 is held apart in
        // info.index. Code that needs the full path has to join the two.
        QCOMPARE(byIndex.value(3).path, QStringLiteral("m/44'/60'/0'/0"));

        // Preview and save one needs the unlocked wallet.
        QVERIFY(!await(m_manager->previewSubWallet(kEvm, kBnb, 4, walletId)).info);
        QVERIFY(await(m_manager->checkWalletPWD(kEvm, kBnb, walletId)));
        const int asked = m_core->prompt.asked();
        QVERIFY(await(m_manager->checkWalletPWD(kEvm, kBnb, walletId)));
        QCOMPARE(m_core->prompt.asked(), asked); // kept
        const auto preview = await(m_manager->previewSubWallet(kEvm, kBnb, 4, walletId)).info;
        QVERIFY(preview);
        QCOMPARE(preview->name, QStringLiteral("BNB-4"));
        // The account comes from the preview, but the name is the caller's: "five" is saved in
        // place of the suggested BNB-4.
        QVERIFY(await(m_manager->saveSingleWalletAddress(preview->account, kEvm, kBnb, QStringLiteral("five"), walletId)));
        const Outcome twice =
            await(m_manager->saveSingleWalletAddress(preview->account, kEvm, kBnb, QStringLiteral("x"), walletId));
        QVERIFY(!twice);
        QCOMPARE(told(twice), QStringLiteral("钱包已存在"));
        // The refused second save must not clean up this key, since the entry belongs to the first
        // save, which succeeded.
        QVERIFY(inVault(preview->account.privateKeyHash())); // the existing entry stays
        // Locking drops the kept password, so the preview of index 5 comes back empty just as
        // index 4 did before the check.
        m_manager->lock();
        QVERIFY(!m_manager->isUnlocked());
        QVERIFY(!await(m_manager->previewSubWallet(kEvm, kBnb, 5, walletId)).info);

        // An unknown wallet.
        const Outcome unknown = await(m_manager->createSubWalletFromMnemonic(kEvm, kBnb, 1, QStringLiteral("nope")));
        QVERIFY(!unknown);
        QCOMPARE(unknown.notice, Notice::wallet(QStringLiteral("mnemonic_not_exist")));
        // The manager was locked above, yet the preview reports the missing wallet with the same
        // notice as creation does.
        QCOMPARE(await(m_manager->previewSubWallet(kEvm, kBnb, 1, QStringLiteral("nope"))).notice, unknown.notice);
    }

    void failedSubWalletBatchRemovesOnlyItsOwnEntries()
    {
        QVERIFY(create(kPhraseA));
        const QString walletId = mnemonicOf(kPhraseA).walletId();
        const std::vector<WalletAccount> next = derive(kPhraseA, 3, 1); // indexes 1, 2, 3
        // Index 1's key is already in the vault; index 3's account exists on
        // the chain (imported), so the batch insert fails on it.
        const std::optional<QString> appPassword = await(vault().getAppDataDecryptKey(&m_core->prompt));
        // Writing a key to the vault by hand needs the app password, which is obtained through the
        // same prompt the manager uses.
        QVERIFY(appPassword);
        QVERIFY(await(vault().saveAccountPrivateKey(next[0].privateKey(), *appPassword)));
        // The batch covers indexes 1 to 3, so the clash sits on its last account, which leaves
        // earlier entries to be undone.
        m_core->addAccount(next[2].address().value(), kBnb, 0, next[2].privateKeyHash());
        const int before = accounts().size();

        QVERIFY(!await(m_manager->createSubWalletFromMnemonic(kEvm, kBnb, 3, walletId)));
        QVERIFY(inVault(next[0].privateKeyHash()));  // existed before: kept
        QVERIFY(!inVault(next[1].privateKeyHash())); // created by the batch: removed
        QVERIFY(!inVault(next[2].privateKeyHash()));
        // Looks in the store underneath the vault as well, so a secret left behind without the
        // vault reporting it would still be noticed.
        QVERIFY(!m_core->vaultSecrets.items.contains(next[1].privateKeyHash()));
        QVERIFY(inVault(derive(kPhraseA, 1, 0).front().privateKeyHash())); // the wallet's own key stays
        // No row of index 1 or 2 stays either: the account insert holds for the whole batch or not
        // at all.
        QCOMPARE(accounts().size(), before);
        QCOMPARE(m_core->loading.visible, 0);
    }

    void multiChainSyncBackupAndTokens()
    {
        QVERIFY(await(m_manager->importPrivateKeyCreateWallet(QStringLiteral("k"), kEvm, kBnb,
                                                               CorePrivateKey::fromHex(kKeyHex).value())));
        AccountAddressData account = m_core->data->currentAccount().value();
        const QList<NetworkData> networks{m_core->db().networks().oneNetWorkByChain(kEvm, QStringLiteral("1")).value().value(),
                                          m_core->db().networks().oneNetWorkByChain(kEvm, QStringLiteral("5216")).value().value()};
        QVERIFY(await(m_manager->walletMultiChainSync(account, networks)));
        for (const QString &chain : {QStringLiteral("1"), QStringLiteral("5216")}) {
            const QList<AccountAddressData> rows = accounts(chain);
            QCOMPARE(rows.size(), 1);
            // A copy on another network keeps the accountId, so the same account can be recognised
            // across chains.
            QCOMPARE(rows.constFirst().accountId, account.accountId);
            QCOMPARE(rows.constFirst().type, qint64(1));
            QVERIFY(rows.constFirst().walletId.isEmpty());
            QCOMPARE(m_core->db().balances().findBalanceByChainAddress(kEvm, chain, account.address).value().size(), 1);
        }

        QVERIFY(m_manager->backupStatusUpdate(account)); // imported keys count as backed up
        QVERIFY(create(kPhraseA));
        AccountAddressData fresh = m_core->data->currentAccount().value();
        QVERIFY(!fresh.isBackup);
        QVERIFY(m_manager->backupStatusUpdate(fresh));
        // Read again from the data service, because fresh is a local copy and would not prove that
        // the current account was updated.
        QVERIFY(m_core->data->currentAccount()->isBackup);

        const QString token = QStringLiteral("0x00000000000000000000000000000000000000aa");
        QVERIFY(await(m_manager->newAddToken(fresh, kEvm, kBnb, 6, QStringLiteral("TKN"), token)));
        // Source 1 is what a token added by the user is stored with.
        QCOMPARE(m_core->db().tokens().oneTokenByChainAddress(kEvm, kBnb, token).value()->source, std::optional<qint64>(1));
        // The same contract on the same chain is refused the second time, and the overlay must be
        // closed on that path too.
        QVERIFY(!await(m_manager->newAddToken(fresh, kEvm, kBnb, 6, QStringLiteral("TKN"), token)));
        QCOMPARE(m_core->loading.visible, 0);
    }

    void passwordKeptOnlyUntilLock()
    {
        QVERIFY(create(kPhraseA));
        const QString walletId = mnemonicOf(kPhraseA).walletId();
        // Creating a wallet takes the password but does not leave the manager unlocked;
        // checkWalletPWD does that.
        QVERIFY(!m_manager->isUnlocked());
        QVERIFY(await(m_manager->checkWalletPWD(kEvm, kBnb, walletId)));
        QVERIFY(m_manager->isUnlocked());
        // A new manager asks again.
        WalletManager other(*m_core->data);
        // Both managers share one data service, so this shows that the unlocked state lives in
        // each manager and not in the shared data.
        QVERIFY(!other.isUnlocked());
    }
};

QV_TEST_GUILESS_MAIN(TestWalletManager)

} // namespace tst_wallet_manager

#include "tst_wallet_manager.moc"
