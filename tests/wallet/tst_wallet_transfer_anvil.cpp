// End to end on a real local node (anvil): the transfer page's controller
// sends 0.5 ETH from the imported development account to a second address,
// the node's balance of that address grows by exactly 0.5 ETH, and once the
// assets controller has checked the pending record the history shows the
// transfer as succeeded. Skipped when anvil is not installed.

#include "anvil_node.h"
#include "app/wallet/pages/history/transaction_controller.h"
#include "app/wallet/pages/history/transaction_info.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/transfer/transfer_controller.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace tst_wallet_transfer_anvil {

using namespace qv::wallet;
using qv::test::await;

namespace {

// anvil's development accounts 0 (funded with 10000 ETH by anvil) and 1.
const char *const kKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
// The address that belongs to kKey. It is used only to tell the history row's direction; the
// controllers get the account from the imported key instead.
const QString kFrom = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
const QString kTo = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");

} // namespace

// Qt Test calls initTestCase first and cleanupTestCase last, also after a skip or a failure, so
// the cleanup has to cope with a node and a core that were never started.
class TestWalletTransferAnvil : public QObject
{
    Q_OBJECT
private:
    QProcess m_anvil;
    QString m_rpc;
    // Null until initTestCase has a running node. The test hands out raw pointers into this
    // fixture, so it has to outlive the controllers, which are locals of the test function.
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;

    // Asks the node itself, past the wallet's database and controllers, so the result is
    // independent of the code under test. A failed request gives -1, which no real balance can be,
    // so it can't be mistaken for an empty account.
    BigInt balanceOf(const QString &address)
    {
        EthClient client = EthClient::fromUrl(m_rpc);
        return await(client.balance(address)).value_or(BigInt(-1));
    }

private slots:
    void initTestCase()
    {
        // An unset variable gives an empty path, which does not exist either, so that case is
        // skipped too.
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        if (!QFile::exists(anvil))
            QSKIP(qPrintable(QStringLiteral("anvil is not installed at %1 (scripts/setup installs it from the npm "
                                            "package @foundry-rs/anvil)")
                                 .arg(anvil)));
        // The port is picked before the node starts because the node and the wallet's RPC address
        // must use the same one.
        const quint16 port = qv::test::ownFreePort();
        m_rpc = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QVERIFY(qv::test::startAnvil(m_anvil, anvil, port));

        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        m_core->kit.setL10n(AppLocalizations::load(QStringLiteral("en")).value());
        QVERIFY(m_core->addLocalChainWallet(m_rpc, kKey));
    }

    void cleanupTestCase()
    {
        // The core goes before the node, so nothing in it is left talking to a node that has
        // stopped.
        m_core.reset();
        // After a skip the process was never started and there is nothing to stop. Otherwise the
        // node gets five seconds to end by itself before it is killed.
        if (m_anvil.state() != QProcess::NotRunning) {
            m_anvil.terminate();
            if (!m_anvil.waitForFinished(5000))
                m_anvil.kill();
        }
    }

    void sendHalfAnEthAndSeeItConfirmed()
    {
        // The assets controller writes the balance rows the page is opened with.
        MyAssetsController::Deps assetDeps;
        assetDeps.data = m_core->data.get();
        assetDeps.config = m_core->config.get();
        assetDeps.auth = &m_core->auth;
        assetDeps.bus = &m_core->kit.eventBus();
        MyAssetsController assets(assetDeps);
        // Replaces the speed test of nodes with a fixed successful answer, so the run does not
        // depend on measured times.
        assets.nodeTester = [](QString url) -> QCoro::Task<NodeSpeedResult> {
            co_return NodeSpeedResult{url, 1, 1, true};
        };
        assets.onInit();
        // The asset appears asynchronously, so the pointer is tested before its balance is read.
        // Matching only the start accepts the balance with or without decimals.
        QTRY_VERIFY_WITH_TIMEOUT(assets.nativeAsset() && assets.nativeAsset()->balance.startsWith(QLatin1String("10000")),
                                 10000);

        const BigInt before = balanceOf(kTo);
        // Rules out the -1 of a failed request, which would distort the difference taken later.
        QVERIFY(before >= 0);
        // Dereferencing the native asset is allowed here only because the wait above has seen it
        // set.
        TransferController transfer(TransferController::Deps{m_core->data.get(), &m_core->kit, m_core->config.get(),
                                                             &m_core->loading, {}, {}},
                                    assets.assets(), *assets.nativeAsset());
        transfer.open();
        // The fee arrives some time after open(). The form is filled in only once a fee is
        // selected, so that canConfirm() below does not depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(transfer.selectedFee(), 10000);
        transfer.setRecipient(kTo);
        QVERIFY(transfer.setAmount(QStringLiteral("0.5")));
        QVERIFY2(transfer.canConfirm(), qPrintable(transfer.hintText()));
        const std::optional<QString> hash = await(transfer.confirm()).hash;
        QVERIFY(hash);
        // 0.5 ETH is 0.5 * 10^18 = 500000000000000000 wei, which still fits a signed 64-bit
        // literal. The sender pays the fee, so the recipient's difference is exact. There is no
        // wait: the transfer must already count when confirm() has returned.
        QCOMPARE(balanceOf(kTo) - before, BigInt(500000000000000000LL));

        // Pending first; the assets controller's check settles it.
        TransactionController history(TransactionController::Deps{m_core->data.get(), &m_core->kit, nullptr, {}, {}},
                                      std::nullopt);
        history.onInit();
        QCOMPARE(history.list(TransactionController::Tab::all).rows.size(), 1);
        // The status is -1 while the transfer is pending and 0 once it has succeeded; the poll
        // below waits for that change.
        QCOMPARE(history.list(TransactionController::Tab::all).rows.first().status, std::optional<qint64>(-1));
        await(assets.getAssets(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The macro evaluates this lambda anew on each poll, so the list is reloaded every
                // time. The size is checked before first(), which must not be called on an empty
                // list.
                history.refresh(TransactionController::Tab::all);
                const auto &rows = history.list(TransactionController::Tab::all).rows;
                return rows.size() == 1 && rows.first().status == 0;
            }(),
            10000);
        const Transaction row = history.list(TransactionController::Tab::all).rows.first();
        // Both sides are lowered because the same hash may be written with different letter case.
        QCOMPARE(row.hash.toLower(), hash->toLower());
        QCOMPARE(row.amount, QStringLiteral("0.5"));
        // The minus sign comes from the type, which is worked out from kFrom's point of view: the
        // stored amount is a plain 0.5, and the sender sees it as outgoing.
        QCOMPARE(TransactionInfoExtension::uiPrice(row, TransactionInfoExtension::transactionUIType(row, kFrom)),
                 QStringLiteral("-0.5"));
        // The block number is stored as text. toLongLong() gives 0 for text that is not a number,
        // so this also rejects an empty field.
        QVERIFY(row.blockNumber.toLongLong() > 0);
        assets.onClose();
    }
};

QV_TEST_MAIN(TestWalletTransferAnvil)

} // namespace tst_wallet_transfer_anvil

#include "tst_wallet_transfer_anvil.moc"
