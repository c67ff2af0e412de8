// The development server's open platform, driven through the client's DappApi.
#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/dapp_icon_loader.h"
#include "app/web3/dapp/discover_ad_service.h"
#include "app/web3/dapp/pkce_util.h"
#include "fakes/dropping_proxy.h"
#include "fakes/fake_rest_server.h"
#include "tools/devserver/dev_open_platform.h"
#include "tools/devserver/dev_server.h"

#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "testutil/waited_for.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace dev_open_platform_test {

// Starts a development server and its open platform as objects of the test process and calls them
// as a client would, through DappApi. The setup issues one user's two tokens and writes the
// servers' addresses into the AppConfig singleton, which is how the client code finds them. The
// cases then cover the listing, consent with a code exchange, payments and icons. They share one
// server, one platform and that global configuration, so a case that redirects an address has to
// put it back, and counts carry over from one case to the next.
class TestDevOpenPlatform : public QObject
{
    Q_OBJECT
private:
    // Declared before the server because members are destroyed in reverse order: the server, whose
    // database and files lie in this folder, goes before the folder is removed.
    QTemporaryDir dir;
    DevServer server;
    // Null until initTestCase() has run, which QTest calls before the other slots; if it fails,
    // they are skipped. Owned through its QObject parent.
    DevOpenPlatform *platform = nullptr;
    DappApi api;
    QString productToken;
    QString imToken;

    // Blocks the calling case on a coroutine by running an event loop until the task finishes, so
    // sockets and timers of this thread go on working during the wait.
    template<class T>
    static T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start({dir.filePath("dev.sqlite"), dir.filePath("files")}));
        platform = new DevOpenPlatform(server, this);
        QVERIFY(platform->start());
        // Read only after both starts, then stored before the first request: the cases take their
        // addresses from AppConfig.
        const Json config = server.clientConfig();
        AppConfig::instance().set(QStringLiteral("web.base"), qv::json::text(config, {"web.base"}));
        AppConfig::instance().set(QStringLiteral("dapp.base"), qv::json::text(platform->clientConfig(), {"dapp.base"}));
        // Alice signed in: a product token of hers and an IM token.
        productToken = FakeAccountServices::makeJwt(QStringLiteral("alice@example.org#1"),
                                                    QDateTime::currentSecsSinceEpoch() + 3600);
        // The token is made here instead of coming from a login, so it is entered among the
        // server's accepted ones by hand.
        server.accounts().quorvexAccess.insert(productToken);
        // This time is in milliseconds (now + 3600000), the product token's above in seconds (now
        // + 3600): both are one hour ahead.
        imToken = server.store().issueToken(DevStore::kAliceUid, QStringLiteral("access"),
                                            QDateTime::currentMSecsSinceEpoch() + 3600000);
        // The providers read the members at each call, so a token replaced later would be used
        // without binding again.
        api.bindTokenProvider([this] { return std::optional<QString>(productToken); });
        api.bindImCredentialProvider([this] { return std::optional<QString>(imToken); },
                                     [] { return std::optional<QString>(DevStore::kAliceUid); });
    }

    void catalogue()
    {
        const auto all = run(api.listDapps(0, {}, 1));
        QVERIFY(all.ok());
        QCOMPARE(all.value.total, platform->dapps().size());
        QVERIFY(all.value.items[0].homeUrl->startsWith(QStringLiteral("http://127.0.0.1:")));
        const auto games = run(api.listDapps(3, {}, 1));
        for (const DappInfo &d : games.value.items)
            QCOMPARE(d.categoryId, 3);
        QCOMPARE(run(api.listDapps(0, QStringLiteral("notes"), 1)).value.items.size(), 1);
        QCOMPARE(run(api.listCategories()).size(), 3);
        QVERIFY(run(api.getDetail(QStringLiteral("swap")))->hasWeb3());
        DiscoverAdService ads;
        QCOMPARE(run(ads.fetchActiveAds()).size(), 2);
    }

    // Consent, code exchange with the verifier, the listing and the revoke.
    void grantAndRevoke()
    {
        // The verifier stays here until the exchange; the grant carries only its S256 challenge.
        const QString verifier = PkceUtil::generateCodeVerifier();
        const std::optional<DappInfo> notes = run(api.getDetail(QStringLiteral("notes")));
        const auto grant = run(api.grantAuthorization(notes->clientId, PkceUtil::s256Challenge(verifier),
                                                      *notes->homeUrl + QStringLiteral("cb"),
                                                      {QStringLiteral("profile")}, QStringLiteral("st")));
        QVERIFY2(grant.ok(), qPrintable(grant.error ? grant.error->code() : QString()));
        QString code = qv::json::text(*grant.value, {"code"});
        QVERIFY(!code.isEmpty());
        // The later grant leaves the redirect empty too and is accepted with the profile scope, so
        // it is the scope that is refused here.
        const auto denied = run(api.grantAuthorization(notes->clientId, PkceUtil::s256Challenge(verifier), {},
                                                       {QStringLiteral("wallet.read")}, QStringLiteral("st")));
        QCOMPARE(denied.error->code(), QStringLiteral("scope_not_allowed"));

        // The DApp trades the code once, with the right verifier only.
        QNetworkAccessManager nam;
        // Gives the HTTP status, or -1 when no answer came within 5 s, which matches none of the
        // expected statuses. It captures `code` by reference: the calls after the second grant
        // send the new code.
        auto exchange = [&](const QString &v) {
            QNetworkRequest request(QUrl(DappApi::openPlatformBase() + QStringLiteral("/api/oauth/token")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply = nam.post(
                request, QByteArray::fromStdString(qv::json::dump(
                             Json{{"code", qv::json::utf8(code)}, {"code_verifier", qv::json::utf8(v)},
                                  {"client_id", qv::json::utf8(notes->clientId)}})));
            QSignalSpy done(reply, &QNetworkReply::finished);
            const bool answered = done.wait(5000);
            // Only queues the deletion for the event loop, so the status can still be read below,
            // and the early return is covered too.
            reply->deleteLater();
            if (!qv::test::waitedFor(answered, QStringLiteral("the answer to the token exchange")))
                return -1;
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(exchange(QStringLiteral("wrong-verifier")), 400);
        QCOMPARE(exchange(verifier), 400); // a failed exchange spent the code
        const auto again = run(api.grantAuthorization(notes->clientId, PkceUtil::s256Challenge(verifier), {},
                                                      {QStringLiteral("profile")}, QStringLiteral("st")));
        code = qv::json::text(*again.value, {"code"});
        QCOMPARE(exchange(verifier), 200);
        QCOMPARE(exchange(verifier), 400); // once only

        // Consent was given twice above, yet the listing must hold a single entry.
        const QList<DappAuthorization> auths = run(api.listMyAuthorizations());
        QCOMPARE(auths.size(), 1);
        QCOMPARE(auths[0].dappId, QStringLiteral("notes"));
        QVERIFY(auths[0].createdAt && auths[0].lastUsedAt);
        const auto sub = run(api.fetchExternalSubscription(*notes->homeUrl));
        QVERIFY(sub && sub->active);
        QVERIFY(run(api.cancelExternalSubscription(*notes->homeUrl, auths[0].openId))->cancelAt);
        QVERIFY(run(api.revokeAuthorization(auths[0].id)));
        QVERIFY(run(api.listMyAuthorizations()).isEmpty());
        // The copied list still has the id after the server dropped it; revoking it a second time
        // must report false.
        QVERIFY(!run(api.revokeAuthorization(auths[0].id)));
    }

    void payment()
    {
        // The refused and the accepted payment use different order ids, so the second is an order
        // of its own and not a repeat of the first.
        const DappPaymentResult wrong = run(api.requestDappPayment("1.5", "cli_pay", "USDT", "o-1", "000000", "Gems"));
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.message, QStringLiteral("支付密码错误"));
        const DappPaymentResult paid =
            run(api.requestDappPayment("1.5", "cli_pay", "USDT", "o-2", platform->paymentPin, "Gems"));
        QVERIFY(paid.ok);
        QCOMPARE(paid.orderId, QStringLiteral("o-2"));
        QVERIFY(paid.tradeNo);
    }

    // Through a proxy that loses the answer: one press reaches the server
    // once and books the order once; the same order sent again (its answer
    // lost) is answered with the first result, not charged again.
    void paymentBookedOnceThroughALossyProxy()
    {
        const QString direct = AppConfig::instance().text(QStringLiteral("web.base"));
        DroppingProxy proxy;
        QVERIFY(proxy.listen(quint16(QUrl(direct).port())));
        QUrl viaProxy(direct);
        viaProxy.setPort(proxy.port());
        AppConfig::instance().set(QStringLiteral("web.base"), viaProxy.toString());
        // A failing QVERIFY or QCOMPARE returns from the function at once; without this guard the
        // later cases would go on talking to the proxy, which is gone by then.
        auto restore = qScopeGuard([direct] { AppConfig::instance().set(QStringLiteral("web.base"), direct); });
        // payment() books an order on the same platform when it runs first, so the checks compare
        // with this count instead of a fixed number.
        const int before = platform->paidOrders();
        const DappPaymentResult lost =
            run(api.requestDappPayment("2.5", "cli_pay", "USDT", "o-lost", platform->paymentPin, "Gems"));
        // Neither paid nor refused: with the answer lost, the client can't tell, although the
        // count below shows that the order was booked.
        QVERIFY(lost.unknown);
        QCOMPARE(proxy.connections(), 1);
        QCOMPARE(platform->paidOrders(), before + 1);
        const std::optional<Json> booked = platform->paidOrder(QStringLiteral("cli_pay"), QStringLiteral("o-lost"));
        QVERIFY(booked);

        // The repeat has to go to the server directly, before the scope ends, so the address is
        // restored by hand and the guard is released.
        restore.dismiss();
        AppConfig::instance().set(QStringLiteral("web.base"), direct);
        const DappPaymentResult again =
            run(api.requestDappPayment("2.5", "cli_pay", "USDT", "o-lost", platform->paymentPin, "Gems"));
        QVERIFY(again.ok);
        // The same trade number as the stored order shows that the first result was handed out
        // again.
        QCOMPARE(again.tradeNo, qv::json::optText(*booked, {"trade_no"}));
        QCOMPARE(platform->paidOrders(), before + 1);
    }

    // Icons the server hosts come through the pipeline; the proxy serves only those.
    void icons()
    {
        DappIconLoader loader;
        for (const DevOpenPlatform::Dapp &d : platform->dapps()) {
            const QString url = qv::json::text(d.record, {"icon_url"});
            const DappIconLoader::Loaded loaded = run(loader.load(url));
            // Each icon must load except one: id "notes" expects true, id "broken" expects false.
            QCOMPARE(bool(loaded.icon), qv::json::text(d.record, {"id"}) != QLatin1String("broken"));
        }
        // Names under .invalid never resolve, so the 404 is the proxy's own refusal and not an
        // answer from that host.
        const DappIconLoader::Fetched outside =
            run(loader.fetchBytes(*DappApi::iconProxyUrl(QStringLiteral("https://elsewhere.invalid/i.png"))));
        QCOMPARE(outside.error, QStringLiteral("dapp icon http 404"));
    }
};

// Runs under a QCoreApplication, so the cases must not create widgets or a QPixmap.
QV_TEST_GUILESS_MAIN(TestDevOpenPlatform)

} // namespace dev_open_platform_test

#include "dev_open_platform_test.moc"
