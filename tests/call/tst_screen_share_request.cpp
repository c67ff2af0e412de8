// The screen-share stream request: every shape of the native reply.
#include "app/rtc/screen_share_request.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_screen_share_request {

class TstScreenShareRequest : public QObject
{
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void sendsTheConstraints();
};

void TstScreenShareRequest::replies_data()
{
    QTest::addColumn<int>("kind"); // 0 value, 1 no reply, 2 channel error
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");
    // Compared only when a stream comes back; the 0 in the error rows is never looked at.
    QTest::addColumn<int>("audioTracks");
    const QVariantList one{QVariantMap{{"id", "v1"}}};
    QTest::newRow("stream") << 0 << QVariant(QVariantMap{{"streamId", "s1"}, {"videoTracks", one}, {"audioTracks", one}}) << "" << 1;
    QTest::newRow("no audio tracks") << 0 << QVariant(QVariantMap{{"streamId", "s1"}, {"videoTracks", one}}) << "" << 0;
    // A track field of the wrong type counts as no tracks and does not fail the request, unlike a
    // bad streamId.
    QTest::newRow("tracks not a list") << 0 << QVariant(QVariantMap{{"streamId", "s1"}, {"audioTracks", "x"}}) << "" << 0;
    QTest::newRow("empty stream id") << 0 << QVariant(QVariantMap{{"streamId", ""}}) << "getDisplayMedia 未返回有效的 streamId" << 0;
    QTest::newRow("stream id not text") << 0 << QVariant(QVariantMap{{"streamId", 5}}) << "getDisplayMedia 未返回有效的 streamId" << 0;
    // The error is looked at before the stream id and gets a prefix, so a valid "s1" beside it is
    // ignored.
    QTest::newRow("error wins over a stream") << 0 << QVariant(QVariantMap{{"streamId", "s1"}, {"error", "denied"}})
                                              << "iOS 屏幕共享通道启动失败：denied" << 0;
    QTest::newRow("not a map") << 0 << QVariant(QVariantList{1}) << "getDisplayMedia 返回格式错误" << 0;
    QTest::newRow("null") << 0 << QVariant() << "getDisplayMedia return null, something wrong" << 0;
    // No reply at all and a successful reply holding null end in the same text.
    QTest::newRow("no reply") << 1 << QVariant() << "getDisplayMedia return null, something wrong" << 0;
    // The text carries the error's message, "busy", and not its code, "E".
    QTest::newRow("channel error") << 2 << QVariant() << "Unable to getDisplayMedia: busy" << 0;
}

void TstScreenShareRequest::replies()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    QFETCH(int, audioTracks);
    // Stays empty for kind 1, which is how readReply() is told that no reply came.
    std::optional<MethodResult> reply;
    if (kind == 0)
        reply = MethodResult::success(value);
    else if (kind == 2)
        reply = MethodResult::error("E", "busy");
    const DisplayMediaResult r = ScreenShareRequest::readReply(reply);
    QCOMPARE(r.error, error);
    // Exactly one of the two is set: a stream exists if and only if the error text is empty.
    QCOMPARE(bool(r.stream), error.isEmpty());
    if (r.stream) {
        QCOMPARE(r.stream->streamId, QStringLiteral("s1"));
        QCOMPARE(r.stream->ownerTag, QStringLiteral("local"));
        QCOMPARE(r.stream->audioTracks.size(), audioTracks);
    }
}

void TstScreenShareRequest::sendsTheConstraints()
{
    QVariant sent;
    // This coroutine reaches sent through the lambda object, so the lambda is a named local that
    // outlives the awaited call.
    auto invoke = [&sent](QString method, QVariant arguments) -> QCoro::Task<std::optional<MethodResult>> {
        sent = QVariantMap{{"method", method}, {"arguments", arguments}};
        co_return MethodResult::success(QVariantMap{{"streamId", "s1"}});
    };
    const QVariantMap constraints{{"video", true}};
    const DisplayMediaResult r = QCoro::waitFor(ScreenShareRequest::getDisplayMedia(invoke, constraints));
    QVERIFY(r.stream);
    QCOMPARE(sent.toMap().value("method").toString(), QStringLiteral("getDisplayMedia"));
    // The constraints are not sent bare but nested under a "constraints" key, and must arrive
    // unchanged.
    QCOMPARE(sent.toMap().value("arguments").toMap().value("constraints").toMap(), constraints);
}

QV_TEST_MAIN(TstScreenShareRequest)

} // namespace tst_screen_share_request

#include "tst_screen_share_request.moc"
