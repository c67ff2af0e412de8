// The LiveKit room backend on the real web engine: the room page loads the
// client from the program's own scheme, a connect to a closed port fails with
// the client's own error text and leaves nothing behind, and only the
// program's own pages get the camera and microphone.

#include "app/rtc/webrtc/web_rtc_room.h"
#include "call_harness.h"
#include "app/webview/web_engine_loader.h"
#include "app/webview/web_view.h"
#include "fakes/fake_web_pages.h"
#include "platform/log.h"
#include "testutil/port_block.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace qv::webview;

namespace {

template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto runner = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
    runner();
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 60000))
        qWarning("an awaited room operation did not finish");
    return out.value_or(T{});
}

void await(QCoro::Task<void> task)
{
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    runner();
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        qWarning("an awaited room operation did not finish");
}

int webViewsAlive()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<WebView *>(w))
            ++n;
    return n;
}

// Shaped like an access token (the client reads it), signed by nobody.
const QString kToken = QStringLiteral(
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJzdWIiOiIxMDAxIiwidmlkZW8iOnsicm9vbSI6ImNhbGxfMTAwMV8yMDAyIiwicm9vbUpvaW4iOnRydWV9fQ.c2lnbmF0dXJl");

} // namespace

class TstWebRtcRoom : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { WebRtcRoom::setPageUrl({}); }

    void closedPortFailsCleanly()
    {
        if (!WebRtcRoom::clientAvailable())
            QSKIP("the LiveKit client is not built in: run scripts/setup, then configure the build again");
        QStringList logLines;
        qv::log::setSink([&](const QString &line) { logLines << line; });

        const QString url = QStringLiteral("ws://127.0.0.1:%1").arg(qv::test::closedPort());
        auto room = std::make_unique<WebRtcRoom>(RtcRoomOptions::forCall());
        QList<RtcConnectionState> states;
        connect(room.get(), &RtcRoom::connectionStateChanged, this, [&](RtcConnectionState s) { states << s; });
        QSignalSpy drops(room.get(), &RtcRoom::disconnected);

        // Warming up on a dead server is not an error; it makes the page.
        const RtcResult prepared = await(room->prepareConnection(url, kToken));
        QVERIFY2(prepared.ok, qPrintable(prepared.error));
        QVERIFY(room->hasPage());

        const RtcResult joined = await(room->connect(url, kToken));
        QVERIFY(!joined.ok);
        // The client's own words, not ours.
        QVERIFY2(joined.error.contains(QLatin1String("signal connection"), Qt::CaseInsensitive), qPrintable(joined.error));

        QCOMPARE(room->connectionState(), RtcConnectionState::Disconnected);
        QVERIFY(states == (QList<RtcConnectionState>{RtcConnectionState::Connecting, RtcConnectionState::Disconnected}));
        QCOMPARE(drops.size(), 0); // never joined, so never dropped
        QVERIFY(room->remoteParticipants().isEmpty());
        QVERIFY(room->localParticipant().publications.isEmpty());
        QVERIFY(!room->hasPage());
        QTRY_COMPARE_WITH_TIMEOUT(webViewsAlive(), 0, 10000);

        // The room served its one connection: nothing else runs on it.
        QCOMPARE(await(room->setMicrophoneEnabled(true)).error, QStringLiteral("not connected"));
        QVERIFY(await(room->stats()).isEmpty());
        QCOMPARE(await(room->connect(url, kToken)).error, QStringLiteral("room already used"));
        QVERIFY(!room->hasPage());

        qv::log::setSink({});
        QVERIFY(logLines.join(u'\n').contains(QLatin1String("connect failed")));
        for (const QString &line : std::as_const(logLines))
            QVERIFY2(!line.contains(kToken.left(30)), qPrintable(line));
    }

    // The bridge under a stand-in client: the join's participants and their
    // publications, the events as signals, pictures of a remote camera, the
    // microphone switch, statistics, and a leave that takes the page with it.
    void bridgeCarriesTheRoom()
    {
        WebRtcRoom::setPageUrl(QUrl(QStringLiteral("qvapp://rtcfake/room.html")));
        auto room = std::make_unique<WebRtcRoom>(RtcRoomOptions::forCall());
        QStringList joined;
        QList<RtcPublication> subscribed;
        QStringList speakers;
        connect(room.get(), &RtcRoom::participantConnected, this, [&](const QString &who) { joined << who; });
        connect(room.get(), &RtcRoom::trackSubscribed, this,
                [&](const QString &, const RtcPublication &pub) { subscribed << pub; });
        connect(room.get(), &RtcRoom::activeSpeakersChanged, this, [&](const QStringList &ids) { speakers = ids; });
        QSignalSpy published(room.get(), &RtcRoom::localTrackPublished);
        QSignalSpy muted(room.get(), &RtcRoom::trackMuted);
        QSignalSpy drops(room.get(), &RtcRoom::disconnected);

        const RtcResult result = await(room->connect(QStringLiteral("wss://rtc.fake.invalid"), kToken));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(room->connectionState(), RtcConnectionState::Connected);
        QCOMPARE(room->localParticipant().identity, QStringLiteral("1001"));
        const QList<RtcParticipant> remotes = room->remoteParticipants();
        QCOMPARE(remotes.size(), 1);
        QCOMPARE(remotes[0].identity, QStringLiteral("2002"));
        QCOMPARE(remotes[0].name, QStringLiteral("name 2002"));
        QCOMPARE(remotes[0].publications.size(), 2);
        QCOMPARE(RtcRoom::firstCameraTrack(remotes), QStringLiteral("TR_cam"));

        QTRY_COMPARE_WITH_TIMEOUT(subscribed.size(), 2, 10000);
        QCOMPARE(joined, QStringList{QStringLiteral("2002")});
        QCOMPARE(subscribed[0].kind, RtcTrackKind::Video);
        QCOMPARE(subscribed[0].source, RtcTrackSource::Camera);
        QVERIFY(subscribed[0].subscribed && subscribed[0].subscriptionAllowed);
        QCOMPARE(subscribed[1].source, RtcTrackSource::Microphone);
        QTRY_COMPARE_WITH_TIMEOUT(speakers, QStringList{QStringLiteral("2002")}, 10000);

        // The remote camera's pictures reach latestFrame() although no view shows the page.
        QTRY_VERIFY_WITH_TIMEOUT(!room->latestFrame(QStringLiteral("TR_cam")).isNull(), 15000);
        const QImage picture = room->latestFrame(QStringLiteral("TR_cam"));
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));

        QVERIFY(await(room->setMicrophoneEnabled(true)).ok);
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, 10000);
        QCOMPARE(room->localParticipant().publications.size(), 1);
        QCOMPARE(room->localParticipant().publications[0].source, RtcTrackSource::Microphone);
        QVERIFY(await(room->setMicrophoneEnabled(false)).ok);
        QVERIFY(room->localParticipant().publications[0].muted);
        QTRY_COMPARE_WITH_TIMEOUT(muted.size(), 1, 10000);
        // A device the client cannot open is an error with its text.
        QCOMPARE(await(room->setCameraEnabled(true)).error, QStringLiteral("no camera in the fake"));

        const QList<RtcTrackStats> stats = await(room->stats());
        QCOMPARE(stats.size(), 3); // the local microphone, the remote camera and microphone
        QVERIFY(stats[0].local);
        QCOMPARE(stats[1].trackId, QStringLiteral("TR_cam"));

        await(room->disconnect());
        QCOMPARE(room->connectionState(), RtcConnectionState::Disconnected);
        QCOMPARE(drops.size(), 1);
        QVERIFY(room->remoteParticipants().isEmpty());
        QVERIFY(room->latestFrame(QStringLiteral("TR_cam")).isNull());
        QVERIFY(!room->hasPage());
        QTRY_COMPARE_WITH_TIMEOUT(webViewsAlive(), 0, 10000);
        WebRtcRoom::setPageUrl({});
    }

    // The server ending the room: one disconnected() with its reason, and the
    // page goes; a refused connect reports the client's text.
    void serverDropAndRefusal()
    {
        WebRtcRoom::setPageUrl(QUrl(QStringLiteral("qvapp://rtcfake/room.html")));
        auto dropped = std::make_unique<WebRtcRoom>(RtcRoomOptions::forRooms());
        QSignalSpy drops(dropped.get(), &RtcRoom::disconnected);
        QVERIFY(await(dropped->connect(QStringLiteral("wss://drop.fake.invalid"), kToken)).ok);
        QTRY_COMPARE_WITH_TIMEOUT(drops.size(), 1, 10000);
        QCOMPARE(drops[0][0].toString(), QStringLiteral("SERVER_SHUTDOWN"));
        QCOMPARE(dropped->connectionState(), RtcConnectionState::Disconnected);
        QVERIFY(dropped->remoteParticipants().isEmpty());
        QVERIFY(!dropped->hasPage());

        auto refused = std::make_unique<WebRtcRoom>(RtcRoomOptions::forCall());
        const RtcResult r = await(refused->connect(QStringLiteral("wss://refuse.fake.invalid"), kToken));
        QCOMPARE(r.error, QStringLiteral("could not establish signal connection: refused"));
        QVERIFY(!refused->hasPage());
        QTRY_COMPARE_WITH_TIMEOUT(webViewsAlive(), 0, 10000);
        WebRtcRoom::setPageUrl({});
    }

    // A voice call whose LiveKit line is this backend against a server that is
    // not there: both windows try it, fail cleanly and talk on the engine line.
    void callFallsBackToTheEngineLine()
    {
        if (!WebRtcRoom::clientAvailable())
            QSKIP("the LiveKit client is not built in: run scripts/setup, then configure the build again");
        CallHarness h;
        h.rooms = WebRtcRoom::factory();
        h.liveKitUrl = QStringLiteral("ws://127.0.0.1:%1").arg(qv::test::closedPort());
        QVERIFY(h.ring(0));
        h.b.m().accept();
        // The call's clock follows the real one while the pages work.
        auto talking = [&] {
            h.clock.advance(50);
            return h.a.m().state().ui == CallUi::Talking && h.b.m().state().ui == CallUi::Talking;
        };
        QTRY_VERIFY_WITH_TIMEOUT(talking(), 60000);
        QCOMPARE(h.a.m().state().mode, CallMediaMode::kLumivorAv);
        QCOMPARE(h.b.m().state().mode, CallMediaMode::kLumivorAv);
        QCOMPARE(h.b.host.count("accept"), 1);
        QVERIFY(h.a.host.audioStarts >= 1);
        QVERIFY(h.b.host.audioStarts >= 1);
        QVERIFY(!h.a.m().liveKit().room() || h.a.m().liveKit().room()->connectionState() == RtcConnectionState::Disconnected);
        QVERIFY(!h.b.m().liveKit().room() || h.b.m().liveKit().room()->connectionState() == RtcConnectionState::Disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(webViewsAlive(), 0, 10000);
    }

    // A room dropped while it still starts its page leaves nothing running.
    void roomDestroyedWhileConnecting()
    {
        if (!WebRtcRoom::clientAvailable())
            QSKIP("the LiveKit client is not built in: run scripts/setup, then configure the build again");
        auto room = std::make_unique<WebRtcRoom>(RtcRoomOptions::forRooms());
        std::optional<RtcResult> result;
        auto runner = [&](RtcRoom *r) -> QCoro::Task<void> {
            result = co_await r->connect(QStringLiteral("ws://127.0.0.1:%1").arg(qv::test::closedPort()), kToken);
        };
        runner(room.get());
        QVERIFY(room->hasPage());
        room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QVERIFY(!result->ok);
        QTRY_COMPARE_WITH_TIMEOUT(webViewsAlive(), 0, 10000);
    }

    // The program's own page gets the (fake) camera and microphone; a web page
    // in a view that grants them to the program's pages does not.
    void mediaOnlyForOwnPages_data()
    {
        QTest::addColumn<bool>("ownPage");
        QTest::newRow("qvapp page") << true;
        QTest::newRow("web page") << false;
    }

    void mediaOnlyForOwnPages()
    {
        QFETCH(bool, ownPage);
        FakeWebPages pages;
        QVERIFY(pages.listen());
        QFile probe(QStringLiteral(":/webapp/probe/probe.html"));
        QVERIFY(probe.open(QIODevice::ReadOnly));
        pages.setPage(QStringLiteral("/probe.html"), probe.readAll());

        WebViewOptions options;
        options.grantMediaToAppPages = true;
        options.pageAlwaysVisible = true;
        WebView view(options);
        QVERIFY2(view.isReady(), qPrintable(WebEngineLoader::errorString()));
        QJsonObject report;
        view.handlers().add(QStringLiteral("probe"), [&](const WebHandlerCall &call, const WebHandlerReply &reply) {
            report = QJsonDocument::fromJson(call.argsJson.toUtf8()).array().at(0).toObject();
            report.insert(QStringLiteral("origin"), call.origin);
            reply(QStringLiteral("null"));
        });
        view.load(ownPage ? QUrl(QStringLiteral("qvapp://probe/probe.html")) : QUrl(pages.url(QStringLiteral("/probe.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), 30000);
        QVERIFY(report.value(u"secure").toBool()); // both are secure contexts
        if (ownPage) {
            QCOMPARE(report.value(u"origin").toString(), QStringLiteral("qvapp://probe"));
            QVERIFY2(report.value(u"ok").toBool(), qPrintable(report.value(u"error").toString()));
            QCOMPARE(report.value(u"audio").toInt(), 1);
            QCOMPARE(report.value(u"video").toInt(), 1);
        } else {
            QVERIFY(!report.value(u"ok").toBool());
            QCOMPARE(report.value(u"error").toString(), QStringLiteral("NotAllowedError"));
        }
    }
};

int main(int argc, char **argv)
{
    qv::program::startTestProgram(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstWebRtcRoom test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_web_rtc_room.moc"
