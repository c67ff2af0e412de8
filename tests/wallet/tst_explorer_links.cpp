// Explorer links of a network's browser_url, the built-in explorers, opening
// them in the wallet browser, and the browser's user-agent and injection rules.

#include "app/wallet/services/browser/explorer_links.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QTest>

namespace tst_explorer_links {

using namespace qv::wallet;

namespace {

// Stands in for the wallet browser: it keeps the arguments of each openUrl call and opens nothing,
// so openExplorer can check what reached the browser.
class RecordingBrowser : public WalletBrowser
{
public:
    struct Open
    {
        QString url, title;
        bool skipVerify = false;
    };
    QList<Open> opened;
    // Text of the error that openUrl returns. While it is empty, openUrl succeeds.
    QString failWith;

    // Has no co_await, so it runs to its end without waiting. The call is recorded before failWith
    // is looked at, so a refused open still adds an entry to opened.
    QCoro::Task<Status> openUrl(QString url, QString title, bool skipVerify) override
    {
        opened.append({url, title, skipVerify});
        if (!failWith.isEmpty())
            co_return fail(failWith);
        co_return Status();
    }
};

// Much shorter than a real hash or address. The expected links therefore also show that txUrl and
// addressUrl insert the text as given, without a length check.
const QString kHash = QStringLiteral("0xabc");
const QString kAddr = QStringLiteral("0xdef");

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row.
// Q_OBJECT sits in a source file here, so the moc output has to be included at the end.
class TestExplorerLinks : public QObject
{
    Q_OBJECT
private slots:
    // Rows go from fields that hold a usable URL to fields that fall back to the chain's built-in
    // explorer or yield none. Chain 97 has no built-in entry, so its rows show whether the field
    // alone gave a result.
    void explorerField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("chainId");
        QTest::addColumn<QString>("tx");      // "" : no explorer
        QTest::addColumn<QString>("address");
        QTest::newRow("plain url, one slash removed")
            << QStringLiteral(" https://scan.example/ ") << QStringLiteral("777")
            << QStringLiteral("https://scan.example/tx/0xabc") << QStringLiteral("https://scan.example/address/0xdef");
        // Each {{hash}} in tx_path is replaced, not just the first. The template shapes
        // transaction links only; the address link keeps the standard /address/ path.
        QTest::newRow("array with tx path template")
            << QStringLiteral("[{\"url\":\"https://x.example/\",\"tx_path\":\"/transaction/{{hash}}?v={{hash}}\"}]")
            << QStringLiteral("777") << QStringLiteral("https://x.example/transaction/0xabc?v=0xabc")
            << QStringLiteral("https://x.example/address/0xdef");
        // The first entry wins; the second URL does not show up in either link.
        QTest::newRow("array without tx path")
            << QStringLiteral("[{\"url\":\"https://y.example\"},{\"url\":\"https://z.example\"}]") << QStringLiteral("777")
            << QStringLiteral("https://y.example/tx/0xabc") << QStringLiteral("https://y.example/address/0xdef");
        // A field that is a JSON string is unwrapped, so its quotes do not end up in the link.
        QTest::newRow("json text value") << QStringLiteral("\"https://q.example\"") << QStringLiteral("777")
                                         << QStringLiteral("https://q.example/tx/0xabc")
                                         << QStringLiteral("https://q.example/address/0xdef");
        // Text that does not parse as JSON becomes the base itself. No scheme is added to it.
        QTest::newRow("not json: the text itself") << QStringLiteral("scan.example/") << QStringLiteral("777")
                                                   << QStringLiteral("scan.example/tx/0xabc")
                                                   << QStringLiteral("scan.example/address/0xdef");
        QTest::newRow("empty on bnb chain: built in") << QString() << QStringLiteral("56")
                                                      << QStringLiteral("https://bscscan.com/tx/0xabc")
                                                      << QStringLiteral("https://bscscan.com/address/0xdef");
        QTest::newRow("empty array on ethereum: built in") << QStringLiteral("[]") << QStringLiteral("1")
                                                           << QStringLiteral("https://etherscan.io/tx/0xabc")
                                                           << QStringLiteral("https://etherscan.io/address/0xdef");
        // The base and the path fall back separately: the missing url comes from chain 137, while
        // /t/ still replaces /tx/ for transactions.
        QTest::newRow("array without url keeps its tx path on the built-in base")
            << QStringLiteral("[{\"tx_path\":\"/t/{{hash}}\"}]") << QStringLiteral("137")
            << QStringLiteral("https://polygonscan.com/t/0xabc") << QStringLiteral("https://polygonscan.com/address/0xdef");
        QTest::newRow("empty on an unlisted chain") << QString() << QStringLiteral("97") << QString() << QString();
        // 42 is valid JSON but holds no URL, so it is not used as plain text the way an unparsable
        // field is.
        QTest::newRow("number on an unlisted chain") << QStringLiteral("42") << QStringLiteral("97") << QString()
                                                     << QString();
        // One object, as the custom-network dialog writes it (EvmExplorer).
        QTest::newRow("object on an unlisted chain") << QStringLiteral("{\"url\":\"https://o.example\"}")
                                                     << QStringLiteral("97") << QStringLiteral("https://o.example/tx/0xabc")
                                                     << QStringLiteral("https://o.example/address/0xdef");
        // Entries of an array have to be objects. A bare string is accepted as the whole field but
        // not inside an array.
        QTest::newRow("array of texts on an unlisted chain") << QStringLiteral("[\"https://a.example\"]")
                                                             << QStringLiteral("97") << QString() << QString();
        // Nothing is left once the slash is removed, and an empty base counts as no explorer
        // instead of giving links such as /tx/0xabc.
        QTest::newRow("lone slash") << QStringLiteral("/") << QStringLiteral("97") << QString() << QString();
    }
    void explorerField()
    {
        QFETCH(QString, field);
        QFETCH(QString, chainId);
        QFETCH(QString, tx);
        QFETCH(QString, address);
        const auto parsed = parseExplorerField(field, QStringLiteral("evm"), chainId);
        // The empty tx column doubles as the expectation of no result. QCOMPARE leaves the
        // function on a mismatch, so the links are compared only when presence is as expected.
        QCOMPARE(parsed.has_value(), !tx.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->txUrl(kHash), tx);
            QCOMPARE(parsed->addressUrl(kAddr), address);
        }
    }

    void builtInExplorers()
    {
        // Built-in bases need a scheme and no final slash, because the link paths are appended
        // straight to them. The chain id is passed as the failure message to tell which entry
        // broke.
        for (const char *id : {"1", "56", "137", "42161", "8453", "10", "5216"}) {
            const auto base = defaultExplorerBase(QStringLiteral("evm"), QString::fromLatin1(id));
            QVERIFY2(base && base->startsWith(QLatin1String("https://")) && !base->endsWith(u'/'), id);
        }
        // The chain type counts as well as the id: 56 has an explorer under evm and none under
        // tron.
        QVERIFY(!defaultExplorerBase(QStringLiteral("tron"), QStringLiteral("56")));
        QVERIFY(!parseExplorerField(std::nullopt, QStringLiteral("tron"), QStringLiteral("1")));
        // With no transaction path set, only url is written, which is the object form read by the
        // row for an unlisted chain above.
        QCOMPARE(qv::json::dump(EvmExplorer{QStringLiteral("https://e.example")}.toJson()),
                 std::string("{\"url\":\"https://e.example\"}"));
    }

    void openExplorer()
    {
        RecordingBrowser browser;
        QStringList zh;
        QStringList en;
        auto table = AppLocalizations::load(QStringLiteral("en"));
        QVERIFY(table);
        // Runs the coroutine to its end and stores the notice in both languages. A successful open
        // stores nothing, so the lists hold the failures in call order.
        auto open = [&](WalletBrowser *b, const QString &url) {
            const Notice notice = QCoro::waitFor(openWalletExplorer(b, url));
            if (notice) {
                // Without a string table, the wallet table of the UI language answers.
                zh << noticeText(notice, nullptr);
                en << noticeText(notice, table.value().get());
            }
        };

        open(&browser, QStringLiteral("https://bscscan.com/tx/0x1"));
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0].url, QStringLiteral("https://bscscan.com/tx/0x1"));
        QVERIFY(browser.opened[0].title.isEmpty());
        // Links from the wallet are opened with verification skipped and with an empty title.
        QVERIFY(browser.opened[0].skipVerify);
        QVERIFY(zh.isEmpty());

        // An empty link is refused before the browser is called, so the count stays at one.
        open(&browser, QString());
        QCOMPARE(browser.opened.size(), 1);
        // The browser's own error text does not reach the user: a failed open and a missing
        // browser give the same general notice.
        browser.failWith = QStringLiteral("tab limit");
        open(&browser, QStringLiteral("https://x.example"));
        open(nullptr, QStringLiteral("https://x.example"));
        QCOMPARE(zh, (QStringList{QStringLiteral("没有浏览器链接"), QStringLiteral("无法打开浏览器"),
                                  QStringLiteral("无法打开浏览器")}));
        QCOMPARE(en, (QStringList{QStringLiteral("No explorer link"), QStringLiteral("Unable to open browser"),
                                  QStringLiteral("Unable to open browser")}));
    }

    void userAgent_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("expected");
        const QString iphone = QStringLiteral(
            "Mozilla/5.0 (iPhone; CPU iPhone OS 18_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/18.7 Mobile/15E148 Safari/604.1");
        // This agent already contains Safari/ and is still replaced whole, so being a desktop
        // agent outweighs the rule that leaves Safari agents unchanged.
        QTest::newRow("linux desktop") << QStringLiteral(
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 "
            "Chrome/102.0.5005.177 Safari/537.36") << iphone;
        QTest::newRow("windows desktop") << QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)") << iphone;
        QTest::newRow("already safari") << QStringLiteral("Foo/1 Safari/605") << QStringLiteral("Foo/1 Safari/605");
        // The version comes from the system version, 17_4 becoming 17.4, and goes in before
        // Mobile; the Safari token is added at the end.
        QTest::newRow("iphone with mobile")
            << QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
                              "like Gecko) Mobile/15E148")
            << QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
                              "like Gecko) Version/17.4 Mobile/15E148 Safari/604.1");
        // Without a system version 18.0 is used, and without a Mobile token the version goes at
        // the end, just before Safari.
        QTest::newRow("ipad without mobile or version")
            << QStringLiteral("Mozilla/5.0 (iPad; CPU like Mac OS X) AppleWebKit/605.1.15")
            << QStringLiteral("Mozilla/5.0 (iPad; CPU like Mac OS X) AppleWebKit/605.1.15 Version/18.0 Safari/604.1");
        // Android keeps its own agent: the wv mark is cut out and a Safari token added, but no
        // Version.
        QTest::newRow("android web view")
            << QStringLiteral("Mozilla/5.0 (Linux; Android 14; Pixel 8; wv) AppleWebKit/537.36 Chrome/120.0 Mobile")
            << QStringLiteral("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120.0 Mobile "
                              "Safari/537.36");
        QTest::newRow("android wv elsewhere")
            << QStringLiteral("Mozilla/5.0 (Linux; Android 14; wv; K) Chrome/1")
            << QStringLiteral("Mozilla/5.0 (Linux; Android 14; K) Chrome/1 Safari/537.36");
    }
    void userAgent()
    {
        QFETCH(QString, agent);
        QFETCH(QString, expected);
        QCOMPARE(toSafariUserAgent(agent), expected);
    }

    // A true result means the page gets no web3 injection. Either the host or the path can decide
    // it.
    void injectionSkip_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("skip");
        QTest::newRow("explorer domain") << QStringLiteral("https://etherscan.io/tx/0x1") << true;
        QTest::newRow("explorer subdomain, upper case") << QStringLiteral("https://Testnet.BscScan.com/") << true;
        // A listed domain has to end the host and start at a dot, which also rules out the glued
        // name in the next row.
        QTest::newRow("domain text not as suffix") << QStringLiteral("https://etherscan.io.evil.example/") << false;
        QTest::newRow("domain glued to another name") << QStringLiteral("https://notetherscan.io/") << false;
        QTest::newRow("cloudflare host") << QStringLiteral("https://challenges.cloudflare.com/x") << true;
        // The path alone is enough here, whatever the host.
        QTest::newRow("cdn-cgi path") << QStringLiteral("https://dapp.example/cdn-cgi/challenge") << true;
        QTest::newRow("ordinary dapp") << QStringLiteral("https://app.uniswap.org/swap") << false;
        QTest::newRow("empty") << QString() << false;
        // An address that cannot be parsed matches no rule, so like an empty one it is not
        // skipped.
        QTest::newRow("does not parse") << QStringLiteral("http://[::1") << false;
    }
    void injectionSkip()
    {
        QFETCH(QString, url);
        QFETCH(bool, skip);
        QCOMPARE(shouldSkipWeb3Inject(url), skip);
    }
};

QV_TEST_GUILESS_MAIN(TestExplorerLinks)

} // namespace tst_explorer_links

#include "tst_explorer_links.moc"
