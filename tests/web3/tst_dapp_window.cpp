// The DApp launcher, the container rules, the DApp window page's rules and
// details, and the first-party bridge against a scripted host (no web engine).

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_snack_bar.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/web3/dapp/pkce_util.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/web3/window/dapp_js_bridge.h"
#include "app/web3/window/dapp_web_view_page.h"
#include "app/web3/window/dapp_window_launcher.h"
#include "fake_dapp_bridge_host.h"
#include "platform/log.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <QCoroTask>

// Follows a DApp from launch to a running page without a browser: launcher checks, container
// choice, page rules, then messages through the JavaScript bridge. Two rigs stand in for the
// surroundings: LauncherRig records windows instead of opening them, and BridgeRig collects the
// scripts that DappJsBridge would run in the page. The bridge asks a scripted host for login,
// consent, PIN and payment, and the tests compare the final script text with what the host
// recorded. Launcher coroutines are run to their end with QCoro::waitFor, while bridge answers are
// awaited with QTRY macros. The metatype declarations let the two enums travel through data
// columns.
Q_DECLARE_METATYPE(DappContainerKind)
Q_DECLARE_METATYPE(DappWindowRules::Navigation)

namespace {

// A complete record that the launcher accepts; tests change the one field they are about. Left
// without scopes it counts as thin, and the launcher then asks for the detail first.
DappInfo webDapp(QStringList scopes = {}, QStringList capabilities = {})
{
    DappInfo d;
    d.id = QStringLiteral("d1");
    d.clientId = QStringLiteral("cli_1");
    d.name = QStringLiteral("Swap");
    d.homeUrl = QStringLiteral("https://swap.example/app");
    d.scopes = std::move(scopes);
    d.capabilities = std::move(capabilities);
    return d;
}

// Searches the whole top-level window, since the bar need not be a child of the context itself.
// Sibling widgets are listed in creation order, so the last bar is the newest. With no bar the
// result is empty, which fails a comparison instead of crashing.
QString lastSnack(QWidget *context)
{
    const auto bars = context->window()->findChildren<AppSnackBar *>();
    return bars.isEmpty() ? QString() : bars.last()->text();
}

// Holds the record by value, because the launcher passes a reference that need not outlive the
// call.
struct OpenRecord
{
    DappInfo dapp;
    bool untrusted = false;
};

// The launcher over a recording window registry and a scripted detail.
struct LauncherRig
{
    // Empty stands for a failed detail request.
    std::optional<DappInfo> detail;
    int detailRequests = 0;
    bool windowFails = false;
    QList<OpenRecord> opened;
    // The hooks capture this, so a rig must stay where it was built: the launcher of a copied rig
    // would still write into the first one.
    DappWindowLauncher launcher{hooks()};

    DappWindowLauncher::Hooks hooks()
    {
        DappWindowLauncher::Hooks h;
        // Counts the request, then returns a copy so that the scripted detail can serve later
        // calls. There is no co_await inside, so the answer needs no event loop.
        h.getDetail = [this](QString) -> QCoro::Task<std::optional<DappInfo>> {
            ++detailRequests;
            std::optional<DappInfo> out = detail;
            co_return out;
        };
        // A scripted failure returns before anything is recorded, so opened stays empty then as it
        // does for a refusal.
        h.openWindow = [this](const DappInfo &dapp, bool untrusted, QString *error) {
            if (windowFails) {
                *error = QStringLiteral("boom");
                return false;
            }
            opened << OpenRecord{dapp, untrusted};
            return true;
        };
        return h;
    }
};

// The bridge over the scripted host, with the answers it evaluates.
struct BridgeRig
{
    // Declared before the bridge, which keeps its address: the host is built first and destroyed
    // last. The script and close callbacks write into this rig as well, so it must not be copied.
    FakeDappBridgeHost host;
    QStringList scripts;
    int closes = 0;
    DappJsBridge bridge;

    // The default record whitelists profile and email, enough for an auth request that names no
    // scope.
    explicit BridgeRig(DappInfo dapp = webDapp({QStringLiteral("profile"), QStringLiteral("email")}))
        : bridge(std::move(dapp), &host, [this](const QString &s) { scripts << s; }, [this] { ++closes; })
    {
    }
};

} // namespace

class TstDappWindow : public QObject
{
    Q_OBJECT

private slots:
    // Must run before the data slots, since several of them build their expected texts from the
    // app strings.
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }

    // --- launcher --------------------------------------------------------------------

    void openRefreshesOnlyRecordsWithoutScopes()
    {
        // Three opens share one rig, so the request count and the index into opened keep growing
        // from step to step.
        QWidget context;
        LauncherRig rig;
        // The detail says profile while the first listed record says wallet, so the opened scopes
        // show which of the two was used.
        rig.detail = webDapp({QStringLiteral("profile")});
        QVERIFY(QCoro::waitFor(rig.launcher.open(&context, webDapp({QStringLiteral("wallet")}))));
        QCOMPARE(rig.detailRequests, 0);
        QCOMPARE(rig.opened.size(), 1);
        QCOMPARE(rig.opened[0].dapp.scopes, QStringList{QStringLiteral("wallet")});
        QVERIFY(!rig.opened[0].untrusted);

        // A thin record: one detail request; the detail lacks capabilities,
        // so the listed WEB3 stays and the window is the wallet container.
        QVERIFY(QCoro::waitFor(rig.launcher.open(&context, webDapp({}, {QStringLiteral("WEB3")}))));
        QCOMPARE(rig.detailRequests, 1);
        // Scopes come from the detail, capabilities from the listed record: the two are merged,
        // not swapped as a whole.
        QCOMPARE(rig.opened[1].dapp.scopes, QStringList{QStringLiteral("profile")});
        QCOMPARE(rig.opened[1].dapp.capabilities, QStringList{QStringLiteral("WEB3")});
        QCOMPARE(resolveDappContainerKind(rig.opened[1].dapp, true), DappContainerKind::web3Wallet);

        // A failed detail leaves the record as it was.
        rig.detail.reset();
        // The record has no scopes, so the detail is asked for again and comes back empty. Opening
        // must still succeed, with the record unchanged in every compared field.
        QVERIFY(QCoro::waitFor(rig.launcher.open(&context, webDapp())));
        QCOMPARE(rig.opened[2].dapp, webDapp());
    }

    // Each row breaks one thing in an otherwise acceptable record, so the message shows which
    // check refused it.
    void openRefusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("renderType");
        QTest::addColumn<QString>("homeUrl");
        QTest::addColumn<bool>("windowFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("native") << "DAPP" << "FLUTTER_NATIVE" << "https://a.b/" << false
                                << AppStrings::f(QStringLiteral("dapp.nativeOnly"), {{QStringLiteral("name"), QStringLiteral("Swap")}});
        QTest::newRow("other type") << "GAME" << "H5" << "https://a.b/" << false
                                    << AppStrings::f(QStringLiteral("dapp.typeUnsupported"), {{QStringLiteral("type"), QStringLiteral("GAME")}});
        // FLUTTER_WEB passes the render type check, or the message would not be the one about the
        // missing address.
        QTest::newRow("empty home") << "DAPP" << "FLUTTER_WEB" << "" << false << AppStrings::s(QStringLiteral("dapp.noHomeUrl"));
        // The expected text is the translated one, not the "boom" that the window hook reports.
        QTest::newRow("window fails") << "DAPP" << "H5" << "https://a.b/" << true
                                      << AppStrings::s(QStringLiteral("dapp.openWindowFailed"));
    }

    void openRefusals()
    {
        QFETCH(QString, type);
        QFETCH(QString, renderType);
        QFETCH(QString, homeUrl);
        QFETCH(bool, windowFails);
        QFETCH(QString, message);
        QWidget context;
        LauncherRig rig;
        rig.windowFails = windowFails;
        // Scopes are filled in so that no detail is fetched that could replace the fields set
        // below.
        DappInfo d = webDapp({QStringLiteral("profile")});
        d.type = type;
        d.renderType = renderType;
        d.homeUrl = homeUrl;
        QVERIFY(!QCoro::waitFor(rig.launcher.open(&context, d)));
        QVERIFY(rig.opened.isEmpty());
        // The snack bar is looked up through the same context that was handed to open().
        QCOMPARE(lastSnack(&context), message);
    }

    // The launcher waits for the detail while holding the widget, so it has to notice when the
    // widget dies in between. It must then return false without opening a window or touching the
    // deleted context.
    void openWithContextGoneSaysNothing()
    {
        LauncherRig rig;
        // Has no other owner: the detail hook below deletes it, and the test must not use it
        // afterwards.
        auto *context = new QWidget;
        // The detail arrives after the context went away.
        DappWindowLauncher::Hooks hooks = rig.hooks();
        hooks.getDetail = [context](QString) -> QCoro::Task<std::optional<DappInfo>> {
            delete context;
            co_return std::nullopt;
        };
        // The rig's own launcher took its hooks when it was built, so the changed ones need a new
        // launcher. Its openWindow hook still records into the rig.
        DappWindowLauncher launcher(hooks);
        // The record has no scopes on purpose; with scopes the detail hook would not run and the
        // context would survive.
        QVERIFY(!QCoro::waitFor(launcher.open(context, webDapp())));
        QVERIFY(rig.opened.isEmpty());
    }

    // Accepted links are http or https with a host and no user info. Each of the first three rows
    // breaks one of these.
    void untrustedLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("ftp") << "ftp://a.b/x" << "" << false << "" << "";
        QTest::newRow("no host") << "https:///x" << "" << false << "" << "";
        QTest::newRow("user info") << "https://joe@a.b/x" << "" << false << "" << "";
        // Blanks around the address are cut. The id is "ad-" plus the host, and the host also
        // stands in for the missing name.
        QTest::newRow("blanks, no name") << "  https://news.example/p?q=1  " << "" << true << "ad-news.example"
                                         << "news.example";
        // The scheme may be in capitals, and " Ad " is trimmed to "Ad" for display.
        QTest::newRow("named") << "HTTP://a.b/" << " Ad " << true << "ad-a.b" << "Ad";
    }

    void untrustedLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QFETCH(QString, id);
        QFETCH(QString, shownName);
        QWidget context;
        LauncherRig rig;
        // A plain call, not a coroutine: the record is built from the link itself, with no detail
        // to wait for.
        QCOMPARE(rig.launcher.openUntrusted(&context, url, name), opens);
        if (!opens) {
            QVERIFY(rig.opened.isEmpty());
            QCOMPARE(lastSnack(&context), AppStrings::s(QStringLiteral("dapp.invalidUrl")));
            return;
        }
        QCOMPARE(rig.opened.size(), 1);
        const DappInfo &d = rig.opened[0].dapp;
        QVERIFY(rig.opened[0].untrusted);
        QCOMPARE(d.id, id);
        QCOMPARE(d.name, shownName);
        // A record made from a link carries no client id, scopes or capabilities, so nothing in it
        // can ask for more than an ordinary page.
        QCOMPARE(d.clientId, QString());
        QCOMPARE(d.renderType, QStringLiteral("H5"));
        QVERIFY(d.scopes.isEmpty() && d.capabilities.isEmpty());
        // trustedFromArgs turns the window's arguments into the trust flag: untrusted_web true
        // gives not trusted, which selects the isolated container.
        QCOMPARE(resolveDappContainerKind(d, DappWindowLauncher::trustedFromArgs(Json{{"untrusted_web", true}})),
                 DappContainerKind::web2Isolated);
    }

    // The untrusted flag wins over everything else. The wallet container needs trust, the WEB3
    // capability and a home address together; a trusted record lacking one of the last two gets
    // the bridge container.
    void containerKinds_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("home");
        QTest::addColumn<DappContainerKind>("kind");
        const QStringList web3{QStringLiteral("WEB3")};
        QTest::newRow("untrusted web3") << R"({"untrusted_web":true})" << web3 << "https://a.b/" << DappContainerKind::web2Isolated;
        QTest::newRow("web3") << R"({"untrusted_web":false})" << web3 << "https://a.b/" << DappContainerKind::web3Wallet;
        QTest::newRow("web3 without home") << "{}" << web3 << "" << DappContainerKind::web2Bridge;
        QTest::newRow("flag missing") << "{}" << QStringList() << "https://a.b/" << DappContainerKind::web2Bridge;
        // Only the JSON boolean true marks a window as untrusted. The text "true" and the number 1
        // are read like a missing flag, so both rows end in the bridge container.
        QTest::newRow("flag as text") << R"({"untrusted_web":"true"})" << QStringList() << "https://a.b/"
                                      << DappContainerKind::web2Bridge;
        QTest::newRow("flag as 1") << R"({"untrusted_web":1})" << QStringList() << "https://a.b/" << DappContainerKind::web2Bridge;
    }

    void containerKinds()
    {
        QFETCH(QString, args);
        QFETCH(QStringList, capabilities);
        QFETCH(QString, home);
        QFETCH(DappContainerKind, kind);
        DappInfo d = webDapp({}, capabilities);
        d.homeUrl = home;
        // The parse result is dereferenced unchecked, so each args text in the table must be valid
        // JSON.
        QCOMPARE(resolveDappContainerKind(d, DappWindowLauncher::trustedFromArgs(*qv::json::parse(args))), kind);
    }

    // --- the page's rules and details ----------------------------------------------------

    void titlesAndSubtitles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("pageTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle"); // "-" for none
        // A title equal to the name is not repeated below: the subtitle is the host alone.
        QTest::newRow("title = name") << "Swap" << "https://h.io/x" << "Swap" << "Swap" << "h.io";
        QTest::newRow("no page title") << "Swap" << "https://h.io/x" << "" << "Swap" << "h.io";
        // Once the page brings its own title, the name moves to the subtitle in front of the host,
        // joined by a middle dot.
        QTest::newRow("other page title") << "Swap" << "https://h.io/x" << "Home" << "Home" << "Swap · h.io";
        QTest::newRow("no host") << "Swap" << "" << "Home" << "Home" << "Swap";
        // With neither name nor page title the fallback is "App", and there is no subtitle at all
        // rather than an empty one.
        QTest::newRow("nothing") << "" << "" << "" << "App" << "-";
    }

    void titlesAndSubtitles()
    {
        QFETCH(QString, name);
        QFETCH(QString, home);
        QFETCH(QString, pageTitle);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        DappInfo d = webDapp();
        d.name = name;
        d.homeUrl = home;
        // The title is worked out first because the subtitle depends on it: subtitle() compares
        // the shown title with the name to decide whether the name still needs saying.
        const QString shown = DappWindowRules::title(pageTitle, d);
        QCOMPARE(shown, title);
        QCOMPARE(DappWindowRules::subtitle(shown, d).value_or(QStringLiteral("-")), subtitle);
    }

    void navigations_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<DappWindowRules::Navigation>("decision");
        QTest::newRow("product") << "quorvex://chat/1" << DappWindowRules::Navigation::productScheme;
        QTest::newRow("mail") << "mailto:a@b.c" << DappWindowRules::Navigation::desktop;
        QTest::newRow("tel") << "tel:+1" << DappWindowRules::Navigation::desktop;
        QTest::newRow("sms") << "sms:+1" << DappWindowRules::Navigation::desktop;
        // The product scheme counts only at the start of the address; inside the path of a web
        // page it changes nothing.
        QTest::newRow("web") << "https://a.b/quorvex://" << DappWindowRules::Navigation::allow;
    }

    void navigations()
    {
        QFETCH(QString, url);
        QFETCH(DappWindowRules::Navigation, decision);
        QCOMPARE(DappWindowRules::navigation(url), decision);
    }

    void pageWithoutHomeShowsNotice()
    {
        DappInfo d = webDapp();
        d.homeUrl = QString();
        int closes = 0;
        DappWebViewPage::Hooks hooks;
        // Captures the counter by reference, so it has to be declared before the page and outlive
        // it.
        hooks.closeWindow = [&] { ++closes; };
        DappWebViewPage page(d, true, hooks);
        // Without a home address no web view is created, which also lets this test run with no web
        // engine.
        QVERIFY(!page.webView());
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("dappNoHome")));
        page.back(); // no history: closes
        // Waits instead of checking at once, since the close may be delivered from the event loop.
        QTRY_COMPARE(closes, 1);
    }

    void detailRows_data()
    {
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("renderType");
        QTest::addColumn<QStringList>("values");
        // Without a home address its row is left out, not shown empty: three values here against
        // four in the next row.
        QTest::newRow("undeclared, no home") << QStringList() << "" << "H5"
                                             << QStringList{"H5", "DAPP", "Not declared"};
        // The underscore in FLUTTER_WEB is shown as a blank. {profile} and {join} are placeholders
        // that detailRows() fills with translated text.
        QTest::newRow("scopes") << QStringList{"profile", "x.custom"} << "https://h.io/" << "FLUTTER_WEB"
                                << QStringList{"FLUTTER WEB", "DAPP", "https://h.io/",
                                               QStringLiteral("{profile}{join}x.custom")};
    }

    void detailRows()
    {
        QFETCH(QStringList, scopes);
        QFETCH(QString, home);
        QFETCH(QString, renderType);
        QFETCH(QStringList, values);
        DappInfo d = webDapp(scopes);
        d.homeUrl = home;
        d.renderType = renderType;
        // Titles and the list separator in the language the test runs in.
        for (QString &v : values)
            v.replace(QStringLiteral("{profile}"), DappScopes::title(QStringLiteral("profile")))
                .replace(QStringLiteral("{join}"), AppStrings::s(QStringLiteral("common.enumComma")));
        // The body comes back without a parent, so the caller has to delete it.
        std::unique_ptr<QWidget> body(DappWebViewPage::detailBody(d));
        QStringList shown;
        // The labels share one object name and are compared in the order they are found, so this
        // also pins the order of the rows.
        for (QLabel *l : body->findChildren<QLabel *>(QStringLiteral("dappDetailValue")))
            shown << l->text();
        QCOMPARE(shown, values);
    }

    // --- the bridge --------------------------------------------------------------------

    void getEnvAnswer()
    {
        // Sends three requests before waiting, and the indexes below then also check that answers
        // keep the order of the requests.
        BridgeRig rig;
        // The numeric id 7 comes back as the text "7"; ids are turned into strings on the way.
        rig.bridge.handleMessage(QStringLiteral(R"({"id":7,"method":"getEnv"})"));
        // This id contains a quote. It must be escaped again in the script, or it would end the
        // string there and break the call.
        rig.bridge.handleMessage(QStringLiteral("{\"id\":\"a\\\"b\",\"method\":\"theme\"}"));
        rig.bridge.handleMessage(QStringLiteral(R"({"id":8,"method":"nope"})"));
        QTRY_COMPARE(rig.scripts.size(), 3);
        // The arguments are id, data and error, with null for whichever of the last two does not
        // apply. The leading test for window.quorvex makes the script do nothing on a page without
        // that object. The language is zh-CN although the tests run in English, so it does not
        // follow the language set in initTestCase.
        QCOMPARE(rig.scripts[0], QStringLiteral(R"(window.quorvex && window.quorvex.__onNativeResult("7", )"
                                                R"({"platform":"macos","appName":"Qv.Vuru","theme":"light","language":"zh-CN"}, null);)"));
        QVERIFY(rig.scripts[1].startsWith(QStringLiteral("window.quorvex && window.quorvex.__onNativeResult(\"a\\\"b\", {")));
        QCOMPARE(rig.scripts[2],
                 QStringLiteral(R"(window.quorvex && window.quorvex.__onNativeResult("8", null, "unsupported method: nope");)"));
    }

    // A page's message with a line break cannot forge a log line of its own.
    void logLinesCannotBeForged()
    {
        QStringList lines;
        // The sink is global and refers to the local list. No check may stand between here and the
        // reset below: a failing one returns from the slot and would leave the sink pointing at a
        // dead list.
        qv::log::setSink([&lines](const QString &line) { lines << line; });
        BridgeRig rig;
        rig.bridge.handleMessage(QStringLiteral("not json\n[DappApi] requestDappPayment: forged line, order o1 paid"));
        // Here the break is hidden in JSON escapes and becomes a real CR LF only after parsing, so
        // cleaning the raw message alone would not catch it.
        rig.bridge.handleMessage(QStringLiteral("{\"id\":\"x\\r\\n[DappApi] forged\",\"method\":\"nope\"}"));
        qv::log::setSink(nullptr);
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(u'\n') && !line.contains(u'\r'), qPrintable(line));
            // A forged entry would start with its own tag, so each line has to carry the bridge's
            // prefix.
            QVERIFY2(line.startsWith(QLatin1String("[DappJsBridge] ")), qPrintable(line));
        }
        // The break is kept as a visible backslash and n, so the log still shows what the page
        // sent.
        QVERIFY(lines.first().contains(QLatin1String("not json\\n[DappApi]")));
    }

    // Requests without id, objects instead of text and non-objects get no answer;
    // answers after the page went away are dropped.
    void silentCases()
    {
        BridgeRig rig;
        // handleArguments takes a JSON array whose first element is the message as text. An object
        // in that place is ignored, even if it would make a valid request.
        rig.bridge.handleArguments(QStringLiteral(R"([{"id":1,"method":"getEnv"}])"));
        rig.bridge.handleMessage(QStringLiteral("[1,2]"));
        rig.bridge.handleMessage(QStringLiteral("not json"));
        rig.bridge.handleMessage(QString());
        rig.bridge.handleMessage(QStringLiteral(R"({"method":"getEnv"})"));
        // No id means no answer, yet the close itself is still carried out.
        rig.bridge.handleMessage(QStringLiteral(R"({"method":"close"})"));
        QTRY_COMPARE(rig.closes, 1);
        // A valid request, encoded twice as handleArguments expects. It would be answered, but the
        // bridge is marked inactive before the event loop runs again.
        rig.bridge.handleArguments(QStringLiteral("[\"{\\\"id\\\":2,\\\"method\\\":\\\"getEnv\\\"}\"]"));
        rig.bridge.markInactive();
        // Gives a late answer time to arrive; without the wait the check below would pass too
        // early to prove anything.
        QTest::qWait(30);
        QVERIFY(rig.scripts.isEmpty());
    }

    void closeAnswersThenCloses()
    {
        BridgeRig rig;
        rig.bridge.handleMessage(QStringLiteral(R"({"id":3,"method":"close"})"));
        QTRY_COMPARE(rig.closes, 1);
        // Checked without a further wait: once the close is counted the answer must already be
        // there, because a closed page could not receive it.
        QCOMPARE(rig.scripts, QStringList{QStringLiteral(R"(window.quorvex && window.quorvex.__onNativeResult("3", {}, null);)")});
    }

    // Text is split at commas and blanks, and a run of blanks yields no empty scope. The pointer
    // lets nullptr stand for a parameter that was not sent.
    void scopesParse()
    {
        const Json text = "profile,email  wallet.read";
        QCOMPARE(DappJsBridge::parseScopes(&text), (QStringList{"profile", "email", "wallet.read"}));
        // In a list null is dropped, the number 3 becomes "3" and the repeated "a" stays, so
        // callers must not expect unique scopes.
        const Json list = Json::array({"a", nullptr, 3, "a"});
        QCOMPARE(DappJsBridge::parseScopes(&list), (QStringList{"a", "3", "a"}));
        const Json other = Json::object();
        QVERIFY(DappJsBridge::parseScopes(&other).isEmpty());
        QVERIFY(DappJsBridge::parseScopes(nullptr).isEmpty());
    }

    // The order of the checks shows in the consent column: login and whitelist come before the
    // sheet, the grant after it.
    void authFlows_data()
    {
        QTest::addColumn<QStringList>("whitelist");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("grantError");
        QTest::addColumn<QString>("consent"); // scopes shown, "-" for no sheet
        QTest::addColumn<QString>("err");     // "" for success
        // The request is cut down to the whitelist: email and phone are asked for, profile and
        // email are allowed, so the sheet shows email alone.
        QTest::newRow("granted") << QStringList{"profile", "email"} << R"({"scope":"email,phone"})" << true << true << ""
                                 << "email" << "";
        // A request that names no scope counts as asking for profile.
        QTest::newRow("default profile") << QStringList{"profile"} << "{}" << true << true << "" << "profile" << "";
        // An empty whitelist does not restrict: both requested scopes reach the sheet.
        QTest::newRow("empty whitelist") << QStringList() << R"({"scope":["a","b"]})" << true << true << "" << "a b" << "";
        QTest::newRow("not logged in") << QStringList() << "{}" << false << true << "" << "-" << "user_not_logged_in";
        // The default profile is not on the whitelist, so nothing is left to ask and the sheet is
        // not opened.
        QTest::newRow("not whitelisted") << QStringList{"email"} << "{}" << true << true << "" << "-"
                                         << "invalid_scope: not whitelisted for this DApp";
        QTest::newRow("denied") << QStringList() << "{}" << true << false << "" << "profile" << "access_denied";
        // The text of a failed grant reaches the page unchanged.
        QTest::newRow("grant error") << QStringList() << "{}" << true << true << "authorize_failed(500): x" << "profile"
                                     << "authorize_failed(500): x";
    }

    void authFlows()
    {
        QFETCH(QStringList, whitelist);
        QFETCH(QString, request);
        QFETCH(bool, loggedIn);
        QFETCH(bool, allow);
        QFETCH(QString, grantError);
        QFETCH(QString, consent);
        QFETCH(QString, err);
        BridgeRig rig(webDapp(whitelist));
        // A host without a token counts as not logged in.
        if (!loggedIn)
            rig.host.token.reset();
        rig.host.allow = allow;
        if (!grantError.isEmpty())
            rig.host.grant = DappApiOutcome<std::optional<Json>>::failed(grantError);
        rig.bridge.handleMessage(QStringLiteral(R"({"id":1,"method":"auth","params":%1})").arg(request));
        QTRY_COMPARE(rig.scripts.size(), 1);
        QCOMPARE(rig.host.consents.isEmpty() ? QStringLiteral("-") : rig.host.consents[0].join(u' '), consent);
        if (!err.isEmpty()) {
            // The error is compared in its JSON form, so the quotes and escapes around it are part
            // of the check.
            QVERIFY2(rig.scripts[0].endsWith(QStringLiteral("null, %1);").arg(qv::json::dumpText(Json(err.toStdString())))),
                     qPrintable(rig.scripts[0]));
            // Only the missing login also leaves a notice for the person; the other errors go to
            // the page alone.
            QCOMPARE(rig.host.notices.isEmpty(), loggedIn);
            return;
        }
        // The answer carries the verifier of the challenge that was sent.
        const QString prefix = QStringLiteral("window.quorvex && window.quorvex.__onNativeResult(\"1\", ");
        QVERIFY(rig.scripts[0].startsWith(prefix));
        // Cuts the fixed start and the ", null);" at the end, which leaves just the data object to
        // parse.
        const QString dataText = rig.scripts[0].mid(prefix.size()).chopped(QStringLiteral(", null);").size());
        const Json data = *qv::json::parse(dataText);
        QStringList keys;
        for (auto it = data.begin(); it != data.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The order of the keys is compared too, and it is not alphabetical, so this relies on
        // Json keeping the order of insertion. The redirect address is sent under both spellings.
        QCOMPARE(keys, (QStringList{"code", "code_verifier", "redirect_uri", "redirectUri", "state", "scope"}));
        QCOMPARE(qv::json::text(data, {"code"}), QStringLiteral("code-1"));
        QCOMPARE(qv::json::text(data, {"scope"}), consent);
        // The request gave no redirect address, so the home address of the record is used.
        QCOMPARE(qv::json::text(data, {"redirect_uri"}), QStringLiteral("https://swap.example/app"));
        // The host joins the grant's arguments with '|': here field 1 is the challenge and field 4
        // the state, and the next test reads the redirect address from field 2.
        const QStringList grant = rig.host.grants[0].split(u'|');
        // In PKCE the S256 challenge sent with the grant must be the hash of the verifier handed
        // to the page, or the code could not be exchanged later.
        QCOMPARE(grant[1], PkceUtil::s256Challenge(qv::json::text(data, {"code_verifier"})));
        QCOMPARE(grant[4], qv::json::text(data, {"state"}));
    }

    void grantWithoutCodeFails()
    {
        BridgeRig rig;
        // The grant itself succeeds here but its data has no code, which must end in an error and
        // not in an answer with an empty code.
        rig.host.grant = {Json{{"nocode", 1}}, std::nullopt};
        rig.bridge.handleMessage(QStringLiteral("{\"id\":1,\"method\":\"auth\",\"params\":{\"redirect_uri\":\" https://r/ \"}}"));
        QTRY_COMPARE(rig.scripts.size(), 1);
        QVERIFY(rig.scripts[0].endsWith(QStringLiteral("null, \"grant_failed\");")));
        // The blanks around the requested redirect address are gone by the time the host sees it.
        QCOMPARE(rig.host.grants[0].split(u'|')[2], QStringLiteral("https://r/"));
    }

    void paymentFlows_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("walletFeatures");
        QTest::addColumn<bool>("pinGiven");
        QTest::addColumn<QString>("failure"); // server message; "" ok, "-" failed without one, "?" outcome unknown
        QTest::addColumn<QString>("asked");   // PIN dialog summary, "-" for none
        QTest::addColumn<QString>("answer");
        const QString full = R"({"order_id":"o-1","amount":"9.9","currency":"USD","subject":"Gems"})";
        QTest::newRow("paid") << full << true << true << "" << "9.9|USD|Swap|Gems"
                              << R"({"order_id":"o-1","trade_no":"t-9","status":"SUCCESS"}, null)";
        // Currency falls back to USDT and the subject to the DApp's name, while the amount stays
        // empty. The answer says o-1 although 5 was requested: the order id is taken from the
        // payment result.
        QTest::newRow("defaults") << R"({"order_id":5})" << true << true << "" << "|USDT|Swap|Swap"
                                  << R"({"order_id":"o-1","trade_no":"t-9","status":"SUCCESS"}, null)";
        // An empty order id counts as missing and is refused before any PIN is asked for.
        QTest::newRow("missing order") << R"({"order_id":""})" << true << true << "" << "-" << R"(null, "missing_order_id")";
        // Without wallet features the request ends before the PIN dialog as well, so the person is
        // not asked for a PIN that cannot be used.
        QTest::newRow("other provider") << full << false << true << "" << "-" << R"(null, "provider_not_supported")";
        QTest::newRow("cancelled") << full << true << false << "" << "9.9|USD|Swap|Gems" << R"(null, "payment_cancelled")";
        QTest::newRow("declined") << full << true << true << "支付密码错误" << "9.9|USD|Swap|Gems" << R"(null, "支付密码错误")";
        // With no message from the server the page gets the general payment_failed.
        QTest::newRow("failed") << full << true << true << "-" << "9.9|USD|Swap|Gems" << R"(null, "payment_failed")";
        // Sent but no readable answer: never reported as a failure to pay again.
        QTest::newRow("outcome unknown") << full << true << true << "?" << "9.9|USD|Swap|Gems" << R"(null, "payment_unknown")";
    }

    void paymentFlows()
    {
        QFETCH(QString, params);
        QFETCH(bool, walletFeatures);
        QFETCH(bool, pinGiven);
        QFETCH(QString, failure);
        QFETCH(QString, asked);
        QFETCH(QString, answer);
        BridgeRig rig;
        rig.host.walletFeatures = walletFeatures;
        // A host without a PIN plays the person closing the dialog.
        if (!pinGiven)
            rig.host.pin.reset();
        // Built by hand because this row needs a failed result that carries no message.
        if (failure == u"-")
            rig.host.payment = DappPaymentResult{false, std::nullopt, std::nullopt, std::nullopt};
        else if (failure == u"?")
            rig.host.payment = DappPaymentResult::unknownOutcome();
        else if (!failure.isEmpty())
            rig.host.payment = DappPaymentResult::failure(failure);
        rig.bridge.handleMessage(QStringLiteral(R"({"id":"p","method":"payment","params":%1})").arg(params));
        QTRY_COMPARE(rig.scripts.size(), 1);
        QCOMPARE(rig.host.pinAsks.isEmpty() ? QStringLiteral("-") : rig.host.pinAsks[0], asked);
        QCOMPARE(rig.scripts[0], QStringLiteral("window.quorvex && window.quorvex.__onNativeResult(\"p\", %1);").arg(answer));
        // Rows that stop earlier send no payment. Where one was sent, its field 4 must be the PIN
        // given in the dialog.
        if (!rig.host.payments.isEmpty())
            QCOMPARE(rig.host.payments[0].split(u'|')[4], QStringLiteral("123456"));
        // An unknown outcome is said until the person closes it, naming the order to check.
        QCOMPARE(rig.host.unknownOutcomes, failure == u"?" ? QStringList{QStringLiteral("Swap|o-1")} : QStringList{});
    }

    // The window says an unknown outcome in a dialog that stays until it is
    // closed: the order to check and that it may already be paid.
    void unknownOutcomeStaysUntilRead()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        // This test uses the host that drives real dialogs over the window, not the scripted one.
        WindowDappBridgeHost host(&window, nullptr, [] { return true; });
        host.paymentOutcomeUnknown(QStringLiteral("Swap"), QStringLiteral("o-77"));
        auto *dialog = window.findChild<AppConfirmDialog *>(QStringLiteral("dappPaymentUnknown"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        // All labels are joined, so the check holds wherever in the dialog the order and the name
        // are placed.
        const QString shown = texts.join(u'\n');
        QVERIFY2(shown.contains(QStringLiteral("o-77")) && shown.contains(QStringLiteral("Swap")), qPrintable(shown));
        // A single button is left, as there is nothing to cancel. isHidden() asks about the button
        // itself, whatever the state of its parents.
        QVERIFY(dialog->cancelButton()->isHidden());
        // Turns null when the dialog is destroyed. The wait below allows for a deletion that
        // happens later in the event loop.
        QPointer<AppConfirmDialog> guard(dialog);
        dialog->confirmButton()->click();
        QTRY_VERIFY(!guard);
    }

    // A PIN the server refuses is said in the PIN dialog, which asks again:
    // the right PIN then pays; closing the dialog instead answers the refusal.
    void refusedPinAskedAgain_data()
    {
        QTest::addColumn<bool>("retried");
        QTest::addColumn<QString>("answer");
        QTest::newRow("right PIN next") << true << R"({"order_id":"o-1","trade_no":"t-9","status":"SUCCESS"}, null)";
        QTest::newRow("closed after the refusal") << false << R"(null, "支付密码错误")";
    }
    void refusedPinAskedAgain()
    {
        QFETCH(bool, retried);
        QFETCH(QString, answer);
        BridgeRig rig;
        // One entry for each time the dialog asks, used in order. An empty second entry means the
        // dialog was closed after the refusal.
        rig.host.pins = {QStringLiteral("111111"), retried ? std::optional<QString>(QStringLiteral("123456")) : std::nullopt};
        // Scripts the first payment only; the row that tries again expects the host's usual
        // success for the second.
        rig.host.paymentResults = {DappPaymentResult::refusal(QStringLiteral("支付密码错误"))};
        rig.bridge.handleMessage(QStringLiteral(R"({"id":"p","method":"payment","params":{"order_id":"o-1","amount":"1"}})"));
        QTRY_COMPARE(rig.scripts.size(), 1);
        // Lists the refusal handed to each dialog: none the first time, the server's text the
        // second. It is the same in both rows, since the second dialog opens before the person
        // decides.
        QCOMPARE(rig.host.refusals, (QStringList{QString(), QStringLiteral("支付密码错误")}));
        // Closing the second dialog must not send another payment.
        QCOMPARE(rig.host.payments.size(), retried ? 2 : 1);
        QCOMPARE(rig.scripts[0], QStringLiteral("window.quorvex && window.quorvex.__onNativeResult(\"p\", %1);").arg(answer));
    }

};

// Creates a QApplication because the slots build widgets, and the test object after it. qExec
// returns the number of failed tests, so the exit code is zero only when all pass.
int main(int argc, char **argv)
{
    qv::program::startTestProgram(argc, argv);
    QApplication app(argc, argv);
    TstDappWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dapp_window.moc"
