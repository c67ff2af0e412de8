// The logic behind the request sheet, without a sheet: what a transaction's
// target is recognised as (plain transfer, known token, contract, approval),
// the order in which Confirm refuses a transaction, the fee tier it would
// submit, and when the page's transaction result completes and with what.

#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/core/l10n/app_strings.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/web3_dialog_manager.h"
#include "testutil/test_main.h"
#include "wallet/wallet_core_fixture.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

namespace tst_request_sheet_logic {

using namespace qv::wallet;
using namespace qv::web3;

namespace {

const QString kChain = QStringLiteral("31337");
const QString kMe = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
const QString kToken = QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3");    // a known token row
const QString kContract = QStringLiteral("0xe7f1725E7734CE288F8367e1Bb143E90bb3F0512"); // code, no token row
const QString kPerson = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");   // no code
const QString kSpender = QStringLiteral("0x9fe46736679d2d9a65f0992f2272de9f3c7fa6e0");
const QString kToken4 = QStringLiteral("0xCf7Ed3AccA5a467e9e704C703E8D87F634fB0Fc9"); // 4 decimals, "TK4", no row
const QString kNft = QStringLiteral("0xDc64a140Aa3E981100a9becA4E685f962f0cF6C9");    // ERC-721 "PUNK", no row
// 2^256 - 1, the amount of an unlimited approval.
const QString kMax256 = QStringLiteral("115792089237316195423570985008687907853269984665640564039457584007913129639935");

QString word(const QString &hex)
{
    return hex.rightJustified(64, u'0');
}

// The ABI output of one string.
QString stringOutput(const QByteArray &text)
{
    return QStringLiteral("0x") + word(QStringLiteral("20")) + word(QString::number(text.size(), 16))
           + QString::fromLatin1(text.toHex()).leftJustified(64, u'0');
}

// What the contracts answer to eth_call: ERC-165, decimals() and symbol();
// none for a contract or selector not listed (the node reverts).
std::optional<QString> contractAnswer(const QString &contract, const QString &data)
{
    const QString selector = data.mid(2, 8).toLower();
    if (contract == kToken4.toLower()) {
        if (selector == u"313ce567")
            return QStringLiteral("0x") + word(QStringLiteral("4"));
        if (selector == u"95d89b41")
            return stringOutput("TK4");
        if (selector == u"01ffc9a7")
            return QStringLiteral("0x") + word(QStringLiteral("0"));
    }
    if (contract == kNft.toLower()) {
        if (selector == u"01ffc9a7")
            return QStringLiteral("0x") + word(data.mid(10, 8).toLower() == u"80ac58cd" ? QStringLiteral("1") : QStringLiteral("0"));
        if (selector == u"95d89b41")
            return stringOutput("PUNK");
    }
    return std::nullopt;
}

// A node that knows the code of kToken and kContract and refuses every fee
// question with `refusal` (the estimate then fails); with `fees` it answers
// them: a base fee of 1 gwei, tips of 1-3 wei, 21000 gas. Without `answers`
// it does not answer at all.
class ScriptedNode : public RpcService
{
public:
    Json refusal = {{"code", -32000}, {"message", "execution reverted"}};
    bool fees = false;
    bool answers = true;
    std::optional<QString> balance; // eth_getBalance's answer; none: refused
    bool late = false;              // answers on a later turn of the event loop
    // Questions of `slow` wait while `holding` (a slow node); with
    // `refuseSlow` they are then refused.
    std::string slow;
    bool holding = false;
    bool refuseSlow = false;

    QCoro::Task<Result<RpcReply>> doRequest(Json request, std::optional<Millis>) override
    {
        if (late)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!answers)
            co_return fail(QStringLiteral("Connection refused"));
        const std::string method = request.value("method", "");
        while (holding && method == slow)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (refuseSlow && method == slow) {
            const Json body = {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}, {"error", refusal}};
            RpcReply refused;
            refused.body = body;
            refused.raw = QByteArray::fromStdString(body.dump());
            co_return refused;
        }
        Json reply = {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}};
        if (method == "eth_getCode") {
            const QString address = qv::json::qstr(request["params"][0].get<std::string>()).toLower();
            const bool code = address == kToken.toLower() || address == kContract.toLower()
                              || address == kToken4.toLower() || address == kNft.toLower();
            reply["result"] = code ? "0x6080604052" : "0x";
        } else if (const auto answer = method == "eth_call"
                                           ? contractAnswer(qv::json::qstr(request["params"][0]["to"].get<std::string>()).toLower(),
                                                            qv::json::qstr(request["params"][0]["data"].get<std::string>()))
                                           : std::nullopt) {
            reply["result"] = qv::json::utf8(*answer);
        } else if (fees && method == "eth_feeHistory") {
            reply["result"] = {{"baseFeePerGas", {"0x3b9aca00", "0x3b9aca00"}},
                               {"gasUsedRatio", {0.5}},
                               {"reward", {{"0x1", "0x2", "0x3"}}}};
        } else if (fees && (method == "eth_gasPrice" || method == "eth_maxPriorityFeePerGas")) {
            reply["result"] = method == "eth_gasPrice" ? "0x3b9aca01" : "0x1";
        } else if (fees && method == "eth_estimateGas") {
            reply["result"] = "0x5208";
        } else if (balance && method == "eth_getBalance") {
            reply["result"] = qv::json::utf8(*balance);
        } else {
            reply["error"] = refusal;
        }
        RpcReply answer;
        answer.body = reply;
        answer.raw = QByteArray::fromStdString(reply.dump());
        co_return answer;
    }
};

// approve(spender, amount) call data (an ERC-721 approve has the same shape);
// another selector of the same arguments with `selector`.
QString approveData(const QString &spender, const QString &amountHex, const QString &selector = QStringLiteral("095ea7b3"))
{
    return QStringLiteral("0x") + selector + QString(24, u'0') + spender.mid(2).toLower()
           + amountHex.rightJustified(64, u'0');
}

QString grant(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

Json tx(const QString &from, const QString &to, const QString &data = {}, const char *value = "0x0")
{
    Json params = Json::object();
    if (!from.isNull())
        params["from"] = qv::json::utf8(from);
    if (!to.isNull())
        params["to"] = qv::json::utf8(to);
    if (!data.isNull())
        params["data"] = qv::json::utf8(data);
    params["value"] = value;
    return params;
}

} // namespace

class TstRequestSheetLogic : public QObject
{
    Q_OBJECT

    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    NetworkData m_network;
    AccountAddressData m_account;

    Web3DialogManager::Deps deps(QStringList *toasts, std::shared_ptr<ScriptedNode> node = std::make_shared<ScriptedNode>())
    {
        Web3DialogManager::Deps d;
        d.data = m_core->data.get();
        d.config = m_core->config.get();
        // The text's key (with its placeholder where it has one), so that rows name what they show.
        d.text = [](const QString &key, const QString &) {
            if (key == QLatin1String("request_token_approve"))
                return key + QStringLiteral(" {symbol}");
            if (key == QLatin1String("tx_will_fail_reason"))
                return key + QStringLiteral(" {reason}");
            return key;
        };
        d.makeService = [node](const NetworkData &network) {
            return std::make_unique<EvmService>(network.chainid, node);
        };
        d.network = m_network;
        d.toast = [toasts](const QString &text) { *toasts << text; };
        return d;
    }

    // Loads `params` and waits until the estimate and the recognition settled.
    void load(Web3DialogManager &manager)
    {
        manager.loadData();
        QTRY_VERIFY(!manager.detailData().isLoadingFee);
    }

private slots:
    void initTestCase()
    {
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore(true));
        m_network.chainid = kChain;
        m_network.chainType = QStringLiteral("evm");
        m_network.name = QStringLiteral("Local");
        m_network.symbol = QStringLiteral("ETH");
        m_network.decimals = 18;
        m_network.rpcUrl = QStringLiteral("http://127.0.0.1:9/");
        m_account = m_core->addAccount(kMe, kChain);
        TokenData token;
        token.address = kToken;
        token.chainid = kChain;
        token.chainType = QStringLiteral("evm");
        token.name = QStringLiteral("Tether USD");
        token.symbol = QStringLiteral("USDT");
        token.decimals = 6;
        QVERIFY(bool(m_core->db().insertOne(TokenCompanion::fromRow(token))));
    }

    void cleanupTestCase() { m_core.reset(); }

    void recognition_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("toLabel");
        QTest::addColumn<QString>("toNote");
        QTest::addColumn<QStringList>("items"); // "label=value|note"
        QTest::addColumn<QString>("value");     // the coin moved, in wei
        QTest::newRow("person") << kPerson << QString() << "execute_transaction" << "receive_address" << QString()
                                << QStringList{} << QString("0x0");
        QTest::newRow("known token") << kToken << QString() << "token_operation" << "token_address" << "USDT"
                                     << QStringList{} << QString("0x0");
        QTest::newRow("contract") << kContract << QString() << "execute_contract" << "contract_address" << QString()
                                  << QStringList{} << QString("0x0");
        QTest::newRow("approve 1 USDT") << kToken << approveData(kSpender, QStringLiteral("f4240"))
                                        << "request_token_approve USDT" << "token_address" << "USDT"
                                        << QStringList{"contract_address=" + kSpender + "|Tether USD",
                                                       "approve_amount=1|"} << QString("0x0");
        QTest::newRow("unlimited approve") << kToken << approveData(kSpender, QString(64, u'f'))
                                           << "request_token_approve USDT" << "token_address" << "USDT"
                                           << QStringList{"contract_address=" + kSpender + "|Tether USD",
                                                          "approve_amount=" + kMax256.left(72) + "." + kMax256.mid(72) + "|" + grant("web3.grant.unlimitedNote")} << QString("0x0");
        // A contract that does not say its decimals: the raw integer, said to be one.
        QTest::newRow("approve at an unknown contract")
            << kContract << approveData(kSpender, QStringLiteral("de0b6b3a7640000")) << "request_token_approve "
            << "token_address" << QString()
            << QStringList{"contract_address=" + kSpender + "|",
                           "approve_amount=1000000000000000000|" + grant("web3.grant.decimalsUnknown")} << QString("0x0");
        // The contract's own decimals and symbol: 7.0000 of a 4-decimal token is 7.
        QTest::newRow("approve 7 of a 4-decimal token")
            << kToken4 << approveData(kSpender, QStringLiteral("11170")) << "request_token_approve TK4" << "token_address"
            << QString() << QStringList{"contract_address=" + kSpender + "|", "approve_amount=7|"} << QString("0x0");
        QTest::newRow("allowance raised by 2^160-1")
            << kToken4 << approveData(kSpender, QString(40, u'f'), QStringLiteral("39509351"))
            << AppStrings::f(QStringLiteral("web3.grant.increaseTitle"), {{QStringLiteral("symbol"), QStringLiteral("TK4")}})
            << "token_address" << QString()
            << QStringList{"contract_address=" + kSpender + "|",
                           grant("web3.grant.increase") + "=146150163733090291820368483271628301965593254.2975|"
                               + grant("web3.grant.unlimitedNote")}
            << QString("0x0");
        QTest::newRow("unlimited approve of an unknown token")
            << kContract << approveData(kSpender, QString(64, u'f')) << "request_token_approve " << "token_address" << QString()
            << QStringList{"contract_address=" + kSpender + "|",
                           "approve_amount=" + kMax256 + "|" + grant("web3.grant.unlimitedNote") + "\n" + grant("web3.grant.decimalsUnknown")}
            << QString("0x0");
        QTest::newRow("NFT approve shows the token id")
            << kNft << approveData(kSpender, QStringLiteral("2a"))
            << AppStrings::f(QStringLiteral("web3.grant.nftTitle"), {{QStringLiteral("symbol"), QStringLiteral("PUNK")}})
            << "token_address" << QString()
            << QStringList{"contract_address=" + kSpender + "|", grant("web3.grant.tokenId") + "=42|"} << QString("0x0");
        QTest::newRow("the whole collection")
            << kNft << approveData(kSpender, QStringLiteral("1"), QStringLiteral("a22cb465"))
            << AppStrings::f(QStringLiteral("web3.grant.allTitle"), {{QStringLiteral("symbol"), QStringLiteral("PUNK")}})
            << "token_address" << QString()
            << QStringList{"contract_address=" + kSpender + "|", grant("web3.grant.scope") + "=" + grant("web3.grant.allTokens") + "|"}
            << QString("0x0");
        QTest::newRow("2.5 ETH to a person") << kPerson << QString() << "execute_transaction" << "receive_address"
                                             << QString() << QStringList{"transfer_amount=2.5 ETH|"} << QString("0x22b1c8c1227a0000");
        QTest::newRow("approve with 1 wei attached")
            << kToken << approveData(kSpender, QStringLiteral("f4240")) << "request_token_approve USDT" << "token_address"
            << "USDT" << QStringList{"transfer_amount=0.000000000000000001 ETH|", "contract_address=" + kSpender + "|Tether USD",
                                     "approve_amount=1|"} << QString("0x1");
        QTest::newRow("transfer call at a person") << kPerson << approveData(kSpender, QStringLiteral("1"))
                                                   << "execute_transaction" << "receive_address" << QString()
                                                   << QStringList{} << QString("0x0");
    }

    void recognition()
    {
        QFETCH(QString, to);
        QFETCH(QString, data);
        QFETCH(QString, subtitle);
        QFETCH(QString, toLabel);
        QFETCH(QString, toNote);
        QFETCH(QStringList, items);
        QStringList toasts;
        DappTxResult result;
        QFETCH(QString, value);
        Web3DialogManager manager(SignTransactionData::read(tx(kMe, to, data, value.toLatin1().constData())), m_account, &result, deps(&toasts));
        load(manager);
        const DetailData &d = manager.detailData();
        QCOMPARE(manager.title(), QStringLiteral("trans_detail"));
        QTRY_COMPARE(manager.subtitle(), subtitle);
        auto shownItems = [&d] {
            QStringList shown;
            for (const DetailItem &item : d.items)
                shown << (item.label + u'=' + item.value + u'|' + item.note.value_or(QString())).toLower();
            return shown;
        };
        for (QString &item : items)
            item = item.toLower();
        // The contract's answers settle the rows.
        QTRY_COMPARE(shownItems(), items);
        QCOMPARE(d.fromItem->label, QStringLiteral("from_address"));
        QCOMPARE(d.fromItem->value, kMe);
        QCOMPARE(d.toItem->label, toLabel);
        QCOMPARE(d.toItem->value.toLower(), to.toLower());
        QCOMPARE(d.toItem->note.value_or(QString()), toNote);
        QCOMPARE(d.rawData.has_value(), !data.isEmpty());
        // The estimate failed: the fee row says in words that it will fail.
        QVERIFY(!d.networkFee);
        QCOMPARE(d.feeError, std::optional<QString>(QStringLiteral("tx_will_fail")));
        // The network the transaction is sent on.
        QCOMPARE(d.networkItem->label, QStringLiteral("request_network"));
        QCOMPARE(d.networkItem->value, QStringLiteral("Local (31337)"));
    }

    // A failed estimate in words: the node's revert reason when it gave one,
    // its other refusals as it said them, and no verdict on the transaction
    // when the node did not answer; never an internal code.
    void estimateFailureInWords_data()
    {
        QTest::addColumn<QString>("refusal"); // the node's error object; empty: no answer
        QTest::addColumn<QString>("shown");
        QTest::newRow("revert with a reason")
            << R"({"code":3,"message":"execution reverted: Ownable: caller is not the owner","data":"0x08c379a0"})"
            << "tx_will_fail_reason Ownable: caller is not the owner";
        QTest::newRow("revert without a reason") << R"({"code":3,"message":"execution reverted"})" << "tx_will_fail";
        QTest::newRow("out of funds") << R"({"code":-32000,"message":"insufficient funds for gas * price + value"})"
                                      << "tx_will_fail_reason insufficient funds for gas * price + value";
        QTest::newRow("no answer") << QString() << "fee_unavailable";
    }
    void estimateFailureInWords()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, shown);
        auto node = std::make_shared<ScriptedNode>();
        node->answers = !refusal.isEmpty();
        if (node->answers)
            node->refusal = *qv::json::parse(refusal);
        QStringList toasts;
        DappTxResult result;
        Web3DialogManager manager(SignTransactionData::read(tx(kMe, kPerson)), m_account, &result, deps(&toasts, node));
        load(manager);
        QCOMPARE(manager.detailData().feeError, std::optional<QString>(shown));
        // Confirm still answers: there is no fee to send with.
        manager.submitTransaction([](const QString &) { QFAIL("submitted"); });
        QCOMPARE(toasts, QStringList{QStringLiteral("waiting_network_fee")});
        QVERIFY(!result.isCompleted());
    }

    // The sheet reads "from", "to", "value" and "data" only: whatever gas,
    // fees or type the page names, the tiers are the node's and the tier the
    // person picks is the one shown and sent (a page-priced legacy request
    // was sent at the page's price whatever tier she picked).
    void pageFeesAreNotRead_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::newRow("no kind named") << R"({})";
        QTest::newRow("type 2 with its fees") << R"({"type":"0x2","maxFeePerGas":"0x77359400","maxPriorityFeePerGas":"0x1"})";
        QTest::newRow("type 0 at its price") << R"({"type":"0x0","gasPrice":"0x77359400"})";
        QTest::newRow("gas price alone") << R"({"gasPrice":"0x77359400","gas":"0x5208"})";
    }
    void pageFeesAreNotRead()
    {
        QFETCH(QString, fields);
        auto node = std::make_shared<ScriptedNode>();
        node->fees = true;
        Json params = tx(kMe, kPerson);
        params.update(*qv::json::parse(fields));
        QStringList toasts;
        DappTxResult result;
        Web3DialogManager manager(SignTransactionData::read(params), m_account, &result, deps(&toasts, node));
        load(manager);
        const DetailData &d = manager.detailData();
        QVERIFY(d.networkFee);
        for (const NetworkFeeOption *option : {&d.networkFee->slow, &d.networkFee->standard, &d.networkFee->fast}) {
            QCOMPARE(option->gas.mode, FeeMode::eip1559); // the node's kind (it has a base fee)
            QVERIFY(!option->gas.gasPrice);
            QVERIFY(*option->gas.maxFeePerGas != BigInt(2000000000));
        }
        QCOMPARE(d.selectedOption(), &d.networkFee->standard);
        manager.chooseFee(FeeTier::fast);
        QCOMPARE(d.selectedOption(), &d.networkFee->fast);
    }

    // A value the balance cannot pay with the fee: some nodes price it all
    // the same (the sheet showed a fee and the node refused after the
    // password). The fee row says so and Confirm has no fee to send with;
    // a balance that pays it, or one the node does not tell, leaves the tiers.
    void valueAboveTheBalance_data()
    {
        QTest::addColumn<QString>("balance"); // wei in hex; empty: the node does not say
        QTest::addColumn<bool>("covered");
        // 1 ETH sent; the fee is at most 37800 gas × 1.8 gwei = 68040 gwei.
        QTest::newRow("less than the value") << "0x6f05b59d3b20000" << false;                 // 0.5 ETH
        QTest::newRow("the value, not the fee") << "0xde0b6b3a7640000" << false;              // 1 ETH
        QTest::newRow("value and fee") << "0xde111a6b7de4000" << true;                        // 1.0001 ETH
        QTest::newRow("not told") << QString() << true;
    }
    void valueAboveTheBalance()
    {
        QFETCH(QString, balance);
        QFETCH(bool, covered);
        auto node = std::make_shared<ScriptedNode>();
        node->fees = true;
        if (!balance.isEmpty())
            node->balance = balance;
        QStringList toasts;
        DappTxResult result;
        Web3DialogManager manager(SignTransactionData::read(tx(kMe, kPerson, {}, "0xde0b6b3a7640000")), m_account, &result,
                                  deps(&toasts, node));
        load(manager);
        const DetailData &d = manager.detailData();
        QCOMPARE(bool(d.networkFee), covered);
        if (covered)
            return;
        QCOMPARE(d.feeError, std::optional<QString>(AppStrings::s(QStringLiteral("web3.balanceBelowValueAndFee"))));
        manager.submitTransaction([](const QString &) { QFAIL("submitted"); });
        QCOMPARE(toasts, QStringList{QStringLiteral("waiting_network_fee")});
        QVERIFY(!result.isCompleted());
    }

    // Confirm can be pressed while the fee is being estimated: it says so.
    void confirmWhileTheFeeIsEstimated()
    {
        auto node = std::make_shared<ScriptedNode>();
        node->fees = true;
        node->late = true;
        QStringList toasts;
        DappTxResult result;
        Web3DialogManager manager(SignTransactionData::read(tx(kMe, kPerson)), m_account, &result, deps(&toasts, node));
        manager.loadData();
        QVERIFY(manager.detailData().isLoadingFee);
        manager.submitTransaction([](const QString &) { QFAIL("submitted"); });
        QCOMPARE(toasts, QStringList{QStringLiteral("waiting_network_fee")});
        QTRY_VERIFY(manager.detailData().networkFee);
    }

    // The sheet still reads what the call is (the contract check, the
    // token facts of a grant) after the fee came: Confirm says so and asks
    // for no key until it knows; a read that fails leaves what the sheet
    // shows then, and Confirm works.
    void confirmWhileTheCallIsRead_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("held"); // the slow node's method
        QTest::addColumn<bool>("refused"); // it then fails
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("amount"); // the last row once known: "value|note"
        const auto f = [](const char *key, const char *symbol) {
            return AppStrings::f(QString::fromLatin1(key), {{QStringLiteral("symbol"), QString::fromLatin1(symbol)}});
        };
        QTest::newRow("approve 7") << kToken4 << approveData(kSpender, QStringLiteral("11170")) << "eth_call" << false
                                   << "request_token_approve TK4" << "7|";
        QTest::newRow("unlimited approve of a known token")
            << kToken << approveData(kSpender, QString(64, u'f')) << "eth_call" << false << "request_token_approve USDT"
            << kMax256.left(72) + "." + kMax256.mid(72) + "|" + grant("web3.grant.unlimitedNote");
        QTest::newRow("NFT approve") << kNft << approveData(kSpender, QStringLiteral("2a")) << "eth_call" << false
                                     << f("web3.grant.nftTitle", "PUNK") << "42|";
        QTest::newRow("whole collection") << kNft << approveData(kSpender, QStringLiteral("1"), QStringLiteral("a22cb465"))
                                          << "eth_call" << false << f("web3.grant.allTitle", "PUNK")
                                          << grant("web3.grant.allTokens") + "|";
        QTest::newRow("slow contract check") << kToken4 << approveData(kSpender, QStringLiteral("11170")) << "eth_getCode"
                                             << false << "request_token_approve TK4" << "7|";
        QTest::newRow("token facts fail") << kToken4 << approveData(kSpender, QStringLiteral("11170")) << "eth_call" << true
                                          << "request_token_approve " << "70000|" + grant("web3.grant.decimalsUnknown");
        QTest::newRow("contract check fails") << kToken4 << approveData(kSpender, QStringLiteral("11170"))
                                              << "eth_getCode" << true << "execute_transaction" << QString();
    }
    void confirmWhileTheCallIsRead()
    {
        QFETCH(QString, to);
        QFETCH(QString, data);
        QFETCH(QString, held);
        QFETCH(bool, refused);
        QFETCH(QString, subtitle);
        QFETCH(QString, amount);
        auto node = std::make_shared<ScriptedNode>();
        node->fees = true;
        node->slow = held.toStdString();
        node->holding = true;
        QStringList toasts;
        DappTxResult result;
        int keysAsked = 0;
        Web3DialogManager::Deps d = deps(&toasts, node);
        d.hooks = [&keysAsked] {
            SubmitHooks hooks;
            hooks.privateKeyHex = [&keysAsked](QString, QString, QString) -> QCoro::Task<KeyHex> {
                ++keysAsked;
                co_return KeyHex{};
            };
            return hooks;
        };
        Web3DialogManager manager(SignTransactionData::read(tx(kMe, to, data)), m_account, &result, d);
        load(manager);
        QVERIFY(manager.detailData().networkFee);
        int closes = 0;
        manager.submitTransaction([&closes](const QString &) { ++closes; });
        QCOMPARE(toasts, QStringList{grant("web3.grant.stillReading")});
        QCOMPARE(keysAsked, 0);
        QVERIFY(!result.isCompleted());

        node->refuseSlow = refused;
        node->holding = false;
        QTRY_VERIFY(!manager.detailData().isReadingCall);
        QCOMPARE(manager.subtitle(), subtitle);
        const DetailData &detail = manager.detailData();
        if (!amount.isEmpty()) {
            QCOMPARE(detail.items.last().value + u'|' + detail.items.last().note.value_or(QString()), amount);
        } else {
            QCOMPARE(detail.toItem->label, QStringLiteral("receive_address"));
            QVERIFY(detail.items.isEmpty());
        }
        manager.submitTransaction([&closes](const QString &) { ++closes; });
        QTRY_COMPARE(keysAsked, 1);
        QCOMPARE(toasts.count(grant("web3.grant.stillReading")), 1);
        QCOMPARE(closes, 0);
    }

    // Confirm refuses, in this order: the sender, the target, the data, the
    // fee; each refusal is a toast, leaves the sheet open and the result open.
    void confirmRefusals_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("toast");
        QTest::newRow("everything wrong") << "me" << QString() << "0xzz" << true << "wallet_address_error";
        QTest::newRow("no network row") << kMe << kPerson << "0x" << false << "wallet_address_error";
        QTest::newRow("contract creation") << kMe << QString() << "0x60" << true << "dest_address_error";
        QTest::newRow("target not an address") << kMe << "0x1234" << "0xzz" << true << "dest_address_error";
        QTest::newRow("odd data") << kMe << kPerson << "0x123" << true << "data_error";
        QTest::newRow("estimate says it fails") << kMe << kPerson << "0x" << true << "waiting_network_fee";
    }

    void confirmRefusals()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, data);
        QFETCH(bool, network);
        QFETCH(QString, toast);
        QStringList toasts;
        DappTxResult result;
        Web3DialogManager::Deps d = deps(&toasts);
        if (!network) {
            d.network.reset();
            d.data = nullptr;
        }
        Web3DialogManager manager(SignTransactionData::read(tx(from, to, data)), m_account, &result, d);
        load(manager);
        int closes = 0;
        manager.submitTransaction([&closes](const QString &) { ++closes; });
        QCOMPARE(toasts, QStringList{toast});
        QCOMPARE(closes, 0);
        QVERIFY(!result.isCompleted());
    }

    // Typed data is shown as the domain's and the message's fields (a
    // Permit's spender, value and deadline; a nested struct's fields one
    // level further in), the page's JSON only under "More details".
    void typedDataShowsItsFields_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows"); // "<depth>|<label>|<value>"
        QTest::newRow("permit v4")
            << "eth_signTypedData_v4"
            << R"({"types":{"EIP712Domain":[],"Permit":[]},"primaryType":"Permit","domain":{"name":"USD Coin","version":"2",)"
               R"("chainId":31337,"verifyingContract":"0x5FbDB2315678afecb367f032d93F642f64180aa3"},"message":{"owner":)"
               R"("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266","spender":"0x9fe46736679d2d9a65f0992f2272de9f3c7fa6e0",)"
               R"("value":"1000000","nonce":0,"deadline":1767225600}})"
            << QStringList{"0|Domain|", "1|name|USD Coin", "1|version|2", "1|chainId|31337",
                           "1|verifyingContract|0x5FbDB2315678afecb367f032d93F642f64180aa3", "0|Message|Permit",
                           "1|owner|0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266",
                           "1|spender|0x9fe46736679d2d9a65f0992f2272de9f3c7fa6e0", "1|value|1000000", "1|nonce|0",
                           "1|deadline|1767225600"};
        QTest::newRow("nested v3")
            << "eth_signTypedData_v3"
            << R"({"types":{},"primaryType":"Mail","domain":{"name":"Ether Mail"},"message":{"from":{"name":"Cow",)"
               R"("wallet":"0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"},"cc":[{"name":"Bob"}],"ok":true,"contents":"Hello"}})"
            << QStringList{"0|Domain|", "1|name|Ether Mail", "0|Message|Mail", "1|from|", "2|name|Cow",
                           "2|wallet|0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826", "1|cc|", "2|[0]|", "3|name|Bob",
                           "1|ok|true", "1|contents|Hello"};
        QTest::newRow("legacy list") << "eth_signTypedData"
                                     << R"([{"type":"string","name":"greeting","value":"hi"},{"type":"uint32","name":"n","value":"7"}])"
                                     << QStringList{"0|greeting|hi", "0|n|7"};
    }
    void typedDataShowsItsFields()
    {
        QFETCH(QString, method);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        QStringList toasts;
        EthSignMessage request{method.endsWith(QLatin1String("TypedData")) ? QStringLiteral("0x") : typed, kMe, {}, typed,
                               {}, method};
        Web3DialogManager::Deps d = deps(&toasts);
        d.text = [](const QString &, const QString &fallback) { return fallback; };
        Web3DialogManager manager(request, m_account, nullptr, d);
        manager.loadData();
        const DetailData &detail = manager.detailData();
        QStringList shown;
        for (const DetailItem &item : detail.items)
            shown << QStringLiteral("%1|%2|%3").arg(item.depth).arg(item.label, item.value);
        // The domain heading in the language of the string table.
        if (!shown.isEmpty() && shown.first().startsWith(QLatin1String("0|")) && method != QLatin1String("eth_signTypedData"))
            shown.first() = QStringLiteral("0|Domain|");
        QCOMPARE(shown, rows);
        QVERIFY(!detail.dataItem);
        QVERIFY(!detail.messageItem);
    }

    // The tier Confirm submits: none without an estimate, the standard one
    // with it, the user's choice once made.
    void selectedTier()
    {
        DetailData d;
        QVERIFY(!d.selectedTier());
        QVERIFY(!d.selectedOption());
        d.chosenFee = FeeTier::fast; // a choice without an estimate is nothing to submit
        QVERIFY(!d.selectedOption());
        d.chosenFee.reset();
        NetworkFee fee;
        fee.slow.gas.maxFeePerGas = 1;
        fee.standard.gas.maxFeePerGas = 2;
        fee.fast.gas.maxFeePerGas = 3;
        d.networkFee = fee;
        QCOMPARE(d.selectedTier(), std::optional(FeeTier::standard));
        QCOMPARE(d.selectedOption(), &d.networkFee->standard);
        d.chosenFee = FeeTier::fast;
        QCOMPARE(d.selectedOption(), &d.networkFee->fast);
    }

    // The page's transaction result: one answer, decided by whichever of the
    // submission and the sheet's closing comes last. Steps: "submit" (in
    // flight), "hash:<h>", "failed", "close:<value>".
    void txResult_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcome"); // "open", "none" or the hash
        QTest::newRow("submitted") << QStringList{"submit", "hash:0xa"} << "0xa";
        QTest::newRow("closed with the hash") << QStringList{"submit", "hash:0xa", "close:0xa"} << "0xa";
        QTest::newRow("closed while submitting, then hash") << QStringList{"submit", "close:", "hash:0xa"} << "0xa";
        QTest::newRow("closed while submitting, then failed") << QStringList{"submit", "close:", "failed"} << "none";
        QTest::newRow("failed, sheet still open") << QStringList{"submit", "failed"} << "open";
        QTest::newRow("failed, then closed") << QStringList{"submit", "failed", "close:"} << "none";
        QTest::newRow("failed, second attempt") << QStringList{"submit", "failed", "submit", "hash:0xb"} << "0xb";
        QTest::newRow("empty hash acts as failure") << QStringList{"submit", "hash:"} << "open";
        QTest::newRow("cancelled") << QStringList{"close:"} << "none";
        QTest::newRow("first answer stays") << QStringList{"submit", "hash:0xa", "hash:0xb", "close:0xc"} << "0xa";
    }

    void txResult()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, outcome);
        DappTxResult result;
        QSignalSpy completed(&result, &DappTxResult::completed);
        for (const QString &step : steps) {
            if (step == QLatin1String("submit"))
                result.markInFlight();
            else if (step == QLatin1String("failed"))
                result.fail();
            else if (step.startsWith(QLatin1String("hash:")))
                result.succeed(step.mid(5));
            else if (step.startsWith(QLatin1String("close:")))
                result.sheetClosed(step.size() > 6 ? std::optional(step.mid(6)) : std::nullopt);
        }
        if (outcome == QLatin1String("open")) {
            QVERIFY(!result.isCompleted());
            QCOMPARE(completed.size(), 0);
            return;
        }
        QVERIFY(result.isCompleted());
        QCOMPARE(completed.size(), 1);
        QCOMPARE(result.result().value_or(QStringLiteral("none")), outcome);
    }
};

QV_TEST_MAIN(TstRequestSheetLogic)

} // namespace tst_request_sheet_logic

#include "tst_request_sheet_logic.moc"
