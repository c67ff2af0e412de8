// The data service: start order and first start, the current account (restore,
// change, reselection after a delete, rename, hidden assets), analytics in a
// DApp window, and signing with an account's key.

#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/hive/box.h"
#include "app/wallet/services/hive/track_event_manager.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <QTest>

namespace tst_data_service {

using namespace qv::wallet;
using qv::test::await;

namespace {

// Both signing tests derive their account address from this fixed key, so a signer recovered from
// a signature can be compared with a known address.
const char *kKeyHex = "4646464646464646464646464646464646464646464646464646464646464646";

// Reads the remembered account back from storage instead of asking the service, so a test sees
// what a restart would find. Any status but Found gives an empty string, which matches no test
// address, and the value is not parsed then.
QString storedAddress(StorageImpl &storage)
{
    const auto stored = storage.getCurrentAccount();
    if (stored.status != StorageImpl::StoredAccount::Status::Found)
        return {};
    return AccountAddressData::fromJson(stored.value).address;
}

} // namespace

// Each test gets its own fixture and listener from init(), but calls startCore() itself, because
// the tests differ in the kind of window they start and in what they do to the database
// afterwards.
class TestDataService : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    // Counts current-account events since it was last zeroed. Delivery is queued, so a test calls
    // settle() before zeroing it, or events of the setup would be counted late, and again before
    // comparing it.
    int m_events = 0;
    // Its callback captures this test object and it belongs to the bus inside m_core, so it must
    // not outlive either.
    EventSubscription m_subscription;

    void listen()
    {
        m_events = 0;
        m_subscription = m_core->kit.eventBus().listen<CurrentAccountChangeEvent>(
            [this](const CurrentAccountChangeEvent &) { ++m_events; });
    }
    // Lets queued events arrive.
    static void settle() { QTest::qWait(20); }

private slots:
    void init()
    {
        // The fixture's kit must exist before listen() can use its bus. Listening before any test
        // calls startCore() lets the event fired by the start itself be counted.
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->start());
        listen();
    }
    void cleanup()
    {
        // Cancelled while the bus still exists; the reset below destroys the kit that owns the
        // bus.
        m_subscription.cancel();
        m_core.reset();
    }

    // An empty database is a valid start: the service becomes ready with no account and no
    // network, tells its listeners once, and stores nothing.
    void firstStartOnEmptyDatabase()
    {
        bool changed = false;
        QVERIFY(m_core->startCore());
        DataService &data = *m_core->data;
        // Connected after the start, so the flag catches only a change signalled later; waiting
        // for readiness and draining events must not signal one.
        connect(&data, &DataService::walletCreatedChanged, this, [&] { changed = true; });
        QVERIFY(data.isAccountReady());
        await(data.accountReady());
        QVERIFY(!data.walletCreated());
        QVERIFY(!data.currentAccount());
        QVERIFY(!data.currentNetwork());
        settle();
        // The one event comes although no account was found, so pages waiting for the result of
        // the start are still told.
        QCOMPARE(m_events, 1);
        QCOMPARE(m_core->storage().getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
        QVERIFY(!changed);
        QVERIFY(data.trackEventManager().box()); // boxes in use in an ordinary window
        QCOMPARE(m_core->prompt.asked(), 0);     // opening never asks for the wallet password
    }

    // With nothing remembered, the choice falls on the account added last: 0xaaa2 on chain 1, not
    // 0xaaa1 on chain 56. That choice is stored at once, and the second half shows that a stored
    // choice beats the newest account.
    void startWithAccountsPicksNewestAndRemembers()
    {
        QVERIFY(m_core->startCore());
        m_core->addAccount(QStringLiteral("0xaaa1"), QStringLiteral("56"));
        m_core->addAccount(QStringLiteral("0xaaa2"), QStringLiteral("1"));
        m_core->data->initAccount();
        QVERIFY(m_core->data->walletCreated());
        QCOMPARE(m_core->data->currentAccount()->address, QStringLiteral("0xaaa2"));
        QCOMPARE(m_core->data->currentNetwork()->chainid, QStringLiteral("1"));
        QCOMPARE(storedAddress(m_core->storage()), QStringLiteral("0xaaa2"));

        // A second window's service over the same files restores the remembered one.
        m_core->data->changeCurrentAccount(QStringLiteral("0xaaa1"), QStringLiteral("evm"), QStringLiteral("56"));
        // Destroying the service drops its account in memory. After the next start 0xaaa1 can only
        // come from storage, since the newest-account rule would give 0xaaa2 again.
        m_core->chainData.reset();
        m_core->data.reset();
        QVERIFY(m_core->startCore());
        QCOMPARE(m_core->data->currentAccount()->address, QStringLiteral("0xaaa1"));
        QCOMPARE(m_core->data->currentNetwork()->symbol, QStringLiteral("BNB"));
    }

    // A wallet made in another window (a DApp window's own service over the
    // same database) shows in this one at once, not after a restart; a
    // wallet removed there is let go here.
    void walletOfAnotherWindowFollows()
    {
        // Nothing below calls the main service to make it refresh. It has to notice the other
        // service's work by itself and with a delay, which is why its state is checked with QTRY.
        QVERIFY(m_core->startCore());
        DataService &main = *m_core->data;
        QVERIFY(!main.walletCreated());
        DataServiceDeps deps;
        // Both services get the same folders, config and secrets; the comparison of the two
        // database() addresses further down proves they share one database object, not just one
        // file.
        deps.folders = &m_core->folders;
        deps.config = m_core->config.get();
        deps.secrets = &m_core->vaultSecrets;
        deps.auth = &m_core->auth;
        auto started = await(DataService::init(false, false, deps));
        QVERIFY2(started, qPrintable(started.error()));
        std::unique_ptr<DataService> dappWindow = std::move(started).value();
        QCOMPARE(&dappWindow->database(), &main.database());

        const AccountAddressData made = m_core->addAccount(QStringLiteral("0xbbb1"), QStringLiteral("1"));
        dappWindow->initAccount();
        QTRY_VERIFY(main.walletCreated());
        QTRY_VERIFY(main.currentAccount());
        QCOMPARE(main.currentAccount()->address, QStringLiteral("0xbbb1"));
        // The count is not zeroed in this test: the first event is from the empty start, the
        // second from the new account. It is a lower bound because the number of refreshes is not
        // part of the rule.
        QTRY_VERIFY(m_events >= 2); // the main window's pages hear of the new current account

        QVERIFY(dappWindow->deleteAccount(made));
        QTRY_VERIFY(!main.walletCreated());
        QTRY_VERIFY(!main.currentAccount());
    }

    void changeCurrentAccount_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("chainId");
        QTest::addColumn<QString>("expected"); // empty: nothing changes
        QTest::newRow("own account") << "0xb1" << "56" << "0xb1";
        // Chain 1 holds 0xe1 with sort 1 and 0xe2 with sort 5. 0xb1 exists only on chain 56, so
        // the switch falls back to the account with the higher sort value, 0xe2.
        QTest::newRow("address absent on chain: first by sort") << "0xb1" << "1" << "0xe2";
        QTest::newRow("empty address: first by sort") << "" << "1" << "0xe2";
        // A switch that finds no account to land on is dropped as a whole. Neither this chain nor
        // the unknown 999 below may leave the service with a new network and the old account.
        QTest::newRow("chain without accounts") << "0xb1" << "5216" << "";
        QTest::newRow("chain without network row") << "0xb1" << "999" << "";
    }
    void changeCurrentAccount()
    {
        QFETCH(QString, address);
        QFETCH(QString, chainId);
        QFETCH(QString, expected);
        QVERIFY(m_core->startCore());
        m_core->addAccount(QStringLiteral("0xb1"), QStringLiteral("56"));
        m_core->addAccount(QStringLiteral("0xe1"), QStringLiteral("1"), 1);
        m_core->addAccount(QStringLiteral("0xe2"), QStringLiteral("1"), 5);
        m_core->addAccount(QStringLiteral("0xb2"), QStringLiteral("56")); // newest: current after initAccount
        m_core->data->initAccount();
        settle();
        // Drops the events of the start and of initAccount(), so that only the switch under test
        // is counted.
        m_events = 0;
        m_core->data->changeCurrentAccount(address, QStringLiteral("evm"), chainId);
        settle();
        // An empty expectation means the switch was refused, and 0xb2, chosen by initAccount() as
        // the newest, must still be current.
        const QString now = expected.isEmpty() ? QStringLiteral("0xb2") : expected;
        QCOMPARE(m_core->data->currentAccount()->address, now);
        // Account and network move together: whichever account is current, the network has its
        // chain id, after a refused switch too.
        QCOMPARE(m_core->data->currentNetwork()->chainid, m_core->data->currentAccount()->chainid);
        QCOMPARE(storedAddress(m_core->storage()), now);
        QCOMPARE(m_events, expected.isEmpty() ? 0 : 1);
    }

    void deleteReselects_data()
    {
        QTest::addColumn<QStringList>("remove"); // deleted in order; the first is current
        QTest::addColumn<QString>("expected");   // empty: none left
        // Accounts are added in the order 0xc1, 0xd1, 0xc2, 0xc3, with 0xd1 alone on chain 1.
        // Deleting the current account picks the newest one left on its chain, and turns to other
        // chains only when that chain is empty.
        QTest::newRow("newest of the same chain") << QStringList{"0xc3"} << "0xc2";
        QTest::newRow("same chain again") << QStringList{"0xc3", "0xc2"} << "0xc1";
        QTest::newRow("newest of any chain") << QStringList{"0xc3", "0xc2", "0xc1"} << "0xd1";
        // 0xd1 goes before 0xc1, so this row also crosses chains the other way: with chain 1
        // empty, 0xc1 on chain 56 takes over, and deleting it leaves nothing.
        QTest::newRow("none left") << QStringList{"0xc3", "0xc2", "0xd1", "0xc1"} << "";
    }
    void deleteReselects()
    {
        QFETCH(QStringList, remove);
        QFETCH(QString, expected);
        QVERIFY(m_core->startCore());
        // Keeps the rows as addAccount() returned them, since deleteAccount() takes a whole row
        // and not an address.
        QHash<QString, AccountAddressData> rows;
        rows.insert(QStringLiteral("0xc1"), m_core->addAccount(QStringLiteral("0xc1"), QStringLiteral("56")));
        rows.insert(QStringLiteral("0xd1"), m_core->addAccount(QStringLiteral("0xd1"), QStringLiteral("1")));
        rows.insert(QStringLiteral("0xc2"), m_core->addAccount(QStringLiteral("0xc2"), QStringLiteral("56")));
        rows.insert(QStringLiteral("0xc3"), m_core->addAccount(QStringLiteral("0xc3"), QStringLiteral("56")));
        m_core->data->initAccount();
        for (const QString &address : remove) {
            // Each deleted account is made current first.
            const AccountAddressData row = rows.value(address);
            // Mostly this selects the account the last delete already chose. In the last data row
            // it is a real switch, from 0xc1 to 0xd1.
            m_core->data->changeCurrentAccount(row.address, row.chainType, row.chainid);
            QCOMPARE(m_core->data->currentAccount()->address, address);
            settle();
            m_events = 0;
            QVERIFY(m_core->data->deleteAccount(row));
            settle();
            // One event per delete, also for the last account, when the new current account is
            // none.
            QCOMPARE(m_events, 1);
        }
        if (expected.isEmpty()) {
            QVERIFY(!m_core->data->currentAccount());
            QVERIFY(!m_core->data->walletCreated());
            // The remembered account must be removed with the last wallet, or the next start would
            // find an account that no longer exists.
            QCOMPARE(m_core->storage().getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
        } else {
            QCOMPARE(m_core->data->currentAccount()->address, expected);
            QCOMPARE(storedAddress(m_core->storage()), expected);
            QVERIFY(m_core->data->walletCreated());
        }
    }

    // Deleting an account that is not current removes its row and nothing else: no event, no
    // reselection, and the remembered account stays.
    void deleteOtherAccountLeavesCurrent()
    {
        QVERIFY(m_core->startCore());
        const AccountAddressData other = m_core->addAccount(QStringLiteral("0xf1"), QStringLiteral("56"));
        m_core->addAccount(QStringLiteral("0xf2"), QStringLiteral("56"));
        m_core->data->initAccount();
        settle();
        m_events = 0;
        QVERIFY(m_core->data->deleteAccount(other));
        settle();
        QCOMPARE(m_events, 0);
        QCOMPARE(m_core->data->currentAccount()->address, QStringLiteral("0xf2"));
        QCOMPARE(storedAddress(m_core->storage()), QStringLiteral("0xf2"));
        QVERIFY(m_core->data->walletCreated());
        // value() unwraps the query, which must succeed; the negation then checks that it found no
        // row.
        QVERIFY(!m_core->db().accounts().oneAccountByAddress(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xf1")).value());
    }

    void renameAndHide()
    {
        QVERIFY(m_core->startCore());
        const AccountAddressData other = m_core->addAccount(QStringLiteral("0xa1"), QStringLiteral("56"));
        const AccountAddressData current = m_core->addAccount(QStringLiteral("0xa2"), QStringLiteral("56"));
        m_core->data->initAccount();
        settle();
        m_events = 0;

        // The current account lives in three places, its database row, the service's memory and
        // the remembered copy in storage. A rename has to reach them all, or the old name would
        // return after a restart.
        const auto renamed = m_core->data->updateAccountName(current, QStringLiteral("Main"));
        QVERIFY(renamed && renamed->name == QStringLiteral("Main"));
        QCOMPARE(m_core->data->currentAccount()->name, QStringLiteral("Main"));
        const auto stored = m_core->storage().getCurrentAccount();
        QCOMPARE(AccountAddressData::fromJson(stored.value).name, QStringLiteral("Main"));
        settle();
        QCOMPARE(m_events, 1);

        QVERIFY(m_core->data->updateAccountName(other, QStringLiteral("Other")));
        AccountAddressData gone = other;
        // The address is still valid and only the id matches no row, so the refusal shows that the
        // update finds its row by id.
        gone.id = 9999;
        QVERIFY(!m_core->data->updateAccountName(gone, QStringLiteral("x"))); // no row changed
        settle();
        // Still the one event of the first rename: neither renaming another account nor a rename
        // that changed no row is announced.
        QCOMPARE(m_events, 1);

        m_core->data->updateAccountAssetHiden(true, current.id);
        QCOMPARE(m_core->data->currentAccount()->assetHidden, std::optional<bool>(true));
        m_core->data->updateAccountAssetHiden(true, other.id);
        settle();
        // The second event is from hiding the current account's assets; the same call for the
        // other account adds none.
        QCOMPARE(m_events, 2);
    }

    void dappWindowQueuesNoAnalytics()
    {
        QVERIFY(m_core->startCore(true));
        QVERIFY(!m_core->data->trackEventManager().box());
        // There is no box to queue into here, so this call must simply do nothing.
        m_core->data->trackEvent(QStringLiteral("create_wallet"), Json::object());
        // The option list is left alone too (no boxes flag in this window).
        m_core->addAccount(QStringLiteral("0xab"), QStringLiteral("56"));
        m_core->data->changeCurrentAccount(QStringLiteral("0xab"), QStringLiteral("evm"), QStringLiteral("56"));
        QCOMPARE(m_core->data->currentAccount()->address, QStringLiteral("0xab"));
    }

    void sign_data()
    {
        QTest::addColumn<bool>("personal");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("signs");
        QTest::newRow("digest of 32 bytes") << false << 32 << true;
        QTest::newRow("digest of 31 bytes") << false << 31 << false;
        QTest::newRow("digest of 33 bytes") << false << 33 << false;
        // The length is only informative here, as the message replaces the filled input. A message
        // may have any length because it is hashed to 32 bytes before signing, while a raw digest
        // must already have 32.
        QTest::newRow("personal message abc") << true << 3 << true;
    }
    void sign()
    {
        QFETCH(bool, personal);
        QFETCH(int, length);
        QFETCH(bool, signs);
        QVERIFY(m_core->startCore());
        const CorePrivateKey key = CorePrivateKey::fromHex(kKeyHex).value();
        const WalletAccount account = WalletAccount::fromPrivateKey(key, QStringLiteral("evm"));
        // Signing later obtains this same app password through the prompt, so the key has to be
        // saved under it to be readable then.
        const std::optional<QString> appPassword = await(m_core->data->secureStorage().getAppDataDecryptKey(&m_core->prompt));
        QVERIFY(appPassword);
        QVERIFY(await(m_core->data->secureStorage().saveAccountPrivateKey(key, *appPassword)));
        const QString address = account.address().value();
        // The key hash in the row links the account to the private key saved above.
        m_core->addAccount(address, QStringLiteral("56"), 0, account.privateKeyHash());
        // Setting up the password used the prompt too; from here only requests made by signing
        // count.
        m_core->prompt.askedExisting = 0;

        Bytes input(std::size_t(length), 0x11);
        if (personal)
            input = Bytes{'a', 'b', 'c'};
        const std::optional<Signature65> signature =
            personal ? await(m_core->data->signPersonalMessageWithPrivKey(address, QStringLiteral("evm"),
                                                                           QStringLiteral("56"), input)).signature
                     : await(m_core->data->signWithPrivKey(address, QStringLiteral("evm"), QStringLiteral("56"), input)).signature;
        QCOMPARE(signature.has_value(), signs);
        // A digest of the wrong length is refused before the password is asked.
        QCOMPARE(m_core->prompt.askedExisting, signs ? 1 : 0);
        // Refused inputs end here, since the checks below read the signature.
        if (!signs)
            return;
        // The last of the 65 bytes is the recovery value, in Ethereum's form of 27 or 28 instead
        // of 0 or 1.
        QVERIFY((*signature)[64] == 27 || (*signature)[64] == 28);
        const QByteArray abc("abc");
        const Hash32 digest = personal ? personalMessageHash(bytesOf(abc)) : Hash32{};
        Bytes signedDigest = personal ? Bytes(digest.begin(), digest.end()) : input;
        // Recovery gives the account's address only if both the key and the signed digest are the
        // expected ones; a signature over other bytes would yield a different address.
        QCOMPARE(recoverAddress(ByteView(signedDigest), ByteView(*signature)).value(), address);
        if (personal) {
            // The prefix is "\x19Ethereum Signed Message:\n" + "3".
            const QByteArray prefixed = QByteArray("\x19" "Ethereum Signed Message:\n3abc");
            // Checks personalMessageHash() against a message spelled out by hand, where 3 is the
            // length of "abc" in decimal. The literal is split after \x19 because the E that
            // follows is a hex digit and would be read as part of the escape.
            QCOMPARE(keccak256(bytesOf(prefixed)), digest);
        }
    }

    // Three ways to get no signature, each going one step further: no account row, a closed
    // password prompt, and a stored key that cannot be decrypted. Only the last one gives the user
    // a notice.
    void signWithoutKeyOrPassword()
    {
        QVERIFY(m_core->startCore());
        const Bytes digest(32, 0x22);
        // No account with that address.
        QVERIFY(!await(m_core->data->signWithPrivKey(QStringLiteral("0x0"), QStringLiteral("evm"), QStringLiteral("56"),
                                                     digest)));
        // The prompt is closed.
        const CorePrivateKey key = CorePrivateKey::fromHex(kKeyHex).value();
        const WalletAccount account = WalletAccount::fromPrivateKey(key, QStringLiteral("evm"));
        // The row names a key hash, but no key is stored yet; the closed prompt must end the
        // signing without any message about that.
        m_core->addAccount(account.address().value(), QStringLiteral("56"), 0, account.privateKeyHash());
        QVERIFY(await(m_core->data->secureStorage().getAppDataDecryptKey(&m_core->prompt)));
        // With no answers left the prompt acts as if the user closed it.
        m_core->prompt.typed.clear();
        const Signed closed = await(m_core->data->signWithPrivKey(account.address().value(), QStringLiteral("evm"),
                                                                  QStringLiteral("56"), digest));
        QVERIFY(!closed);
        // Closing the prompt is the user's own choice, so no notice is shown for it.
        QVERIFY(!closed.notice);
        // A stored key the app password does not open: nothing is signed and
        // the user is told the key could not be read.
        QVERIFY(await(m_core->data->secureStorage().saveAccountPrivateKey(key, QStringLiteral("another app password"))));
        // Gives the prompt an answer again, so that signing gets past the password and fails only
        // on reading the key.
        m_core->prompt.typed = {QStringLiteral("wallet pw 1")};
        const Signed unread = await(m_core->data->signWithPrivKey(account.address().value(), QStringLiteral("evm"),
                                                                  QStringLiteral("56"), digest));
        QVERIFY(!unread);
        QCOMPARE(unread.notice, Notice::app(QStringLiteral("wallet.privateKeyUnreadable")));
    }
};

QV_TEST_GUILESS_MAIN(TestDataService)

} // namespace tst_data_service

#include "tst_data_service.moc"
