// The titled in-app page for documents (title as plain text, the address
// loaded, the progress line, the failure notice, back) and a web view that
// pauses with its window, on the web-view layer without a web engine.

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/webview/custom_in_app_web_view.h"
#include "app/webview/web_view.h"
#include "fake_web_view_port.h"
#include "testutil/test_main.h"

#include <QAbstractButton>
#include <QTest>

namespace tst_in_app_web_view {

using namespace qv::webview;
using qv::test::FakeWebViewPorts;

class TstInAppWebView : public QObject
{
    Q_OBJECT
private slots:
    void titledPage()
    {
        FakeWebViewPorts ports;
        const QUrl url(QStringLiteral("https://www.example.test/legal/app/terms-of-service/"));
        int backs = 0;
        CustomInAppWebView page(QStringLiteral("<b>Terms</b> of Service"), url, {QString(), QStringLiteral("Failed to load page")},
                                [&backs] { ++backs; });
        page.resize(430, 700);
        page.show();
        QCOMPARE(ports.count(), 1);
        QCOMPARE(ports.port(0)->loads, QList<QUrl>{url});

        auto *title = page.findChild<AppLabel *>(QStringLiteral("inAppWebTitle"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), QStringLiteral("<b>Terms</b> of Service"));

        QWidget *line = page.findChild<QWidget *>(QStringLiteral("inAppWebProgress"));
        const WebViewEvents &page_ = ports.port(0)->events;
        page_.loadStarted(url);
        page_.loadProgress(40);
        QCOMPARE(page.progress(), 0.4);
        QVERIFY(line->isVisible());
        page_.loadFinished(url);
        QCOMPARE(page.progress(), 1.0);
        QVERIFY(!line->isVisible());

        QVERIFY(!page.findChild<AppSnackBar *>());
        page_.loadStarted(url);
        page_.loadFailed(url, -105, QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
        auto *notice = page.findChild<AppSnackBar *>();
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("Failed to load page"));
        QVERIFY(!line->isVisible());

        QTest::mouseClick(page.findChild<QAbstractButton *>(QStringLiteral("inAppWebBack")), Qt::LeftButton);
        QCOMPARE(backs, 1);
    }

    // A view that follows its window pauses while the window is minimised or
    // hidden and runs again when it is shown, unless it was paused itself.
    void pausesWithItsWindow()
    {
        FakeWebViewPorts ports;
        QWidget window;
        window.resize(400, 300);
        auto *followed = new WebView(WebViewOptions{}, &window);
        auto *plain = new WebView(WebViewOptions{}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        followed->runState()->setPausedWithWindow(true);
        auto *port = ports.port(0);
        QVERIFY(port->active);
        QVERIFY(followed->runState()->isRunning());

        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!port->active);
        QVERIFY(ports.port(1)->activeCalls.isEmpty()); // a view that does not follow runs on
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(port->active);

        followed->runState()->setActive(false); // a tab that lost the focus
        QVERIFY(!port->active);
        window.hide();
        window.show();
        QVERIFY(!port->active);
        followed->runState()->setActive(true);
        QVERIFY(port->active);
        window.hide();
        QVERIFY(!port->active);
        QCOMPARE(port->activeCalls, (QList<bool>{false, true, false, true, false}));
        Q_UNUSED(plain);
    }
};

QV_TEST_MAIN(TstInAppWebView)

} // namespace tst_in_app_web_view

#include "tst_in_app_web_view.moc"
