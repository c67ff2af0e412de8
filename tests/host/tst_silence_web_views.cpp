// Closing a secondary window silences its web views: loading stops, sound is
// muted, and each is left on a blank page before the window goes.
#include "host/sub_window_chrome.h"
#include "platform/host_window.h"
#include "platform/window_manager.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <qcoro/qcorotask.h>

// Each row builds a secondary window with two web views, one placed directly in the page's layout
// and one nested in a plain widget, loads sound-titled pages, then closes the window. One row
// closes it by calling the chrome channel, the other by calling close() on the window. The state
// of the views is sampled while aboutToClose is emitted and compared after the context is gone.
class TestSilenceWebViews : public QObject
{
    Q_OBJECT

private slots:
    void closeSilencesEveryWebView_data()
    {
        QTest::addColumn<bool>("throughChannel");
        QTest::newRow("channel close") << true;
        QTest::newRow("close button") << false;
    }

    void closeSilencesEveryWebView()
    {
        QFETCH(bool, throughChannel);
        WindowManager windows;
        windows.addEngineSetup(WindowKind::Secondary, [](WindowContext &w) { SubWindowChrome::install(w); });
        WindowContext *sub = windows.window(windows.createWindow(QStringLiteral(R"({"route":"dapp"})")));
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *outer = new QWebEngineView;
        auto *nested = new QWidget;
        auto *inner = new QWebEngineView(nested); // a view inside another widget
        layout->addWidget(outer);
        layout->addWidget(nested);
        sub->window()->setPage(page);
        sub->window()->show();

        const QUrl doc(QStringLiteral("data:text/html,<title>playing</title><p>sound</p>"));
        QSignalSpy loaded(outer, &QWebEngineView::loadFinished);
        outer->setUrl(doc);
        inner->setUrl(doc);
        // Waits for the outer view alone, so the inner one may still be loading when the window
        // closes.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 30000);
        QCOMPARE(outer->url(), doc);

        // What the views look like while the window closes.
        QList<QUrl> urls;
        QList<bool> muted;
        // The lambda writes to locals by reference, so the function has to wait for the close to
        // finish before it returns.
        connect(sub, &WindowContext::aboutToClose, this, [&] {
            for (QWebEngineView *v : {outer, inner}) {
                urls << v->url();
                muted << v->page()->isAudioMuted();
            }
        });
        // QPointer turns null when the context is destroyed, so the wait below never touches a
        // dead object.
        QPointer<WindowContext> gone = sub;
        if (throughChannel) {
            const MethodResult r =
                QCoro::waitFor(sub->engine()->invokeMethod(SubWindowChrome::channelName(), QStringLiteral("close")));
            QVERIFY(r.isSuccess());
        } else {
            sub->window()->close();
        }
        QTRY_VERIFY(!gone);
        // Two views and one emission give two entries; a second aboutToClose would give four and
        // fail here.
        QCOMPARE(urls, (QList<QUrl>{QUrl(QStringLiteral("about:blank")), QUrl(QStringLiteral("about:blank"))}));
        QCOMPARE(muted, (QList<bool>{true, true}));
    }
};

int main(int argc, char *argv[])
{
    qv::program::startTestProgram(argc, argv);
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before the
    // QApplication exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSilenceWebViews test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_silence_web_views.moc"
