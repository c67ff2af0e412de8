/*
 * Checks how IM packets are written to and read from their wire text, and which server address the
 * configuration yields, without opening a connection. Packets built by ProtocolFactory are
 * compared as whole strings, so key order and left-out keys count as part of the format. In the
 * other direction, text goes through the factory's parsers, whose empty optional means the text
 * was refused. The address test is the one that touches shared state: it writes to the AppConfig
 * singleton and has ConfigEntity load from it.
 */
#include "app/im/config_entity.h"
#include "app/im/protocol.h"
#include "app/im/protocol_factory.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

namespace tst_im_protocol {

// Qt Test runs these slots in declaration order. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot named without the suffix, which then runs once per row,
// so the two names must stay in step.
class TstImProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clientPacketText_data();
    void clientPacketText();
    void dataPacketFingerprint();
    void fingerprintDigits_data();
    void fingerprintDigits();
    void retryCountIsWrittenAfterQoS();
    void readPacket_data();
    void readPacket();
    void readPayloads_data();
    void readPayloads();
    void kickoutText();
    void serverAddress_data();
    void serverAddress();
};

// The packets are built while the table is filled, so the test slot has only two finished strings
// to compare.
void TstImProtocol::clientPacketText_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");

    PLoginInfo info;
    info.loginUserId = QStringLiteral("u9");
    // The quote in the token shows both levels of escaping. The payload is JSON text carried
    // inside a JSON string, so the quote is \" within the payload and \\\" in the finished packet.
    info.loginToken = QStringLiteral("tok\"en");

    QTest::newRow("login: no fp, no retryCount, no extra, firstLoginTime 0")
        << QString::fromStdString(ProtocolFactory::createPLoginInfo(info).toWireText())
        << QStringLiteral(R"({"bridge":false,"type":0,"dataContent":"{\"loginUserId\":\"u9\",\"loginToken\":\"tok\\\"en\",)"
                          R"(\"firstLoginTime\":0}","from":"u9","to":"0","QoS":false,"sm":-1,"typeu":-1})");
    // Built from the same info as the login, but only the user id is used, as "from"; the token
    // must not show up in the text.
    QTest::newRow("logout: no dataContent")
        << QString::fromStdString(ProtocolFactory::createPLogoutInfo(info).toWireText())
        << QStringLiteral(R"({"bridge":false,"type":3,"from":"u9","to":"0","QoS":false,"sm":-1,"typeu":-1})");
    QTest::newRow("keep-alive")
        << QString::fromStdString(ProtocolFactory::createPKeepAlive(QStringLiteral("u9")).toWireText())
        << QStringLiteral(R"({"bridge":false,"type":1,"dataContent":"{}","from":"u9","to":"0","QoS":false,"sm":-1,"typeu":-1})");
    // The fingerprint being acknowledged travels as dataContent, and the packet has no fp of its
    // own. QoS is false, so an acknowledgement does not ask for one in return.
    QTest::newRow("acknowledgement copies bridge")
        << QString::fromStdString(
               ProtocolFactory::createRecivedBack(QStringLiteral("u9"), QStringLiteral("u2"), QStringLiteral("fp-1"), true)
                   .toWireText())
        << QStringLiteral(R"({"bridge":true,"type":4,"dataContent":"fp-1","from":"u9","to":"u2","QoS":false,"sm":-1,"typeu":-1})");
    // Passing "f1" keeps the expected text fixed; with std::nullopt the fingerprint would hold the
    // current time and a random part. The last argument, 3, comes out as typeu.
    QTest::newRow("data packet with given fingerprint, UTF-8 text unescaped")
        << QString::fromStdString(ProtocolFactory::createCommonData(QStringLiteral("你好"), QStringLiteral("u9"),
                                                                    QStringLiteral("u2"), QStringLiteral("f1"), 3)
                                      .toWireText())
        << QStringLiteral(R"({"bridge":false,"type":2,"dataContent":"你好","from":"u9","to":"u2","fp":"f1","QoS":true,"sm":-1,"typeu":3})");
}

void TstImProtocol::clientPacketText()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

void TstImProtocol::dataPacketFingerprint()
{
    // Clock readings on both sides of the two calls bound the time stamp inside the fingerprint,
    // so no exact time has to be known.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Protocol a = ProtocolFactory::createCommonData(QStringLiteral("x"), QStringLiteral("u9"), QStringLiteral("u2"),
                                                         std::nullopt, 3);
    const Protocol b = ProtocolFactory::createCommonData(QStringLiteral("x"), QStringLiteral("u9"), QStringLiteral("u2"),
                                                         std::nullopt, 3);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(a.fp && b.fp);
    // Both packets can be made within the same millisecond, so the random part has to tell them
    // apart.
    QVERIFY(*a.fp != *b.fp);
    // Milliseconds since 1970 have 13 digits for present dates, so the first 13 characters are the
    // time and the rest is the random number.
    const qint64 stamp = a.fp->left(13).toLongLong();
    QVERIFY(stamp >= before && stamp <= after);
    // The random number is below 1 and is written with its leading zero, so a "0" follows the time
    // directly.
    QVERIFY(a.fp->mid(13).startsWith(QStringLiteral("0")));
    // A packet without QoS keeps the fingerprint it was given (none).
    QVERIFY(!Protocol(1, QStringLiteral("{}"), QStringLiteral("u9"), QStringLiteral("0")).fp);
}

// The expected text is the time followed directly by the random number: 1700000000000 and 0.5 join
// to 17000000000000.5. The extra zero before the point belongs to 0.5, not to the time.
void TstImProtocol::fingerprintDigits_data()
{
    QTest::addColumn<double>("random");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << 0.5 << QStringLiteral("17000000000000.5");
    QTest::newRow("zero") << 0.0 << QStringLiteral("17000000000000");
    // Small values would print as "1e-07" in the shortest general form.
    QTest::newRow("small") << 1e-7 << QStringLiteral("17000000000000.0000001");
    // 2^-64 is about 5.42e-20. Its sixteen significant digits must follow the leading zeros in
    // plain notation; a fixed, smaller number of decimals would cut them off.
    QTest::newRow("smallest of the generator") << std::ldexp(1.0, -64)
        << QStringLiteral("17000000000000.00000000000000000005421010862427522");
}

void TstImProtocol::fingerprintDigits()
{
    QFETCH(double, random);
    QFETCH(QString, expected);
    // Time and random number are passed in, so the result can be compared exactly, unlike in
    // dataPacketFingerprint, which goes by the clock.
    QCOMPARE(Protocol::fingerPrintOf(1700000000000, random), expected);
}

void TstImProtocol::retryCountIsWrittenAfterQoS()
{
    Protocol p = ProtocolFactory::createCommonData(QStringLiteral("x"), QStringLiteral("u9"), QStringLiteral("u2"),
                                                   QStringLiteral("f1"), 3);
    // Set after the packet is built, since the key is written only once the count has a value; the
    // rows of clientPacketText show packets without it.
    p.retryCount = 1;
    QCOMPARE(QString::fromStdString(p.toWireText()),
             QStringLiteral(R"({"bridge":false,"type":2,"dataContent":"x","from":"u9","to":"u2","fp":"f1","QoS":true,"retryCount":1,"sm":-1,"typeu":3})"));
    // toJson keeps all ten keys, none values as null.
    QCOMPARE(int(p.toJson().size()), 10);
}

// In rows with ok false the columns after it are mere fillers, as readPacket returns before
// fetching them.
void TstImProtocol::readPacket_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("fp");  // "<none>" when absent
    QTest::addColumn<bool>("qos");
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<qint64>("typeu");

    const QString none = QStringLiteral("<none>");
    QTest::newRow("empty object gives defaults") << QString("{}") << true << qint64(0) << QString("-1") << QString("-1") << none << false << false << qint64(-1);
    QTest::newRow("float type truncates, number from becomes text")
        << QString(R"({"type":2.9,"from":123,"to":"u9","fp":"a","QoS":true,"typeu":3})") << true << qint64(2) << QString("123") << QString("u9") << QString("a") << true << false << qint64(3);
    QTest::newRow("null counts as absent")
        << QString(R"({"type":null,"from":null,"fp":null,"typeu":null})") << true << qint64(0) << QString("-1") << QString("-1") << none << false << false << qint64(-1);
    // The two flags are lenient: a value of the wrong kind reads as false and the packet is still
    // accepted. The number fields are strict, as the rows for type, retryCount and typeu show.
    QTest::newRow("only JSON true is true")
        << QString(R"({"type":4,"QoS":"true","bridge":1})") << true << qint64(4) << QString("-1") << QString("-1") << none << false << false << qint64(-1);
    QTest::newRow("negative float truncates toward zero") << QString(R"({"type":-1.7})") << true << qint64(-1) << QString("-1") << QString("-1") << none << false << false << qint64(-1);
    QTest::newRow("type as text fails") << QString(R"({"type":"2"})") << false << qint64(0) << QString("") << QString("") << none << false << false << qint64(0);
    QTest::newRow("retryCount as text fails") << QString(R"({"type":2,"retryCount":"1"})") << false << qint64(0) << QString("") << QString("") << none << false << false << qint64(0);
    QTest::newRow("typeu as bool fails") << QString(R"({"type":2,"typeu":true})") << false << qint64(0) << QString("") << QString("") << none << false << false << qint64(0);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so reading sm by way of a double
    // would give ...992. 4294967296 is 2^32, which would become 0 if cut to 32 bits.
    QTest::newRow("numbers beyond 32 bits are read")
        << QString(R"({"type":2,"sm":9007199254740993,"typeu":4294967296})") << true << qint64(2) << QString("-1") << QString("-1") << none << false << false << qint64(4294967296);
    // 1e20 is above the 64-bit limit of about 9.22e18. The packet is refused, as converting such a
    // double to an integer has no defined result in C++.
    QTest::newRow("type beyond 64 bits fails") << QString(R"({"type":1e20})") << false << qint64(0) << QString("") << QString("") << none << false << false << qint64(0);
    QTest::newRow("not an object") << QString("[1,2]") << false << qint64(0) << QString("") << QString("") << none << false << false << qint64(0);
    QTest::newRow("not JSON") << QString("{\"type\":") << false << qint64(0) << QString("") << QString("") << none << false << false << qint64(0);
}

void TstImProtocol::readPacket()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const auto p = ProtocolFactory::parseFromString(text);
    QCOMPARE(p.has_value(), ok);
    if (!ok)
        return;
    QFETCH(qint64, type);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, fp);
    QFETCH(bool, qos);
    QFETCH(bool, bridge);
    QFETCH(qint64, typeu);
    QCOMPARE(p->type, type);
    QCOMPARE(p->from, from);
    QCOMPARE(p->to, to);
    QCOMPARE(p->fp.value_or(QStringLiteral("<none>")), fp);
    QCOMPARE(p->QoS, qos);
    QCOMPARE(p->bridge, bridge);
    // The table has no column for sm. The single row that sets it is recognised by its typeu of
    // 4294967296; the other accepted rows expect the default, -1. A new row with an sm needs a
    // change here.
    QCOMPARE(p->sm, typeu == 4294967296 ? 9007199254740993 : -1);
    QCOMPARE(p->typeu, typeu);
    // Holds for the whole table because no accepted row contains a retryCount.
    QVERIFY(!p->retryCount);
}

// Payload fields are read more strictly than packet fields: a null code or a numeric reason fails
// here, whereas a packet takes null as absent and turns a numeric "from" into text.
void TstImProtocol::readPayloads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");

    QTest::newRow("login response") << QString("login") << QString(R"({"code":0,"firstLoginTime":1700000000000})") << true << 0;
    // A refusal by the server is still a well-formed answer: parsing succeeds and the caller has
    // to look at the code.
    QTest::newRow("login response refused") << QString("login") << QString(R"({"code":1101,"firstLoginTime":0})") << true << 1101;
    QTest::newRow("login response without firstLoginTime") << QString("login") << QString(R"({"code":0})") << false << 0;
    QTest::newRow("login response code as text") << QString("login") << QString(R"({"code":"0","firstLoginTime":0})") << false << 0;
    QTest::newRow("login response code null") << QString("login") << QString(R"({"code":null,"firstLoginTime":0})") << false << 0;
    QTest::newRow("login response not JSON") << QString("login") << QString("nope") << false << 0;
    QTest::newRow("error without errorMsg") << QString("error") << QString(R"({"errorCode":301})") << true << 301;
    QTest::newRow("error with errorMsg") << QString("error") << QString(R"({"errorCode":500,"errorMsg":"boom"})") << true << 500;
    QTest::newRow("error without errorCode") << QString("error") << QString(R"({"errorMsg":"boom"})") << false << 0;
    QTest::newRow("kick-out") << QString("kick") << QString(R"({"code":2,"reason":"other device"})") << true << 2;
    QTest::newRow("kick-out without reason") << QString("kick") << QString(R"({"code":2})") << false << 0;
    QTest::newRow("kick-out reason as number") << QString("kick") << QString(R"({"code":2,"reason":5})") << false << 0;
    QTest::newRow("kick-out array") << QString("kick") << QString("[]") << false << 0;
}

void TstImProtocol::readPayloads()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, code);
    // Stays empty when the parser refuses the text, which keeps a failed read apart from a valid
    // code of 0.
    std::optional<int> got;
    if (kind == QLatin1String("login")) {
        if (auto r = ProtocolFactory::parsePLoginInfoResponse(text))
            got = r->code;
    } else if (kind == QLatin1String("error")) {
        if (auto r = ProtocolFactory::parsePErrorResponse(text)) {
            got = r->errorCode;
            // errorMsg is optional, so its presence in the result must match its presence in the
            // text.
            QCOMPARE(r->errorMsg.has_value(), text.contains(QLatin1String("errorMsg")));
        }
    } else if (auto r = ProtocolFactory::parsePKickoutInfo(text)) {
        got = r->code;
    }
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(*got, code);
}

void TstImProtocol::kickoutText()
{
    const auto info = ProtocolFactory::parsePKickoutInfo(QStringLiteral(R"({"code":2,"reason":"other device"})"));
    QVERIFY(info);
    // The text form is not JSON: keys and reason stand without quotes.
    QCOMPARE(info->toText(), QStringLiteral("{code: 2, reason: other device}"));
}

void TstImProtocol::serverAddress_data()
{
    // Configured values; an invalid QVariant leaves the key unset.
    QTest::addColumn<QVariant>("host");
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<int>("expectedPort");
    const QVariant unset;
    // Only the host name is taken from the web address. Its port, 8443, is not used for IM; the
    // port falls back to 9903.
    QTest::newRow("only the web base") << unset << unset << "chat.example.test" << 9903;
    QTest::newRow("empty host") << QVariant("") << unset << "chat.example.test" << 9903;
    QTest::newRow("host and port of its own") << QVariant("im.example.test") << QVariant(19903) << "im.example.test" << 19903;
}

void TstImProtocol::serverAddress()
{
    QFETCH(QVariant, host);
    QFETCH(QVariant, port);
    QFETCH(QString, expectedHost);
    QFETCH(int, expectedPort);
    AppConfig &config = AppConfig::instance();
    config.set(QStringLiteral("web.base"), QStringLiteral("https://chat.example.test:8443/base"));
    // Both keys are written on every row because the singleton keeps its values between rows;
    // otherwise a host or port from one row would carry over into the next.
    config.set(QStringLiteral("im.host"), host.isValid() ? host : QVariant(QString()));
    config.set(QStringLiteral("im.port"), port.isValid() ? port : QVariant(QString()));
    ConfigEntity &entity = ConfigEntity::instance();
    // Must come after the three set calls, as it takes the address from the values stored at that
    // moment.
    entity.loadFromAppConfig();
    QCOMPARE(entity.serverHost, expectedHost);
    QCOMPARE(entity.serverPort, expectedPort);
}

QV_TEST_GUILESS_MAIN(TstImProtocol)

} // namespace tst_im_protocol

#include "tst_im_protocol.moc"
