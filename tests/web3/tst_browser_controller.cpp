// The wallet browser's controller and tab records without a web engine: open,
// de-duplicate, the tab limit, closing by index, the stored records and their
// restore in a second controller, and the page rules of a tab.

#include "app/web3/browser/ad_handler.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/tab_page_rules.h"
#include "app/web3/browser/web_view_tab.h"
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace tst_browser_controller {

using namespace qv::web3;

namespace {

// Names no iPhone, so the agent check in openDeduplicatesAndChecks passes only if the controller
// replaced this text.
const QString kDesktopAgent =
    QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108.0 Safari/537.36");

// Stands in for the window's page stack: it counts calls and keeps the callback of the last push,
// so popping can report back as a real stack would, without any widget shown.
class FakeNavigator : public BrowserNavigator
{
public:
    void pushPage(QWidget *, std::function<void()> popped) override
    {
        ++pushes;
        // One callback is held at a time: a second push overwrites the first one without running
        // it.
        m_popped = std::move(popped);
    }
    void popPage() override
    {
        ++pops;
        // std::exchange empties m_popped before the call, so a callback runs at most once per
        // push, and a push or pop made from inside it finds a consistent member. Popping with
        // nothing pushed still counts.
        if (m_popped)
            std::exchange(m_popped, {})();
    }
    int pushes = 0;
    int pops = 0;

private:
    std::function<void()> m_popped;
};

// Runs a coroutine to its end from plain test code by spinning an event loop inside the call, so
// other queued events may be handled meanwhile. It works for a void T too, as returning a void
// expression is legal.
template <class T>
T await(QCoro::Task<T> task)
{
    // A QCoro::Task can be moved but not copied.
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Each test that needs a controller builds its own Harness on a fresh preference file, so the
// tests share nothing but the directory and the file counter and can run alone or in any order.
class TstBrowserController : public QObject
{
    Q_OBJECT

    struct Harness
    {
        // The file decides which records the controller sees: two harnesses on one path share
        // them. The callbacks capture `this`, so a Harness has to stay at the address it was built
        // at.
        explicit Harness(const QString &file) : prefs(file)
        {
            BrowserCallbacks callbacks;
            // The address is noted before the answer is given, so a refused one is in `checked` as
            // well. `allow` is read at each call, which lets a test change the answer midway.
            callbacks.onCheckUrl = [this](QUrl url) -> QCoro::Task<bool> {
                checked << url.toString();
                co_return allow;
            };
            callbacks.onToast = [this](QString message) { toasts << message; };
            callbacks.onSearchEvent = [this](QString url, QString, QString) { searched << url; };
            controller = std::make_unique<BrowserController>(&provider, prefs, std::move(callbacks));
            controller->setDefaultUserAgentSource([] { return std::optional<QString>(kDesktopAgent); });
            controller->pages().setNavigator(&navigator);
        }
        // The addresses in tab order, whichever tab is current.
        QStringList urls() const
        {
            QStringList list;
            for (WebViewTab *tab : controller->webViewTabs())
                list << tab->data().url;
            return list;
        }
        // `skip` leaves out the URL check but not the search event. An ok status does not mean a
        // tab was added: a refused check and a full browser end with ok too. The QVERIFY2 here
        // returns from open() alone, so after a failure the calling test still runs its next line.
        void open(const QString &url, bool skip = true)
        {
            const auto status = await(controller->openUrl(url, QStringLiteral("T"), skip));
            QVERIFY2(status.ok(), qPrintable(status.error()));
        }

        PreferenceStore prefs;
        // The controller gets the provider and the navigator by address; declared before it, they
        // are destroyed after it.
        PlainProviderSet provider;
        FakeNavigator navigator;
        std::unique_ptr<BrowserController> controller;
        bool allow = true;
        QStringList checked, toasts, searched;
    };

    QTemporaryDir m_dir;
    int m_n = 0;
    // Counts up before use, giving prefs1.json, prefs2.json and so on; the directory goes away
    // with the test object.
    QString freshFile() { return m_dir.filePath(QStringLiteral("prefs%1.json").arg(++m_n)); }

private slots:
    void openDeduplicatesAndChecks()
    {
        Harness h(freshFile());
        h.open(QStringLiteral("dapp.example/swap"), false);
        // The missing scheme is filled in with https before the check, so the callback and the
        // record see the same full address.
        QCOMPARE(h.urls(), QStringList{QStringLiteral("https://dapp.example/swap")});
        QCOMPARE(h.checked, QStringList{QStringLiteral("https://dapp.example/swap")});
        QCOMPARE(h.navigator.pushes, 1);
        QVERIFY(h.controller->pages().isOpen());
        // A desktop agent becomes the fixed iPhone agent.
        QVERIFY(h.controller->safariUserAgent()->contains(QLatin1String("iPhone")));

        h.open(QStringLiteral("https://b.example/"));
        QCOMPARE(h.controller->currentTabIndex(), 1);
        // The same address selects its open tab: no check, no search event.
        h.open(QStringLiteral("https://dapp.example/swap"), false);
        QCOMPARE(h.urls().size(), 2);
        QCOMPARE(h.controller->currentTabIndex(), 0);
        // Still the one check from the first open: b.example skipped it, and the repeated address
        // was matched to its tab before any check.
        QCOMPARE(h.checked.size(), 1);
        // One event each for dapp.example and b.example.
        QCOMPARE(h.searched.size(), 2);

        // A refused check opens nothing and fires nothing.
        h.allow = false;
        h.open(QStringLiteral("https://c.example/"), false);
        QCOMPARE(h.urls().size(), 2);
        QCOMPARE(h.searched.size(), 2);

        // A text that is no address fails before anything changes.
        const auto bad = await(h.controller->openUrl(QStringLiteral("http://exa mple.com:99999"), {}, true));
        QVERIFY(!bad.ok());
        QCOMPARE(h.urls().size(), 2);
    }

    void tabLimitShowsGridAndHint()
    {
        Harness h(freshFile());
        for (int i = 0; i < 6; ++i)
            h.open(QStringLiteral("https://t%1.example/").arg(i));
        h.open(QStringLiteral("https://seventh.example/"), false);
        // The limit is six: the seventh open ends with ok but adds no tab.
        QCOMPARE(h.urls().size(), 6);
        // The check and the search event still happen before the limit.
        QCOMPARE(h.checked.last(), QStringLiteral("https://seventh.example/"));
        QCOMPARE(h.searched.last(), QStringLiteral("https://seventh.example/"));
        QCOMPARE(h.controller->pages().index(), BrowserPageIndex::tabs);
        // Waits, since the toast may come only once the event loop has run.
        QTRY_COMPARE(h.toasts.size(), 1);
        QVERIFY(h.toasts[0].contains(QLatin1String("6")));
    }

    void closeByIndex_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<QString>("expectedUrl");
        // Tabs are 0, 1 and 2. Closing the current last one moves to its left neighbour, 2 to 1.
        // Closing tab 0 while 2 is current also gives index 1, but the current page is still
        // 2.example: the index shifts, the tab does not change.
        QTest::newRow("current last of three") << 2 << 2 << 1 << QStringLiteral("https://1.example/");
        QTest::newRow("before the current") << 2 << 0 << 1 << QStringLiteral("https://2.example/");
        QTest::newRow("after the current") << 0 << 1 << 0 << QStringLiteral("https://0.example/");
    }

    void closeByIndex()
    {
        QFETCH(int, current);
        QFETCH(int, closed);
        QFETCH(int, expectedIndex);
        QFETCH(QString, expectedUrl);
        Harness h(freshFile());
        for (int i = 0; i < 3; ++i)
            h.open(QStringLiteral("https://%1.example/").arg(i));
        // Needed because opening leaves the last tab current.
        h.controller->selectTab(h.controller->webViewTabs()[current]);
        await(h.controller->closeTab(h.controller->webViewTabs()[closed]));
        QCOMPARE(h.controller->currentTabIndex(), expectedIndex);
        QCOMPARE(h.controller->currentTab()->data().url, expectedUrl);
        // The records left carry their new order; the closed one is gone.
        const auto records = h.controller->cache().getAllTabs();
        QCOMPARE(records.size(), 2);
        // Records and open tabs have to agree position by position. After closing tab 0, 1.example
        // carries order 0 and 2.example order 1, with no gap left.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(records[i].order, i);
            QCOMPARE(records[i].url, h.urls()[i]);
        }
    }

    // The app bar's X on the only tab leaves no empty browser behind: the page
    // is popped (a DApp window closes with it).
    void closingOnlyTabClosesTheBrowser()
    {
        Harness h(freshFile());
        h.open(QStringLiteral("https://only.example/"));
        QVERIFY(h.controller->pages().isOpen());
        h.controller->closeCurrentTab();
        QTRY_VERIFY(h.controller->webViewTabs().isEmpty());
        // The index is 0 with no tabs as well, so an empty browser shows in the null currentTab(),
        // not in the index.
        QCOMPARE(h.controller->currentTabIndex(), 0);
        QVERIFY(!h.controller->currentTab());
        QCOMPARE(h.navigator.pops, 1);
        QVERIFY(!h.controller->pages().isOpen());

        // With a tab left the browser stays.
        Harness two(freshFile());
        two.open(QStringLiteral("https://a.example/"));
        two.open(QStringLiteral("https://b.example/"));
        two.controller->closeCurrentTab();
        // Compared without waiting: the closed tab has to be out of the list when
        // closeCurrentTab() returns.
        QCOMPARE(two.urls(), QStringList{QStringLiteral("https://a.example/")});
        QCOMPARE(two.navigator.pops, 0);
    }

    // The tab grid's "+": a new tab of the window's page where it has one,
    // also when a tab of that address is open; else back where DApps are opened.
    void newTabFromTheGrid()
    {
        Harness dapp(freshFile());
        dapp.controller->setNewTabPage(QStringLiteral("https://dapp.example/"), QStringLiteral("DApp"));
        dapp.open(QStringLiteral("https://dapp.example/"));
        dapp.controller->showTabsView();
        dapp.controller->newTab();
        // newTab() does not go through the matching of open addresses that openUrl() does, or the
        // first tab would just be selected again.
        QCOMPARE(dapp.urls(), (QStringList{QStringLiteral("https://dapp.example/"), QStringLiteral("https://dapp.example/")}));
        QCOMPARE(dapp.controller->currentTabIndex(), 1);
        // Two tabs of one address keep separate records, so the address alone cannot be a record's
        // key.
        QCOMPARE(dapp.controller->cache().getAllTabs().size(), 2);
        QCOMPARE(dapp.controller->pages().index(), BrowserPageIndex::browser);
        QVERIFY(dapp.controller->pages().isOpen());
        QCOMPARE(dapp.navigator.pops, 0);

        Harness plain(freshFile());
        plain.open(QStringLiteral("https://a.example/"));
        plain.controller->showTabsView();
        plain.controller->newTab();
        QCOMPARE(plain.urls().size(), 1);
        // Without a page for new tabs the browser is popped, while its open tab stays.
        QCOMPARE(plain.navigator.pops, 1);
    }

    // The first controller lives in an inner scope and is gone before the second one starts, so
    // what the second shows can come only from the file.
    void recordsRestoreInSecondController()
    {
        const QString file = freshFile();
        {
            Harness h(file);
            h.open(QStringLiteral("https://a.example/"));
            h.open(QStringLiteral("https://b.example/"));
            h.open(QStringLiteral("https://c.example/"));
            WebViewTab *b = h.controller->webViewTabs()[1];
            b->saveToDisk({.bgColor = QColor(12, 34, 56), .title = QStringLiteral("Bee")});
            // With a.example closed, the stored orders have to be renumbered to 0 for b and 1 for
            // c, which the loop below checks.
            await(h.controller->closeTab(h.controller->webViewTabs()[0]));
            // A broken entry and one without "url" are skipped.
            h.prefs.setString(QStringLiteral("webview_tab_broken"), QStringLiteral("{not json"));
            // Its order 0 collides with b.example's, so letting it in would disturb the restored
            // sequence.
            h.prefs.setString(QStringLiteral("webview_tab_nourl"), QStringLiteral("{\"title\":\"x\",\"order\":0}"));
        }
        Harness second(file);
        await(second.controller->loadTabsFromCache());
        QCOMPARE(second.urls(), (QStringList{QStringLiteral("https://b.example/"), QStringLiteral("https://c.example/")}));
        const auto tabs = second.controller->webViewTabs();
        for (int i = 0; i < tabs.size(); ++i) {
            QCOMPARE(tabs[i]->data().order, i);
            QVERIFY(tabs[i]->restored());
            // Restoring brings back the record alone: no page is loaded and no view made for a tab
            // at this point.
            QCOMPARE(tabs[i]->loadState(), WebViewTab::LoadState::idle);
            QVERIFY(!tabs[i]->hasView());
            // "quickApp" is not read back.
            QVERIFY(!tabs[i]->data().quickApp.has_value());
        }
        QCOMPARE(tabs[0]->title(), QStringLiteral("Bee"));
        QCOMPARE(tabs[0]->data().bodyQColor(), std::optional<QColor>(QColor(12, 34, 56)));
        // The restore installs the ad bridge once.
        QCOMPARE(second.provider.handlers().size(), 1);
    }

    void recordJsonRoundTrip()
    {
        WebViewTabData data;
        data.url = QStringLiteral("https://x.example/");
        data.title = QStringLiteral("X");
        data.order = 3;
        data.quickApp = true;
        // The escape \xD8 ends at the "j", which is no hex digit; a letter from a to f there would
        // be read into it. The six bytes FF D8 6A 70 65 67 give the eight base64 characters
        // /9hqcGVn, without padding.
        data.setScreenshot(QByteArray("\xFF\xD8jpeg"));
        data.setScreenshot(QByteArray()); // empty bytes change nothing
        const QString text = data.toJson();
        // The whole text is compared, so the order of the keys counts, and fields without a value
        // are written as null rather than left out.
        QCOMPARE(text, QStringLiteral("{\"url\":\"https://x.example/\",\"loadUrl\":null,\"title\":\"X\",\"faviconData\":null,"
                                      "\"faviconUrl\":null,\"screenshotData\":\"/9hqcGVn\",\"order\":3,\"cacheKey\":null,"
                                      "\"bodyColor\":null,\"quickApp\":true}"));
        const auto back = WebViewTabData::fromJson(text);
        QVERIFY(back);
        QCOMPARE(*back->screenshot(), QByteArray("\xFF\xD8jpeg"));
        // Written as true above, yet not read back.
        QVERIFY(!back->quickApp);
        QVERIFY(!WebViewTabData::decodeData(QStringLiteral("%%%")));
        // Valid JSON, but an array rather than a record's object.
        QVERIFY(!WebViewTabData::fromJson(QStringLiteral("[1]")));
    }

    void errorTitleMarksTheTab()
    {
        Harness h(freshFile());
        h.open(QStringLiteral("https://down.example/"));
        WebViewTab *tab = h.controller->currentTab();
        // Sets a colour first, so that the error title has one to remove.
        tab->saveToDisk({.bgColor = QColor(Qt::white)});
        tab->saveToDisk({.title = tab_rules::kLoadErrorTitle.toString()});
        QVERIFY(tab->data().isLoadError);
        // A failed page keeps no background colour from the page before it.
        QVERIFY(!tab->data().bodyColor);
        QCOMPARE(tab->title(), QStringLiteral("无法打开网页"));
        tab->saveToDisk({.title = QStringLiteral("Back")});
        // An ordinary title afterwards takes the place of the error text.
        QCOMPARE(tab->title(), QStringLiteral("Back"));
    }

    void parseColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // #AARRGGBB or empty for none
        // 12, 34 and 56 are 0c, 22 and 38 in hex, behind the full alpha ff.
        QTest::newRow("rgb opaque") << "rgb(12, 34, 56)" << "#ff0c2238";
        QTest::newRow("alpha 0.2 dropped") << "rgba(0, 0, 0, 0.2)" << "";
        QTest::newRow("transparent dropped") << "rgba(0, 0, 0, 0)" << "";
        // 0.5 of 255 is 127.5, which becomes 128, or 80 in hex. Between this row and the one with
        // 0.2 lies the limit below which a colour counts as none.
        QTest::newRow("alpha 0.5 kept") << "rgba(255, 255, 255, 0.5)" << "#80ffffff";
        QTest::newRow("not a colour") << "transparent" << "";
    }

    void parseColor()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto color = tab_rules::parseColor(text);
        // HexArgb puts the alpha into the comparison. No colour becomes a null QString, which
        // equals the table's empty text.
        QCOMPARE(color ? color->name(QColor::HexArgb) : QString(), expected);
    }

    void pageRules()
    {
        QVERIFY(tab_rules::isAllowedScheme(QStringLiteral("blob")));
        QVERIFY(!tab_rules::isAllowedScheme(QStringLiteral("mailto")));
        // True for a scheme the tab does not load itself; https and an empty URL give false.
        QVERIFY(tab_rules::newWindowHandled(QUrl(QStringLiteral("mailto:a@b.c"))));
        QVERIFY(!tab_rules::newWindowHandled(QUrl(QStringLiteral("https://a.example/"))));
        QVERIFY(!tab_rules::newWindowHandled(QUrl()));
        // At level 1 a line is kept for its [Qv.Vuru] tag; the same level without the tag gives
        // nothing.
        QCOMPARE(*tab_rules::consoleLogLine(1, QStringLiteral("h"), QStringLiteral("[Qv.Vuru] ok")),
                 QStringLiteral("[DAppJS][1] h [Qv.Vuru] ok"));
        QVERIFY(!tab_rules::consoleLogLine(1, QStringLiteral("h"), QStringLiteral("plain")));
        const auto cut = tab_rules::consoleLogLine(3, QStringLiteral("h"), QString(600, QLatin1Char('x')));
        // Level 3 passes without a tag. The 600 characters shrink to 501, and the prefix is not
        // counted in that length.
        QCOMPARE(cut->size(), QStringLiteral("[DAppJS][3] h ").size() + 501);
    }

    void adBridgeAnswers()
    {
        AdHandler ads(false);
        // Each call gets the JSON text null, whether the method is known, unknown, short of its
        // "posId" or given a number instead of an object, so a page waiting for a reply receives
        // one.
        QCOMPARE(ads.handle(QStringLiteral("[{\"appId\":\"a\",\"posId\":\"p\",\"method\":\"showSplashAd\"}]")),
                 QStringLiteral("null"));
        QCOMPARE(ads.handle(QStringLiteral("[{\"appId\":\"a\",\"posId\":\"p\",\"method\":\"other\"}]")),
                 QStringLiteral("null"));
        QCOMPARE(ads.handle(QStringLiteral("[{\"appId\":\"a\",\"method\":\"showSplashAd\"}]")), QStringLiteral("null"));
        QCOMPARE(ads.handle(QStringLiteral("[5]")), QStringLiteral("null"));
    }
};

QV_TEST_MAIN(TstBrowserController)

} // namespace tst_browser_controller

#include "tst_browser_controller.moc"
