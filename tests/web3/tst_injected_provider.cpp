// The host side of the injected provider without a web engine: a request's
// route by network and name, the exact reply scripts and error codes, the
// per-origin approvals, typed-data digests and what a signature signs.

#include "app/core/l10n/app_strings.h"
#include "app/wallet/services/chain/evm_signer.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/evm_address_wallet.h"
#include "app/web3/provider/injected_handle.h"
#include "app/web3/provider/provider_rpc_error.h"
#include "app/web3/provider/transaction_params.h"
#include "app/web3/provider/typed_data.h"
#include "app/web3/provider/web3_provider.h"
#include "platform/log.h"
#include "testutil/test_main.h"
#include "wallet/wallet_core_fixture.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

namespace tst_injected_provider {

using namespace qv::web3;

namespace {

// A wallet answering from a script: the chosen outcome of each call.
class FakeWallet : public EvmWalletPort
{
public:
    // The request table stores these values as int and uses a plain 0 for ok, which requestTable
    // casts back, so ok has to stay the first enumerator.
    enum class Outcome { ok, reject, fail, library };
    Outcome outcome = Outcome::ok;
    // The answer of both addEthereumChain and switchEthereumChain. With false, a switch ends in
    // error 4902 and no configuration is pushed, as unknownChainGivesNoConfig checks.
    bool chainKnown = true;
    // Filled by the account, signing and chain methods as the name, in most cases with a detail
    // after a colon. ecRecover and the plain getters leave no trace here, which lets walletState
    // demand an empty list although it reads the chain, node and account.
    QStringList calls;

    QCoro::Task<QStringList> requestAccounts(std::optional<PageRequester> requester) override
    {
        calls << QStringLiteral("requestAccounts:") + (requester ? requester->origin : QStringLiteral("-"));
        // check() comes after the call is noted, so a declined call still stands in calls. What it
        // throws inside the coroutine is kept in the task and thrown again where the task is
        // awaited, which is how it reaches handleInjectedCall.
        check();
        co_return QStringList{QStringLiteral("0xabc")};
    }
    QCoro::Task<QString> signTransaction(Json, PageRequester) override
    {
        calls << QStringLiteral("signTransaction");
        check();
        co_return QStringLiteral("0xhash");
    }
    QCoro::Task<QString> signMessage(EthSignMessage m, PageRequester) override
    {
        calls << QStringLiteral("signMessage:") + m.originalMethod;
        check();
        co_return QStringLiteral("0xsig");
    }
    QCoro::Task<QString> signEthMessage(EthSignMessage m, PageRequester) override
    {
        calls << QStringLiteral("signEthMessage:") + m.originalMethod;
        check();
        co_return QStringLiteral("0xsig");
    }
    // A fixed answer that neither notes the call nor looks at outcome.
    QCoro::Task<QString> ecRecover(EthEcRecover) override { co_return QStringLiteral("0xAbC"); }
    QCoro::Task<bool> addEthereumChain(EthAddEthereumChain c, PageRequester) override
    {
        calls << QStringLiteral("addEthereumChain:") + c.chainId;
        co_return chainKnown;
    }
    QCoro::Task<bool> switchEthereumChain(QString chainId) override
    {
        calls << QStringLiteral("switchEthereumChain:") + chainId;
        // The id is parsed even in this fake, so that a malformed one ends differently from an
        // unknown chain: "0x" throws invalid parameters (-32602), while "137" parses and then
        // depends on chainKnown.
        const auto id = parseEip155ChainId(chainId);
        if (!id)
            throw ProviderRPCError::invalidParams();
        co_return chainKnown;
    }
    QString chainId() const override { return QStringLiteral("0x38"); }
    // Mixed case on purpose of the comparison: connectedAddress gives the lower-case "0xabc", so
    // an expected script shows which of the two answers was used. The search in
    // unconnectedPageGetsNoAddress ignores case and so finds either.
    std::optional<QString> address() const override { return QStringLiteral("0xAbC"); }
    QString rpcUrl() const override { return QStringLiteral("http://127.0.0.1:8545"); }
    // The whole origin text is compared, scheme and port included. The same host on port 8443 is
    // therefore not connected and gets an empty string.
    QString connectedAddress(const PageRequester &requester) const override
    {
        return requester.origin == QLatin1String("https://dapp.example") ? QStringLiteral("0xabc") : QString();
    }

private:
    // Turns the chosen outcome into the matching exception, and returns quietly for ok. The three
    // failures differ in type because the host words each for the page in its own way.
    void check() const
    {
        if (outcome == Outcome::reject)
            throw ProviderRPCError::userRejectedRequest();
        // The quotes and the line break would end the string literal in the reply script if they
        // were not escaped; the "failure text escaped" row expects them as \" and \n.
        if (outcome == Outcome::fail)
            throw ProviderFailure(QStringLiteral("boom \"quoted\"\nline"));
        // at() on an empty object throws the library's out_of_range exception, so a real library
        // failure is raised, not an imitation. The cast only drops the unused result.
        if (outcome == Outcome::library)
            (void)Json::object().at("primaryType"); // the JSON reader's own failure
    }
};

// Plays one page request through the host and returns the scripts it pushed, in order. The default
// origin is the one FakeWallet treats as connected; a test of an unconnected page has to pass
// another.
QStringList run(FakeWallet &wallet, const QString &argsJson, const QString &origin = QStringLiteral("https://dapp.example"))
{
    QStringList scripts;
    // waitFor returns only when the task has finished, so the callback can hold scripts by
    // reference.
    QCoro::waitFor(handleInjectedCall(wallet, argsJson, PageRequester{origin, {}},
                                      [&](const QString &script) { scripts << script; }));
    return scripts;
}

// Used by eip712MailDigest and signInputs, which expect the same digest from it. A change to a
// value, a field name or a type in this text breaks both.
const char *kMailTypedData = "{\"types\":{\"EIP712Domain\":[{\"name\":\"name\",\"type\":\"string\"},{\"name\":\"version\",\"type\":\"string\"},"
"{\"name\":\"chainId\",\"type\":\"uint256\"},{\"name\":\"verifyingContract\",\"type\":\"address\"}],"
"\"Person\":[{\"name\":\"name\",\"type\":\"string\"},{\"name\":\"wallet\",\"type\":\"address\"}],"
"\"Mail\":[{\"name\":\"from\",\"type\":\"Person\"},{\"name\":\"to\",\"type\":\"Person\"},{\"name\":\"contents\",\"type\":\"string\"}]},"
"\"primaryType\":\"Mail\",\"domain\":{\"name\":\"Ether Mail\",\"version\":\"1\",\"chainId\":1,"
"\"verifyingContract\":\"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC\"},"
"\"message\":{\"from\":{\"name\":\"Cow\",\"wallet\":\"0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826\"},"
"\"to\":{\"name\":\"Bob\",\"wallet\":\"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB\"},\"contents\":\"Hello, Bob!\"}}";

// Connects every page; records what the wallet says on screen without a
// sheet ("<text key>: <reasons>") and the sheets it opens, which close at once.
class TellingSheets : public Web3Sheets
{
public:
    // A test joins told and asked and compares them with a list of one entry, so a request has to
    // end in exactly one refusal on screen or one sheet, not both and not two.
    QStringList told;
    QStringList asked;

    QCoro::Task<bool> connect(qv::wallet::AccountAddressData, PageRequester) override { co_return true; }
    QCoro::Task<std::optional<QString>> sign(qv::wallet::AccountAddressData, EthSignMessage, PageRequester,
                                             std::function<QCoro::Task<std::optional<QString>>(ConfirmProgress)>) override
    {
        // The signing function handed in is never run, so no signature is made. The empty answer
        // stands for a user who closed the sheet and reaches the page as 4001.
        asked << QStringLiteral("sign");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> transaction(qv::wallet::AccountAddressData, Json, PageRequester,
                                                    DappTxResult *) override
    {
        asked << QStringLiteral("transaction");
        co_return std::nullopt;
    }
    QCoro::Task<bool> addChain(EthAddEthereumChain, PageRequester) override { co_return false; }
    void refused(const QString &textKey) override { told << textKey; }
    void refusedBecause(const QString &textKey, const QStringList &reasons) override
    {
        // With two reasons the entry reads "web3.signOtherChain: Ethereum (1)|Local Anvil
        // (31337)", the form the rows of refusalsSayTheirReason expect.
        told << textKey + QStringLiteral(": ") + reasons.join(u'|');
    }
};

// A request of a connected page to the wallet: the page's error code and
// message, or 0 and the answer.
QCoro::Task<std::pair<int, QString>> askWallet(EvmAddressWallet *wallet, PageRequester requester, QString method, Json params)
{
    // Only ProviderRPCError becomes a code and message; another exception leaves through the task
    // and fails the test where it is awaited. The requester, method and params are taken by value
    // and so live in the coroutine's frame, but the wallet is a bare pointer and must outlive the
    // task.
    try {
        if (method == QLatin1String("transaction")) {
            auto sent = wallet->signTransaction(std::move(params), requester);
            co_return std::pair<int, QString>{0, co_await std::move(sent)};
        }
        EthSignMessage request;
        // Reads the optional without a check, so the wallet must have a current account. The
        // caller sees to that with the fixture's wallet and a requestAccounts that returned one
        // address.
        request.address = *wallet->address();
        // Data and raw both get the JSON written anew from the parsed value, so the wallet sees
        // the same content as the table row but not necessarily the same spacing.
        request.data = qv::json::qstr(params.dump());
        request.raw = request.data;
        request.originalMethod = QStringLiteral("eth_signTypedData_v4");
        auto signature = wallet->signEthMessage(std::move(request), requester);
        co_return std::pair<int, QString>{0, co_await std::move(signature)};
    } catch (const ProviderRPCError &e) {
        co_return std::pair<int, QString>{e.code(), e.message()};
    }
}

} // namespace

// Qt Test calls a slot ending in _data once to fill a table and then the slot of the plain name
// once for each row. The tests build their own wallet, fake or real; m_core is the one member kept
// between them, made by the first row of refusalsSayTheirReason. Global state such as the
// language, the log sink and the thread pool has to be put back by the test that changes it.
class TstInjectedProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<qv::test::WalletCoreFixture> m_core;

private slots:
    // What the wallet refuses before a sheet is said on screen in the
    // interface's language, its reason too (it was in English in the Chinese
    // interface), and to the page in English; keys the wallet does not read
    // (a page's Send form sends type 0x0 with "gasPrice": "") reach the sheet,
    // and so does a decimal value; a typed-data domain naming another chain
    // is refused whether its type declares chainId or not.
    void refusalsSayTheirReason_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("method"); // "transaction" or "typed"
        QTest::addColumn<QString>("request");
        // 4001 marks a request that got as far as a sheet, which TellingSheets closes; -32602
        // marks one refused before a sheet opened.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown"); // what the screen told, or the sheet that opened
        QTest::addColumn<QString>("page");  // part of the page's error message
        // The %1 takes the remaining fields of the object. The sender is the account of the
        // fixture's key, the same address that ecRecoverFindsTheSigner recovers.
        const QString tx = QStringLiteral(R"({"from":"0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266",)"
                                          R"("to":"0x70997970C51812dc3A010C7d01b50e0d17dc79C8",%1})");
        // %1 is the field list of the domain type and %2 the domain itself. The message stays
        // valid in the rows built from it, so what differs in their outcome comes from the domain.
        const QString typed = QStringLiteral(R"({"types":{"EIP712Domain":%1,"T":[{"name":"v","type":"uint8"}]},)"
                                             R"("primaryType":"T","domain":%2,"message":{"v":1}})");
        const QString nameOnly = QStringLiteral(R"([{"name":"name","type":"string"}])");
        QTest::newRow("form defaults reach the sheet")
            << "zh" << "transaction" << tx.arg(R"("value":"0x0","data":"","type":"0x0","gasPrice":"","gas":"")") << 4001
            << "transaction" << "";
        // "1.5" and "x" are no valid quantities, so the row would fail with -32602 if the wallet
        // began to read the fee or the nonce.
        QTest::newRow("decimal value reaches the sheet")
            << "en" << "transaction" << tx.arg(R"("value":"100","maxFeePerGas":"1.5","nonce":"x")") << 4001
            << "transaction" << "";
        QTest::newRow("fraction, zh") << "zh" << "transaction" << tx.arg(R"("value":"0.0123")") << -32602
                                      << "web3.txRefused: value 不是以 wei 为单位的整数金额"
                                      << "value is not a whole amount in wei";
        QTest::newRow("fraction, en") << "en" << "transaction" << tx.arg(R"("value":"0.0123")") << -32602
                                      << "web3.txRefused: value is not a whole amount in wei"
                                      << "value is not a whole amount in wei";
        QTest::newRow("no primaryType, zh")
            << "zh" << "typed" << R"({"types":{"T":[]},"domain":{},"message":{}})" << -32602
            << "web3.signRefused: 结构化数据缺少 primaryType" << "typed data has no primaryType";
        // -1 is a proper int256, so the refusal rests on the declared type and comes before the
        // chain is compared: the screen names the field, not two chains.
        QTest::newRow("domain field of another type, zh")
            << "zh" << "typed" << typed.arg(R"([{"name":"chainId","type":"int256"}])", R"({"chainId":-1})") << -32602
            << "web3.signRefused: 签名域字段 chainId 的类型必须是 uint256" << "domain field chainId must be of type uint256";
        QTest::newRow("no primaryType, en")
            << "en" << "typed" << R"({"types":{"T":[]},"domain":{},"message":{}})" << -32602
            << "web3.signRefused: typed data has no primaryType" << "typed data has no primaryType";
        // The first reason is the chain named by the domain, the second the wallet's own, 31337 in
        // this fixture.
        QTest::newRow("another chain, declared")
            << "en" << "typed" << typed.arg(R"([{"name":"chainId","type":"uint256"}])", R"({"chainId":1})") << -32602
            << "web3.signOtherChain: Ethereum (1)|Local Anvil (31337)" << "chain 1";
        QTest::newRow("another chain, not declared")
            << "en" << "typed" << typed.arg(nameOnly, R"({"name":"N","chainId":1})") << -32602
            << "web3.signOtherChain: Ethereum (1)|Local Anvil (31337)" << "chain 1";
        // 0x7a69 is 7*4096 + 10*256 + 6*16 + 9 = 31337, the wallet's own chain, so the request
        // passes the chain check and opens the sign sheet.
        QTest::newRow("this chain, not declared")
            << "en" << "typed" << typed.arg(nameOnly, R"({"name":"N","chainId":"0x7a69"})") << 4001 << "sign" << "";
    }
    void refusalsSayTheirReason()
    {
        QFETCH(QString, language);
        QFETCH(QString, method);
        QFETCH(QString, request);
        QFETCH(int, code);
        QFETCH(QString, shown);
        QFETCH(QString, page);
        // Made on the first row and reused by the following ones, as the core has to be started
        // and given a wallet first. The sheet declines the transactions that reach it, so none of
        // them goes on to the node named here.
        if (!m_core) {
            m_core = std::make_unique<qv::test::WalletCoreFixture>();
            QVERIFY(m_core->startCore());
            QVERIFY(m_core->addLocalChainWallet(QStringLiteral("http://127.0.0.1:9"),
                                                "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80"));
        }
        // Declared before the wallet, which keeps a pointer to it, so that it is destroyed after
        // the wallet.
        TellingSheets sheets;
        EvmAddressWallet wallet({m_core->data.get(), m_core->chainData.get(), m_core->config.get(), &sheets});
        const PageRequester requester{QStringLiteral("https://dapp.example"), {}};
        // The origin has to be connected first, because the rows are about requests of a connected
        // page. TellingSheets agrees to the connection without noting it, so told and asked are
        // still empty when the request under test begins.
        QCOMPARE(qv::test::await(wallet.requestAccounts(requester)).size(), 1);
        const QString before = AppStrings::language();
        AppStrings::setLanguage(language);
        // The language is global to the program, and a failing check returns from the function
        // early. The guard puts the old language back on either way out, so a Chinese row does not
        // change the texts of later tests.
        const auto back = qScopeGuard([&before] { AppStrings::setLanguage(before); });
        const auto parsed = qv::json::parse(request);
        QVERIFY(parsed);
        const auto [answered, message] = qv::test::await(askWallet(&wallet, requester, method, *parsed));
        QCOMPARE(answered, code);
        QCOMPARE(sheets.told + sheets.asked, QStringList{shown});
        // Rows that end in a sheet give an empty page text, which every message contains, so for
        // them this check does not limit the wording.
        QVERIFY2(message.contains(page), qPrintable(message));
    }

    void requestTable_data()
    {
        QTest::addColumn<QString>("request");
        // A FakeWallet::Outcome as int. A row with 0 and an error script shows a refusal that
        // comes from the host or from reading the request, not from a scripted failure.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("scripts");
        // The script expected ahead of the answer to a chain request. Its address is the one
        // connected for the origin, in lower case, not the wallet's mixed-case address().
        const QString cfg = QStringLiteral("window.ethereum.setConfig({ethereum: {chainId: \"0x38\", rpcUrl: "
                                           "\"http://127.0.0.1:8545\", address: \"0xabc\"}})");
        QTest::newRow("accounts") << "[{\"id\":3,\"name\":\"requestAccounts\",\"params\":{},\"network\":\"ethereum\"}]" << 0
                                  << QStringList{QStringLiteral("window.ethereum.sendResponse(3, [\"0xabc\"])")};
        // Differs from the row above only in the missing params: an empty object is accepted, no
        // object at all is -32602.
        QTest::newRow("accounts without params")
            << "[{\"id\":4,\"name\":\"requestAccounts\",\"network\":\"ethereum\"}]" << 0
            << QStringList{QStringLiteral("window.ethereum.sendError(4, {\"message\":\"Invalid parameters\",\"code\":-32602,\"data\":null})")};
        QTest::newRow("unknown name with id")
            << "[{\"id\":9,\"name\":\"fly\",\"params\":{},\"network\":\"ethereum\"}]" << 0
            << QStringList{QStringLiteral("window.ethereum.sendError(9, {\"message\":\"The method is not supported by the Provider\",\"code\":-32601,\"data\":null})")};
        // The missing id is reported before the unknown name: -32600 here against -32601 in the
        // row above. With no id to answer to, the error goes to 0.
        QTest::newRow("unknown name without id")
            << "[{\"name\":\"fly\",\"params\":{},\"network\":\"ethereum\"}]" << 0
            << QStringList{QStringLiteral("window.ethereum.sendError(0, {\"message\":\"Invalid request\",\"code\":-32600,\"data\":null})")};
        // The name is one the host knows, so the network alone causes the refusal. The reply still
        // goes to the object of the network the page named.
        QTest::newRow("other network")
            << "[{\"id\":5,\"name\":\"requestAccounts\",\"params\":{},\"network\":\"solana\"}]" << 0
            << QStringList{QStringLiteral("window.solana.sendError(5, {\"message\":\"The method is not supported by the Provider\",\"code\":-32601,\"data\":null})")};
        QTest::newRow("sheet declined")
            << "[{\"id\":6,\"name\":\"signPersonalMessage\",\"params\":{\"data\":\"0x68\",\"address\":\"0xabc\",\"originalMethod\":\"personal_sign\"},\"network\":\"ethereum\"}]"
            << int(FakeWallet::Outcome::reject)
            << QStringList{QStringLiteral("window.ethereum.sendError(6, {\"message\":\"User rejected the request\",\"code\":4001,\"data\":null})")};
        // The raw field is a number where text is needed, and this fails while the request is
        // read. Such failures reach the page as a plain string starting with "Exception: ", while
        // a ProviderRPCError becomes an object with message, code and data.
        QTest::newRow("raw of another type")
            << "[{\"id\":7,\"name\":\"signTypedMessage\",\"params\":{\"data\":\"0x\",\"address\":\"0xabc\",\"raw\":5,\"originalMethod\":\"eth_signTypedData\"},\"network\":\"ethereum\"}]"
            << 0 << QStringList{QStringLiteral("window.ethereum.sendError(7, \"Exception: Unsupported raw type: int\")")};
        QTest::newRow("failure text escaped")
            << "[{\"id\":8,\"name\":\"signTransaction\",\"params\":{\"to\":\"0x1\"},\"network\":\"ethereum\"}]"
            << int(FakeWallet::Outcome::fail)
            << QStringList{QStringLiteral("window.ethereum.sendError(8, \"Exception: boom \\\"quoted\\\"\\nline\")")};
        // A library's failure reaches the page as a plain reason, not in the
        // library's words ("[json.exception.out_of_range.403] key ...").
        QTest::newRow("library failure in plain words")
            << "[{\"id\":15,\"name\":\"signTypedMessage\",\"params\":{\"data\":\"{}\",\"address\":\"0xabc\",\"originalMethod\":\"eth_signTypedData_v4\"},\"network\":\"ethereum\"}]"
            << int(FakeWallet::Outcome::library)
            << QStringList{QStringLiteral("window.ethereum.sendError(15, \"Exception: the request could not be read\")")};
        QTest::newRow("transaction") << "[{\"id\":10,\"name\":\"signTransaction\",\"params\":{\"to\":\"0x1\"},\"network\":\"ethereum\"}]" << 0
                                     << QStringList{QStringLiteral("window.ethereum.sendResponse(10, \"0xhash\")")};
        // The lists are compared in order, so the configuration has to come before the answer: the
        // page has the new chain set when its request is answered.
        QTest::newRow("switch chain pushes config first")
            << "[{\"id\":11,\"name\":\"switchEthereumChain\",\"params\":{\"chainId\":\"0x38\"},\"network\":\"ethereum\"}]" << 0
            << QStringList{cfg, QStringLiteral("window.ethereum.sendResponse(11, null)")};
        // The wallet throws on an id without digits, so only the error is sent and no
        // configuration goes ahead of it.
        QTest::newRow("switch to no chain id")
            << "[{\"id\":12,\"name\":\"switchEthereumChain\",\"params\":{\"chainId\":\"0x\"},\"network\":\"ethereum\"}]" << 0
            << QStringList{QStringLiteral("window.ethereum.sendError(12, {\"message\":\"Invalid parameters\",\"code\":-32602,\"data\":null})")};
        // The configuration still says 0x38 although 0x89 was added, because it is built from the
        // wallet's chainId() and the fake does not change that.
        QTest::newRow("add chain")
            << "[{\"id\":13,\"name\":\"addEthereumChain\",\"params\":{\"chainId\":\"0x89\",\"rpcUrls\":[\"https://r\"],\"chainName\":\"P\",\"nativeCurrency\":{\"name\":\"M\",\"decimals\":18,\"symbol\":\"M\"}},\"network\":\"ethereum\"}]"
            << 0 << QStringList{cfg, QStringLiteral("window.ethereum.sendResponse(13, null)")};
        // The network name becomes part of the script text after "window.", so a name that would
        // close the expression and add a call of its own is replaced by "unknown".
        QTest::newRow("network name is not script")
            << "[{\"id\":14,\"name\":\"x\",\"params\":{},\"network\":\"a);alert(1\"}]" << 0
            << QStringList{QStringLiteral("window.unknown.sendError(14, {\"message\":\"The method is not supported by the Provider\",\"code\":-32601,\"data\":null})")};
        // A call with an empty argument list is dropped without a reply, since there is neither an
        // id nor a network to answer to.
        QTest::newRow("no arguments") << "[]" << 0 << QStringList{};
    }

    void requestTable()
    {
        QFETCH(QString, request);
        QFETCH(int, outcome);
        QFETCH(QStringList, scripts);
        FakeWallet wallet;
        // Has to be set before run, as the fake reads it during the call.
        wallet.outcome = FakeWallet::Outcome(outcome);
        QCOMPARE(run(wallet, request), scripts);
    }

    // eth_accounts and eth_chainId of a page are what the wallet says for
    // its origin: the connected account or none, the chain now and the node
    // of that chain (where the page's reads go).
    void walletState_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("script");
        QTest::newRow("connected origin")
            << "https://dapp.example"
            << "window.ethereum.sendResponse(21, {\"chainId\":\"0x38\",\"rpcUrl\":\"http://127.0.0.1:8545\",\"accounts\":[\"0xabc\"]})";
        QTest::newRow("same host, another port")
            << "https://dapp.example:8443" << "window.ethereum.sendResponse(21, {\"chainId\":\"0x38\",\"rpcUrl\":\"http://127.0.0.1:8545\",\"accounts\":[]})";
        // "null" is how a browser writes an opaque origin. It gets the chain and node like the
        // others, but no account.
        QTest::newRow("page without origin") << "null" << "window.ethereum.sendResponse(21, {\"chainId\":\"0x38\",\"rpcUrl\":\"http://127.0.0.1:8545\",\"accounts\":[]})";
    }
    void walletState()
    {
        QFETCH(QString, origin);
        QFETCH(QString, script);
        FakeWallet wallet;
        // The expected list has one entry, so a configuration script pushed beside the answer
        // would fail the test too.
        QCOMPARE(run(wallet, "[{\"id\":21,\"name\":\"walletState\",\"params\":{},\"network\":\"ethereum\"}]", origin),
                 QStringList{script});
        QVERIFY(wallet.calls.isEmpty()); // no sheet, no wallet call
    }

    // A stop while a request is being made ready for signing is answered at
    // once, not when the work gets to it: here the work has not even begun
    // (every thread of the pool is held), yet the stop ends the request.
    void stopWhileMadeReadyIsAnsweredAtOnce()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        auto held = std::make_shared<QSemaphore>();
        // One blocked job for each thread the pool may have, so that work queued afterwards cannot
        // start until the semaphore is released. Each job holds its own share of the semaphore,
        // which keeps it alive while they wait.
        for (int i = 0; i < threads; ++i)
            pool->start([held] { held->acquire(); });
        // Gives back one permit for each blocked job and waits for the pool to empty, also when a
        // check fails early. Without it the global pool's threads would stay blocked, and whatever
        // waits for that pool later would hang.
        const auto release = qScopeGuard([&] {
            held->release(threads);
            pool->waitForDone();
        });
        // Complete, valid typed data, so the only way for this request to end in an error is the
        // stop.
        EthSignMessage request;
        request.raw = QStringLiteral(R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],)"
                                     R"("T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":1}})");
        request.originalMethod = QStringLiteral("eth_signTypedData_v4");
        std::function<void()> stop;
        // Empty while the request is under way. Afterwards it holds "made ready" or the key of the
        // refusal, so an unwanted success shows up as a wrong text and not as a timeout.
        std::optional<QString> error;
        // The lambda captures nothing and takes all it needs as parameters: captures would vanish
        // with the temporary lambda, while parameters are kept in the coroutine's frame. The two
        // pointers lead to locals declared before the task, which outlive it.
        auto task = [](EthSignMessage r, std::function<void()> *s, std::optional<QString> *out) -> QCoro::Task<void> {
            ConfirmProgress noProgress;
            auto making = EvmAddressWallet::signInputAway(std::move(r), noProgress, s);
            const auto [input, why] = co_await making;
            *out = input ? QStringLiteral("made ready") : why.key;
        }(request, &stop, &error);
        // The task runs at once up to its first suspension, so the stop function must be filled in
        // by the time the call returns. The next check shows that the request is still waiting.
        QVERIFY(stop);
        QVERIFY(!error);
        stop();
        // Waits with the event loop running, so that the coroutine can resume. The guard has not
        // released the pool yet, so the answer cannot come from the work itself.
        QTRY_COMPARE(error, std::optional<QString>(QString::fromLatin1(kTypedDataStopped)));
    }

    // The log names a request's method and origin; what is signed and the
    // signature only in debug builds.
    void logKeepsContentOut()
    {
        FakeWallet wallet;
        QStringList lines;
        qv::log::setSink([&lines](const QString &line) { lines << line; });
        run(wallet, "[{\"id\":6,\"name\":\"signPersonalMessage\",\"params\":{\"data\":\"0x7365637265742d74657874\","
                    "\"address\":\"0xabc\",\"originalMethod\":\"personal_sign\"},\"network\":\"ethereum\"}]");
        // The first run succeeds and could leak the signature, the second fails and could leak the
        // failure's text. Both paths are logged before the lines are checked.
        wallet.outcome = FakeWallet::Outcome::fail;
        run(wallet, "[{\"id\":7,\"name\":\"signPersonalMessage\",\"params\":{\"data\":\"0x7365637265742d74657874\","
                    "\"address\":\"0xabc\",\"originalMethod\":\"personal_sign\"},\"network\":\"ethereum\"}]");
        // Taken off before the checks, because the sink holds lines by reference and a failing
        // check returns at once, which would leave it pointing at a list that is gone.
        qv::log::setSink(nullptr);
        const QString all = lines.join(u'\n');
        // This must hold in every build. It also shows that the sink received something, without
        // which the checks for missing content below would pass on an empty log.
        QVERIFY2(all.contains(QLatin1String("signPersonalMessage https://dapp.example")), qPrintable(all));
        if (qv::log::debugBuild())
            return;
        QVERIFY2(!all.contains(QLatin1String("7365637265742d74657874")), qPrintable(all));
        QVERIFY2(!all.contains(QLatin1String("0xsig")), qPrintable(all));
        QVERIFY2(!all.contains(QLatin1String("boom")), qPrintable(all));
    }

    void unknownChainGivesNoConfig()
    {
        FakeWallet wallet;
        wallet.chainKnown = false;
        // "137" is well formed, so the request gets past parsing and fails only because the wallet
        // does not know the chain. A single script is expected: the error, with no configuration
        // before it.
        const QStringList scripts = run(wallet, "[{\"id\":2,\"name\":\"switchEthereumChain\",\"params\":{\"chainId\":\"137\"},\"network\":\"ethereum\"}]");
        QCOMPARE(scripts, QStringList{QStringLiteral("window.ethereum.sendError(2, {\"message\":\"Unrecognized chain ID\",\"code\":4902,\"data\":null})")});
    }

    // A page that never connected learns no address: neither from the init
    // script (which every page gets, and can re-run against objects of its
    // own) nor from the configuration pushed after a chain switch.
    void unconnectedPageGetsNoAddress()
    {
        FakeWallet wallet;
        Web3Provider provider(wallet);
        // The callback does nothing, as the test only looks at the script the provider holds after
        // loading.
        provider.load([](const QString &) {});
        QVERIFY(!provider.initScript().contains(QLatin1String("abc"), Qt::CaseInsensitive));
        QVERIFY(provider.initScript().contains(QLatin1String("address: \"\"")));
        // Both methods push the configuration, so both are tried. One params object serves the
        // two: the switch goes by chainId, and the other fields are those the "add chain" row
        // sends.
        for (const char *name : {"switchEthereumChain", "addEthereumChain"}) {
            const QString request =
                QStringLiteral("[{\"id\":2,\"name\":\"%1\",\"params\":{\"chainId\":\"0x38\",\"rpcUrls\":[\"https://r\"],"
                               "\"chainName\":\"P\",\"nativeCurrency\":{\"name\":\"M\",\"decimals\":18,\"symbol\":\"M\"}},"
                               "\"network\":\"ethereum\"}]")
                    .arg(QLatin1String(name));
            // FakeWallet knows no account for this origin, so the pushed configuration must carry
            // an empty address, although the wallet itself has one.
            const QStringList scripts = run(wallet, request, QStringLiteral("https://other.example"));
            QCOMPARE(scripts.size(), 2);
            QCOMPARE(scripts.first(), QStringLiteral("window.ethereum.setConfig({ethereum: {chainId: \"0x38\", rpcUrl: "
                                                     "\"http://127.0.0.1:8545\", address: \"\"}})"));
        }
    }

    // Only web pages (http, https) can ask to connect: a local file shares
    // no host the user could judge.
    void onlyWebOriginsConnect_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("web");
        QTest::newRow("file") << "file://" << false;
        QTest::newRow("file with a path") << "file:///home/u/page.html" << false;
        QTest::newRow("opaque") << "null" << false;
        QTest::newRow("none") << "" << false;
        QTest::newRow("data") << "data:text/html,x" << false;
        QTest::newRow("qrc") << "qrc://x" << false;
        QTest::newRow("https") << "https://dapp.example" << true;
        // The scheme decides, not the host or the port: a plain http page on the local machine may
        // ask as well.
        QTest::newRow("http with a port") << "http://127.0.0.1:5000" << true;
    }
    void onlyWebOriginsConnect()
    {
        QFETCH(QString, origin);
        QFETCH(bool, web);
        EvmAddressWallet wallet({}); // no account: a web page gets 4103 past the origin check
        QStringList scripts;
        QCoro::waitFor(handleInjectedCall(wallet, QStringLiteral("[{\"id\":1,\"name\":\"requestAccounts\",\"params\":{},\"network\":\"ethereum\"}]"),
                                          PageRequester{origin, {}}, [&](const QString &script) { scripts << script; }));
        // A refused origin is answered too, with one error, so the page's request does not stay
        // open.
        QCOMPARE(scripts.size(), 1);
        QVERIFY2(scripts.first().contains(web ? QLatin1String("\"code\":4103") : QLatin1String("page has no web origin")),
                 qPrintable(scripts.first()));
    }

    void requesterOriginComesFromTheEngine()
    {
        FakeWallet wallet;
        // The page claims an origin of its own in params. The wallet must be given the one in
        // PageRequester, which the caller supplies, and the claim must have no effect.
        run(wallet, "[{\"id\":1,\"name\":\"requestAccounts\",\"params\":{\"origin\":\"https://evil.example\"},\"network\":\"ethereum\"}]",
            QStringLiteral("http://127.0.0.1:5000"));
        QCOMPARE(wallet.calls, QStringList{QStringLiteral("requestAccounts:http://127.0.0.1:5000")});
    }

    // A page's transaction object: quantities in hex (or plain integers),
    // one kind of fee; "legacy" when type 0x0 or a gas price says so.
    // What the wallet reads of a page's transaction before its sheet: the
    // value in wei (a hex quantity, decimal digits or a JSON integer), the
    // data and the chain. Keys it does not read refuse nothing, whatever
    // they hold (a page's Send form sends type 0x0 with "gasPrice": "").
    void transactionParams_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("outcome"); // the value read, in wei, or the refusal's key
        // 0x2386f26fc10000 is 10^16, written out in full because the outcome is compared as
        // decimal text.
        QTest::newRow("hex value") << R"({"to":"0x1","value":"0x2386f26fc10000"})" << "10000000000000000";
        QTest::newRow("integers and nulls") << R"({"value":5,"gas":null,"nonce":0})" << "5";
        QTest::newRow("no value") << R"({"to":"0x1"})" << "0";
        QTest::newRow("decimal digits") << R"({"value":"100"})" << "100";
        // 10^20 lies above the largest 64-bit number, about 1.8 * 10^19, so the value has to be
        // held in a wider integer.
        QTest::newRow("decimal digits above 64 bits") << R"({"value":"100000000000000000000"})" << "100000000000000000000";
        QTest::newRow("page form defaults") << R"({"value":"0x0","data":"","type":"0x0","gasPrice":""})" << "0";
        QTest::newRow("unread keys of any form")
            << R"({"value":"0x1","gas":"21000","gasLimit":true,"gasPrice":"1.5","maxFeePerGas":"abc",)"
               R"("maxPriorityFeePerGas":"-0x1","nonce":"0x","type":"0x1","accessList":"none"})"
            << "1";
        // The two kinds of fee contradict each other but are not read. The outcome 0 is only the
        // value, which the object leaves out.
        QTest::newRow("both kinds of fee") << R"({"gasPrice":"0x1","maxFeePerGas":"0x1","type":"0x2"})" << "0";
        QTest::newRow("fraction text") << R"({"value":"0.0123"})" << "web3.reason.txValue";
        QTest::newRow("fraction number") << R"({"value":0.5})" << "web3.reason.txValue";
        QTest::newRow("negative text") << R"({"value":"-1"})" << "web3.reason.txValue";
        QTest::newRow("negative number") << R"({"value":-1})" << "web3.reason.txValue";
        QTest::newRow("signed digits") << R"({"value":"+5"})" << "web3.reason.txValue";
        QTest::newRow("digits with blanks") << R"({"value":" 100"})" << "web3.reason.txValue";
        QTest::newRow("words") << R"({"value":"ten"})" << "web3.reason.txValue";
        // An empty value is refused, while a missing one counts as 0. For data both forms mean no
        // data, as the rows further down show.
        QTest::newRow("empty value") << R"({"value":""})" << "web3.reason.txValue";
        QTest::newRow("bare 0x value") << R"({"value":"0x"})" << "web3.reason.txValue";
        QTest::newRow("boolean value") << R"({"value":true})" << "web3.reason.txValue";
        QTest::newRow("chain as hex") << R"({"chainId":"0x7a69"})" << "0";
        // Stricter than parseEip155ChainId, which takes decimal text such as "56": in a
        // transaction the chain as text has to be hex.
        QTest::newRow("chain as decimal text") << R"({"chainId":"31337"})" << "web3.reason.txChainId";
        QTest::newRow("chain as fraction") << R"({"chainId":1.5})" << "web3.reason.txChainId";
        // Three hex digits are one and a half bytes, so the text cannot be turned into data.
        QTest::newRow("odd data") << R"({"data":"0x123"})" << "web3.reason.txData";
        QTest::newRow("data without 0x") << R"({"data":"abcd"})" << "web3.reason.txData";
        QTest::newRow("data not text") << R"({"data":12})" << "web3.reason.txData";
        QTest::newRow("no data as empty text") << R"({"data":""})" << "0";
        QTest::newRow("bare 0x data") << R"({"data":"0x"})" << "0";
        // Any size the node takes (a long pattern stopped matching near 21 KB).
        QTest::newRow("100 KB of data") << QStringLiteral(R"({"data":"0x%1"})").arg(QString(200000, u'c')) << "0";
        // The fault stands after 200000 good digits, so a check that stops early or looks only at
        // the start would accept it.
        QTest::newRow("100 KB with one bad byte at the end")
            << QStringLiteral(R"({"data":"0x%1zz"})").arg(QString(200000, u'c')) << "web3.reason.txData";
        QTest::newRow("not an object") << R"([1])" << "web3.reason.txNotObject";
    }
    void transactionParams()
    {
        QFETCH(QString, params);
        QFETCH(QString, outcome);
        RefusalReason error;
        // The parsed text is used without a check, so each row has to hold valid JSON, even the
        // one that is not an object.
        const auto read = TransactionParams::read(*qv::json::parse(params), &error);
        // The prefix tells the two meanings of the column apart: a key means read must return
        // nothing and name that reason, anything else is the value in decimal.
        if (outcome.startsWith(QLatin1String("web3.reason."))) {
            QVERIFY(!read);
            QCOMPARE(error.key, outcome);
            // Said in words in both languages.
            QVERIFY(!AppStrings::text(QStringLiteral("en"), error.key).isEmpty());
            QVERIFY(!AppStrings::text(QStringLiteral("zh"), error.key).isEmpty());
        } else {
            QVERIFY2(read, qPrintable(error.english()));
            QCOMPARE(QString::fromStdString(read->value.str()), outcome);
        }
    }

    void chainIds()
    {
        // 0x38 is 3*16 + 8 = 56. Blanks around a chain id are ignored, unlike those around a
        // transaction's value.
        for (const QString &t : {QStringLiteral("0x38"), QStringLiteral("56"), QStringLiteral(" 0x38 ")})
            QCOMPARE(parseEip155ChainId(t), std::optional<quint64>(56));
        QVERIFY(!parseEip155ChainId(QStringLiteral("0x")));
        QVERIFY(!parseEip155ChainId(QStringLiteral("abc")));
        // One form for pages: lower-case hex (pages compare it as text).
        QCOMPARE(chainIdHex(56), QStringLiteral("0x38"));
        // 0x7a6a contains letters, which 0x38 does not, so only this line would notice upper-case
        // output.
        QCOMPARE(chainIdHex(31338), QStringLiteral("0x7a6a"));
    }

    // The example of EIP-712 itself.
    void eip712MailDigest()
    {
        const auto typed = qv::json::parse(QByteArray(kMailTypedData));
        QVERIFY(typed);
        const auto digest = eip712Digest(*typed, true);
        QVERIFY(digest);
        // The length is given because the digest is raw bytes and may contain a zero, which would
        // otherwise end the text.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest->data()), 32).toHex(),
                 QByteArray("be609aee343fb3c4b28e1df9e632fca64fcfaede20f02e86244efddf30957bd2"));
        // Version 3 refuses arrays; a missing field fails.
        Json withArray = *typed;
        // Two pairs that begin with a string are read by the JSON library as an object, so this
        // adds one field named cc. The array in the message is left empty: with the flag false the
        // type alone is enough to refuse it, and with true the same data is accepted.
        withArray["types"]["Mail"].push_back(Json{{"name", "cc"}, {"type", "Person[]"}});
        withArray["message"]["cc"] = Json::array();
        QVERIFY(!eip712Digest(withArray, false));
        QVERIFY(eip712Digest(withArray, true));
        Json missing = *typed;
        missing["message"].erase("contents");
        RefusalReason error;
        // The reason has to name the field, so the check looks for its name instead of comparing
        // the whole sentence.
        QVERIFY(!eip712Digest(missing, true, &error));
        QVERIFY(error.english().contains(QLatin1String("contents")));
    }

    // Typed data that misses a part is refused naming the part in plain
    // words (the JSON reader's text reached the screen and the page).
    void typedDataRefusalsInPlainWords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // Each row leaves out one of the four parts and keeps the other three, so the part named
        // in the reason cannot be mistaken.
        QTest::newRow("no primaryType") << R"({"types":{"T":[]},"domain":{},"message":{}})" << "typed data has no primaryType";
        QTest::newRow("no domain") << R"({"types":{"T":[]},"primaryType":"T","message":{}})" << "typed data has no domain";
        QTest::newRow("no types") << R"({"primaryType":"T","domain":{},"message":{}})" << "typed data has no types";
        QTest::newRow("no message") << R"({"types":{"T":[]},"primaryType":"T","domain":{}})" << "typed data has no message";
    }
    void typedDataRefusalsInPlainWords()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        // The fields are filled by position: data comes first, and the typed JSON is given again
        // as the fourth, raw. A field added to EthSignMessage in between would shift them without
        // a word if the types still fit.
        EthSignMessage request{typed, QStringLiteral("0xabc"), {}, typed, QStringLiteral("V4"),
                               QStringLiteral("eth_signTypedData_v4")};
        RefusalReason error;
        QVERIFY(!EvmAddressWallet::signInput(request, &error));
        QCOMPARE(error.english(), reason);
    }

    // The chain a typed-data request is for is read from its domain (a
    // number, or its text), for the wallet to hold it against its own,
    // whether the domain's type declares chainId or not (a domain naming
    // chain 1 whose type left chainId out was signed on any chain).
    void typedDataDomainChain_data()
    {
        QTest::addColumn<QString>("domainType"); // the EIP712Domain fields; empty: none declared
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("chain"); // empty: none named; "refused": unreadable
        const QString name = QStringLiteral(R"([{"name":"name","type":"string"}])");
        // An empty first column leaves EIP712Domain out of the types altogether, which is a
        // different case from declaring it without chainId.
        QTest::newRow("number") << QString() << R"({"chainId":1})" << "1";
        QTest::newRow("hex text") << QString() << R"({"chainId":"0x7a69"})" << "31337";
        QTest::newRow("decimal text") << QString() << R"({"chainId":"137"})" << "137";
        QTest::newRow("none") << QString() << R"({"name":"N"})" << QString();
        QTest::newRow("declared") << R"([{"name":"chainId","type":"uint256"}])" << R"({"chainId":5})" << "5";
        QTest::newRow("not declared") << name << R"({"name":"N","chainId":1})" << "1";
        QTest::newRow("not declared, as text") << name << R"({"name":"N","chainId":"0x89"})" << "137";
        // Null counts as no chain named, while the unreadable text of the next row refuses the
        // request. Treating that text as none would let it past the wallet's comparison.
        QTest::newRow("not declared, null") << name << R"({"name":"N","chainId":null})" << QString();
        QTest::newRow("not declared, unreadable") << name << R"({"name":"N","chainId":"one"})" << "refused";
    }
    void typedDataDomainChain()
    {
        QFETCH(QString, domainType);
        QFETCH(QString, domain);
        QFETCH(QString, chain);
        // The comma belongs to this piece, because the type T follows it in the template. With no
        // domain type the piece is empty and the JSON stays valid.
        const QString types = domainType.isEmpty() ? QString() : QStringLiteral(R"("EIP712Domain":%1,)").arg(domainType);
        const QString typed =
            QStringLiteral(R"({"types":{%1"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":%2,"message":{"v":1}})")
                .arg(types, domain);
        EthSignMessage request{typed, QStringLiteral("0xabc"), {}, typed, QStringLiteral("V4"),
                               QStringLiteral("eth_signTypedData_v4")};
        RefusalReason error;
        const auto input = EvmAddressWallet::signInput(request, &error);
        if (chain == QLatin1String("refused")) {
            QVERIFY(!input);
            QCOMPARE(error.key, QStringLiteral("web3.reason.domainChainUnreadable"));
            return;
        }
        QVERIFY2(input, qPrintable(error.english()));
        // An absent chain is turned into an empty string to match the column. The id is compared
        // as decimal text, so "0x89" in the domain is expected as "137".
        QCOMPARE(input->domainChainId ? QString::fromStdString(input->domainChainId->str()) : QString(), chain);
    }

    void signInputs()
    {
        EthSignMessage text{QStringLiteral("hello"), QStringLiteral("0xabc"), {}, {}, {}, QStringLiteral("personal_sign")};
        EthSignMessage hex = text;
        hex.data = QStringLiteral("0x68656c6c6f");
        // Text and its 0x form must give the same five bytes, so a page can send either and the
        // same message is signed.
        QCOMPARE(EvmAddressWallet::signInput(text)->bytes, QByteArray("hello"));
        QCOMPARE(EvmAddressWallet::signInput(hex)->bytes, QByteArray("hello"));
        // No digest here means that bytes is the message itself. For typed data further down,
        // digest is set and bytes is the hash.
        QVERIFY(!EvmAddressWallet::signInput(hex)->digest);

        EthSignMessage ethSign = hex;
        ethSign.originalMethod = QStringLiteral("eth_sign");
        QVERIFY(!EvmAddressWallet::signInput(ethSign)); // isEthSign absent: nothing is signed
        ethSign.isEthSign = true;
        QCOMPARE(EvmAddressWallet::signInput(ethSign)->bytes, QByteArray("hello"));

        // v4 signs the digest computed here, whatever digest the page claims.
        EthSignMessage v4{QStringLiteral("0x") + QString(64, QLatin1Char('0')), QStringLiteral("0xabc"), {},
                          QString::fromUtf8(kMailTypedData), QStringLiteral("V4"), QStringLiteral("eth_signTypedData_v4")};
        // The digest expected is the one eip712MailDigest computes from the same text, so raw is
        // what counts, and the zeros in data are ignored.
        const auto input = EvmAddressWallet::signInput(v4);
        QVERIFY(input && input->digest);
        QCOMPARE(input->bytes.toHex(), QByteArray("be609aee343fb3c4b28e1df9e632fca64fcfaede20f02e86244efddf30957bd2"));
        EthSignMessage other = v4;
        other.originalMethod = QStringLiteral("eth_signTypedData_v9");
        // Everything but the method name is still valid, the version "V4" included, so the unknown
        // name alone has to refuse the request.
        QVERIFY(!EvmAddressWallet::signInput(other));
    }

    // personal_ecRecover answers who signed, never the wallet's own address,
    // in lower case as eth_accounts gives the account (pages compare them).
    void ecRecoverFindsTheSigner()
    {
        const auto key = qv::wallet::CorePrivateKey::fromHex(
            "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
        QVERIFY(key);
        const auto signature = qv::wallet::signPersonalMessage(key.value(), qv::wallet::bytesOf(QByteArray("hello")));
        QVERIFY(signature);
        // A signature is 65 bytes, so this text has 2 + 130 = 132 characters. The length is passed
        // because the bytes may include a zero.
        const QString hex =
            QStringLiteral("0x") + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature.value().data()), 65).toHex());
        const QString signer = QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266");
        QCOMPARE(EvmAddressWallet::recoverPersonalSigner({hex, QStringLiteral("0x68656c6c6f")}), signer);
        QCOMPARE(EvmAddressWallet::recoverPersonalSigner({hex, QStringLiteral("hello")}), signer);
        const QString other = EvmAddressWallet::recoverPersonalSigner({hex, QStringLiteral("hellO")});
        // Recovery from another message does not fail but yields some other address, so a caller
        // learns of a mismatch only by comparing the result with the expected signer.
        QVERIFY(!other.isEmpty() && other != signer);
        // 130 characters are "0x" and 128 digits, or 64 bytes: one short of a signature. This and
        // the text that is not hex give an empty string, not an exception.
        QCOMPARE(EvmAddressWallet::recoverPersonalSigner({hex.left(130), QStringLiteral("hello")}), QString());
        QCOMPARE(EvmAddressWallet::recoverPersonalSigner({QStringLiteral("0xzz"), QStringLiteral("hello")}), QString());
    }

    void initScriptCarriesConfig()
    {
        // The address ends in a quote so that the check below can see it escaped; unescaped it
        // would close the string in the script early.
        const QString script = generateWeb3WalletJS(QStringLiteral("0xAbC\""), QStringLiteral("0x38"), QStringLiteral("http://n"));
        QVERIFY(script.contains(QLatin1String("address: \"0xAbC\\\"\"")));
        QVERIFY(script.contains(QLatin1String("chainId: \"0x38\"")));
        QVERIFY(script.contains(QLatin1String("'_qvlifewallethandle_'")));
        QVERIFY(!providerCoreScript().isEmpty());
    }
};

QV_TEST_MAIN(TstInjectedProvider)

} // namespace tst_injected_provider

#include "tst_injected_provider.moc"
