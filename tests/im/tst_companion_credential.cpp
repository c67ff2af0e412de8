/*
 * Checks that a credential sealed for a computer's public key opens with the matching private key
 * and with nothing else, and that the multi-device REST calls send and accept the expected forms.
 * The crypto tests make fresh key pairs, let the fake phone seal a credential into a JSON envelope
 * and hand that text to decrypt; the refusal cases spoil one thing in between. The last test talks
 * to a fake REST server in the same process, so each reply is registered before the call that
 * consumes it.
 */
#include "app/im/multidevice/multi_device_api.h"
#include "app/im/multidevice/pc_credential_crypto.h"
#include "app/im/rest/rest_client.h"
#include "fakes/fake_companion_phone.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_companion_credential {

namespace {

// Replaces one field of an envelope text.
QString withField(const QString &envelope, const char *key, const Json &value)
{
    // The envelope has to be valid JSON here, so the rows for broken JSON replace the whole text
    // instead of calling this.
    Json e = *qv::json::parse(envelope);
    e[key] = value;
    return qv::json::dumpText(e);
}

// Gives the raw bytes behind a base64 field, so a test can cut or flip real bytes. The key must
// exist and hold a string.
QByteArray field(const QString &envelope, const char *key)
{
    return QByteArray::fromBase64(QByteArray::fromStdString((*qv::json::parse(envelope))[key].get<std::string>()));
}

// The way back from field(): Json holds UTF-8 std::string, not QByteArray.
Json b64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

} // namespace

class TestCompanionCredential : public QObject
{
    Q_OBJECT
private:
    // Mixes text, a number and a non-ASCII key and value, so the round trip also covers number
    // types and UTF-8.
    const Json m_credential = Json{{"provider", "quorvex"}, {"token", "jwt-x"}, {"uid", 400001}, {"名", "值"}};

private slots:
    // Keys travel as base64 text. The public key is an uncompressed point: the byte 0x04 and two
    // 32-byte coordinates, 1 + 32 + 32 = 65.
    void keyPairFormat()
    {
        const auto a = PcCredentialCrypto::generateKeyPair();
        const auto b = PcCredentialCrypto::generateKeyPair();
        QVERIFY(a && b);
        const QByteArray priv = QByteArray::fromBase64(a->privateKeyBase64.toLatin1());
        const QByteArray pub = QByteArray::fromBase64(a->publicKeyBase64.toLatin1());
        QCOMPARE(priv.size(), 32);
        QCOMPARE(pub.size(), 65);
        QCOMPARE(pub.at(0), char(0x04));
        // A generator that returned a constant pair would pass all the format checks above.
        QVERIFY(a->privateKeyBase64 != b->privateKeyBase64);
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<Json>("version");
        QTest::newRow("uncompressed point") << false << Json(1);
        QTest::newRow("compressed point") << true << Json(1);
        // 1.0 is a floating-point number in JSON, not an integer, and must still count as version
        // 1. The text "1" is refused below.
        QTest::newRow("version written as 1.0") << false << Json(1.0);
    }
    void roundTrip()
    {
        QFETCH(bool, compressed);
        QFETCH(Json, version);
        const auto keys = PcCredentialCrypto::generateKeyPair();
        QVERIFY(keys);
        // The last number is the nonce length: 12 bytes here, 16 in the row that must be refused.
        const QString envelope = FakeCompanionPhone::seal(keys->publicKeyBase64, m_credential, {version, compressed, 12});
        QVERIFY(!envelope.isEmpty());
        const std::optional<Json> opened = PcCredentialCrypto::decrypt(keys->privateKeyBase64, envelope);
        QVERIFY(opened);
        QCOMPARE(*opened, m_credential);
    }

    // Everything that does not open gives none.
    void refused_data()
    {
        // Each value is matched by a branch in refused(). A row without a branch leaves the
        // envelope intact, so it opens and the test fails.
        QTest::addColumn<QString>("which");
        QTest::newRow("version 2") << "v2";
        QTest::newRow("version as text") << "vtext";
        QTest::newRow("no version") << "vnone";
        QTest::newRow("16-byte nonce") << "nonce16";
        QTest::newRow("15-byte ciphertext") << "c15";
        QTest::newRow("flipped ciphertext bit") << "flip";
        QTest::newRow("flipped tag bit") << "fliptag";
        QTest::newRow("point not on the curve") << "badpoint";
        QTest::newRow("bad base64") << "badb64";
        QTest::newRow("wrong private key") << "otherkey";
        QTest::newRow("bad private key") << "badkey";
        QTest::newRow("not JSON") << "notjson";
        QTest::newRow("JSON list") << "list";
        QTest::newRow("plaintext not an object") << "plainlist";
    }
    void refused()
    {
        QFETCH(QString, which);
        const auto keys = PcCredentialCrypto::generateKeyPair();
        QString privateKey = keys->privateKeyBase64;
        QString envelope = FakeCompanionPhone::seal(keys->publicKeyBase64, m_credential);
        if (which == "v2") {
            envelope = withField(envelope, "v", 2);
        } else if (which == "vtext") {
            envelope = withField(envelope, "v", "1");
        } else if (which == "vnone") {
            Json e = *qv::json::parse(envelope);
            e.erase("v");
            envelope = qv::json::dumpText(e);
        } else if (which == "nonce16") {
            // Sealed anew with the long nonce, so the envelope is consistent in itself and only
            // the nonce length is left to object to.
            envelope = FakeCompanionPhone::seal(keys->publicKeyBase64, m_credential, {1, false, 16});
        } else if (which == "c15") {
            envelope = withField(envelope, "c", b64(field(envelope, "c").left(15)));
        } else if (which == "flip" || which == "fliptag") {
            QByteArray c = field(envelope, "c");
            // Flips the lowest bit of the first byte, or of the last one, which belongs to the
            // tag.
            c[which == "flip" ? 0 : c.size() - 1] = char(c.at(which == "flip" ? 0 : c.size() - 1) ^ 0x01);
            envelope = withField(envelope, "c", b64(c));
        } else if (which == "badpoint") {
            QByteArray p = field(envelope, "epk");
            // Byte 64 is the last of the 65, so only y changes. An x fits at most two y values,
            // and the point leaves the curve.
            p[64] = char(p.at(64) ^ 0x01);
            envelope = withField(envelope, "epk", b64(p));
        } else if (which == "badb64") {
            envelope = withField(envelope, "n", "***");
        } else if (which == "otherkey") {
            privateKey = PcCredentialCrypto::generateKeyPair()->privateKeyBase64;
        } else if (which == "badkey") {
            privateKey = QStringLiteral("not base64!");
        } else if (which == "notjson") {
            envelope = QStringLiteral("{v:1");
        } else if (which == "list") {
            envelope = QStringLiteral("[1]");
        } else if (which == "plainlist") {
            // This one decrypts correctly; it is refused only because the plaintext is a list.
            envelope = FakeCompanionPhone::seal(keys->publicKeyBase64, Json::array({1, 2}));
        }
        QVERIFY(!PcCredentialCrypto::decrypt(privateKey, envelope));
    }

    void multiDeviceCalls()
    {
        FakeRestServer server;
        QVERIFY(server.listen());
        server.pointConfigHere();
        RestClient rest;
        rest.token = QStringLiteral("user-token");
        int hooks = 0;
        // Counts its runs: the code request must go out without this hook, the credential request
        // must run it once.
        rest.preRequest = [&hooks]() -> QCoro::Task<> {
            ++hooks;
            co_return;
        };
        MultiDeviceApi api(rest);

        server.onEnvelope(1022, -1, -1, FakeRestServer::envelopeReply(true, R"({"qr":"Q1","ttl":60})"));
        const auto qr = QCoro::waitFor(api.createQr(QStringLiteral("Desk"), QStringLiteral("PK")));
        QVERIFY(qr);
        QCOMPARE((*qr)["qr"], Json("Q1"));
        const FakeRestServer::Envelope created = server.envelopes().last();
        // The code request leaves the token empty although the client has one.
        QCOMPARE(created.token, Json(""));
        // Compared as text, so the order of the keys matters too.
        QCOMPARE(created.newData, QStringLiteral(R"({"pk":"PK","name":"Desk"})"));
        QCOMPARE(hooks, 0);

        server.onEnvelope(1027, -1, -1, FakeRestServer::envelopeReply(true, R"({"code":123})"));
        // The numeric code 123 comes back as text. value_or turns a failed call into a failed
        // comparison.
        QCOMPARE(QCoro::waitFor(api.requestCredential(QStringLiteral("halvento"))).value_or(""), QStringLiteral("123"));
        QCOMPARE(server.envelopes().last().token, Json("user-token"));
        QCOMPARE(server.envelopes().last().newData, QStringLiteral(R"({"act":"req","provider":"halvento"})"));
        QCOMPARE(hooks, 1);

        // Replaces the earlier reply for 1027. A successful answer that is no object counts as a
        // failure.
        server.onEnvelope(1027, -1, -1, FakeRestServer::envelopeReply(true, "[1]"));
        QVERIFY(!QCoro::waitFor(api.requestCredential(QStringLiteral("q"))));
        // A refusal gives none even though its payload is a well-formed object.
        server.onEnvelope(1023, -1, -1, FakeRestServer::envelopeReply(false, R"({"a":1})"));
        QVERIFY(!QCoro::waitFor(api.call(1023, Json::object())));
        server.onEnvelope(1023, -1, -1, FakeRestServer::Reply{500, "down"});
        QVERIFY(!QCoro::waitFor(api.call(1023, Json::object())));
        // Here the payload is the object itself, not text that holds JSON; call() takes both.
        server.onEnvelope(1023, -1, -1, FakeRestServer::envelopeReply(true, Json{{"state", 2}}));
        QCOMPARE((*QCoro::waitFor(api.call(1023, Json{{"qr", "Q1"}})))["state"], Json(2));
    }
};

QV_TEST_GUILESS_MAIN(TestCompanionCredential)

} // namespace tst_companion_credential

#include "tst_companion_credential.moc"
