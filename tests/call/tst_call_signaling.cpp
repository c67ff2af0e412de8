// The negotiation message, the answer rule, the room name and the requester rule.
#include "app/call/call_signaling.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_call_signaling {

// Pins down the text and the decisions that two call sides must agree on without a server to
// arbitrate. Qt Test runs each private slot, and a slot with a matching _data slot runs once per
// row of its table. The slots share no state and call plain functions, so their order does not
// matter. An empty string in the tables means no usable value: a dropped field, or a pair of uids
// that gives no room.
class TstCallSignaling : public QObject
{
    Q_OBJECT
private slots:
    void encodeKeepsKeyOrder();
    void parse_data();
    void parse();
    void answerMode_data();
    void answerMode();
    void roomNameAndRequester_data();
    void roomNameAndRequester();
};

void TstCallSignaling::encodeKeepsKeyOrder()
{
    // The whole text is compared, so a moved key fails, and so does leaving out a field that the
    // operation does not use: those are written as "" or [].
    QCOMPARE(CallCapsMessage::offer().encode(),
             QStringLiteral(R"({"v":1,"op":"caps","caps":["lumivorav","livekit"],"prefer":"livekit","mode":"","media":"audio"})"));
    QCOMPARE(CallCapsMessage::switchTo("lumivorav", true).encode(),
             QStringLiteral(R"({"v":1,"op":"switch","caps":[],"prefer":"","mode":"lumivorav","media":"video"})"));
    const auto round = CallCapsMessage::tryParse(CallCapsMessage::pick("livekit", false).encode());
    // QVERIFY leaves the function on failure, so an empty result is never dereferenced below.
    QVERIFY(round);
    QCOMPARE(*round, CallCapsMessage::pick("livekit", false));
}

void TstCallSignaling::parse_data()
{
    // Column names must match the strings given to QFETCH and QTEST in parse(). Where parsed is
    // false, the columns after it are only fillers.
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("caps");
    QTest::addColumn<QString>("prefer");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("media");

    QTest::newRow("empty") << "" << false << "" << QStringList{} << "" << "" << "";
    QTest::newRow("not json") << "caps please" << false << "" << QStringList{} << "" << "" << "";
    QTest::newRow("array") << "[1,2]" << false << "" << QStringList{} << "" << "" << "";
    QTest::newRow("unknown op") << R"({"op":"hello"})" << false << "" << QStringList{} << "" << "" << "";
    QTest::newRow("no op") << R"({"caps":["livekit"]})" << false << "" << QStringList{} << "" << "" << "";
    // The unknown "x" is dropped and the sender's order kept; absent media reads as audio.
    QTest::newRow("caps filtered in order") << R"({"op":"caps","caps":["x","livekit","lumivorav"],"prefer":"livekit"})"
                                            << true << "caps" << QStringList{"livekit", "lumivorav"} << "livekit" << ""
                                            << "audio";
    QTest::newRow("prefer of another case") << R"({"op":"caps","caps":["livekit"],"prefer":"LiveKit"})" << true << "caps"
                                            << QStringList{"livekit"} << "" << "" << "audio";
    QTest::newRow("caps not a list") << R"({"op":"pick","caps":"livekit","mode":"livekit","media":"video"})" << true
                                     << "pick" << QStringList{} << "" << "livekit" << "video";
    // Bad values in known fields do not reject the message: "p2p" becomes an empty mode, "VIDEO"
    // falls back to audio because case matters, and a text "v" is tolerated.
    QTest::newRow("bad mode, odd media") << R"({"op":"switch","mode":"p2p","media":"VIDEO","v":"x"})" << true << "switch"
                                         << QStringList{} << "" << "" << "audio";
}

void TstCallSignaling::parse()
{
    QFETCH(QString, content);
    QFETCH(bool, parsed);
    const auto m = CallCapsMessage::tryParse(content);
    // Compared before the early return, so a message wrongly refused still fails its row.
    QCOMPARE(bool(m), parsed);
    if (!m)
        return;
    QTEST(m->op, "op");
    QTEST(m->caps, "caps");
    QTEST(m->prefer, "prefer");
    QTEST(m->mode, "mode");
    QTEST(m->media, "media");
}

void TstCallSignaling::answerMode_data()
{
    QTest::addColumn<QStringList>("caps");
    QTest::addColumn<QString>("prefer");
    QTest::addColumn<QString>("mode");
    QTest::newRow("first offered") << QStringList{"livekit", "lumivorav"} << "" << "livekit";
    // With no caps the answer is lumivorav, even though livekit is preferred: a preference counts
    // only if it was offered.
    QTest::newRow("nothing offered") << QStringList{} << "livekit" << "lumivorav";
    QTest::newRow("preference offered") << QStringList{"lumivorav", "livekit"} << "livekit" << "livekit";
    QTest::newRow("preference not offered") << QStringList{"lumivorav"} << "livekit" << "lumivorav";
}

void TstCallSignaling::answerMode()
{
    QFETCH(QStringList, caps);
    QFETCH(QString, prefer);
    QTEST(chooseAnswerMode(caps, prefer), "mode");
}

void TstCallSignaling::roomNameAndRequester_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("aRequestsAsCallee"); // a is the callee
    // Spaces are trimmed and the smaller number goes first, although as text "1002" sorts before
    // "998". Here a is the larger, so it does not request.
    QTest::newRow("ordered by value") << "1002" << " 998 " << "call_998_1002" << false;
    QTest::newRow("smaller requests") << "998" << "1002" << "call_998_1002" << true;
    // These values overflow a 64-bit integer, and the shorter one must still count as smaller.
    QTest::newRow("longer than 64 bits") << "123456789012345678901234567890" << "99999999999999999999999999999"
                                         << "call_99999999999999999999999999999_123456789012345678901234567890" << false;
    QTest::newRow("not numeric: caller requests") << "bob" << "1002" << "" << false;
    QTest::newRow("equal") << "1002" << "1002" << "" << false;
    // Leading zeros do not make a different uid, so this pair gets no room either.
    QTest::newRow("equal by value") << "01002" << "1002" << "" << false;
}

void TstCallSignaling::roomNameAndRequester()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QTEST(buildCallRoomName(a, b), "room");
    // The last argument says whether the first uid is the caller. For 998 and 1002, a requests as
    // callee and b, asked as caller, does not. Without a room name the caller requests.
    QTEST(lavRequesterIsMe(a, b, false), "aRequestsAsCallee");
    // The other side decides the opposite whenever both uids are numbers that differ.
    if (!buildCallRoomName(a, b).isEmpty())
        QCOMPARE(lavRequesterIsMe(b, a, true), !lavRequesterIsMe(a, b, false));
    else
        QCOMPARE(lavRequesterIsMe(b, a, true), true);
}

QV_TEST_MAIN(TstCallSignaling)

} // namespace tst_call_signaling

#include "tst_call_signaling.moc"
