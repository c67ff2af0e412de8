// The wallet browser's chrome and tab grid without a web engine: the app bar
// colour after the page, the grid's cards and the current outline, "Clear
// all", the menu sheet's entries and its Escape, the back action; and only the current tab's
// page runs (hidden tabs are paused).

#include "app/core/l10n/app_strings.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"
#include "app/web3/browser/browser_chrome.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/browser_page.h"
#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/tab_grid_view.h"
#include "app/web3/browser/web_view_tab.h"
#include "fake_web_view_port.h"
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace tst_browser_chrome {

using namespace qv::web3;
using qv::test::FakeWebViewPorts;

namespace {

const QString kDesktopAgent =
    QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108.0 Safari/537.36");

class CountingNavigator : public BrowserNavigator
{
public:
    void pushPage(QWidget *, std::function<void()> popped) override
    {
        ++pushes;
        m_popped = std::move(popped);
    }
    void popPage() override
    {
        ++pops;
        if (m_popped)
            std::exchange(m_popped, {})();
    }
    int pushes = 0;
    int pops = 0;

private:
    std::function<void()> m_popped;
};

// A browser of `count` open tabs (https://a.test/0 ...), the last one current.
struct Browser
{
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    PlainProviderSet provider;
    CountingNavigator navigator;
    std::unique_ptr<BrowserController> controller;

    explicit Browser(int count, BrowserCallbacks callbacks = {})
    {
        controller = std::make_unique<BrowserController>(&provider, prefs, std::move(callbacks));
        controller->setDefaultUserAgentSource([] { return std::optional<QString>(kDesktopAgent); });
        controller->pages().setNavigator(&navigator);
        for (int i = 0; i < count; ++i)
            QVERIFY(QCoro::waitFor(controller->openUrl(url(i), QStringLiteral("T%1").arg(i), true)).ok());
    }
    static QString url(int i) { return QStringLiteral("https://a.test/%1").arg(i); }
    WebViewTab *tab(int i) const { return controller->webViewTabs().at(i); }
};

// Takes what QDesktopServices would hand to the system's browser.
class BrowserOpened : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

// Pixels of `image` away from `ground` (an icon drawn on it).
int inkedPixels(const QImage &image, const QColor &ground)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                                 + std::abs(c.blue() - ground.blue()) + std::abs(c.alpha() - ground.alpha());
            if (distance > 60)
                ++inked;
        }
    return inked;
}

QStringList menuKeys(QWidget *context)
{
    QStringList keys;
    for (QWidget *tile : context->findChildren<QWidget *>()) {
        if (tile->objectName().startsWith(QLatin1String("browserMenu_")))
            keys << tile->objectName().mid(12);
    }
    return keys;
}

} // namespace

class TstBrowserChrome : public QObject
{
    Q_OBJECT
private slots:
    // The app bar takes the page's background (opaque), the accent without
    // one; light bars (relative luminance above 0.5) carry black text.
    void appBarColour_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QColor>("body");
        QTest::addColumn<QColor>("bar");
        QTest::addColumn<bool>("light");
        const QColor accent = QColor::fromRgba(BrowserTone::progress());
        QTest::newRow("no tab") << 0 << QColor() << accent << false;
        QTest::newRow("page without colour") << 1 << QColor() << accent << false;
        QTest::newRow("white page") << 1 << QColor(Qt::white) << QColor(Qt::white) << true;
        QTest::newRow("dark page") << 1 << QColor(0x202020) << QColor(0x202020) << false;
        QTest::newRow("translucent yellow") << 1 << QColor(255, 220, 0, 128) << QColor(255, 220, 0) << true;
        QTest::newRow("mid grey") << 1 << QColor(0x777777) << QColor(0x777777) << false;
    }

    void appBarColour()
    {
        QFETCH(int, tabs);
        QFETCH(QColor, body);
        QFETCH(QColor, bar);
        QFETCH(bool, light);
        FakeWebViewPorts ports;
        Browser b(tabs);
        if (tabs && body.isValid())
            b.tab(0)->data().setBodyColor(body);
        BrowserWidget widget(b.controller.get());
        widget.updateState();
        QCOMPARE(widget.appBarColor(), bar);
        QCOMPARE(BrowserWidget::isLight(widget.appBarColor()), light);
    }

    // One card per tab, only the current one outlined; closing it outlines
    // the tab that became current; tapping a card selects its tab.
    void gridCards()
    {
        FakeWebViewPorts ports;
        Browser b(3);
        int backs = 0;
        TabGridView grid(b.controller.get(), [&backs] { ++backs; });
        grid.rebuild();
        QCOMPARE(grid.items().size(), 3);
        auto outlined = [&grid] {
            QList<int> current;
            for (int i = 0; i < grid.items().size(); ++i)
                if (grid.items().at(i)->isCurrent())
                    current << i;
            return current;
        };
        QCOMPARE(outlined(), QList<int>{2});
        QCoro::waitFor(b.controller->closeTab(b.tab(2)));
        grid.rebuild();
        QCOMPARE(grid.items().size(), 2);
        QCOMPARE(outlined(), QList<int>{1});
        emit grid.items().at(0)->tapped();
        QCOMPARE(b.controller->currentTabIndex(), 0);
        grid.rebuild();
        QCOMPARE(outlined(), QList<int>{0});
    }

    void clearAll_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("left");
        QTest::newRow("confirmed") << true << 0;
        QTest::newRow("cancelled") << false << 3;
    }

    void clearAll()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, left);
        FakeWebViewPorts ports;
        Browser b(3);
        TabGridView grid(b.controller.get(), [] {});
        grid.setConfirm([confirmed](std::function<void(bool)> answer) { answer(confirmed); });
        grid.rebuild();
        grid.clearAll();
        QTRY_COMPARE(b.controller->webViewTabs().size(), left);
        QTRY_COMPARE(grid.items().size(), left);
    }

    // "Create shortcut" only for tabs whose record says quickApp (never for
    // openUrl's), "Refresh" only while the browser shows refresh, "Favorite"
    // always (also without a favourite callback, where it says it failed).
    void menuEntries_data()
    {
        QTest::addColumn<bool>("quickApp");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("opened tab") << false << true << true
                                    << QStringList{"copy_link", "open_in_browser", "refresh", "share", "favorite"};
        QTest::newRow("quick app") << true << true << true
                                   << QStringList{"copy_link", "open_in_browser", "create_shortcut", "refresh", "share",
                                                  "favorite"};
        QTest::newRow("no refresh") << false << false << true
                                    << QStringList{"copy_link", "open_in_browser", "share", "favorite"};
        QTest::newRow("no favourite callback") << false << true << false
                                               << QStringList{"copy_link", "open_in_browser", "refresh", "share",
                                                              "favorite"};
    }

    void menuEntries()
    {
        QFETCH(bool, quickApp);
        QFETCH(bool, refresh);
        QFETCH(bool, favorites);
        QFETCH(QStringList, keys);
        FakeWebViewPorts ports;
        BrowserCallbacks callbacks;
        if (favorites)
            callbacks.onFavorite = [](WebViewTabData) -> QCoro::Task<bool> { co_return true; };
        Browser b(1, std::move(callbacks));
        QCOMPARE(b.tab(0)->data().quickApp.value_or(false), false);
        if (quickApp)
            b.tab(0)->data().quickApp = true;
        b.controller->setShowRefresh(refresh);
        QWidget context;
        context.resize(400, 700);
        context.show();
        showBrowserMenuSheet(&context, b.controller.get());
        QStringList shown = menuKeys(&context);
        std::sort(shown.begin(), shown.end());
        std::sort(keys.begin(), keys.end());
        QCOMPARE(shown, keys);
    }

    // The menu names who provides the page by its whole origin (scheme, host
    // and port), as the request sheets do: two sites on one host differ.
    void menuNamesTheOrigin()
    {
        BrowserCallbacks callbacks;
        callbacks.text = [](const QString &key) {
            return key == QLatin1String("service_provided_by") ? QStringLiteral("by {provider}") : key;
        };
        Browser b(1, std::move(callbacks));
        b.tab(0)->data().url = QStringLiteral("http://127.0.0.1:5000/swap?x=1#top");
        QWidget context;
        context.resize(400, 700);
        context.show();
        showBrowserMenuSheet(&context, b.controller.get());
        QStringList texts;
        for (const QLabel *label : context.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("by http://127.0.0.1:5000")), qPrintable(texts.join(u'|')));
    }

    // "Open in browser" without a browser that opens, and "Favorite" that
    // cannot be stored, say so; a browser that opens and a stored favourite
    // are not reported as failures.
    void menuActionsReportFailures()
    {
        FakeWebViewPorts ports;
        QStringList toasts;
        bool stored = false;
        BrowserCallbacks callbacks;
        callbacks.onToast = [&toasts](QString text) { toasts << text; };
        callbacks.onFavorite = [&stored](WebViewTabData) -> QCoro::Task<bool> { co_return stored; };
        callbacks.text = [](const QString &key) { return key; };
        Browser b(1, std::move(callbacks));
        QWidget context;
        context.resize(400, 700);
        context.show();
        auto tap = [&context, &b](const QString &key) {
            showBrowserMenuSheet(&context, b.controller.get());
            auto *tile = context.findChild<QWidget *>(QStringLiteral("browserMenu_") + key);
            QVERIFY(tile);
            QTest::mouseClick(tile, Qt::LeftButton);
        };
        // The test machine has no web browser (offscreen, no handler).
        tap(QStringLiteral("open_in_browser"));
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("cannot_open_browser")});
        toasts.clear();
        BrowserOpened opened;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        tap(QStringLiteral("open_in_browser"));
        QTRY_COMPARE(opened.urls.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(toasts, QStringList());

        tap(QStringLiteral("favorite"));
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("favorite_failed")});
        toasts.clear();
        stored = true;
        tap(QStringLiteral("favorite"));
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("favorite_success")});
    }

    // A page without an icon of its own shows the globe placeholder in the
    // menu's header and on its grid card (the placeholder drew nothing).
    void placeholderIconsShow()
    {
        FakeWebViewPorts ports;
        Browser b(1);
        QWidget context;
        context.resize(390, 700);
        context.show();
        showBrowserMenuSheet(&context, b.controller.get());
        auto *favicon = context.findChild<QLabel *>(QStringLiteral("browserMenuFavicon"));
        QVERIFY(favicon);
        QVERIFY(inkedPixels(favicon->pixmap().toImage(), Qt::transparent) > 40);
        TabGridView grid(b.controller.get(), [] {});
        grid.rebuild();
        QCOMPARE(grid.items().size(), 1);
        TabGridItem *card = grid.items().at(0);
        card->resize(180, 200);
        const QImage shot = card->grab().toImage();
        // The icon inside its 24 x 24 tile at (10, 10), on the tile's fill.
        const QImage tile = shot.copy(12, 12, 20, 20);
        QVERIFY(inkedPixels(tile, tile.pixelColor(0, 0)) > 20);
    }

    // Every menu label is shown whole in the phone-sized window: a label of two
    // lines ("Open in browser") had its second line cut under the tile.
    void menuLabelsFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void menuLabelsFit()
    {
        QFETCH(QString, language);
        AppStrings::setLanguage(language);
        FakeWebViewPorts ports;
        BrowserCallbacks callbacks;
        callbacks.onFavorite = [](WebViewTabData) -> QCoro::Task<bool> { co_return true; };
        Browser b(1, std::move(callbacks));
        b.tab(0)->data().quickApp = true;
        b.controller->setShowRefresh(true);
        QWidget context;
        context.resize(390, 700);
        context.show();
        showBrowserMenuSheet(&context, b.controller.get());
        const QFontMetrics metrics(ThemeLook::font(12));
        int tiles = 0;
        for (QWidget *tile : context.findChildren<QWidget *>()) {
            if (!tile->objectName().startsWith(QLatin1String("browserMenu_")))
                continue;
            ++tiles;
            const QString label = tile->accessibleName();
            QVERIFY2(!label.isEmpty(), qPrintable(tile->objectName()));
            const int needed =
                metrics.boundingRect(QRect(0, 0, tile->width(), 1000), Qt::AlignHCenter | Qt::TextWordWrap, label).height();
            QVERIFY2(needed <= tile->height() - 48, qPrintable(label));
            const QRect shown(tile->mapTo(&context, QPoint(0, 0)), tile->size());
            QVERIFY2(context.rect().contains(shown), qPrintable(label));
        }
        AppStrings::setLanguage(QStringLiteral("zh"));
        QCOMPARE(tiles, 6);
    }

    // Back: the grid returns to the browser view; a tab without history
    // closes the browser page and the tabs stay.
    void backAction()
    {
        FakeWebViewPorts ports;
        Browser b(2);
        BrowserPage page(b.controller.get());
        b.controller->showTabsView();
        QCOMPARE(b.controller->pages().index(), BrowserPageIndex::tabs);
        const int popsBefore = b.navigator.pops;
        page.back();
        QCOMPARE(b.controller->pages().index(), BrowserPageIndex::browser);
        QCOMPARE(b.navigator.pops, popsBefore);
        page.back();
        QCOMPARE(b.navigator.pops, popsBefore + 1);
        QCOMPARE(b.controller->webViewTabs().size(), 2);
    }

    // Escape over the menu sheet closes the sheet, not the browser behind it
    // (the page's Escape is its back action).
    void menuSheetTakesEscape()
    {
        FakeWebViewPorts ports;
        Browser b(1);
        BrowserPage page(b.controller.get());
        page.resize(390, 700);
        page.show();
        page.setFocus();
        showBrowserMenuSheet(&page, b.controller.get());
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("browserMenuSheet")));
        const int popsBefore = b.navigator.pops;
        QWidget *focus = page.focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!page.findChild<QWidget *>(QStringLiteral("browserMenuSheet")));
        QCOMPARE(b.navigator.pops, popsBefore);
        QCOMPARE(b.controller->pages().index(), BrowserPageIndex::browser);
    }

    // Only the current tab's page runs: opening a tab pauses the one before,
    // selecting a tab resumes it and pauses the other, closing the current one
    // resumes the tab that takes its place.
    void hiddenTabsPause()
    {
        FakeWebViewPorts ports;
        Browser b(1);
        BrowserWidget widget(b.controller.get());
        widget.resize(400, 700);
        widget.show();
        b.tab(0)->load();
        widget.updateState();
        QTRY_VERIFY(b.tab(0)->webView());
        QVERIFY(b.tab(0)->webView()->runState()->isRunning());

        QVERIFY(QCoro::waitFor(b.controller->openUrl(Browser::url(1), QStringLiteral("T1"), true)).ok());
        QTRY_VERIFY(b.tab(1)->webView());
        QVERIFY(!b.tab(0)->webView()->runState()->isRunning());
        QVERIFY(b.tab(1)->webView()->runState()->isRunning());

        b.controller->selectTab(b.tab(0));
        QVERIFY(b.tab(0)->webView()->runState()->isRunning());
        QVERIFY(!b.tab(1)->webView()->runState()->isRunning());

        b.controller->selectTab(b.tab(1));
        QCoro::waitFor(b.controller->closeTab(b.tab(1)));
        QCOMPARE(b.controller->currentTab(), b.tab(0));
        QVERIFY(b.tab(0)->webView()->runState()->isRunning());
    }
};

QV_TEST_MAIN(TstBrowserChrome)

} // namespace tst_browser_chrome

#include "tst_browser_chrome.moc"
