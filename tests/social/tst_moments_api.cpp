/*
 * Runs MomentsApi against a local fake REST server and checks both directions: what the server
 * recorded, and what the api makes of prepared replies. Before each test function, and before each
 * row of a table, init() builds a new server, client and api, so recorded requests start from
 * none. The api asks for the login token through a lambda that reads m_token, which lets a test
 * log out by changing that field. The calls are coroutines, and wait() turns each into a plain
 * result. Pictures and videos are written to one temporary folder shared by the whole run.
 */
#include "app/im/rest/rest_client.h"
#include "app/social/moments/moments_api.h"
#include "fakes/fake_rest_server.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace tst_moments_api {

using RunFn = std::function<QCoro::Task<void>(MomentsApi &)>;

// MomentsApi against the REST fake: the bytes of every operation, the error
// mapping with the login guard, the records' reading rules, media addresses
// and headers, recompression and the multipart uploads.
class TstMomentsApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void requestBytes_data();
    void requestBytes();
    void loginGuardSendsNothing();
    void replyErrors();
    void recordReadingRules();
    void parseMomentTime_data();
    void parseMomentTime();
    void mediaUrlAndHeaders();
    void recompressSizes_data();
    void recompressSizes();
    void pictureUpload();
    void videoUploadParts_data();
    void videoUploadParts();
    void uploadStatuses_data();
    void uploadStatuses();

private:
    // Blocks in an event loop until the task has finished and returns its result by value, so the
    // slots can be written as plain synchronous code.
    template <typename T>
    static T wait(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }
    // Writes a plain coloured picture to m_dir and returns its path, or an empty string if it
    // cannot be saved.
    QString writeImage(int w, int h, const char *format = "PNG");

    QTemporaryDir m_dir;
    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<RestClient> m_client;
    std::unique_ptr<MomentsApi> m_api;
    // Without a value, or with an empty string, the api counts as logged out;
    // loginGuardSendsNothing() goes through both.
    std::optional<QString> m_token;
};

void TstMomentsApi::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TstMomentsApi::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    // The static MomentsApi::mediaUrl() has no api object to ask, so it finds this server only
    // through the configuration set here.
    m_rest->pointConfigHere();
    m_client = std::make_unique<RestClient>();
    m_token = QStringLiteral("tok-1");
    // The client is handed its token once, here, while the api asks the lambda. A later change of
    // m_token therefore exercises the api's own guard.
    m_client->token = m_token;
    m_api = std::make_unique<MomentsApi>(*m_client, [this] { return m_token; });
}

QString TstMomentsApi::writeImage(int w, int h, const char *format)
{
    // Counts over the whole run, because m_dir outlives the single tests: no picture overwrites
    // one written earlier.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("pic%1.%2").arg(++n).arg(QString::fromLatin1(format).toLower()));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    if (!image.save(path, format))
        return {};
    return path;
}

// Qt Test fills the table before init() makes the api for a row. The rows therefore hold functions
// that take the api, not tasks already started on one.
void TstMomentsApi::requestBytes_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("newData");
    QTest::addColumn<RunFn>("run");

    using Run = RunFn;
    // The data is the exact text expected in the envelope, so the order of the keys and the
    // absence of spaces count as well.
    const auto row = [](const char *name, int job, int action, const char *data, Run run) {
        QTest::newRow(name) << job << action << QString::fromUtf8(data) << run;
    };
    row("listFriendTimeline", 1, 9, R"({"cursor":"c1","limit":20})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.listFriendTimeline(QStringLiteral("c1")); });
    // Without a cursor the key is still sent, with an empty string; the page size of 20 comes from
    // the api, not from the caller.
    row("listPosts", 1, 1, R"({"targetUid":"u2","cursor":"","limit":20})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.listPosts(QStringLiteral("u2")); });
    row("createDraft", 1, 3, R"({"content":"hi","visibilityType":2,"audienceUids":["u2","u3"]})",
        [](MomentsApi &a) -> QCoro::Task<void> {
            // A local of the coroutine, so the list lives until the awaited call has ended.
            const QStringList audience{QStringLiteral("u2"), QStringLiteral("u3")};
            co_await a.createDraft(QStringLiteral("hi"), 2, audience);
        });
    row("publish", 1, 4, R"({"postId":"p1"})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.publish(QStringLiteral("p1")); });
    row("deletePost", 1, 5, R"({"postId":"p1"})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.deletePost(QStringLiteral("p1")); });
    row("profileHeader", 1, 8, R"({"targetUid":"u1"})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.profileHeader(QStringLiteral("u1")); });
    row("like", 2, 1, R"({"postId":"p1"})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.like(QStringLiteral("p1"), true); });
    // The same method as in the row above; the flag only selects the action number, 1 to like and
    // 2 to take it back.
    row("unlike", 2, 2, R"({"postId":"p1"})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.like(QStringLiteral("p1"), false); });
    // A null string for the reply target goes out as "", neither as JSON null nor as a missing
    // key.
    row("comment", 2, 3, R"({"postId":"p1","content":"nice","replyToCommentId":""})",
        [](MomentsApi &a) -> QCoro::Task<void> { const QString noReply; co_await a.comment(QStringLiteral("p1"), QStringLiteral("nice"), noReply); });
    row("deleteComment", 2, 4, R"({"postId":"p1","commentId":"c9"})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.deleteComment(QStringLiteral("p1"), QStringLiteral("c9")); });
    // Operations without arguments still send an empty object, not an empty text.
    row("settings", 3, 1, "{}", [](MomentsApi &a) -> QCoro::Task<void> { co_await a.settings(); });
    row("updateSettings", 3, 2, R"({"defaultVisibility":1,"visibleDays":30})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.updateSettings(1, 30); });
    row("privacyCandidates", 3, 3, "{}", [](MomentsApi &a) -> QCoro::Task<void> { co_await a.privacyCandidates(); });
    row("updateRelation", 3, 4, R"({"targetUid":"u2","hideMyFromTarget":true,"hideTargetFromMe":false})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.updateRelation(QStringLiteral("u2"), true, false); });
    row("notifications", 4, 1, R"({"cursor":"n5","limit":20})",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.notifications(QStringLiteral("n5")); });
    row("markNotificationsRead", 4, 2, "{}",
        [](MomentsApi &a) -> QCoro::Task<void> { co_await a.markNotificationsRead(); });
    row("unreadCount", 4, 3, "{}", [](MomentsApi &a) -> QCoro::Task<void> { co_await a.unreadCount(); });
}

void TstMomentsApi::requestBytes()
{
    QFETCH(int, job);
    QFETCH(int, action);
    QFETCH(QString, newData);
    QFETCH(RunFn, run);
    QCoro::waitFor(run(*m_api));
    const QList<FakeRestServer::Envelope> sent = m_rest->envelopes();
    // Exactly one envelope: a call may neither repeat itself nor ask for something else first. The
    // size is checked before sent[0] is read.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].processorId, 1020);
    QCOMPARE(sent[0].jobDispatchId, job);
    QCOMPARE(sent[0].actionId, action);
    // newData is compared as text and not as parsed JSON, which would let a changed key order
    // pass.
    QCOMPARE(sent[0].newData, newData);
    QCOMPARE(qv::json::toText(sent[0].token), QStringLiteral("tok-1"));
    // The envelope itself keeps its key order.
    QVERIFY(sent[0].rawBody.startsWith(R"({"processorId":1020,"jobDispatchId":)"));
}

void TstMomentsApi::loginGuardSendsNothing()
{
    m_token = std::nullopt;
    // A real picture, so the upload calls below cannot fail for want of a file before the guard is
    // reached.
    const QString path = writeImage(10, 10);
    const QString text = MomentsApi::loginRequiredText();
    QCOMPARE(wait(m_api->listFriendTimeline()).error().message, text);
    QCOMPARE(wait(m_api->comment(QStringLiteral("p"), QStringLiteral("x"), {})).error().message, text);
    QCOMPARE(wait(m_api->unreadCount()).error().message, text);
    // The login text counts as a service message, the kind that also carries the server's own
    // refusals.
    QVERIFY(wait(m_api->unreadCount()).error().isService());
    QCOMPARE(wait(m_api->uploadMedia(QStringLiteral("p"), path)).error().message, text);
    QCOMPARE(wait(m_api->uploadCover(path)).error().message, text);
    QCOMPARE(wait(m_api->uploadMomentVideo(1, 1, QStringLiteral("p"), path, path, 1)).error().message, text);
    // A token that is present but empty is treated like a missing one.
    m_token = QString();
    QCOMPARE(wait(m_api->markNotificationsRead()).error().message, text);
    // Covers the uploads as well as the envelopes: the guard has to act before anything goes out,
    // not merely replace the error afterwards.
    QVERIFY(m_rest->requests().isEmpty());
}

void TstMomentsApi::replyErrors()
{
    // The three numbers are processor, job and action, the same as in requestBytes_data(): 1, 5 is
    // deletePost, 2, 4 deleteComment, 2, 1 like, 1, 9 listFriendTimeline, 1, 3 createDraft and 4,
    // 3 unreadCount.
    m_rest->onEnvelope(1020, 1, 5, FakeRestServer::envelopeReply(false, "x"));
    // A refusal without a message, for which the api has to supply its own text.
    m_rest->onEnvelope(1020, 2, 4, FakeRestServer::envelopeReply(false));
    m_rest->onEnvelope(1020, 2, 1, FakeRestServer::envelopeReply(true, ""));
    m_rest->onEnvelope(1020, 1, 9, FakeRestServer::envelopeReply(true, ""));
    m_rest->onEnvelope(1020, 1, 3, FakeRestServer::envelopeReply(true, R"({"other":1})"));
    m_rest->onEnvelope(1020, 4, 3, FakeRestServer::envelopeReply(true, Json{{"unreadCount", "12"}}));

    const MomentsResult<MomentsDone> refused = wait(m_api->deletePost(QStringLiteral("p")));
    QVERIFY(!refused.ok());
    QVERIFY(refused.error().isService());
    QCOMPARE(refused.error().message, QStringLiteral("x"));
    QCOMPARE(wait(m_api->deleteComment(QStringLiteral("p"), QStringLiteral("c"))).error().message,
             MomentsApi::requestFailedText());
    // The same empty return value that fails for a page is fine here, since a like expects no data
    // back.
    QVERIFY(wait(m_api->like(QStringLiteral("p"), true)).ok());
    // An empty return value where a page is expected is not a service message.
    const MomentsResult<MomentsApi::PostPage> empty = wait(m_api->listFriendTimeline());
    QVERIFY(!empty.ok());
    QVERIFY(!empty.error().isService());
    // For an error that is not a service message, feedText() gives the general network wording in
    // place of details.
    QCOMPARE(empty.error().feedText(), QStringLiteral("网络错误，请稍后重试"));
    const MomentsResult<QString> draft = wait(m_api->createDraft(QStringLiteral("a"), 0, {}));
    QVERIFY(draft.ok());
    // A successful reply without the expected field gives ok with an empty string. Callers of
    // createDraft() must therefore look at the value too, not only at ok().
    QCOMPARE(*draft, QString());
    // The count arrived as the text "12" and is read as a number.
    QCOMPARE(*wait(m_api->unreadCount()), 12);
}

void TstMomentsApi::recordReadingRules()
{
    // One record for each way a field can differ from the expected type. A wrong type must cost
    // only that field or that list entry, never the whole page.
    const Json page = Json::parse(R"({"items":[
        {"postId":7,"authorUid":"u2","likedByMe":"true","likeCount":"7","commentCount":7.9,"media":"none",
         "visibilityType":0,"comments":[{"commentId":"c1","replyToCommentId":"c0","content":"hey"},3]},
        {"postId":"p2","likedByMe":true,"likeCount":"x","media":[{"mimeType":"Video/MP4","durationMs":"1500"}]}
      ],"nextCursor":null})");
    const MomentPage<MomentPost> read = MomentJson::postPage(page);
    QCOMPARE(read.items.size(), 2);
    QCOMPARE(read.nextCursor, QString());
    const MomentPost &a = read.items[0];
    QCOMPARE(a.postId, QStringLiteral("7"));
    // Only a JSON true counts as liked; the text "true" does not.
    QVERIFY(!a.likedByMe);
    QCOMPARE(a.likeCount, 7);
    // 7.9 is cut to 7, not rounded to 8.
    QCOMPARE(a.commentCount, 7);
    QVERIFY(a.media.isEmpty());
    // The list held an object and the number 3; the entry that is no object is dropped.
    QCOMPARE(a.comments.size(), 1);
    QVERIFY(a.comments[0].isReply());
    const MomentPost &b = read.items[1];
    QVERIFY(b.likedByMe);
    // Text that is no number reads as 0, while the "7" of the first record reads as 7.
    QCOMPARE(b.likeCount, 0);
    QCOMPARE(b.media.size(), 1);
    // The type was sent as "Video/MP4", so the check must ignore case.
    QVERIFY(b.media[0].isVideo());
    QCOMPARE(b.media[0].durationMs, 1500);
}

void TstMomentsApi::parseMomentTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // A time without a zone is read as local time; the trailing Z in the next row makes it UTC.
    QTest::newRow("local") << "2024-05-01 08:09:10" << QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10), Qt::LocalTime);
    QTest::newRow("utc") << "2024-05-01T08:09:10Z" << QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10), Qt::UTC);
    // An invalid QDateTime in this column stands for "no value expected".
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("word") << "yesterday" << QDateTime();
}

void TstMomentsApi::parseMomentTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> parsed = MomentsApi::parseMomentTime(text);
    QCOMPARE(parsed.has_value(), expected.isValid());
    // Compares the instant, so it does not matter in which time zone the result is expressed.
    if (parsed)
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

void TstMomentsApi::mediaUrlAndHeaders()
{
    const QString base = m_rest->webBase() + QLatin1Char('/');
    // An empty path stays empty; with the base put in front it would look like a picture that can
    // be loaded.
    QCOMPARE(MomentsApi::mediaUrl(QString()), QString());
    QCOMPARE(MomentsApi::mediaUrl(QStringLiteral("https://cdn.example/a.jpg")), QStringLiteral("https://cdn.example/a.jpg"));
    // Anything that starts with "http" is taken as a complete address and left alone, even without
    // "://".
    QCOMPARE(MomentsApi::mediaUrl(QStringLiteral("httpx")), QStringLiteral("httpx"));
    // A leading slash is dropped before joining, so this and the next path give the same address
    // without a double slash.
    QCOMPARE(MomentsApi::mediaUrl(QStringLiteral("/m/a.jpg")), base + QStringLiteral("m/a.jpg"));
    QCOMPARE(MomentsApi::mediaUrl(QStringLiteral("m/a.jpg")), base + QStringLiteral("m/a.jpg"));

    QCOMPARE(m_api->imageHeaders().value(QStringLiteral("Authorization")).toString(), QStringLiteral("tok-1"));
    QCOMPARE(m_api->headersFor(base + QStringLiteral("m/a.jpg")), m_api->imageHeaders());
    // The token never goes to another host a post names.
    QVERIFY(m_api->headersFor(QStringLiteral("https://cdn.example/a.jpg")).isEmpty());
    // Another port is another server: a matching host alone does not earn the token.
    QVERIFY(m_api->headersFor(QStringLiteral("http://127.0.0.1:1/lumivorchat-pro/a.jpg")).isEmpty());
    // The host must match as a whole, not just in its first characters.
    QVERIFY(m_api->headersFor(QStringLiteral("http://127.0.0.1.evil.example/a.jpg")).isEmpty());
}

void TstMomentsApi::recompressSizes_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    // The longer side is brought to 2160 and the other follows: 3000 * 2160 / 4000 = 1620. In the
    // portrait row the height is the longer side, so the width becomes 1000 * 2160 / 3000 = 720.
    QTest::newRow("landscape") << QSize(4000, 3000) << QSize(2160, 1620);
    QTest::newRow("portrait") << QSize(1000, 3000) << QSize(720, 2160);
    QTest::newRow("square") << QSize(3000, 3000) << QSize(2160, 2160);
    // A longer side of exactly 2160 is still within the limit, so the size stays.
    QTest::newRow("within") << QSize(2160, 100) << QSize(2160, 100);
}

void TstMomentsApi::recompressSizes()
{
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    QImage image(source, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    const std::optional<QByteArray> jpeg = MomentsApi::recompress(png);
    QVERIFY(jpeg);
    // QBuffer takes only a pointer to non-const; it is opened for reading, so the bytes are not
    // changed through the cast.
    QBuffer in(const_cast<QByteArray *>(&*jpeg));
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // The format is detected from the bytes: a PNG went in and a JPEG must come out.
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), expected);
    // Bytes that are no picture give no value, which uploadMedia() reports below as the decode
    // text.
    QVERIFY(!MomentsApi::recompress(QByteArray("not a picture")));
}

void TstMomentsApi::pictureUpload()
{
    // Wider than the limit, so the upload must show the recompression: 3000 x 1000 becomes 2160 x
    // 720.
    const QString path = writeImage(3000, 1000, "PNG");
    QVERIFY(wait(m_api->uploadMedia(QStringLiteral("p9"), path)).ok());
    QVERIFY(wait(m_api->uploadCover(path)).ok());
    const QList<FakeRestServer::Upload> uploads = m_rest->uploads();
    QCOMPARE(uploads.size(), 2);
    const FakeRestServer::Upload &media = uploads[0];
    QCOMPARE(media.servlet, QStringLiteral("MomentMediaUploader"));
    QCOMPARE(media.request.header("authorization"), QByteArray("tok-1"));
    QCOMPARE(media.partNames(), QStringList({QStringLiteral("post_id"), QStringLiteral("file")}));
    QCOMPARE(media.field("post_id"), QStringLiteral("p9"));
    // The part keeps the local file name, here one ending in .png, although its content is now
    // JPEG. The content type, not the name, tells what was sent.
    QCOMPARE(media.file()->fileName, QFileInfo(path).fileName().toUtf8());
    QCOMPARE(media.file()->headers.value("content-type"), QByteArray("image/jpeg"));
    QImage sent;
    QVERIFY(sent.loadFromData(media.file()->data, "JPEG"));
    QCOMPARE(sent.size(), QSize(2160, 720));
    QCOMPARE(uploads[1].servlet, QStringLiteral("MomentCoverUploader"));
    // A cover belongs to no post, so there is no post_id part.
    QCOMPARE(uploads[1].partNames(), QStringList({QStringLiteral("file")}));

    // A file the codec cannot read fails with the decode text; nothing is sent.
    const QString broken = m_dir.filePath(QStringLiteral("photo.heic"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ftypheic-not-decodable");
    f.close();
    QCOMPARE(wait(m_api->uploadMedia(QStringLiteral("p9"), broken)).error().message, MomentsApi::decodeFailedText());
    // Still the two uploads from above: the undecodable bytes were not sent in their original form
    // instead.
    QCOMPARE(m_rest->uploads().size(), 2);
    // An unreadable file is not a service message.
    QVERIFY(!wait(m_api->uploadCover(m_dir.filePath(QStringLiteral("missing.jpg")))).error().isService());
}

void TstMomentsApi::videoUploadParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("partName");
    QTest::addColumn<QByteArray>("type");
    // The suffix is compared without regard to case. It selects both the part name and the type,
    // and the local name "clip" is not sent.
    QTest::newRow("mov upper") << "clip.MOV" << QByteArray("moment.mov") << QByteArray("video/quicktime");
    // Every m4v goes out under the mp4 name and type.
    QTest::newRow("m4v") << "clip.m4v" << QByteArray("moment.mp4") << QByteArray("video/mp4");
}

void TstMomentsApi::videoUploadParts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, partName);
    QFETCH(QByteArray, type);
    const QString video = m_dir.filePath(name);
    QFile v(video);
    QVERIFY(v.open(QIODevice::WriteOnly));
    // These bytes are no video, and the upload succeeds all the same: the api passes the file on
    // without looking into it.
    v.write(QByteArray(3000, 'v'));
    v.close();
    const QString poster = writeImage(16, 16, "JPEG");
    // Mind the order of the arguments: the height, 720, comes second and the width, 1280, last.
    // Swapped, they would still compile, and only the field checks below would notice.
    QVERIFY(wait(m_api->uploadMomentVideo(1500, 720, QStringLiteral("p3"), poster, video, 1280)).ok());
    const FakeRestServer::Upload u = m_rest->uploads().constLast();
    QCOMPARE(u.servlet, QStringLiteral("MomentMediaUploader"));
    // The order matters here too, since the checks below reach the video as part 4 and the poster
    // as part 5.
    QCOMPARE(u.partNames(), QStringList({QStringLiteral("post_id"), QStringLiteral("duration_ms"), QStringLiteral("width"),
                                         QStringLiteral("height"), QStringLiteral("file"), QStringLiteral("thumb")}));
    QCOMPARE(u.field("duration_ms"), QStringLiteral("1500"));
    QCOMPARE(u.field("width"), QStringLiteral("1280"));
    QCOMPARE(u.field("height"), QStringLiteral("720"));
    QCOMPARE(u.parts[4].fileName, partName);
    QCOMPARE(u.parts[4].headers.value("content-type"), type);
    QCOMPARE(u.parts[4].data, QByteArray(3000, 'v'));
    // The poster is sent under a fixed name, whatever its file is called.
    QCOMPARE(u.parts[5].fileName, QByteArray("moment_thumb.jpg"));
    QCOMPARE(u.parts[5].headers.value("content-type"), QByteArray("image/jpeg"));
    QCOMPARE(u.request.header("authorization"), QByteArray("tok-1"));
}

void TstMomentsApi::uploadStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: success
    // The body is no JSON, so the text is made from the status alone.
    QTest::newRow("413 text") << 413 << QByteArray("Request Entity Too Large") << QStringLiteral("上传失败（HTTP 413）");
    QTest::newRow("500 json error") << 500 << QByteArray(R"({"error":"X"})") << QStringLiteral("X");
    // A null "error" counts as none, so the status text is used again instead of an empty message.
    QTest::newRow("500 json null error") << 500 << QByteArray(R"({"error":null})") << QStringLiteral("上传失败（HTTP 500）");
    // On success the body is not examined and need not be JSON.
    QTest::newRow("200 any body") << 200 << QByteArray("whatever") << QString();
}

void TstMomentsApi::uploadStatuses()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    // The replies are labelled text/plain, even those with a JSON body, so the error has to be
    // found by parsing the body and not by its content type.
    m_rest->onUpload(QStringLiteral("MomentCoverUploader"), FakeRestServer::Reply{status, body, 0, "text/plain"});
    const MomentsResult<MomentsDone> r = wait(m_api->uploadCover(writeImage(20, 20)));
    // An empty error column means the upload has to succeed, so one comparison covers both
    // outcomes.
    QCOMPARE(r.ok(), error.isEmpty());
    if (!r.ok())
        QCOMPARE(r.error().message, error);
}

QV_TEST_GUILESS_MAIN(TstMomentsApi)

} // namespace tst_moments_api

#include "tst_moments_api.moc"
