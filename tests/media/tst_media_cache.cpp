/*
 * Checks the URLs built for media downloads and the disk cache that stores what they deliver. A
 * URL from MediaUrlHelper is hashed into a cache key, key and kind give a path under the cache's
 * root, and ensure() fills that path from a FakeFileServer or returns the file already there. The
 * builders read web.base from the process-wide AppConfig, so a case with a server sets it after
 * listen() and before it builds a URL. Cache cases use a temporary root of their own, which lets
 * them check for leftovers by listing directories.
 */
#include "app/media/media_cache.h"
#include "app/media/media_url_helper.h"
#include "fakes/fake_file_server.h"
#include "fakes/short_body_network.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "testutil/file_mode.h"

namespace tst_media_cache {

namespace {

// The .invalid domain is reserved and never resolves, so a case that does not point web.base at a
// fake server cannot reach a real host.
const QString kBase = QStringLiteral("https://files.example.invalid/lumivorchat-pro");

MediaFileResult wait(QCoro::Task<MediaFileResult> task)
{
    return QCoro::waitFor(std::move(task));
}

// Works out the expected key independently of MediaCache: the lower-case hex MD5 of the URL's
// UTF-8 bytes, 32 characters long.
QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

class TestMediaCache : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, which replaces a web.base
    // left behind by a case whose server is gone.
    void init() { AppConfig::instance().set(QStringLiteral("web.base"), kBase); }

    void urlBuilders_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // Qt Test fills the data table before it calls init(), and the URLs are built while the
        // table is filled, so the base has to be set by hand here.
        init();
        const QString bin = kBase + "/BinaryDownloader?";
        QTest::newRow("avatar") << MediaUrlHelper::avatarUrl("u1")
                                << kBase + "/UserAvatarDownloader?action=ad&user_uid=u1&enforceDawnload=1";
        // An empty cache-bust value counts as none: no "&v=" is added, and the URL equals the one
        // of the row above.
        QTest::newRow("avatar, empty cache-bust") << MediaUrlHelper::avatarUrl("u1", QString())
                                                  << kBase + "/UserAvatarDownloader?action=ad&user_uid=u1&enforceDawnload=1";
        QTest::newRow("avatar, cache-bust") << MediaUrlHelper::avatarUrl("u1", QStringLiteral("17"))
                                            << kBase + "/UserAvatarDownloader?action=ad&user_uid=u1&enforceDawnload=1&v=17";
        QTest::newRow("group avatar") << MediaUrlHelper::groupAvatarUrl("g9", "u1")
                                      << bin + "action=gavartar_d&user_uid=u1&file_name=g9.jpg";
        QTest::newRow("image") << MediaUrlHelper::imageDownloadUrl("a.jpg", "u1")
                               << bin + "action=image_d&user_uid=u1&file_name=a.jpg&need_dump=0";
        QTest::newRow("image thumbnail") << MediaUrlHelper::imageDownloadUrl("a.jpg", "u1", true)
                                         << bin + "action=image_d&user_uid=u1&file_name=th_a.jpg&need_dump=0";
        // The thumbnail prefix is added only when it is absent: a.jpg becomes th_a.jpg, while
        // th_a.jpg stays as it is and does not turn into th_th_a.jpg.
        QTest::newRow("thumbnail of th_ name") << MediaUrlHelper::imageDownloadUrl("th_a.jpg", "u1", true)
                                               << bin + "action=image_d&user_uid=u1&file_name=th_a.jpg&need_dump=0";
        QTest::newRow("voice") << MediaUrlHelper::voiceDownloadUrl("v.amr", "u1")
                               << bin + "action=voice_d&user_uid=u1&file_name=v.amr&need_dump=0";
        QTest::newRow("location") << MediaUrlHelper::locationPreviewUrl("l.png", "u1")
                                  << bin + "action=location_d&user_uid=u1&file_name=l.png";
        QTest::newRow("short video") << MediaUrlHelper::shortVideoDownloadUrl("m5", "c.mp4", "u1")
                                     << kBase + "/ShortVideoDownloader?user_uid=u1&file_name=c.mp4&file_md5=m5";
        // The arguments come as user, MD5, name here but as MD5, name, user for the video itself.
        // All are strings, so a swapped pair still compiles and shows only in the resulting URL.
        QTest::newRow("short video thumb")
            << MediaUrlHelper::shortVideoThumbDownloadUrl("u1", "m5", "clip.mp4")
            << kBase + "/ShortVideoThumbDownloader?user_uid=u1&thumb_image_file_name=clip.jpg&video_file_md5=m5";
        // The builder adds skip_length=0 by itself. The cache key leaves it out again, see
        // cacheKeyRule().
        QTest::newRow("big file") << MediaUrlHelper::bigFileDownloadUrl("m5", "u1")
                                  << kBase + "/BigFileDownloader?user_uid=u1&file_md5=m5&skip_length=0";
        // One encoding everywhere: RFC 3986 percent encoding ("%20", never "+").
        QTest::newRow("encoded values")
            << MediaUrlHelper::imageDownloadUrl(QStringLiteral("a b&c+d=é.jpg"), QStringLiteral("张 三"))
            << bin + "action=image_d&user_uid=%E5%BC%A0%20%E4%B8%89&file_name=a%20b%26c%2Bd%3D%C3%A9.jpg&need_dump=0";
    }

    // Compares whole strings, so the order of the query parameters is fixed too. That matters
    // because the cache key is a hash of the text: reordered parameters would miss files already
    // cached.
    void urlBuilders()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(url, expected);
    }

    void shortVideoThumbFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension") << "clip.mp4" << "clip.jpg";
        // A dot at index 0 does not start an extension, so the whole name is kept and .jpg is
        // appended. Cutting at that dot would leave nothing but ".jpg".
        QTest::newRow("only a leading dot") << ".mp4" << ".mp4.jpg";
        QTest::newRow("no dot") << "clip" << "clip.jpg";
        QTest::newRow("last dot counts") << "a.b.mp4" << "a.b.jpg";
    }

    void shortVideoThumbFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(MediaUrlHelper::shortVideoThumbFileName(name), expected);
    }

    void cacheKeyRule()
    {
        const QString big = MediaUrlHelper::bigFileDownloadUrl("m5", "u1");
        const QString withoutSkip = kBase + "/BigFileDownloader?user_uid=u1&file_md5=m5";
        QCOMPARE(MediaCache::cacheKey(withoutSkip, {}), md5Hex(withoutSkip));
        // The URL with skip_length=0 and the one without it must share a key, so both find the
        // same cached file.
        QCOMPARE(MediaCache::cacheKey(big, {}), md5Hex(withoutSkip));
        // A skip_length anywhere in the query is dropped; encoded values survive the rebuild.
        const QString encoded = MediaUrlHelper::bigFileDownloadUrl("m 5", "u&1");
        // The user "u&1" has to stay "u%261" when the query is put together again. Decoded, the &
        // would split the value into two parameters and the hash would differ.
        QCOMPARE(MediaCache::cacheKey(encoded, {}),
                 md5Hex(kBase + "/BigFileDownloader?user_uid=u%261&file_md5=m%205"));
        const QString video = MediaUrlHelper::shortVideoDownloadUrl("m5", "c.mp4", "u1");
        QCOMPARE(MediaCache::cacheKey(video, "mp4"), md5Hex(video) + ".mp4");
        // The leading dot of the extension is optional: "mp4" and ".mp4" name the same file.
        QCOMPARE(MediaCache::cacheKey(video, ".mp4"), md5Hex(video) + ".mp4");
        // The extension is appended after hashing, so the 32 hex digits are the same with and
        // without it.
        QCOMPARE(MediaCache::cacheKey(video, {}), md5Hex(video));
        // A hostile extension from a message keeps only letters and digits.
        QCOMPARE(MediaCache::cacheKey(video, "/../../x"), md5Hex(video) + ".x");
        // Nothing is left of this extension after filtering, so the separating dot is dropped too
        // and the key is the bare hash.
        QCOMPARE(MediaCache::cacheKey(video, "./.."), md5Hex(video));
    }

    // A bad kind and a bad extension are treated differently: the kind is refused outright, while
    // the extension is reduced to its harmless characters and the path is still built.
    void hostileKindOrExtensionStaysInsideTheCache()
    {
        QTemporaryDir root;
        MediaCache cache(root.path());
        const QString url = MediaUrlHelper::bigFileDownloadUrl("m5", "u1");
        for (const QString kind : {"", ".", "..", "../x", "a/b", "a\\b"}) {
            // An empty path is how cachePath() refuses a kind. The list covers the empty name, the
            // two dot directories and both kinds of slash.
            QVERIFY2(cache.cachePath(url, "mp4", kind).isEmpty(), qPrintable(kind));
            const MediaFileResult r = wait(cache.ensure(url, "mp4", kind));
            QVERIFY(!r.ok());
        }
        const QString path = cache.cachePath(url, "../../../etc/passwd", "files");
        // The slash after "files" matters: without it a sibling directory such as "files2" would
        // pass as well.
        QVERIFY(path.startsWith(cache.mediaCacheDir() + "/files/"));
        // "../../../etc/passwd" loses its dots and slashes and becomes "etcpasswd". Since
        // fileName() returns only the last path component, equality also shows that no separator
        // got through.
        QCOMPARE(QFileInfo(path).fileName(), MediaCache::cacheKey(url, {}) + ".etcpasswd");
    }

    void downloadOnceAndShare()
    {
        QTemporaryDir root;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());

        const QByteArray bytes(300000, 'v');
        // The 150 ms delay keeps the first download running while the second call is made.
        files.route("ShortVideoDownloader", {{"file_md5", "m5"}}, {200, bytes, 150});
        const QString url = MediaUrlHelper::shortVideoDownloadUrl("m5", "c.mp4", "u1");

        // Two simultaneous calls: one request, one file.
        auto first = cache.ensure(url, "mp4", "videos", {{"Authorization", "tok"}});
        // Spelled with a dot on purpose: sharing must go by the resulting key, not by the
        // arguments as passed.
        auto second = cache.ensure(url, ".mp4", "videos", {{"Authorization", "tok"}});
        // Read before an event loop has run, so ensure() must have registered the download during
        // the call itself. Otherwise the second call could not have found the first.
        QCOMPARE(cache.inFlightCount(), 1);
        const MediaFileResult a = wait(std::move(first));
        const MediaFileResult b = wait(std::move(second));
        QVERIFY2(a.ok(), qPrintable(a.error));
        QCOMPARE(a.path, b.path);
        QCOMPARE(files.requestCount("ShortVideoDownloader"), 1);
        QCOMPARE(files.requests().first().header("authorization"), QByteArray("tok"));
        QCOMPARE(cache.inFlightCount(), 0);

        QCOMPARE(a.path, cache.mediaCacheDir() + "/videos/" + MediaCache::cacheKey(url, "mp4"));
        // Opened for writing as well because the same handle later cuts the file down to zero
        // bytes.
        QFile f(a.path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.readAll(), bytes);
        // Only the owner may read or write a cached file.
        QCOMPARE(qv::test::fileMode(a.path), 0600);
        // A finished download leaves no .tmp file next to the target.
        QCOMPARE(QDir(cache.mediaCacheDir() + "/videos").entryList({"*.tmp"}, QDir::Files), QStringList());
        QCOMPARE(cache.lookup(url, "mp4", "videos"), std::optional<QString>(a.path));

        // Cached: no new request. Another kind downloads separately.
        QCOMPARE(wait(cache.ensure(url, "mp4", "videos")).path, a.path);
        QCOMPARE(files.requestCount(), 1);
        // The kind is part of the path, so the file under "videos" does not serve a request for
        // "files", although URL and extension are equal.
        QVERIFY(wait(cache.ensure(url, "mp4", "files")).ok());
        QCOMPARE(files.requestCount(), 2);

        // A zero-length file counts as missing and is fetched again.
        QVERIFY(f.resize(0));
        // The handle is released before the next ensure() puts a new file at this path.
        f.close();
        QCOMPARE(cache.lookup(url, "mp4", "videos"), std::nullopt);
        QVERIFY(wait(cache.ensure(url, "mp4", "videos")).ok());
        QCOMPARE(files.requestCount(), 3);
        QCOMPARE(QFileInfo(a.path).size(), bytes.size());
    }

    // dropAfter selects the kind of body: -1 sends it whole, 1000 cuts it after that many bytes,
    // and 0 stands for an empty one. An empty error means the text is not compared, only that the
    // download fails.
    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("silent"); // the cut reply ends without an error of the network layer
        QTest::newRow("404") << 404 << qint64(-1) << QStringLiteral("媒体下载失败 HTTP 404") << false;
        QTest::newRow("500") << 500 << qint64(-1) << QStringLiteral("媒体下载失败 HTTP 500") << false;
        QTest::newRow("cut short") << 200 << qint64(1000) << QString() << false;
        QTest::newRow("cut short, no error") << 200 << qint64(1000) << QStringLiteral("媒体下载失败：文件不完整") << true;
        QTest::newRow("empty body") << 200 << qint64(0) << QString() << false;
    }

    void failuresLeaveNothingBehind()
    {
        QFETCH(int, status);
        QFETCH(qint64, dropAfter);
        QFETCH(QString, error);
        QFETCH(bool, silent);
        QTemporaryDir root;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());
        // Built for every row but installed only for the silent one, where it delivers 1000 bytes
        // of an announced 5000. The qMax() keeps the -1 of other rows from being used as a length.
        ShortBodyNetwork cut(QByteArray(qMax(dropAfter, qint64(0)), 'x'), 5000);
        if (silent)
            cache.setNetwork(&cut);
        QStringList logged;
        // The sink holds a reference to the local list, so it must be removed before this function
        // returns.
        qv::log::setSink([&logged](const QString &line) { logged << line; });

        FakeFileServer::Reply reply{status, QByteArray(dropAfter == 0 ? 0 : 5000, 'x')};
        // A dropAfter of 0 is turned into -1 because that row needs a complete reply with no body,
        // not a broken connection. Its body was already made empty in the line above.
        reply.dropAfter = dropAfter > 0 ? dropAfter : -1;
        files.route("BigFileDownloader", {}, reply);
        const QString url = MediaUrlHelper::bigFileDownloadUrl("m5", "u1");
        const MediaFileResult r = wait(cache.ensure(url, "pdf", "files"));
        // Reset before the first check that follows, since a failing QVERIFY returns at once and
        // would leave the sink pointing at a dead list.
        qv::log::setSink(nullptr);

        QVERIFY(!r.ok());
        if (!error.isEmpty())
            QCOMPARE(r.error, error);
        QVERIFY(!logged.isEmpty());
        QVERIFY(logged.last().startsWith("MediaCache download failed: "));
        const QString target = cache.cachePath(url, "pdf", "files");
        QVERIFY(!QFile::exists(target));
        // Lists the whole directory and not just the target, so a partial file under another name
        // is found too.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files), QStringList());
        QCOMPARE(cache.inFlightCount(), 0);

        // The next call tries again.
        files.serve("BigFileDownloader", {}, "data");
        // Fills the body up to the announced 5000 bytes, so the silent row's next reply is
        // complete.
        cut.body = QByteArray(cut.announced, 'x');
        QVERIFY(wait(cache.ensure(url, "pdf", "files")).ok());
        // The silent row goes through the replacement network and never reaches the file server,
        // so its requests are counted there. Two means the failed attempt plus one retry: a
        // failure is not remembered.
        QCOMPARE(silent ? cut.requestCount() : files.requestCount(), 2);
    }

    // A redirect to another origin is not followed: the token stays home and
    // nothing of the other host is stored. Within the origin it is followed.
    void redirectsStayInTheirOrigin()
    {
        QTemporaryDir root;
        FakeFileServer files;
        FakeFileServer other;
        QVERIFY(files.listen());
        QVERIFY(other.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());
        other.serve("BinaryDownloader", {}, "other host");
        FakeFileServer::Reply away{302};
        // An absolute URL on the second server. Both servers listen at the same time, so their
        // origins differ even on one machine.
        away.location = other.servletUrl("BinaryDownloader").toUtf8();
        files.route("BigFileDownloader", {{"file_md5", "away"}}, away);
        const QString url = MediaUrlHelper::bigFileDownloadUrl("away", "u1");
        const MediaFileResult r = wait(cache.ensure(url, "pdf", "files", {{"Authorization", "tok"}}));
        QVERIFY(!r.ok());
        // Counts requests at the target itself: had the redirect been followed and the reply
        // thrown away afterwards, the token would already have been sent and this would be 1.
        QCOMPARE(other.requestCount(), 0);
        QCOMPARE(cache.lookup(url, "pdf", "files"), std::nullopt);

        files.serve("BinaryDownloader", {}, "same host");
        FakeFileServer::Reply home{302};
        home.location = files.servletUrl("BinaryDownloader").toUtf8();
        files.route("BigFileDownloader", {{"file_md5", "home"}}, home);
        const QString homeUrl = MediaUrlHelper::bigFileDownloadUrl("home", "u1");
        const MediaFileResult ok = wait(cache.ensure(homeUrl, "pdf", "files", {{"Authorization", "tok"}}));
        QVERIFY2(ok.ok(), qPrintable(ok.error));
        QFile f(ok.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The content comes from the redirect's target, so the file holds the final reply and not
        // the body of the 302.
        QCOMPARE(f.readAll(), QByteArray("same host"));
    }

    // A server that stalls fails the download after the transfer time-out;
    // the next request starts a new one.
    void stalledDownloadTimesOut()
    {
        QTemporaryDir root;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());
        cache.transferTimeoutMs = 200;
        // The reply is due after 20 seconds, a hundred times the 200 ms limit, so the time-out
        // ends the transfer even on a slow machine.
        files.route("BigFileDownloader", {}, {200, "late", 20'000});
        const QString url = MediaUrlHelper::bigFileDownloadUrl("m5", "u1");
        QVERIFY(!wait(cache.ensure(url, "pdf", "files")).ok());
        // The entry has to be gone by now, or the next ensure() would join the dead download
        // instead of starting its own.
        QCOMPARE(cache.inFlightCount(), 0);
        files.serve("BigFileDownloader", {}, "data");
        QVERIFY(wait(cache.ensure(url, "pdf", "files")).ok());
        QCOMPARE(files.requestCount(), 2);
    }

    // A download cancelled by clearing the caches ends after a newer download
    // of the same URL started: the newer one keeps its file.
    void clearedDownloadLeavesTheNewerOne()
    {
        QTemporaryDir root;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());
        const QString url = MediaUrlHelper::bigFileDownloadUrl("m5", "u1");
        files.route("BigFileDownloader", {}, {200, "old", 200});
        auto first = cache.ensure(url, "pdf", "files");
        // Waits until the old request has reached the server, so it is answered with "old".
        // Changing the route earlier could give it the new reply.
        QTRY_COMPARE(files.requestCount(), 1);
        cache.clearChatCaches().waitForFinished();
        // The 600 ms delay outlasts the old reply's 200 ms, so the cancelled download ends while
        // the new one is still running. Both use the same key and path, so cleaning up after the
        // first must not touch what belongs to the second.
        files.route("BigFileDownloader", {}, {200, "new", 600});
        auto second = cache.ensure(url, "pdf", "files");
        // The cancelled call reports a failure of its own and does not pass on the newer
        // download's result.
        QVERIFY(!wait(std::move(first)).ok());
        const MediaFileResult r = wait(std::move(second));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new"));
    }

    void noAuthorizationWithoutToken()
    {
        QTemporaryDir root;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());
        files.serve("BigFileDownloader", {}, "data");
        QVERIFY(wait(cache.ensure(MediaUrlHelper::bigFileDownloadUrl("m5", "u1"), {}, "files")).ok());
        // Without headers from the caller the field is absent altogether, not sent with an empty
        // value.
        QVERIFY(!files.requests().first().hasHeader("Authorization"));
    }

    void clearChatCaches()
    {
        QTemporaryDir root;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(root.path());
        files.serve("BigFileDownloader", {{"file_md5", "a"}}, "aaaa");
        // Routed by file_md5, so this URL is still downloading during the clearing while "a" is
        // already stored.
        files.route("BigFileDownloader", {{"file_md5", "slow"}}, {200, "ssss", 300});
        QVERIFY(wait(cache.ensure(MediaUrlHelper::bigFileDownloadUrl("a", "u1"), {}, "files")).ok());
        QVERIFY(QDir().mkpath(cache.voiceCacheDir()));
        // An empty file will do, since the check below is on the directory. It is there so that
        // clearing has to remove a directory with something in it.
        QFile voice(cache.voiceCacheDir() + "/v.wav");
        QVERIFY(voice.open(QIODevice::WriteOnly));
        voice.close();

        // A download under way when the caches are cleared stores nothing.
        const QString slowUrl = MediaUrlHelper::bigFileDownloadUrl("slow", "u1");
        auto slow = cache.ensure(slowUrl, {}, "files");
        QCOMPARE(cache.inFlightCount(), 1);
        QFuture<void> cleared = cache.clearChatCaches();
        // The running download is forgotten during the call, before the returned future has
        // finished. A request made right afterwards therefore starts afresh.
        QCOMPARE(cache.inFlightCount(), 0);
        cleared.waitForFinished();
        QVERIFY(!QFileInfo::exists(cache.mediaCacheDir()));
        QVERIFY(!QFileInfo::exists(cache.voiceCacheDir()));
        // Awaited before the last two checks, because only an ended download has had its chance to
        // write a file or recreate the directory.
        QVERIFY(!wait(std::move(slow)).ok());
        QCOMPARE(cache.lookup(slowUrl, {}, "files"), std::nullopt);
        // The root must be completely empty, which rules out leftovers under other names as well
        // as the two cache directories.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // The cache works again afterwards.
        QVERIFY(wait(cache.ensure(MediaUrlHelper::bigFileDownloadUrl("a", "u1"), {}, "files")).ok());
    }
};

QV_TEST_GUILESS_MAIN(TestMediaCache)

} // namespace tst_media_cache

#include "tst_media_cache.moc"
