/*
 * Checks the REST client against a fake HTTP server: the exact bytes of a request, how replies and
 * network failures are read, when the token hooks run, and how files are uploaded. Each test
 * prepares replies on the server, makes calls through a client of its own, and then compares the
 * result with the requests the server recorded. The server's address reaches the client through
 * the shared application configuration, not through a parameter. Log lines are collected as well,
 * because some failures are told apart only there.
 */
#include "app/im/rest/rest_client.h"
#include "app/im/rest/voice_api.h"
#include "fakes/fake_rest_server.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"

#include <QCryptographicHash>
#include <QTest>

namespace tst_rest_client {

namespace {

// Turns a coroutine into a blocking call. QCoro::waitFor runs an event loop until the task ends,
// so network events and timers are still served meanwhile.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Makes repeatable test data: byte i is i * 31 + 7 cut to eight bits, so it starts 7, 38, 69. The
// pattern runs through all 256 byte values, including zero and the double quote, before it
// repeats.
QByteArray bytesOf(qint64 size)
{
    // The bytes start out undefined, which is fine because the loop writes each of them before the
    // array is returned.
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(i * 31 + 7);
    return b;
}

} // namespace

class TestRestClient : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeRestServer> m_server;
    // Lines written to the log during the current test; init() empties it.
    QStringList m_log;

private slots:
    // The server has to listen before the configuration is pointed at it. Doing this for each test
    // also undoes the address that networkFailuresAndTimeouts() puts in the configuration.
    void init()
    {
        m_server = std::make_unique<FakeRestServer>();
        QVERIFY(m_server->listen());
        m_server->pointConfigHere();
        m_log.clear();
        qv::log::setSink([this](const QString &line) { m_log.append(line); });
    }
    void cleanup()
    {
        // The sink holds a pointer to this object, so it is taken out after each test and no later
        // log line can call into it.
        qv::log::setSink({});
        m_server.reset();
    }

    // The body text of the envelope, byte for byte, and its headers.
    void envelopeBodyText_data()
    {
        // The payload is given as JSON text, which the test parses before it posts it.
        QTest::addColumn<QString>("newData"); // JSON of the payload
        QTest::addColumn<QString>("explicitToken");
        // Needed next to explicitToken because an explicit empty token and no explicit token are
        // different cases.
        QTest::addColumn<bool>("useExplicit");
        QTest::addColumn<QString>("clientToken");
        QTest::addColumn<QByteArray>("expected");
        // The payload travels as a JSON text inside the envelope, hence the escaped quotes. Its
        // keys keep the order in which they were given, with local_uid before friend_uid.
        QTest::newRow("object payload, client token")
            << R"({"local_uid":"1","friend_uid":"2"})" << QString() << false << QStringLiteral("tok")
            << QByteArray(R"({"processorId":1008,"jobDispatchId":5,"actionId":7,"doInput":true,"device":2,)"
                          R"("token":"tok","newData":"{\"local_uid\":\"1\",\"friend_uid\":\"2\"}"})");
        // A payload that is already a string goes in unchanged, as 400123 and not with a second
        // pair of quotes. A client without a token sends null.
        QTest::newRow("text payload is sent as it is, no token is null")
            << R"("400123")" << QString() << false << QString()
            << QByteArray(R"({"processorId":1008,"jobDispatchId":5,"actionId":7,"doInput":true,"device":2,)"
                          R"("token":null,"newData":"400123"})");
        // An explicit token wins over the client's tok even when it is empty, and it is sent as an
        // empty string, not as null.
        QTest::newRow("explicit empty token")
            << R"({"pk":"P","name":"N"})" << QString("") << true << QStringLiteral("tok")
            << QByteArray(R"({"processorId":1008,"jobDispatchId":5,"actionId":7,"doInput":true,"device":2,)"
                          R"("token":"","newData":"{\"pk\":\"P\",\"name\":\"N\"}"})");
        // Text outside ASCII stays as UTF-8 instead of becoming escape sequences, and the spaces
        // of the input are dropped.
        QTest::newRow("list payload, unicode")
            << R"(["群", 1.5, null])" << QString() << false << QStringLiteral("t")
            << QByteArray(R"({"processorId":1008,"jobDispatchId":5,"actionId":7,"doInput":true,"device":2,)"
                          R"("token":"t","newData":"[\"群\",1.5,null]"})");
    }
    void envelopeBodyText()
    {
        QFETCH(QString, newData);
        QFETCH(QString, explicitToken);
        QFETCH(bool, useExplicit);
        QFETCH(QString, clientToken);
        QFETCH(QByteArray, expected);
        RestClient client;
        // The token stays unset for an empty column, which is what produces null in the body;
        // assigning an empty string would be another case.
        if (!clientToken.isEmpty())
            client.token = clientToken;
        const Json payload = *qv::json::parse(newData);
        wait(client.post(1008, 5, 7, payload, useExplicit ? std::optional<QString>(explicitToken) : std::nullopt));
        QCOMPARE(m_server->envelopes().size(), 1);
        const FakeRestServer::Envelope &e = m_server->envelopes().first();
        // Compares raw bytes and not parsed JSON, so a change in key order or spacing fails the
        // test.
        QCOMPARE(e.rawBody, expected);
        QCOMPARE(e.request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(e.request.header("accept"), QByteArray("application/json"));
        QCOMPARE(e.request.path, QStringLiteral("/lumivorchat-pro/rest_post"));
    }

    void replyReading_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Means that no usable reply was read at all. A reply that merely reports no success has
        // failed false and success false.
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("returnValue"); // returnValueAsString, "<none>" when none
        // The value -99 stands for a missing code, because 0 is a code that a reply can carry.
        QTest::addColumn<int>("code");            // -99 for none
        QTest::newRow("success") << 200 << QByteArray(R"({"success":true,"returnValue":"1","code":0})") << false
                                 << true << "1" << 0;
        // The server's answer may spell the key sucess, and that counts just the same.
        QTest::newRow("sucess spelling") << 200 << QByteArray(R"({"sucess":true,"returnValue":"1"})") << false << true
                                         << "1" << -99;
        // Only the JSON value true counts as success, not the text.
        QTest::newRow("success text is not true") << 200 << QByteArray(R"({"success":"true"})") << false << false
                                                  << "<none>" << -99;
        // A code is taken only from a JSON integer. Text and 1.0 both count as no code, so neither
        // can set off the retry that code 1 causes.
        QTest::newRow("code as text is none") << 200 << QByteArray(R"({"success":false,"code":"1"})") << false
                                              << false << "<none>" << -99;
        QTest::newRow("code as float is none") << 200 << QByteArray(R"({"success":false,"code":1.0})") << false
                                               << false << "<none>" << -99;
        // A returnValue that is not text is given back as compact JSON text.
        QTest::newRow("object returnValue") << 200 << QByteArray(R"({"success":true,"returnValue":{"a":[1,2]}})")
                                            << false << true << R"({"a":[1,2]})" << -99;
        // An HTTP error does not count as failed(): the status and the body are put into the
        // return value for the caller to read.
        QTest::newRow("HTTP error") << 500 << QByteArray("boom") << false << false << "HTTP 500: boom" << -99;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << true << false << "<none>" << -99;
        // Valid JSON is not enough; the top level has to be an object.
        QTest::newRow("JSON but not an object") << 200 << QByteArray("[1]") << true << false << "<none>" << -99;
    }
    void replyReading()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        QFETCH(bool, success);
        QFETCH(QString, returnValue);
        QFETCH(int, code);
        m_server->onEnvelope(1, 2, 3, FakeRestServer::Reply{status, body});
        RestClient client;
        const RestResponse r = wait(client.post(1, 2, 3, Json::object()));
        QCOMPARE(r.failed(), failed);
        QCOMPARE(r.success, success);
        // The placeholder keeps a missing return value apart from an empty one.
        QCOMPARE(r.returnValueAsString().value_or(QStringLiteral("<none>")), returnValue);
        QCOMPARE(r.code.value_or(-99), code);
    }

    void networkFailuresAndTimeouts()
    {
        RestClient client;
        // The reply itself reports success but is held back for 3000 ms, while the call below
        // waits 200 ms. Only the time limit can make that call fail.
        m_server->onEnvelope(1, 1, 1, FakeRestServer::Reply{200, R"({"success":true})", 3000});
        const RestResponse slow = wait(client.post(1, 1, 1, Json::object(), std::nullopt, 200));
        QVERIFY(slow.failed());
        QVERIFY(!slow.success);

        // The client was made before this change, so the test also relies on the address being
        // read anew for each call. Nothing listens on the chosen port, and the connection is
        // refused.
        AppConfig::instance().set(QStringLiteral("web.base"),
                                  QStringLiteral("http://127.0.0.1:%1/lumivorchat-pro").arg(qv::test::closedPort()));
        const RestResponse refused = wait(client.post(1, 1, 1, Json::object()));
        QVERIFY(refused.failed());
        QVERIFY(!refused.success);
    }

    // Which calls run the hooks, and the one retry after code 1.
    void hooks_data()
    {
        // The first reply in each row is code 1. The next three columns set up the case, and the
        // last four give the hook calls, requests and result expected from it.
        QTest::addColumn<int>("processor");
        QTest::addColumn<bool>("explicitToken");
        QTest::addColumn<bool>("refreshAnswers");
        QTest::addColumn<bool>("secondSucceeds");
        QTest::addColumn<int>("preRequests");
        QTest::addColumn<int>("authFailures");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("success");
        QTest::newRow("roster call refreshes and retries") << 1008 << false << true << true << 1 << 1 << 2 << true;
        // One retry is the limit: the second code 1 goes back to the caller without another
        // refresh.
        QTest::newRow("second failure is returned") << 1008 << false << true << false << 1 << 1 << 2 << false;
        // The server would accept a second call here, but the hook returned false, so none is
        // sent.
        QTest::newRow("refresh declines") << 1016 << false << false << true << 1 << 1 << 1 << false;
        // A caller who passes a token gets neither hook; the failure is returned as it came.
        QTest::newRow("explicit token: no hooks") << 1008 << true << true << true << 0 << 0 << 1 << false;
        // These four processors skip both hooks even with the client's own token, so a code 1 from
        // them is final.
        QTest::newRow("IM sign-in 1009") << 1009 << false << true << true << 0 << 0 << 1 << false;
        QTest::newRow("IM sign-in 1017") << 1017 << false << true << true << 0 << 0 << 1 << false;
        QTest::newRow("token refresh 1021") << 1021 << false << true << true << 0 << 0 << 1 << false;
        QTest::newRow("sign-out -2") << -2 << false << true << true << 0 << 0 << 1 << false;
    }
    void hooks()
    {
        QFETCH(int, processor);
        QFETCH(bool, explicitToken);
        QFETCH(bool, refreshAnswers);
        QFETCH(bool, secondSucceeds);
        QFETCH(int, preRequests);
        QFETCH(int, authFailures);
        QFETCH(int, sent);
        QFETCH(bool, success);

        int calls = 0;
        // The reply depends on how many calls have come in: only the second can succeed. A wrong
        // third request would show up in the count of sent requests.
        m_server->onEnvelope(processor, 1, 1, [&calls, secondSucceeds](const FakeRestServer::Envelope &) {
            ++calls;
            if (calls == 2 && secondSucceeds)
                return FakeRestServer::envelopeReply(true, "ok");
            return FakeRestServer::envelopeReply(false, "expired", 1);
        });
        RestClient client;
        client.token = QStringLiteral("old");
        int pre = 0;
        // Keeps the token handed over at each failure, so the test can check which one the hook
        // was told about.
        QList<std::optional<QString>> failedWith;
        client.preRequest = [&pre]() -> QCoro::Task<> {
            ++pre;
            co_return;
        };
        // The new token is set even when the hook returns false, so the retry is decided by the
        // return value and not by a changed token.
        client.onAuthFailure = [&](std::optional<QString> used) -> QCoro::Task<bool> {
            failedWith.append(used);
            client.token = QStringLiteral("new");
            co_return refreshAnswers;
        };
        const RestResponse r = wait(client.post(processor, 1, 1, Json::object(),
                                                explicitToken ? std::optional<QString>(QStringLiteral("given")) : std::nullopt));
        QCOMPARE(pre, preRequests);
        QCOMPARE(failedWith.size(), authFailures);
        QCOMPARE(m_server->envelopes().size(), sent);
        QCOMPARE(r.success, success);
        // A missing code becomes -1 here and fails the comparison, so the server's code 1 has to
        // reach the caller.
        if (!success)
            QCOMPARE(r.code.value_or(-1), 1);
        // The hook is told the token that the rejected request carried, which lets it notice that
        // the token has been replaced since.
        if (authFailures)
            QCOMPARE(failedWith.first().value_or(QString()), QStringLiteral("old"));
        // The retry reads the token again after the hook; repeating the old one would fail in the
        // same way.
        if (sent == 2)
            QCOMPARE(m_server->envelopes().at(1).token, Json("new"));
        QCOMPARE(m_server->envelopes().first().token, Json(explicitToken ? "given" : "old"));
    }

    // The token refreshed by preRequest is the one sent.
    void preRequestRefreshIsUsed()
    {
        // The hook sets the token while the call is already under way, so the client must wait for
        // the hook before it builds the envelope.
        m_server->onEnvelope(1008, 1, 1, FakeRestServer::envelopeReply(true));
        RestClient client;
        client.token = QStringLiteral("stale");
        client.preRequest = [&client]() -> QCoro::Task<> {
            client.token = QStringLiteral("fresh");
            co_return;
        };
        QVERIFY(wait(client.post(1008, 1, 1, Json::object())).success);
        QCOMPARE(m_server->envelopes().first().token, Json("fresh"));
    }

    void imageAndAvatarUploads()
    {
        RestClient client;
        client.token = QStringLiteral("imtok");
        // The data contains quotes, zero bytes and line breaks, so the multipart body has to carry
        // it unchanged.
        const QByteArray image = bytesOf(70000);
        QList<std::pair<qint64, qint64>> progress;
        // The quotes in the name test two paths: the form field and the returned name keep them,
        // while the file part's header must encode them.
        const auto name = wait(client.uploadImage(image, QStringLiteral("a \"b\".jpg"),
                                                  [&](qint64 s, qint64 t) { progress.append({s, t}); },
                                                  QStringLiteral("400001")));
        QCOMPARE(name.value_or(QString()), QStringLiteral("a \"b\".jpg"));
        QCOMPARE(m_server->uploads().size(), 1);
        const FakeRestServer::Upload &u = m_server->uploads().first();
        QCOMPARE(u.servlet, QStringLiteral("MsgImageUploader"));
        // The order counts as well: the text fields come before the file.
        QCOMPARE(u.partNames(), QStringList({"user_uid", "file_name", "image1"}));
        QCOMPARE(u.field("user_uid"), QStringLiteral("400001"));
        QCOMPARE(u.field("file_name"), QStringLiteral("a \"b\".jpg"));
        QVERIFY(u.file());
        QCOMPARE(u.file()->data, image);
        QCOMPARE(u.file()->fileName, QByteArray("a %22b%22.jpg")); // a quote cannot end the header
        QCOMPARE(u.file()->headers.value("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(u.request.header("authorization"), QByteArray("imtok"));
        // The two ends are measured differently. The first call reports 0 of the 70,000 image
        // bytes, while the last reports the full multipart body, which also holds the fields and
        // headers.
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first(), (std::pair<qint64, qint64>(0, image.size())));
        QCOMPARE(progress.last().first, progress.last().second); // the whole body
        QCOMPARE(progress.last().second, u.request.body.size());

        // Without a token the header is left out altogether, not sent empty.
        client.token.reset();
        QVERIFY(wait(client.uploadAvatar(image, QStringLiteral("me.png"), QStringLiteral("400001"))));
        // The server lists uploads in order of arrival, so the avatar is at 1 and the voice clip
        // at 2. A new upload placed before them would shift both.
        const FakeRestServer::Upload &avatar = m_server->uploads().at(1);
        QCOMPARE(avatar.servlet, QStringLiteral("UserAvatarUploader"));
        QVERIFY(!avatar.request.hasHeader("authorization"));

        // The voice upload takes its token as an argument, so it does not depend on the client,
        // whose token has just been cleared.
        QVERIFY(wait(VoiceApi::uploadVoice("amr", QStringLiteral("1200_abc.amr"), QStringLiteral("vt"),
                                           QStringLiteral("400001"))));
        const FakeRestServer::Upload &voice = m_server->uploads().at(2);
        QCOMPARE(voice.servlet, QStringLiteral("MsgVoiceUploader"));
        QCOMPARE(voice.partNames(), QStringList({"user_uid", "file_name", "image1"}));
        QCOMPARE(voice.request.header("authorization"), QByteArray("vt"));

        // Each uploader gets its own status and text, so a log line can be matched to the call
        // that failed.
        m_server->onUpload(QStringLiteral("MsgImageUploader"), FakeRestServer::Reply{500, "full", 0, "text/plain"});
        m_server->onUpload(QStringLiteral("UserAvatarUploader"), FakeRestServer::Reply{403, "no", 0, "text/plain"});
        m_server->onUpload(QStringLiteral("MsgVoiceUploader"), FakeRestServer::Reply{400, "bad", 0, "text/plain"});
        QVERIFY(!wait(client.uploadImage(image, QStringLiteral("x.jpg"), {}, QStringLiteral("1"))));
        QVERIFY(!wait(client.uploadAvatar(image, QStringLiteral("x.png"), QStringLiteral("1"))));
        QVERIFY(!wait(VoiceApi::uploadVoice("amr", QStringLiteral("v.amr"), {}, QStringLiteral("1"))));
        // Compares whole lines, so the wording of the message is part of the test.
        QVERIFY(m_log.contains(QStringLiteral("uploadImage failed status=500 body=full")));
        QVERIFY(m_log.contains(QStringLiteral("uploadAvatar failed status=403 body=no")));
    }

    void bigFileChunks_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("chunks");
        // Above some limit the chunks are 1,048,576 bytes: two of them make 2,097,152 and leave
        // 902,848.
        QTest::newRow("3,000,000 bytes") << qint64(3000000) << QList<qint64>{1048576, 1048576, 902848};
        // At exactly 2,097,152 bytes the chunks are still 256,000: eight make 2,048,000 and leave
        // 49,152.
        QTest::newRow("2,097,152 bytes")
            << qint64(2097152)
            << QList<qint64>{256000, 256000, 256000, 256000, 256000, 256000, 256000, 256000, 49152};
        QTest::newRow("one byte") << qint64(1) << QList<qint64>{1};
    }
    void bigFileChunks()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, chunks);
        RestClient client;
        client.token = QStringLiteral("tk");
        const QByteArray file = bytesOf(size);
        // The caller works out the checksum of the whole file, and each chunk repeats it
        // unchanged.
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex());
        QList<qint64> progress;
        QVERIFY(wait(client.uploadBigFile(file, md5, QStringLiteral("big.bin"),
                                          [&](qint64 sent, qint64 total) {
                                              // Here the total is the size of the file on each
                                              // call, unlike the image upload, which ends with the
                                              // size of the request body.
                                              QCOMPARE(total, size);
                                              progress.append(sent);
                                          },
                                          QStringLiteral("400001"))));
        QCOMPARE(m_server->uploads().size(), chunks.size());
        QByteArray joined;
        for (int i = 0; i < chunks.size(); ++i) {
            const FakeRestServer::Upload &u = m_server->uploads().at(i);
            QCOMPARE(u.servlet, QStringLiteral("BigFileUploader"));
            QCOMPARE(u.partNames(),
                     QStringList({"name", "chunks", "chunk", "totalLength", "totalFileMd5", "user_uid", "mFile"}));
            QCOMPARE(u.field("name"), QStringLiteral("big.bin"));
            QCOMPARE(u.field("chunks"), QString::number(chunks.size()));
            // Chunks are numbered from 1, so the last number equals the chunks field.
            QCOMPARE(u.field("chunk"), QString::number(i + 1));
            QCOMPARE(u.field("totalLength"), QString::number(size));
            QCOMPARE(u.field("totalFileMd5"), md5);
            QCOMPARE(u.field("user_uid"), QStringLiteral("400001"));
            QCOMPARE(u.file()->data.size(), chunks.at(i));
            QCOMPARE(u.request.header("authorization"), QByteArray("tk"));
            joined += u.file()->data;
        }
        // Joined in order of arrival, the parts must give the file again, with no byte lost or
        // sent twice between chunks.
        QCOMPARE(joined, file);
        // Progress begins with a report of 0 and ends at the file size.
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.last(), size);
    }

    void bigFileStopsAtAFailedChunk()
    {
        int n = 0;
        // Answers the first chunk with 200 and the second with 404; later ones would succeed
        // again, so only the client can be what stops the upload.
        m_server->onUpload(QStringLiteral("BigFileUploader"), [&n](const FakeRestServer::Upload &) {
            return ++n == 2 ? FakeRestServer::Reply{404, "missing", 0, "text/plain"}
                            : FakeRestServer::Reply{200, "ok", 0, "text/plain"};
        });
        RestClient client;
        const QByteArray file = bytesOf(1200000); // 5 chunks of at most 256,000 bytes
        QVERIFY(!wait(client.uploadBigFile(file, QStringLiteral("m"), QStringLiteral("f"), {}, QStringLiteral("1"))));
        // Two requests have arrived: chunks 3 to 5 are not sent, and the rejected chunk is not
        // tried again.
        QCOMPARE(m_server->uploads().size(), 2);
        QCOMPARE(m_server->uploads().at(1).field("chunks"), QStringLiteral("5"));
        QVERIFY(m_log.contains(QStringLiteral("uploadBigFile chunk=2/5 failed status=404 body=missing")));

        // An empty file is reported as a failure without a request, so the server still counts two
        // uploads.
        QVERIFY(!wait(client.uploadBigFile({}, QStringLiteral("m"), QStringLiteral("empty"), {}, QStringLiteral("1"))));
        QCOMPARE(m_server->uploads().size(), 2);
    }
};

QV_TEST_GUILESS_MAIN(TestRestClient)

} // namespace tst_rest_client

#include "tst_rest_client.moc"
