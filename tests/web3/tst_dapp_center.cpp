// The DApp center: grid rules, the banner timer, paging against a fake open
// platform, the search page, the authorization page and friendly times.
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_auth_page.h"
#include "app/web3/center/dapp_center_home.h"
#include "app/web3/center/dapp_center_page.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/web3/center/dapp_search_page.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "app/web3/dapp/dapp_api.h"
#include "fake_dapp_center_port.h"
#include "fakes/fake_rest_server.h"

#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace tst_dapp_center {

namespace {

// Tests the DApp center's grid, home state and pages from the outside. Most tests set up a
// FakeDappCenterPort with lists, failure flags and delays, start an action, wait for its task or
// poll for the result, then compare the widgets' state with the calls the port recorded. The
// paging test instead sends real requests through DappApi to a local fake server. The small
// builders here fill in just the fields the tests look at. Language, animation and image settings
// are made once for the whole class, and the expected English texts depend on them.
DappInfo dapp(const QString &id, qint64 category = 0, bool featured = false)
{
    DappInfo d;
    d.id = id;
    d.name = QStringLiteral("App ") + id;
    d.categoryId = category;
    d.isFeatured = featured;
    return d;
}

DiscoverAdvertisement ad(const QString &name)
{
    DiscoverAdvertisement a;
    a.internalName = name;
    a.imageUrl = QStringLiteral("https://ads.invalid/") + name + QStringLiteral(".png");
    a.targetType = QStringLiteral("url");
    a.targetValue = QStringLiteral("https://example.org/") + name;
    return a;
}

DappAuthorization authorization(const QString &id, const QString &name, const QString &home = {})
{
    DappAuthorization a;
    a.id = id;
    a.dappName = name;
    // An empty `home` leaves the field as constructed, so that subscriptions() can build an
    // authorization that has no home URL at all.
    if (!home.isEmpty())
        a.homeUrl = home;
    a.scopes = {QStringLiteral("profile")};
    return a;
}

// A page of `count` entries with ids from `first`, and the total.
Json listReply(int first, int count, int total)
{
    // Starts as an array so that a count of 0 would still give [] and not null.
    Json list = Json::array();
    for (int i = first; i < first + count; ++i)
        list.push_back(Json{{"id", std::to_string(i)}, {"name", "App " + std::to_string(i)}});
    // The total is independent of the entries sent: listReply(0, 30, 65) carries ids 0 to 29 and
    // says that 65 exist, which is how the home learns that more pages follow.
    return Json{{"code", 0}, {"data", {{"list", list}, {"total", total}}}};
}

// Answers the open confirm dialog of `window` with `confirm`.
void answerConfirm(QWidget *window, const QString &key, bool confirm)
{
    // The revoke or cancel task must already be started but not yet waited for: the dialog appears
    // while that task is suspended, hence the polling. The search takes whatever dialog it finds
    // under the window, so one at a time may be open.
    AppConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = window->findChild<AppConfirmDialog *>()) != nullptr);
    if (confirm) {
        // The button's object name proves that the right question was asked. On the cancel path
        // `key` is not looked at.
        QCOMPARE(dialog->confirmButton()->objectName(), key);
        dialog->confirmButton()->click();
    } else {
        dialog->cancelButton()->click();
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase(). A slot
// named with the suffix _data supplies the rows for the slot of the same name, which then runs
// once per row.
class TestDappCenter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        AppImageCache::manager().setOffline(true);
        // Expected texts such as "30 services" and "Yesterday 09:05" are written out in English,
        // so the language must not come from the machine.
        AppStrings::setLanguage(QStringLiteral("en"));
    }

    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The rows cover both ends of the range: 300 and 439 stay at 4 columns, 2000 stops at 12,
        // and between them 880 already gives 8.
        QTest::newRow("300") << 300 << 4;
        QTest::newRow("439") << 439 << 4;
        QTest::newRow("880") << 880 << 8;
        QTest::newRow("900") << 900 << 8;
        QTest::newRow("2000") << 2000 << 12;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(DappGridRules::columns(width), columns);
        QWidget window;
        // The width is set before the skeleton is built, and the window is never shown, so the
        // cell count checked is the one the skeleton has right after construction.
        window.resize(width, 400);
        auto *skeleton = new DappResultsSkeleton(&window);
        // The skeleton fills two rows whatever the width: 16 cells at 880, 24 at 2000.
        QCOMPARE(skeleton->cellCount(), columns * 2);
    }

    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // A count of zero gives an empty badge, not "0"; 99 is the last number written out, and
        // 100 is the first shown as "99+".
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void badge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        DappAuthSideButton button;
        button.setCount(count);
        QCOMPARE(button.badge(), text);
    }

    // One ad: no timer. Two ads: a tick every interval, wrapping to the first.
    void bannerTimer()
    {
        FakeDappCenterPort port;
        DappCenterHome home(port);
        // Set before the first load, so that the timer which loadAds() starts already uses the
        // short interval.
        home.bannerIntervalMs = 30;
        // No carousel exists here, so the announced index is fed straight back as the current one.
        // The expected run 1, 0, 1 needs this step, as each advance starts from the settled index.
        connect(&home, &DappCenterHome::bannerAdvance, &home, &DappCenterHome::setBannerIndex); // the carousel settles
        port.ads = {ad(QStringLiteral("a"))};
        QCoro::waitFor(home.loadAds());
        QVERIFY(!home.bannerTimer().isActive());
        port.ads = {ad(QStringLiteral("a")), ad(QStringLiteral("b"))};
        QCoro::waitFor(home.loadAds());
        QVERIFY(home.bannerTimer().isActive());
        QCOMPARE(home.bannerTimer().interval(), 30);
        QList<int> seen;
        // No event loop runs between the end of the load's wait and this connection, so the first
        // tick cannot slip by and the list starts with 1.
        connect(&home, &DappCenterHome::bannerAdvance, this, [&seen](int i) { seen << i; });
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 3, 30000);
        // The poll may notice late, when more than three ticks have arrived, so only the first
        // three are compared.
        QCOMPARE(seen.mid(0, 3), (QList<int>{1, 0, 1}));
        port.ads.clear();
        QCoro::waitFor(home.loadAds());
        QVERIFY(!home.bannerTimer().isActive());
        // Emptying the list also takes the index back to 0; an index left at 1 would point past
        // the end.
        QCOMPARE(home.bannerIndex(), 0);
    }

    // Paging through DappApi and a fake platform: a failed next page asked
    // again, an overlapping page, the end, and the footer along the way.
    void paging()
    {
        FakeRestServer platform;
        QVERIFY(platform.listen());
        platform.pointConfigHere();
        // DappApi reads its base address from the configuration, so this comes before the first
        // request.
        AppConfig::instance().set(QStringLiteral("dapp.base"), platform.origin());
        DappApi api;
        DappApiCenterPort port(api, [] { return true; });
        DappCenterHome home(port);
        int page2Calls = 0;
        platform.route("GET", "/api/dapp/list", [&page2Calls](const FakeRestServer::Request &r) {
            const int page = r.param(QStringLiteral("page")).toInt();
            if (page == 1)
                return FakeRestServer::json(listReply(0, 30, 65));
            // The counter goes up for page 2 requests alone, because the page number is tested
            // first. The first such request gets a 500; later ones fall through to the real page.
            if (page == 2 && ++page2Calls == 1)
                return FakeRestServer::Reply{500, "{}"};
            if (page == 2)
                return FakeRestServer::json(listReply(25, 30, 65)); // 25..29 are already shown
            return FakeRestServer::json(listReply(55, 10, 65));
        });

        QCoro::waitFor(home.loadList(true));
        QCOMPARE(home.dapps().size(), 30);
        QVERIFY(home.hasMore());
        QCOMPARE(home.footerText(), AppStrings::s(QStringLiteral("dapp.loadMore")));
        QCOMPARE(home.subtitleText(), QStringLiteral("30 services"));

        QVERIFY(home.onScrolledNearEnd());
        // Nothing has run the event loop since the call above, so its request is still under way
        // and the second call must be turned down.
        QVERIFY(!home.onScrolledNearEnd()); // one next page at a time
        QCOMPARE(home.footerText(), AppStrings::s(QStringLiteral("dapp.loading")));
        QTRY_VERIFY(!home.loadingMore());
        QCOMPARE(page2Calls, 1);
        QVERIFY(!home.listFailed()); // only a failed first page is a failed list
        // The failure leaves the 30 entries of page 1 as they were.
        QCOMPARE(home.dapps().size(), 30);

        // The failed page is asked again, never skipped.
        QVERIFY(home.onScrolledNearEnd());
        QTRY_VERIFY(!home.loadingMore());
        QCOMPARE(page2Calls, 2);
        // The page number moves on after a success, which is why the second attempt asked for page
        // 2 again and not page 3.
        QCOMPARE(home.page(), 2);
        // Page 2 brings ids 25 to 54. Five of its 30 are known already, so 30 + 30 - 5 = 55.
        QCOMPARE(home.dapps().size(), 55); // the overlap is merged
        QVERIFY(home.hasMore());
        QVERIFY(home.onScrolledNearEnd()); // page 3
        QTRY_VERIFY(!home.loadingMore());
        // Page 3 adds ids 55 to 64, which reaches the total of 65 and ends the paging.
        QCOMPARE(home.dapps().size(), 65);
        QVERIFY(!home.hasMore());
        QCOMPARE(home.footerText(), AppStrings::s(QStringLiteral("dapp.noMore")));
        QVERIFY(!home.onScrolledNearEnd());

        // A failed first page: the error block, no footer, no paging; retry works.
        platform.route("GET", "/api/dapp/list", FakeRestServer::Reply{500, "{}"});
        QCoro::waitFor(home.loadList(true));
        QVERIFY(home.listFailed());
        // There is no footer text at all in this state, since the error block takes its place.
        QVERIFY(!home.footerText());
        QVERIFY(!home.onScrolledNearEnd());
        platform.route("GET", "/api/dapp/list", FakeRestServer::json(listReply(0, 30, 30)));
        QCoro::waitFor(home.loadList(true));
        QVERIFY(!home.listFailed());
        // Here the total equals the first page's 30 entries, so one page is enough to reach the
        // end.
        QVERIFY(!home.hasMore());
        QCOMPARE(home.footerText(), AppStrings::s(QStringLiteral("dapp.noMore")));
    }

    // The page's grid states follow the home state; loading shows the
    // skeleton even after a failure.
    void pageStates()
    {
        FakeDappCenterPort port;
        // The second entry is featured, which is what makes the featured section appear.
        port.catalogue = {dapp("1"), dapp("2", 0, true)};
        DappCenterPage page(port);
        page.resize(900, 700);
        // A child counts as visible only when its window is shown, so the isVisible() checks below
        // need this.
        page.show();
        DappCenterHomePage *home = page.homePage();
        // The test never asks for the first load; the page starts it on its own, so the cells are
        // waited for.
        QTRY_COMPARE(home->grid()->cells().size(), 2);
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("dappFeatured"))->isVisible());
        QCOMPARE(home->grid()->columns(), 8);
        // In the fake port this flag fails the list load as well as a search.
        port.failSearch = true;
        QCoro::waitFor(page.home().loadList(true));
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("dappListFailed"))->isVisible());
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("dappFooter"))->isVisible());
        port.failSearch = false;
        port.catalogue.clear();
        QCoro::waitFor(page.home().loadList(true));
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("dappListEmpty"))->isVisible());
    }

    // The catalogue's count under its title: one service in the singular.
    void countedSubtitle_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one") << 1 << "1 service";
        QTest::newRow("two") << 2 << "2 services";
    }
    void countedSubtitle()
    {
        QFETCH(int, count);
        QFETCH(QString, subtitle);
        FakeDappCenterPort port;
        for (int i = 0; i < count; ++i)
            port.catalogue << dapp(QString::number(i + 1));
        DappCenterHome home(port);
        QCoro::waitFor(home.loadList(true));
        QCOMPARE(home.subtitleText(), subtitle);
    }

    // Opening: a window that opened reloads the authorizations 600 ms later;
    // a refused one does not. An ad for an unlisted DApp is fetched by id;
    // a URL ad with an empty label uses its internal name.
    void openFlows()
    {
        FakeDappCenterPort port;
        port.catalogue = {dapp("1")};
        DappCenterPage page(port);
        // The page's own load must finish first, so that the list it holds has just the entry "1"
        // when the catalogue grows below.
        QTRY_VERIFY(!page.home().loading());
        const int loads = port.authorizationLoads;
        port.openResult = false;
        QVERIFY(!QCoro::waitFor(page.homePage()->openDapp(dapp("1"))));
        // Waits past the 600 ms delay, so that a reload wrongly scheduled by the refused opening
        // would have shown up in the count.
        QTest::qWait(700);
        QCOMPARE(port.authorizationLoads, loads);
        port.openResult = true;
        QVERIFY(QCoro::waitFor(page.homePage()->openDapp(dapp("1"))));
        QTRY_COMPARE_WITH_TIMEOUT(port.authorizationLoads, loads + 1, 30000);

        DiscoverAdvertisement toDapp;
        toDapp.targetType = QStringLiteral("dapp");
        toDapp.targetValue = QStringLiteral("1");
        // Added after the page has loaded its list: the port can find this entry by id while the
        // page does not hold it.
        port.catalogue.append(dapp("hidden"));
        toDapp.targetValue = QStringLiteral("hidden"); // not in the loaded list: fetched by id
        QCoro::waitFor(page.homePage()->openAdvertisement(toDapp));
        QCOMPARE(port.opened.last().id, QStringLiteral("hidden"));
        DiscoverAdvertisement toUrl = ad(QStringLiteral("promo"));
        QCoro::waitFor(page.homePage()->openAdvertisement(toUrl));
        // The port records an opened URL as address, bar, title. The title is "promo" because ad()
        // sets no label.
        QCOMPARE(port.openedUrls.last(), QStringLiteral("https://example.org/promo|promo"));
    }

    void searchHintAndCategories()
    {
        FakeDappCenterPort port;
        port.catalogue = {dapp("a1", 3), dapp("b2", 4)};
        for (int i = 1; i <= 15; ++i)
            port.categories.append(DappCategory{i, QStringLiteral("C%1").arg(i)});
        DappSearchPage page(port, port.categories, {});
        page.show();
        QCOMPARE(page.bodyState(), QStringLiteral("hint"));
        // Counts every child object, not just chips. A layout set on this widget would be a child
        // too and would make it 11.
        QCOMPARE(page.findChild<QWidget *>(QStringLiteral("dappHotCategories"))->children().size(), 10);
        // The filter row has the 15 categories plus "All", which makes 16; the 10 hot categories
        // use the same object name.
        QCOMPARE(page.findChildren<QAbstractButton *>(QStringLiteral("dappCategoryChip")).size(), 16 + 10);

        // Typing alone never searches; Enter with only spaces shows the hint.
        QTest::keyClicks(page.field(), QStringLiteral("   "));
        QVERIFY(port.searches.isEmpty());
        QTest::keyClick(page.field(), Qt::Key_Return);
        QCOMPARE(page.bodyState(), QStringLiteral("hint"));
        QVERIFY(port.searches.isEmpty());

        page.onCategoryTap(3);
        QTRY_COMPARE(page.bodyState(), QStringLiteral("results"));
        // The port writes a search as the keyword, then # and the category, so "#3" means category
        // 3 with no keyword.
        QCOMPARE(port.searches.last(), QStringLiteral("#3"));
        page.onCategoryTap(3); // already selected
        // A second tap on the chosen category must not search again, so the count stays at 1.
        QCOMPARE(port.searches.size(), 1);
        page.onCategoryTap(0); // "All" with an empty field: the hint again
        QCOMPARE(page.bodyState(), QStringLiteral("hint"));

        port.failSearch = true;
        const QString zz = QStringLiteral("zz");
        QCoro::waitFor(page.search(zz));
        // A failed search ends in the same state as one that found nothing.
        QCOMPARE(page.bodyState(), QStringLiteral("empty"));
    }

    // The clear mark empties the field and lists the chosen category again,
    // with one search.
    void clearMarkSearchesOnce()
    {
        FakeDappCenterPort port;
        port.catalogue = {dapp("a1", 3), dapp("b2", 3)};
        port.categories = {DappCategory{3, QStringLiteral("C3")}};
        DappSearchPage page(port, port.categories, {});
        page.show();
        page.onCategoryTap(3);
        QTest::keyClicks(page.field(), QStringLiteral("a1"));
        QTest::keyClick(page.field(), Qt::Key_Return);
        // Enter starts the search asynchronously: first the keyword must be taken over, then its
        // loading must end. Counting earlier could attribute this search to the clear mark.
        QTRY_COMPARE(page.keyword(), QStringLiteral("a1"));
        QTRY_VERIFY(!page.loading());
        const int before = int(port.searches.size());

        auto *clear = page.findChild<QAbstractButton *>(QStringLiteral("dappSearchClear"));
        QVERIFY(clear && clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(page.field()->text().isEmpty());
        QTRY_VERIFY(!page.loading());
        // Takes just the searches made after the click. Emptying the field and listing the
        // category again must add one entry between them, with no keyword left in it.
        QCOMPARE(port.searches.mid(before), QStringList{QStringLiteral("#3")});
        QCOMPARE(page.bodyState(), QStringLiteral("results"));
    }

    void searchDropsLateAnswer()
    {
        FakeDappCenterPort port;
        port.catalogue = {dapp("a"), dapp("ab")};
        // Both names contain "a" but only "abacus" contains "ab", so a late answer that was let
        // through would show as two results instead of one.
        port.catalogue[0].name = QStringLiteral("alpha");
        port.catalogue[1].name = QStringLiteral("abacus");
        port.delayMs.insert(QStringLiteral("a"), 300);
        DappSearchPage page(port, {}, {});
        // Named strings outlive both tasks, however search() takes its argument.
        const QString a = QStringLiteral("a");
        const QString ab = QStringLiteral("ab");
        // Both tasks start running when they are called, "a" first; its answer is held back for
        // 300 ms, so "ab" is answered before it.
        auto slow = page.search(a);
        auto fast = page.search(ab);
        QCoro::waitFor(std::move(fast));
        QCOMPARE(page.results().size(), 1);
        QCOMPARE(page.results()[0].name, QStringLiteral("abacus"));
        // Waiting for the older search too gives its answer the chance to arrive; without this the
        // checks below would pass too early to prove anything.
        QCoro::waitFor(std::move(slow));
        QCOMPARE(page.keyword(), QStringLiteral("ab"));
        QCOMPARE(page.results().size(), 1); // the answer for "a" was dropped
        QVERIFY(!page.loading());
    }

    void friendlyTimes_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << 0 << "Today 09:05";
        // A time ahead of now, here 18 June, is still worded as today.
        QTest::newRow("future") << -3 << QString("Today 09:05");
        QTest::newRow("yesterday") << 1 << "Yesterday 09:05";
        QTest::newRow("6 days") << 6 << "6 days ago";
        // Weeks are whole ones, rounded down: 13 days hold 1 and 29 days hold 4.
        QTest::newRow("13 days") << 13 << "1 week ago";
        QTest::newRow("29 days") << 29 << "4 weeks ago";
        // The text is left empty here because friendlyTimes() works it out from the date.
        QTest::newRow("400 days") << 400 << "";
    }
    void friendlyTimes()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, text);
        // A fixed moment keeps the rows independent of the clock. Days are counted by date:
        // yesterday's 09:05 is 33 hours before 18:00 and still counts as one day.
        const QDateTime now(QDate(2025, 6, 15), QTime(18, 0));
        const QDateTime t(now.date().addDays(-daysAgo), QTime(9, 5));
        // Far back, the plain date is expected with no leading zeros: 400 days before 15 June 2025
        // is 2024/5/11.
        if (daysAgo == 400)
            text = QStringLiteral("%1/%2/%3").arg(t.date().year()).arg(t.date().month()).arg(t.date().day());
        QCOMPARE(DappTimeText::friendly(t, now), text);
        QCOMPARE(DappTimeText::friendly(std::nullopt, now), AppStrings::s(QStringLiteral("dapp.none")));
        // Unlike the date in friendly(), the absolute form pads month, day, hour and minute to two
        // digits.
        QCOMPARE(DappTimeText::absolute(QDateTime(QDate(2024, 3, 5), QTime(9, 7))), QStringLiteral("2024-03-05 09:07"));
    }

    // Revoking: cancelled, failed, then done (the last one leaves the empty
    // state); leaving the page reports the change.
    void revokeFlows()
    {
        FakeDappCenterPort port;
        port.authorizations = {authorization("1", "Alpha"), authorization("2", "Beta")};
        QWidget window;
        window.resize(800, 700);
        auto *page = new DappAuthPage(port, port.authorizations, &window);
        page->resize(800, 700);
        window.show();
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("dappAuthCard")).size(), 2);

        // A copy, so that it does not depend on the port's list, which revoking may change.
        const DappAuthorization first = port.authorizations[0];
        // The task is kept and waited for only after the dialog is answered. Waiting at once would
        // block, as nothing would click the button.
        auto cancelled = page->revoke(first);
        answerConfirm(&window, QStringLiteral("dappConfirmRevoke"), false);
        QCoro::waitFor(std::move(cancelled));
        QVERIFY(port.revoked.isEmpty());

        port.revokeOk = false;
        auto failed = page->revoke(first);
        answerConfirm(&window, QStringLiteral("dappConfirmRevoke"), true);
        QCoro::waitFor(std::move(failed));
        // A refusal by the port leaves both entries in place and does not count as a change.
        QCOMPARE(page->authorizations().size(), 2);
        QVERIFY(!page->changed());

        port.revokeOk = true;
        for (const QString &id : {QStringLiteral("1"), QStringLiteral("2")}) {
            // Built from the id alone, with a name that differs from the listed "Alpha" or "Beta",
            // so the entry must be found by its id.
            const DappAuthorization target = authorization(id, id);
            auto done = page->revoke(target);
            answerConfirm(&window, QStringLiteral("dappConfirmRevoke"), true);
            QCoro::waitFor(std::move(done));
        }
        QVERIFY(page->changed());
        QCOMPARE(page->bodyState(), QStringLiteral("empty"));
        QSignalSpy closed(page, &DappAuthPage::closed);
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
        // The signal carries whether anything was revoked, so the receiver knows that its own list
        // is out of date.
        QCOMPARE(closed[0][0].toBool(), true);
    }

    // Subscriptions: looked up by home URL (the detail's when missing); an
    // active one offers cancel, a cancelled or inactive one does not; no
    // home URL and no DApp id means no lookup.
    void subscriptions()
    {
        FakeDappCenterPort port;
        DappInfo withHome = dapp("d9");
        withHome.homeUrl = QStringLiteral("https://d9.example/app");
        port.catalogue = {withHome};
        DappExternalSubscription active;
        active.active = true;
        active.periodDays = 30;
        port.subscriptions.insert(QStringLiteral("https://a.example/"), active);
        // A default subscription is inactive: it gets a panel but no cancel button.
        port.subscriptions.insert(QStringLiteral("https://d9.example/app"), DappExternalSubscription{});
        DappAuthorization byDetail = authorization("2", "Nine");
        // This entry has no home URL of its own. Its DApp id leads to the catalogue entry d9,
        // whose home URL is then used for the lookup.
        byDetail.dappId = QStringLiteral("d9");
        port.authorizations = {authorization("1", "A", QStringLiteral("https://a.example/")), byDetail,
                               authorization("3", "Lost")};
        QWidget window;
        window.resize(800, 900);
        // The page is given an empty list, so what it shows must come from its own load through
        // the port.
        auto *page = new DappAuthPage(port, {}, &window);
        page->resize(800, 900);
        window.show();
        // Entries 1 and 2 get a panel; "Lost" has neither a home URL nor a DApp id and gets none.
        QTRY_COMPARE(page->findChildren<QWidget *>(QStringLiteral("dappSubscriptionPanel")).size(), 2);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("dappCancelSub")).size(), 1);
        QVERIFY(!port.subscriptionLookups.contains(QString()));
        // Counted as a set because the same URL may be looked up more than once; what matters is
        // that just two different ones were.
        QCOMPARE(QSet<QString>(port.subscriptionLookups.begin(), port.subscriptionLookups.end()).size(), 2);

        const DappAuthorization subscribed = port.authorizations[0];
        auto cancel = page->cancelExternalSubscription(subscribed);
        answerConfirm(&window, QStringLiteral("dappConfirmCancelSub"), true);
        QCoro::waitFor(std::move(cancel));
        // After the cancellation the panel shows when it was cancelled in place of the button, so
        // no cancel button remains.
        QTRY_COMPARE(page->findChildren<QWidget *>(QStringLiteral("dappCancelledAt")).size(), 1);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("dappCancelSub")).size(), 0);
        QVERIFY(!page->changed()); // cancelling is not a revoke
    }
};

QV_TEST_MAIN(TestDappCenter)

} // namespace tst_dapp_center

#include "tst_dapp_center.moc"
