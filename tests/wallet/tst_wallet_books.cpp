// What the wallet pages read and change through the network and account
// books: networks by chain, an account's chain coin balance (its row, else 0
// in the network's symbol), the chains an address is on, and a token listed,
// put on an account's home, taken off it and unlisted.

#include "app/wallet/services/data/wallet_books.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <QTest>

namespace tst_wallet_books {

using namespace qv::wallet;

namespace {

const QString kEvm = QStringLiteral("evm");
const QString kChain = QStringLiteral("31337");
// Written in lower case; held() compares addresses exactly, so the stored and the expected
// spelling have to be the same.
const QString kToken = QStringLiteral("0x5fbdb2315678afecb367f032d93f642f64180aa3");

} // namespace

// Each test gets its own fixture from init(), so rows added by one never show up in another.
class TestWalletBooks : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    // The account's row on kChain. The same address is also on chain 1, but that row is not kept
    // here.
    AccountAddressData m_account;

    // Writes a balance row for m_account directly into the database. The unique key joins chain
    // type, chain, account address and token, so it is different for each token of the account.
    void addBalance(const QString &token, const QString &symbol, const QString &balance)
    {
        AddressBalanceCompanion row;
        row.set(&AddressBalanceData::uniqKey, kEvm + u'_' + kChain + u'_' + m_account.address + u'_' + token)
            .set(&AddressBalanceData::accountId, m_account.accountId)
            .set(&AddressBalanceData::accountAddress, m_account.address)
            .set(&AddressBalanceData::tokenAddress, token)
            .set(&AddressBalanceData::chainid, kChain)
            .set(&AddressBalanceData::chainType, kEvm)
            .set(&AddressBalanceData::symbol, symbol)
            .set(&AddressBalanceData::balance, balance)
            .set(&AddressBalanceData::decimals, qint64(18))
            .set(&AddressBalanceData::createdAt, qint64(1))
            .set(&AddressBalanceData::updatedAt, qint64(1));
        QVERIFY(m_core->db().insertOne(row));
    }

private slots:
    // The order counts: the database has to be open before the network is inserted, and m_account
    // is needed for its address when the second account row is added. The node address is one
    // where nothing is expected to answer, so the tests live on stored data. Having one address on
    // two chains lets networksByChain() tell "chains of an address" from "accounts on a chain".
    void init()
    {
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->start());
        QVERIFY(m_core->startCore());
        QVERIFY(m_core->db().insertOne(NetworkCompanion::fromRow(qv::test::localChainNetwork(QStringLiteral("http://127.0.0.1:1")))));
        m_account = m_core->addAccount(QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"), kChain);
        m_core->addAccount(m_account.address, QStringLiteral("1"));
    }
    void cleanup() { m_core.reset(); }

    // A network is found only when chain type and chain id both fit: 31337 exists for evm but not
    // for tron. hasChainId takes the id alone.
    void networksByChain()
    {
        const NetworkBook networks(*m_core->data);
        const std::optional<NetworkData> local = networks.network(kEvm, kChain);
        QVERIFY(local);
        QCOMPARE(local->name, QStringLiteral("Local Anvil"));
        QVERIFY(!networks.network(kEvm, QStringLiteral("999999")));
        QVERIFY(!networks.network(QStringLiteral("tron"), kChain));
        QVERIFY(networks.hasChainId(kChain));
        QVERIFY(!networks.hasChainId(QStringLiteral("999999")));
        // Both rows of the address count here, giving two chains, while the next check counts one
        // account because the row on chain 1 lies outside kChain.
        QCOMPARE(AccountBook(*m_core->data).chainsOf(m_account.address), (QSet<QString>{kChain, QStringLiteral("1")}));
        QCOMPARE(AccountBook(*m_core->data).accountCountOn(kEvm, kChain), 1);
    }

    // Without a stored row the balance is 0 in the network's symbol; the
    // chain coin's row ("native" or no token) is taken over a token's.
    void coinBalanceOfAnAccount()
    {
        const AccountBook accounts(*m_core->data);
        // No balance row exists yet, so the 0 is made up on the spot and ETH comes from the stored
        // network.
        AddressBalanceData none = accounts.coinBalance(m_account);
        QCOMPARE(none.balance, QStringLiteral("0"));
        QCOMPARE(none.symbol, QStringLiteral("ETH"));
        // The token's row goes in first, so simply taking the first row found would give 5 instead
        // of 1000.
        addBalance(kToken, QStringLiteral("DTT"), QStringLiteral("5"));
        addBalance(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("1000"));
        const AddressBalanceData coin = accounts.coinBalance(m_account);
        QCOMPARE(coin.balance, QStringLiteral("1000"));
        QCOMPARE(coin.tokenAddress, QStringLiteral("native"));
    }

    // Follows one token through its states: listed without a balance, held, taken off the home,
    // unlisted and listed again. Each step starts from what the one before it left in the
    // database.
    void tokenOnHomeThenOffThenUnlisted()
    {
        TokenData token;
        token.address = kToken;
        token.chainid = kChain;
        token.chainType = kEvm;
        token.symbol = QStringLiteral("DTT");
        token.name = QStringLiteral("Dev Token");
        token.decimals = 18;
        // The token starts out listed, which is why held() finds it before any balance exists.
        token.showStatus = 1;
        token.sort = 0;
        token.source = 1;
        QVERIFY(m_core->db().insertOne(TokenCompanion::fromRow(token)));
        AccountBook accounts(*m_core->data);
        // Tells three states apart: nullopt when the token is not among the home's tokens (or the
        // query failed), 0 when it is listed without a balance row, and 1 when the account has
        // one.
        const auto held = [&]() -> std::optional<qint64> {
            const auto rows = accounts.tokensForHome(m_account);
            if (!rows)
                return std::nullopt;
            for (const FindTokenByChainAndBalanceResult &row : *rows)
                if (row.token.address == kToken)
                    return row.hasBalance;
            return std::nullopt;
        };
        QCOMPARE(held(), std::optional<qint64>(0));
        addBalance(kToken, QStringLiteral("DTT"), QStringLiteral("5"));
        QCOMPARE(held(), std::optional<qint64>(1));
        QVERIFY(accounts.removeFromHome(m_account, kToken));
        // Back to 0 and not to nullopt: removing it from the home drops the account's balance but
        // leaves the token listed.
        QCOMPARE(held(), std::optional<qint64>(0));
        const auto stored = accounts.token(kEvm, kChain, kToken);
        // Two levels are checked: that the lookup worked, and that it found a row.
        QVERIFY(stored && stored.value());
        QVERIFY(accounts.setTokenListed(kEvm, kChain, kToken, false));
        QCOMPARE(held(), std::nullopt);
        QVERIFY(accounts.setTokenListed(kEvm, kChain, kToken, true));
        // Listing it again brings the token back but not the balance that was removed earlier.
        QCOMPARE(held(), std::optional<qint64>(0));
    }
};

QV_TEST_MAIN(TestWalletBooks)

} // namespace tst_wallet_books

#include "tst_wallet_books.moc"
