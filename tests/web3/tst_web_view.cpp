// The web view layer on the real web engine: handlers reached from a page at
// document start, origins bound to handlers, load failures, screenshots and
// the silencing of a closing window's pages.

#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/web_view_tab.h"
#include "app/web3/browser/web_view_tab_view.h"
#include "app/webview/web_engine_loader.h"
#include "app/webview/web_view.h"
#include "fakes/fake_web_pages.h"
#include "platform/host_window.h"
#include "platform/window_context.h"
#include "testutil/port_block.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace qv::webview;

namespace {

// A page whose head script calls the handler "echo" before the channel is up
// and writes the answer into its title.
const QByteArray kEchoPage = R"(<html><head><script>
window.qvWebView.callHandler('echo', {n: 41}, 'x').then(function (v) {
  document.title = 'answer:' + JSON.stringify(v);
});
</script></head><body style="background:#204060">echo</body></html>)";

WebViewOptions privateOptions()
{
    WebViewOptions options;
    return options; // a private in-memory profile
}

} // namespace

class TstWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!WebEngineLoader::isLoaded());
        QVERIFY(m_pages.listen());
        m_pages.setPage(QStringLiteral("/echo"), kEchoPage);
    }

    void handlerAnsweredAtDocumentStart()
    {
        WebView view(privateOptions());
        QVERIFY2(view.isReady(), qPrintable(WebEngineLoader::errorString()));
        QVERIFY(WebEngineLoader::isLoaded());
        view.resize(320, 240);
        view.show();
        QList<WebHandlerCall> calls;
        view.handlers().add(QStringLiteral("echo"), [&](const WebHandlerCall &call, const WebHandlerReply &reply) {
            calls << call;
            reply(QStringLiteral("{\"got\":%1}").arg(call.argsJson));
        });
        QSignalSpy titles(&view, &WebView::titleChanged);
        view.load(QUrl(m_pages.url(QStringLiteral("/echo"))));
        QTRY_VERIFY_WITH_TIMEOUT(view.title().startsWith(QLatin1String("answer:")), 15000);
        QCOMPARE(view.title(), QStringLiteral("answer:{\"got\":[{\"n\":41},\"x\"]}"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].origin, m_pages.origin());
        QCOMPARE(calls[0].pageUrl.path(), QStringLiteral("/echo"));
    }

    // A handler bound to one origin is not reached by the same page served
    // under another host, and a name nobody registered answers null.
    void otherOriginReachesNoHandler()
    {
        WebView view(privateOptions());
        view.resize(320, 240);
        view.show();
        int reached = 0;
        view.handlers().add(
            QStringLiteral("echo"),
            [&](const WebHandlerCall &, const WebHandlerReply &reply) {
                ++reached;
                reply(QStringLiteral("1"));
            },
            m_pages.origin());
        view.load(QUrl(m_pages.otherOriginUrl(QStringLiteral("/echo"))));
        QTRY_COMPARE_WITH_TIMEOUT(view.title(), QStringLiteral("answer:null"), 15000);
        QCOMPARE(reached, 0);

        view.load(QUrl(m_pages.url(QStringLiteral("/echo"))));
        QTRY_COMPARE_WITH_TIMEOUT(view.title(), QStringLiteral("answer:1"), 15000);
        QCOMPARE(reached, 1);

        view.handlers().remove(QStringLiteral("echo"));
        view.reload();
        QTRY_COMPARE_WITH_TIMEOUT(reached, 1, 500);
        QTRY_COMPARE_WITH_TIMEOUT(view.title(), QStringLiteral("answer:null"), 15000);
    }

    void closedPortFailsAndScreenshotIsJpeg()
    {
        const quint16 closed = qv::test::closedPort();

        WebView view(privateOptions());
        view.resize(320, 240);
        view.show();
        QSignalSpy failed(&view, &WebView::loadFailed);
        view.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed)));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 15000);
        QVERIFY(failed[0][1].toInt() != 0);

        QSignalSpy finished(&view, &WebView::loadFinished);
        view.load(QUrl(m_pages.url(QStringLiteral("/echo"))));
        QTRY_VERIFY_WITH_TIMEOUT(view.title().startsWith(QLatin1String("answer:")), 15000);
        QByteArray jpeg;
        bool done = false;
        view.screenshotJpeg(10, 1500, [&](const QByteArray &bytes) {
            jpeg = bytes;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
    }

    void closingWindowSilencesItsPages()
    {
        WindowContext context(QStringLiteral("dapp-1"), WindowKind::Secondary, {});
        HostWindow window(&context);
        auto *view = new WebView(privateOptions());
        window.setPage(view);
        window.resize(320, 240);
        window.show();
        view->load(QUrl(m_pages.url(QStringLiteral("/echo"))));
        QTRY_VERIFY_WITH_TIMEOUT(view->title().startsWith(QLatin1String("answer:")), 15000);
        QVERIFY(!view->isAudioMuted());

        emit context.aboutToClose();
        QVERIFY(view->isAudioMuted());
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QStringLiteral("about:blank")), 15000);
    }

    // A tab whose page cannot load shows the local error page and is marked
    // as showing it; its stored record keeps no background colour.
    void tabShowsErrorPage()
    {
        const quint16 closed = qv::test::closedPort();

        qv::web3::PlainProviderSet provider;
        qv::web3::WebViewTabData data;
        data.url = QStringLiteral("http://127.0.0.1:%1/app").arg(closed);
        QList<qv::web3::WebViewTabData> saved;
        qv::web3::WebViewTab::Setup setup;
        setup.provider = &provider;
        setup.save = [&](const qv::web3::WebViewTabData &d) { saved << d; };
        qv::web3::WebViewTab tab(data, setup);
        QWidget *view = tab.view();
        view->resize(360, 480);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(tab.data().isLoadError, 20000);
        QCOMPARE(tab.title(), QStringLiteral("无法打开网页"));
        QVERIFY(!saved.isEmpty());
        QVERIFY(!saved.last().bodyColor);
        QVERIFY(!saved.last().title || *saved.last().title != QStringLiteral("qvlife_load_error"));
    }

    // Refresh on the error page loads the address that failed again, not the
    // error page.
    void refreshAfterAFailedLoadTriesTheAddress()
    {
        m_pages.setPage(QStringLiteral("/flaky"), "<html><head><title>Flaky back</title></head><body>ok</body></html>");
        m_pages.scriptFaults(QStringLiteral("/flaky"), {FakeHttpResponder::Fault::drop()});
        qv::web3::PlainProviderSet provider;
        qv::web3::WebViewTabData data;
        data.url = m_pages.url(QStringLiteral("/flaky"));
        qv::web3::WebViewTab::Setup setup;
        setup.provider = &provider;
        qv::web3::WebViewTab tab(data, setup);
        QWidget *view = tab.view();
        view->resize(360, 480);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(tab.data().isLoadError, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tab.progress(), 1.0, 10000);
        QTest::qWait(400); // past the reload guard of the first load
        tab.reload();
        QTRY_COMPARE_WITH_TIMEOUT(tab.title(), QStringLiteral("Flaky back"), 20000);
        QVERIFY(!tab.data().isLoadError);
    }

private:
    FakeWebPages m_pages;
};

// The web engine needs the shared GL contexts asked for before the application
// exists, as the program's entry does.
int main(int argc, char **argv)
{
    qv::program::startTestProgram(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstWebView test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_web_view.moc"
