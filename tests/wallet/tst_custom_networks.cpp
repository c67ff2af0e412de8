// Networks of the user: adding after the node's chain-id check, refusals,
// the stored row, deleting, choosing the node address, and moving the current
// account to another EVM chain.

#include "fakes/fake_evm_node.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <QTest>

namespace tst_custom_networks {

using namespace qv::wallet;
using qv::test::await;

namespace {

const QString kEvm = QStringLiteral("evm");
const QString kMe = QStringLiteral("0x1111111111111111111111111111111111111111");

// The third field joins name and address, so "second" with address U gives "second_rpc_U". Entries
// with the same address but other names stay distinct.
RpcInfo rpc(const QString &uri, const QString &name = QStringLiteral("node"))
{
    return RpcInfo{uri, name, name + QStringLiteral("_rpc_") + uri};
}

} // namespace

class TestCustomNetworks : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    std::unique_ptr<FakeEvmNode> m_node;

    ChainDataService &chains() { return *m_core->chainData; }
    AppDatabase &db() { return m_core->db(); }
    // Reads the row from the database on each call, so a copy taken earlier can be compared with
    // the present state. It is empty when the chain has no row; tests dereference it where the row
    // has to exist.
    std::optional<NetworkData> network(const QString &id) { return db().networks().oneNetWorkByChain(kEvm, id).value(); }

    // Puts the arguments that vary most first and waits for the asynchronous result. The chain id
    // must be text that parseBigInt accepts, because its result is dereferenced unchecked.
    Result<NetworkChange> add(const QString &chainId, const QList<RpcInfo> &rpcs, bool switchTo = false,
                              const QString &name = QStringLiteral("My Chain"),
                              const QString &symbol = QStringLiteral("MYC"),
                              const QString &browser = QStringLiteral("[{\"url\":\"https://scan.example\"}]"))
    {
        return await(chains().addEVMCustomNetwork(browser, *parseBigInt(chainId), switchTo, name, rpcs, symbol));
    }

    // The count runs from init, which creates a new node, so a test starts at 0 and the numbers
    // add up within it.
    int chainIdAsks() const { return int(m_node->callsOf(QStringLiteral("eth_chainId")).size()); }

    // Stores the account on the chain before making it current. The id "acc-1" is what
    // addAndSwitch looks for on the row created for the new chain.
    void makeCurrent(const QString &chainId)
    {
        m_core->addAccount(kMe, chainId, 0, QStringLiteral("acc-1"));
        m_core->data->changeCurrentAccount(kMe, kEvm, chainId);
        QCOMPARE(m_core->data->currentAccount()->chainid, chainId);
    }

private slots:
    void init()
    {
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        chains().setAccountServices(m_core->data.get());
        // Far below the 3000 ms delay of the slow path in addRefusals, so the timeout case ends
        // quickly and can't turn into a late success.
        chains().chainIdTimeout = Millis(400);
        m_node = std::make_unique<FakeEvmNode>();
        QVERIFY(m_node->listenAll());
        // The chain id the node reports. Tests change it to match, or on purpose not to match, the
        // id they add.
        m_node->chainId = QStringLiteral("777");
    }
    void cleanup()
    {
        // The node goes before the core, and init builds both again for the next test.
        m_node.reset();
        m_core.reset();
    }

    void addRefusals()
    {
        // No RPC list, or no entry with an address: refused before any request.
        QCOMPARE(add(QStringLiteral("777"), {})->done, false);
        // A list that isn't empty but has no address in it counts as no list.
        QCOMPARE(add(QStringLiteral("777"), {rpc(QString()), rpc(QString(), QStringLiteral("b"))})->done, false);
        QCOMPARE(chainIdAsks(), 0);

        // Offline: the offline notice, no request.
        m_core->connectivity->setKind(QStringLiteral("none"));
        const Result<NetworkChange> offline = add(QStringLiteral("777"), {rpc(m_node->url(QStringLiteral("/a")))});
        QCOMPARE(offline->done, false);
        QCOMPARE(noticeText(offline->notice, nullptr), QStringLiteral("网络已断开"));
        QCOMPARE(chainIdAsks(), 0);
        // Back online, or the cases below would be refused for the missing connection and never
        // reach the node.
        m_core->connectivity->setKind(QStringLiteral("wifi"));

        // The node is another chain, or does not answer in time.
        QCOMPARE(add(QStringLiteral("778"), {rpc(m_node->url(QStringLiteral("/a")))})->done, false);
        QCOMPARE(chainIdAsks(), 1);
        m_node->setPathDelay(QStringLiteral("/slow"), 3000);
        QCOMPARE(add(QStringLiteral("777"), {rpc(m_node->url(QStringLiteral("/slow")))})->done, false);
        QVERIFY(!network(QStringLiteral("777")));
        QVERIFY(!network(QStringLiteral("778")));

        // A default network is not the user's: refused after the node was asked.
        m_node->chainId = QStringLiteral("56");
        // A copy from before the attempt, to show below that the refused call changed neither name
        // nor address.
        const NetworkData bsc = *network(QStringLiteral("56"));
        const Result<NetworkChange> builtIn = add(QStringLiteral("56"), {rpc(m_node->url(QStringLiteral("/b")))});
        QCOMPARE(builtIn->done, false);
        QCOMPARE(noticeText(builtIn->notice, nullptr), QStringLiteral("该网络已存在，不能修改。"));
        // The last request went to /b, the address of this attempt, so the node was asked before
        // the existing row led to the refusal.
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_chainId")).last().path, QStringLiteral("/b"));
        QCOMPARE(network(QStringLiteral("56"))->name, bsc.name);
        QCOMPARE(network(QStringLiteral("56"))->rpcUrl, bsc.rpcUrl);
    }

    void addStoresRowAndReplacesOwn()
    {
        // The first entry has no address, so the second is the one to be asked and stored as the
        // node address. The third is kept in the list without being asked.
        const QList<RpcInfo> rpcs{rpc(QString(), QStringLiteral("empty")), rpc(m_node->url(QStringLiteral("/a"))),
                                  rpc(m_node->url(QStringLiteral("/b")), QStringLiteral("second"))};
        QCOMPARE(add(QStringLiteral("777"), rpcs)->done, true);
        const auto asks = m_node->callsOf(QStringLiteral("eth_chainId"));
        QCOMPARE(asks.size(), 1);
        QCOMPARE(asks[0].path, QStringLiteral("/a"));
        NetworkData row = *network(QStringLiteral("777"));
        QCOMPARE(row.rpcUrl, m_node->url(QStringLiteral("/a")));
        const Json servers = *qv::json::parse(row.serverRpcs.value());
        // The whole list is stored in its order, with the empty entry too, although that one can't
        // be used as node address.
        QCOMPARE(int(servers.size()), 3);
        QCOMPARE(servers[0]["uri"].get<std::string>(), std::string());
        QCOMPARE(servers[2]["name"].get<std::string>(), std::string("second"));
        QCOMPARE(row.name, QStringLiteral("My Chain"));
        QCOMPARE(row.symbol, QStringLiteral("MYC"));
        QCOMPARE(row.browserUrl.value(), QStringLiteral("[{\"url\":\"https://scan.example\"}]"));
        QCOMPARE(row.chainLogo, QString());
        QCOMPARE(row.coinLogo, QString());
        // The call takes no decimals, so a new network gets 18.
        QCOMPARE(row.decimals, qint64(18));
        QCOMPARE(row.showStatus.value(), qint64(1));
        QCOMPARE(row.source.value(), qint64(1));
        QVERIFY(row.createdAt > 0);

        // Added again: name, symbol, explorer, list and address replaced, logos
        // emptied; creation time, decimals, display state and order kept.
        QVERIFY(db().connection().exec(
            "UPDATE network SET decimals = 8, show_status = 0, sort = 5, chain_logo = 'x', created_at = 7 "
            "WHERE chainid = '777'"));
        QCOMPARE(add(QStringLiteral("777"), {rpc(m_node->url(QStringLiteral("/b")))}, false, QStringLiteral("Renamed"),
                     QStringLiteral("RNM"), QStringLiteral("https://other.example"))
                     ->done,
                 true);
        row = *network(QStringLiteral("777"));
        QCOMPARE(row.name, QStringLiteral("Renamed"));
        QCOMPARE(row.symbol, QStringLiteral("RNM"));
        QCOMPARE(row.browserUrl.value(), QStringLiteral("https://other.example"));
        QCOMPARE(row.rpcUrl, m_node->url(QStringLiteral("/b")));
        // The new list replaces the old one instead of being merged with it: three entries become
        // one.
        QCOMPARE(int(qv::json::parse(row.serverRpcs.value())->size()), 1);
        QCOMPARE(row.chainLogo, QString());
        QCOMPARE(row.createdAt, qint64(7));
        QCOMPARE(row.decimals, qint64(8));
        QCOMPARE(row.showStatus.value(), qint64(0));
        QCOMPARE(row.sort.value(), qint64(5));
    }

    void addAndSwitch()
    {
        // Without a current account: stored, no switch.
        QCOMPARE(add(QStringLiteral("777"), {rpc(m_node->url())}, true)->done, true);
        QVERIFY(!m_core->data->currentAccount());

        makeCurrent(QStringLiteral("56"));
        m_node->chainId = QStringLiteral("778");
        // Makes sure that the account has no row on 778 yet, so the row found afterwards must come
        // from the call below.
        QVERIFY(!db().accounts().oneAccountByAddress(kEvm, QStringLiteral("778"), kMe).value());
        QCOMPARE(add(QStringLiteral("778"), {rpc(m_node->url())}, true)->done, true);
        const auto there = db().accounts().oneAccountByAddress(kEvm, QStringLiteral("778"), kMe).value();
        QVERIFY(there);
        // The new row carries the same account id as the one on 56: it is the same account on
        // another chain, not a new one.
        QCOMPARE(there->accountId, QStringLiteral("acc-1"));
        QCOMPARE(m_core->data->currentAccount()->chainid, QStringLiteral("778"));

        // switchTo false leaves the current account where it is.
        m_node->chainId = QStringLiteral("779");
        QCOMPARE(add(QStringLiteral("779"), {rpc(m_node->url())}, false)->done, true);
        QCOMPARE(m_core->data->currentAccount()->chainid, QStringLiteral("778"));
        // Without the switch the account gets no row on the new chain either.
        QVERIFY(!db().accounts().oneAccountByAddress(kEvm, QStringLiteral("779"), kMe).value());
    }

    void deleteNetworks()
    {
        m_node->chainId = QStringLiteral("56");
        QCOMPARE(add(QStringLiteral("777"), {rpc(m_node->url())})->done, false); // node mismatch: nothing stored
        m_node->chainId = QStringLiteral("777");
        QCOMPARE(add(QStringLiteral("777"), {rpc(m_node->url())})->done, true);
        // This account row is what makes the deletion below fail; the network itself was added by
        // the user and could go.
        m_core->addAccount(kMe, QStringLiteral("777"));

        // Accounts on the chain block the deletion.
        const Result<NetworkChange> blocked = await(chains().deleteEVMCustomNetwork(QStringLiteral("777")));
        QCOMPARE(blocked->done, false);
        QCOMPARE(noticeText(blocked->notice, nullptr), QStringLiteral("清空链下面的钱包才可以删除"));
        QVERIFY(network(QStringLiteral("777")));

        // Hexadecimal ids with white space; only accounts block (a default network goes too).
        QCOMPARE(await(chains().deleteEVMCustomNetwork(QStringLiteral(" 0x38 ")))->done, true);
        QVERIFY(!network(QStringLiteral("56")));
        // A valid id without a network gives a result with done false, whereas the malformed ids
        // below give a failed result without a value. Callers have to tell the two apart.
        QCOMPARE(await(chains().deleteEVMCustomNetwork(QStringLiteral("56")))->done, false); // no row left
        QVERIFY(!await(chains().deleteEVMCustomNetwork(QStringLiteral("chain"))));           // not a chain id
        // A negative number is refused like text that is no number.
        QVERIFY(!await(chains().deleteEVMCustomNetwork(QStringLiteral("-1"))));
    }

    void chooseNodeAddress()
    {
        // A fixed old time makes it visible if choosing an address touches updated_at, which must
        // keep its value.
        QVERIFY(db().connection().exec("UPDATE network SET updated_at = 5 WHERE chainid = '56'"));
        const NetworkData before = *network(QStringLiteral("56"));
        QVERIFY(await(chains().updateNetworkRPC(QStringLiteral("56"), kEvm, QStringLiteral("https://n2.example"))));
        NetworkData after = *network(QStringLiteral("56"));
        QCOMPARE(after.rpcUrl, QStringLiteral("https://n2.example"));
        QCOMPARE(after.updatedAt, qint64(5));
        // Choosing an address leaves the list of offered nodes alone, even though the new address
        // wasn't taken from it.
        QCOMPARE(after.serverRpcs, before.serverRpcs);

        // An empty address is accepted without an error but ignored, so the network keeps a usable
        // address.
        QVERIFY(await(chains().updateNetworkRPC(QStringLiteral("56"), kEvm, QString())));
        QCOMPARE(network(QStringLiteral("56"))->rpcUrl, QStringLiteral("https://n2.example"));
        // For an unknown chain the call succeeds as well, but it updates existing rows and never
        // creates one.
        QVERIFY(await(chains().updateNetworkRPC(QStringLiteral("999"), kEvm, QStringLiteral("https://x.example"))));
        QVERIFY(!network(QStringLiteral("999")));
    }

    void switchNetworks()
    {
        // No current account: false, nothing changes.
        QCOMPARE(await(chains().switchEVMNetwork(QStringLiteral("1"))).value(), false);
        QVERIFY(!m_core->data->currentAccount());

        makeCurrent(QStringLiteral("56"));
        // Switching to the chain the account is already on counts as success.
        QCOMPARE(await(chains().switchEVMNetwork(QStringLiteral("56"))).value(), true);
        QCOMPARE(await(chains().switchEVMNetwork(QStringLiteral("4242"))).value(), false); // no network row
        QCOMPARE(m_core->data->currentAccount()->chainid, QStringLiteral("56"));

        // The account gets its rows on the chain, then moves there.
        QVERIFY(!db().accounts().oneAccountByAddress(kEvm, QStringLiteral("1"), kMe).value());
        QCOMPARE(await(chains().switchEVMNetwork(QStringLiteral("1"))).value(), true);
        QVERIFY(db().accounts().oneAccountByAddress(kEvm, QStringLiteral("1"), kMe).value());
        QCOMPARE(m_core->data->currentAccount()->chainid, QStringLiteral("1"));
        // Counted after the first switch to chain 1. Going to 56 and back must leave the number as
        // it is, which shows that an existing account row is used again.
        const qint64 rows = db().accounts().findAccountByChain(kEvm, QStringLiteral("1")).value().size();
        QCOMPARE(await(chains().switchEVMNetwork(QStringLiteral("56"))).value(), true);
        QCOMPARE(await(chains().switchEVMNetwork(QStringLiteral("1"))).value(), true);
        QCOMPARE(db().accounts().findAccountByChain(kEvm, QStringLiteral("1")).value().size(), rows); // no second copy
    }
};

QV_TEST_GUILESS_MAIN(TestCustomNetworks)

} // namespace tst_custom_networks

#include "tst_custom_networks.moc"
