// DApp icons: format tests, the loading pipeline against a fake host and the
// open platform's icon proxy, the memory cache and the proxy choice.
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "app/web3/dapp/dapp_icon_format.h"
#include "app/web3/dapp/dapp_icon_loader.h"
#include "app/web3/dapp/dapp_network_icon.h"
#include "app/web3/dapp/dapp_system_proxy.h"
#include "fakes/fake_rest_server.h"

#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_dapp_icons {

namespace {

// Draws a solid red 8x8 image and writes it through Qt's image writer for the given format. The
// WEBP callers need a Qt build with WebP write support; with no writer for the format, save() adds
// nothing and the returned array stays empty.
QByteArray encoded(const char *format)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The XML declaration comes before the svg element, so the bytes do not start with "<svg" and
// sniffing has to look past the prolog.
const QByteArray kSvg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" fill=\"red\"/></svg>";

FakeRestServer::Reply bytesReply(const QByteArray &body, const QByteArray &type, int status = 200)
{
    return FakeRestServer::Reply{status, body, 0, type};
}

// Hosts and ports are filled in even for a disabled kind, so the flag alone decides whether it
// counts. The three pairs differ, so a directive such as "PROXY hp:8080" tells which setting was
// picked.
DappSystemProxy proxy(bool https, bool http, bool socks, QStringList exceptions = {})
{
    DappSystemProxy p;
    p.httpsEnabled = https;
    p.httpsHost = QStringLiteral("sp");
    p.httpsPort = 8443;
    p.httpEnabled = http;
    p.httpHost = QStringLiteral("hp");
    p.httpPort = 8080;
    p.socksEnabled = socks;
    p.socksHost = QStringLiteral("so");
    p.socksPort = 1080;
    p.exceptions = std::move(exceptions);
    return p;
}

} // namespace


class TestDappIcons : public QObject
{
    Q_OBJECT
private:
    FakeRestServer host;
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first, while the temporary directory it was given
    // still exists.
    std::unique_ptr<AppImageCache> cache;

    // The widget gets no parent, so the caller owns it. It receives plain pointers to the shared
    // image cache and to the caller's loader, both set before show() so that it is never visible
    // without them.
    DappNetworkIcon *icon(const QString &url, DappIconLoader &loader)
    {
        auto *w = new DappNetworkIcon(url, 40, 40);
        w->setImageCache(cache.get());
        w->setLoader(&loader);
        w->show();
        return w;
    }

private slots:
    // Qt Test runs this once before the other tests. The host has to listen before its origin is
    // read, and "dapp.base" then points at it, which is what makes the icon proxy requests arrive
    // at the fake host.
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        QVERIFY(host.listen());
        AppConfig::instance().set(QStringLiteral("dapp.base"), host.origin());
        cache = std::make_unique<AppImageCache>(dir.filePath(QStringLiteral("images")));
    }

    void formats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("svg");
        QTest::addColumn<bool>("webp");
        // Leading white space and upper case must not hide the doctype, and the .png suffix must
        // not outweigh the bytes.
        QTest::newRow("doctype") << QByteArray("  \n<!DOCTYPE html><p>login") << "https://a/i.png" << true << false << false;
        QTest::newRow("html tag") << QByteArray("<HTML>") << "https://a/i.png" << true << false << false;
        QTest::newRow("svg") << QByteArray("<svg/>") << "https://a/i.png" << false << true << false;
        QTest::newRow("xml then svg") << kSvg << "https://a/x" << false << true << false;
        // Bytes win over the suffix: XML with no svg element is not SVG, even under an .svg URL.
        QTest::newRow("xml without svg") << QByteArray("<?xml version='1.0'?><feed/>") << "https://a/i.svg" << false
                                         << false << false;
        // With no bytes to inspect, the URL decides. The suffix is matched in any case, counts
        // .svgz as SVG and ignores the query.
        QTest::newRow("empty bytes, svg url") << QByteArray() << "https://a/I.SVGZ?v=2" << false << true << false;
        QTest::newRow("webp signature") << encoded("WEBP") << "https://a/i.png" << false << false << true;
        // The explicit length 16 keeps the four zero bytes. Without it the constructor would stop
        // at the first zero and leave just "RIFF", and the row would no longer test the tag that
        // follows the size field.
        QTest::newRow("riff but not webp") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << "https://a/i" << false << false
                                           << false;
    }
    void formats()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, url);
        QFETCH(bool, html);
        QFETCH(bool, svg);
        QFETCH(bool, webp);
        QCOMPARE(DappIconFormat::looksLikeHtml(bytes), html);
        // The sniffed kind is reduced to "SVG or not", so a row does not say which other kind was
        // found.
        QCOMPARE(DappIconFormat::sniff(bytes, url) == DappIconKind::svg, svg);
        QCOMPARE(DappIconFormat::looksLikeWebp(bytes), webp);
    }

    // The suffix is taken from the path alone: a query or fragment after it does no harm, and
    // ".svg" inside the query of i.png does not count.
    void urlSuffixes()
    {
        QVERIFY(DappIconFormat::isSvgUrl(QStringLiteral("https://a.example/Logo.SVG?size=64")));
        QVERIFY(DappIconFormat::isWebpUrl(QStringLiteral("https://a.example/i.webp#x")));
        QVERIFY(!DappIconFormat::isSvgUrl(QStringLiteral("https://a.example/i.png?f=.svg")));
        QCOMPARE(DappIconFormat::urlPath(QStringLiteral("https://a.example/p/i.png?x=1")), QStringLiteral("/p/i.png"));
    }

    void prepare()
    {
        // The URL has no suffix, so the format can be told from the bytes alone. The result is
        // converted, as the PNG signature below shows.
        const DappIconFormat::Prepared webp = DappIconFormat::prepare(encoded("WEBP"), QStringLiteral("https://a/i"));
        QVERIFY(webp.icon);
        QVERIFY(webp.icon->bytes.startsWith("\x89PNG"));
        const DappIconFormat::Prepared html = DappIconFormat::prepare("<html>", QStringLiteral("https://a/i.png"));
        QVERIFY(!html.icon);
        QCOMPARE(html.error, QStringLiteral("dapp icon got html instead of image: https://a/i.png"));
        // The expected bytes come from a second encoding of the same image, so this relies on the
        // PNG writer giving identical output for identical input.
        const DappIconFormat::Prepared png = DappIconFormat::prepare(encoded("PNG"), QStringLiteral("https://a/i.png"));
        QCOMPARE(png.icon->bytes, encoded("PNG")); // other rasters unchanged
    }

    // The widget's path per icon: plain load, own fetch, fallback.
    void pipeline_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ownFetch");
        QTest::addColumn<bool>("svg");
        // The one row that the plain load settles, hence no own fetch.
        QTest::newRow("png") << "/icons/a.png" << encoded("PNG") << 200 << int(DappNetworkIcon::State::Loaded) << false
                             << false;
        QTest::newRow("svg upper case with query") << "/icons/b.SVG" << kSvg << 200
                                                   << int(DappNetworkIcon::State::Loaded) << true << true;
        QTest::newRow("webp") << "/icons/c.webp" << encoded("WEBP") << 200 << int(DappNetworkIcon::State::Loaded) << true
                              << false;
        // A 200 status is not enough: the page is no image for the plain load, and the own fetch
        // refuses HTML too, so the widget ends in Failed.
        QTest::newRow("html page under a png name") << "/icons/d.png" << QByteArray("<!doctype html><form>") << 200
                                                    << int(DappNetworkIcon::State::Failed) << true << false;
        QTest::newRow("403 everywhere") << "/icons/e.png" << QByteArray("no") << 403
                                        << int(DappNetworkIcon::State::Failed) << true << false;
    }
    void pipeline()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, state);
        QFETCH(bool, ownFetch);
        QFETCH(bool, svg);
        // Every row is sent with the same content type, so the type cannot tell the formats apart.
        // The route is registered without the "?v=1" that the widget's URL carries.
        host.route("GET", path, bytesReply(body, "image/x", status));
        // The proxy refuses as well, so a failing row cannot be rescued by the fallback.
        host.route("GET", "/api/dapp/icon-proxy", bytesReply("denied", "text/plain", 403));
        // Declared before the widget, so the widget, which holds a plain pointer to it, is
        // destroyed first. A fresh loader per row also makes the cache count below start at zero.
        DappIconLoader loader;
        std::unique_ptr<DappNetworkIcon> w(icon(host.origin() + path + QStringLiteral("?v=1"), loader));
        // Loading is asynchronous; the macro keeps the event loop running and polls until the
        // state matches or 30 s have passed.
        QTRY_COMPARE_WITH_TIMEOUT(int(w->state()), state, 30000);
        QCOMPARE(w->usesOwnFetch(), ownFetch);
        QCOMPARE(w->isSvg(), svg);
        // The conditional binds last, so this reads "(Loaded and own fetch) ? 1 : 0". An icon from
        // the plain load never enters the loader's cache, and a failure is not stored there
        // either.
        QCOMPARE(loader.cache().size(), state == int(DappNetworkIcon::State::Loaded) && ownFetch ? 1 : 0);
    }

    // A direct fetch refused with 403 is tried once more through the icon
    // proxy, without a referer.
    void proxyFallback()
    {
        // The host is shared by all tests, so requests recorded earlier must go before the count
        // below means anything.
        host.clearRecords();
        host.route("GET", "/icons/f.svg", bytesReply("no", "text/plain", 403));
        host.route("GET", "/api/dapp/icon-proxy", bytesReply(kSvg, "image/svg+xml"));
        DappIconLoader loader;
        const QString url = host.origin() + QStringLiteral("/icons/f.svg");
        // waitFor() runs an event loop until the coroutine ends, which also lets the fake host in
        // this process answer.
        const DappIconLoader::Loaded loaded = QCoro::waitFor(loader.load(url));
        QVERIFY(loaded.icon);
        QCOMPARE(int(loaded.icon->kind), int(DappIconKind::svg));
        QCOMPARE(host.requests().size(), 2);
        const FakeRestServer::Request &direct = host.requests()[0];
        const FakeRestServer::Request &viaProxy = host.requests()[1];
        // The referer is the icon's bare origin, without the path.
        QCOMPARE(direct.header("referer"), host.origin().toUtf8());
        QVERIFY(direct.header("user-agent").startsWith("Mozilla/5.0"));
        QCOMPARE(direct.header("accept"), QByteArray(DappIconLoader::kAccept));
        QCOMPARE(viaProxy.path, QStringLiteral("/api/dapp/icon-proxy"));
        QCOMPARE(viaProxy.param(QStringLiteral("url")), url);
        QVERIFY(!viaProxy.hasHeader("referer"));
        // Cached now: no request the second time.
        QVERIFY(QCoro::waitFor(loader.load(url)).icon);
        QCOMPARE(host.requests().size(), 2);
    }

    void memoryCacheEviction()
    {
        DappIconMemoryCache cache;
        // Fills the cache exactly to its limit of 64 entries, with "0" as the oldest.
        for (int i = 0; i < 64; ++i)
            cache.insert(QString::number(i), QByteArray(1, char(i)));
        QVERIFY(cache.get(QStringLiteral("0"))); // reading does not refresh its age
        cache.insert(QStringLiteral("63"), "again"); // a known URL keeps its place
        cache.insert(QStringLiteral("64"), "new");
        // Keys 0 to 63 plus "64" would make 65, so one entry has to leave. Eviction follows
        // insertion order: "0" goes although it was just read, and "1" stays.
        QCOMPARE(cache.size(), 64);
        QVERIFY(!cache.contains(QStringLiteral("0")));
        QVERIFY(cache.contains(QStringLiteral("1")));
        QCOMPARE(*cache.get(QStringLiteral("63")), QByteArray("again"));
    }

    void findProxy_data()
    {
        QTest::addColumn<DappSystemProxy>("settings");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("directive");
        // All three kinds are usable here, so the row fixes the order: the HTTPS proxy comes first
        // for an https URL.
        QTest::newRow("https via https proxy") << proxy(true, true, true) << "https://a.example/i" << "PROXY sp:8443";
        QTest::newRow("wss via https proxy") << proxy(true, false, false) << "wss://a.example/" << "PROXY sp:8443";
        QTest::newRow("http never via https proxy") << proxy(true, false, false) << "http://a.example/i" << "DIRECT";
        QTest::newRow("http via http proxy") << proxy(true, true, true) << "http://a.example/i" << "PROXY hp:8080";
        QTest::newRow("http via socks") << proxy(true, false, true) << "http://a.example/i" << "SOCKS so:1080";
        QTest::newRow("https falls back to http") << proxy(false, true, false) << "https://a.example/" << "PROXY hp:8080";
        // Exceptions are honoured ahead of any usable proxy.
        QTest::newRow("exception") << proxy(true, true, true, {"*.local"}) << "https://nas.local/i" << "DIRECT";
        QTest::newRow("nothing enabled") << proxy(false, false, false) << "https://a.example/" << "DIRECT";
        DappSystemProxy noPort = proxy(true, true, false);
        // Still enabled, but a proxy without a port is not usable, so the https URL moves on to
        // the HTTP proxy.
        noPort.httpsPort.reset();
        QTest::newRow("https without port") << noPort << "https://a.example/" << "PROXY hp:8080";
    }
    void findProxy()
    {
        QFETCH(DappSystemProxy, settings);
        QFETCH(QString, url);
        QFETCH(QString, directive);
        QCOMPARE(settings.findProxy(QUrl(url)), directive);
    }

    void exceptions_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("matches");
        const QStringList list{QStringLiteral(" *.local "), QStringLiteral("Intra.Example.COM"), QString(),
                               QStringLiteral("169.254/16")};
        QTest::newRow("under *.local") << "nas.local" << true;
        // The wildcard entry covers the bare domain as well as the hosts below it.
        QTest::newRow("the domain itself") << "local" << true;
        QTest::newRow("no dot boundary") << "mylocal" << false;
        QTest::newRow("plain entry, any case") << "INTRA.example.com" << true;
        QTest::newRow("plain entry is not a suffix") << "xintra.example.com" << false;
        QTest::newRow("sub-host of a plain entry") << "a.intra.example.com" << false;
        // The range entry is compared as text and not expanded, so an address inside it does not
        // match.
        QTest::newRow("range entry literal only") << "169.254.1.1" << false;
        // An empty host would equal the empty list entry if such entries were not skipped.
        QTest::newRow("empty entries skipped") << "" << false;
        QVERIFY(!list.isEmpty());
    }
    void exceptions()
    {
        QFETCH(QString, host);
        QFETCH(bool, matches);
        // The entries carry the edge cases: surrounding spaces to trim, mixed case, an empty
        // string and a shortened address range.
        const QStringList list{QStringLiteral(" *.local "), QStringLiteral("Intra.Example.COM"), QString(),
                               QStringLiteral("169.254/16")};
        QCOMPARE(hostMatchesProxyException(host, list), matches);
    }

    void environment()
    {
        // Variable names are accepted in lower and upper case. A value may be a full URL, whose
        // scheme, user part and trailing slash are dropped, or a bare host and port.
        const DappSystemProxy p = DappSystemProxy::fromEnvironment(
            {{QStringLiteral("https_proxy"), QStringLiteral("http://user:pw@proxy.corp:3128/")},
             {QStringLiteral("HTTP_PROXY"), QStringLiteral("plain.corp:8000")},
             {QStringLiteral("all_proxy"), QStringLiteral("socks5://s.corp:1081")},
             {QStringLiteral("no_proxy"), QStringLiteral("localhost, .internal,10.0.0.1")}});
        QCOMPARE(p.findProxy(QUrl(QStringLiteral("https://a.example/"))), QStringLiteral("PROXY proxy.corp:3128"));
        QCOMPARE(p.findProxy(QUrl(QStringLiteral("http://a.example/"))), QStringLiteral("PROXY plain.corp:8000"));
        // The SOCKS entry is usable too, yet the two directives above show that the HTTP and HTTPS
        // entries go before it.
        QVERIFY(p.socksUsable());
        // An entry with a leading dot matches hosts below that domain, and the space after the
        // comma in the list is ignored.
        QCOMPARE(p.findProxy(QUrl(QStringLiteral("https://git.internal/"))), QStringLiteral("DIRECT"));
        QCOMPARE(p.findProxy(QUrl(QStringLiteral("http://localhost/"))), QStringLiteral("DIRECT"));
        QVERIFY(!DappSystemProxy::fromEnvironment({}).anyUsable());
    }

    // The environment wins when it names a proxy; else the system query,
    // read once per 30 s and shared by concurrent callers.
    void resolver()
    {
        DappProxyResolver r;
        qint64 now = 1000;
        // The clock is replaced by a local variable captured by reference, so adding to now moves
        // time without waiting.
        r.nowMs = [&now] { return now; };
        // Atomic so that the count holds whichever thread the query runs on.
        std::atomic<int> reads = 0;
        r.environment = [] { return DappSystemProxy{}; };
        r.systemQuery = [&reads] {
            ++reads;
            return proxy(false, true, false);
        };
        // Both calls are made before either is awaited, so the single read counted below shows
        // that the second joined the first.
        auto a = r.resolve();
        auto b = r.resolve();
        const DappProxyResolver::FindProxy fa = QCoro::waitFor(std::move(a));
        const DappProxyResolver::FindProxy fb = QCoro::waitFor(std::move(b));
        QCOMPARE(fa(QUrl(QStringLiteral("http://x/"))), QStringLiteral("PROXY hp:8080"));
        QCOMPARE(fb(QUrl(QStringLiteral("http://x/"))), QStringLiteral("PROXY hp:8080"));
        QCOMPARE(reads.load(), 1);
        // The clock goes from 1000 to 30000, so the answer is 29 s old and still valid.
        now += 29000;
        // Answered from the cache, and again: the cache keeps its answer.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QCoro::waitFor(r.resolve())(QUrl(QStringLiteral("http://x/"))), QStringLiteral("PROXY hp:8080"));
        QCOMPARE(reads.load(), 1);
        // At 32000 the answer is 31 s old, past the 30 s limit, so the next call reads the system
        // again.
        now += 2000;
        QCoro::waitFor(r.resolve());
        QCOMPARE(reads.load(), 2);

        // The system answer read just now is still fresh, yet the environment's proxy is returned
        // and the read count stays at 2.
        r.environment = [] { return proxy(true, false, false); };
        const DappProxyResolver::FindProxy env = QCoro::waitFor(r.resolve());
        QCOMPARE(env(QUrl(QStringLiteral("https://x/"))), QStringLiteral("PROXY sp:8443"));
        QCOMPARE(reads.load(), 2);

        r.environment = [] { return DappSystemProxy{}; };
        r.systemQuery = [] { return DappSystemProxy{}; };
        // Moves past the cache's lifetime. Otherwise the stored system answer would still apply
        // and give "PROXY hp:8080" for the https URL instead of "DIRECT".
        now += 60000;
        QCOMPARE(QCoro::waitFor(r.resolve())(QUrl(QStringLiteral("https://x/"))), QStringLiteral("DIRECT"));
    }
};

QV_TEST_MAIN(TestDappIcons)

} // namespace tst_dapp_icons

#include "tst_dapp_icons.moc"
