/*
 * Checks how the wallet's configuration is read, stored, refreshed and turned into addresses. The
 * parsing and address-cleaning tests call static functions directly; the others run a
 * ConfigService inside a network fixture against a local fake backend. The backend's origin is set
 * once as the default, and every test then starts with a new fixture and a subscription that
 * counts change events. Those events are queued, so a test has to call settle() between loading
 * and looking at the count.
 */
#include "app/wallet/services/config/app_config_info.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/events/wallet_events.h"
#include "fakes/fake_wallet_backend.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QTest>

namespace tst_config_service {

using namespace qv::wallet;
using qv::test::await;

class TestConfigService : public QObject
{
    Q_OBJECT
private:
    FakeWalletBackend m_backend;
    std::unique_ptr<qv::test::WalletNetFixture> m_net;
    int m_changes = 0;
    // Belongs to the fixture currently in m_net and is renewed by listen() whenever start() builds
    // another one. Declared after m_net, so it is released first on destruction.
    EventSubscription m_subscription;

    ConfigService &config() { return *m_net->config; }

    // Replaces the whole fixture, so configuration stored earlier in a test is gone afterwards.
    // Without an argument the bundled default configuration is used; a text given here takes its
    // place.
    void start(std::optional<QString> defaultConfig = std::nullopt)
    {
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        QVERIFY(m_net->start(true, std::move(defaultConfig)));
        listen();
    }
    void listen()
    {
        // Reset along with the subscription, so that the count covers only the events of the
        // current fixture.
        m_changes = 0;
        m_subscription = m_net->kit.eventBus().listen<AppConfigChangedEvent>(
            [this](const AppConfigChangedEvent &) { ++m_changes; });
    }
    // Starts the service again over the same files, with `stored` as the
    // stored configuration text.
    bool restartWithStored(const QString &stored)
    {
        // The flush makes sure the text has reached the files before the service is started over
        // them. A failure to save counts as a failed restart.
        if (!m_net->storage().saveAppConfig(stored) || !m_net->storage().store().flush())
            return false;
        // The old service has to go before the new one starts over the same files. After a failed
        // start the caller must not use config().
        m_net->config.reset();
        return m_net->start();
    }
    // Delivers what the event bus has queued.
    void settle()
    {
        // processEvents() handles what is pending and returns without waiting. Several rounds also
        // reach events that were queued while earlier ones were handled.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.listen());
        // Has to be set before init() starts the first service, since baseUrl() falls back to this
        // origin whenever no usable address is configured.
        AppConfig::instance().set(QLatin1String(ConfigService::kApiBaseSetting), m_backend.origin());
    }

    void init()
    {
        m_backend.clearRequests();
        m_backend.clearFaults();
        start();
    }

    // A missing or null field is fine and takes its default, which for the review flag is true. A
    // field of the wrong type makes the whole configuration unreadable, even deep inside a banner
    // or an activity. In those rows the last two columns are not looked at.
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("apiBase");

        QTest::newRow("empty object: under review") << "{}" << true << true << QString();
        QTest::newRow("nulls count as absent") << R"({"is_ios_review":null,"api_base_url":null})" << true << true
                                               << QString();
        QTest::newRow("full wallet") << "{\"is_ios_review\":false,\"api_base_url\":\"https://w.example\"}" << true
                                     << false << QStringLiteral("https://w.example");
        QTest::newRow("flag as text") << R"({"is_ios_review":"false"})" << false << true << QString();
        QTest::newRow("text as number") << R"({"api_base_url":5})" << false << true << QString();
        QTest::newRow("banners not a list") << R"({"banners":{}})" << false << true << QString();
        QTest::newRow("banner sort as text") << R"({"banners":[{"sort":"1"}]})" << false << true << QString();
        QTest::newRow("activity not an object") << R"({"activities":{"check_in":true}})" << false << true
                                                << QString();
        QTest::newRow("activity flag as number") << R"({"activities":{"check_in":{"enabled":1}}})" << false << true
                                                 << QString();
        QTest::newRow("not an object") << "[]" << false << true << QString();
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(bool, review);
        QFETCH(QString, apiBase);
        // The dereference relies on each row being valid JSON. The unreadable rows have to fail in
        // fromJson, not in the parser.
        const Result<AppConfigInfo> c = AppConfigInfo::fromJson(*qv::json::parse(text));
        QCOMPARE(c.ok(), readable);
        if (readable) {
            QCOMPARE(c->isIosReview, review);
            QCOMPARE(c->apiBaseUrl.value_or(QString()), apiBase);
        }
    }

    // The stored form writes its keys in their fixed order, skipping the
    // optional ones that are absent; activities write all their keys, banners
    // only those present (and "sort" always).
    void storedForm()
    {
        // The keys are deliberately out of order, and "sort", "enabled" and one "url" are left
        // out, so the output shows both the fixed order and the filled-in values.
        const QString in = QString::fromUtf8(
            "{\"banners\":[{\"position\":\"top\",\"url\":\"u\"}],\"icon_url\":\"i\",\"activities\":{\"esop3\":{},"
            "\"check_in\":{\"url\":\"c\"}},\"dapp_banners\":[],\"api_base_url\":\"https://w.example\","
            "\"is_ios_review\":false}");
        const Result<AppConfigInfo> c = AppConfigInfo::fromJson(*qv::json::parse(in));
        QVERIFY(c);
        // The missing sort becomes 0 and the missing activity values become null. The esop3
        // activity has no "enabled" key at all, and the empty dapp_banners list is kept because it
        // was present in the input.
        const QString expected = QString::fromUtf8(
            "{\"is_ios_review\":false,\"api_base_url\":\"https://w.example\","
            "\"activities\":{\"check_in\":{\"enabled\":null,\"url\":\"c\"},\"esop3\":{\"url\":null}},"
            "\"dapp_banners\":[],\"icon_url\":\"i\","
            "\"banners\":[{\"url\":\"u\",\"sort\":0,\"position\":\"top\"}]}");
        QCOMPARE(c->toJsonText(), expected);
        // Even a default configuration writes the address and the icon as null; only the lists and
        // the activities are left out when absent.
        const QString empty = QString::fromUtf8("{\"is_ios_review\":true,\"api_base_url\":null,\"icon_url\":null}");
        QCOMPARE(AppConfigInfo().toJsonText(), empty);
        // Reading the stored form back must give an equal object, so the added nulls and the sort
        // of 0 may not change the meaning.
        const Result<AppConfigInfo> again = AppConfigInfo::fromJson(c->toJson());
        QVERIFY(again);
        QCOMPARE(again.value(), c.value());
    }

    // A stored backend address that names a retired vendor host, or is plain
    // http to another machine, is dropped and stored back without it.
    void storedRefusedAddressIsCleaned_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("retired vendor") << QStringLiteral("https://api.retired-wallet-vendor.invalid");
        QTest::newRow("plain http") << QStringLiteral("http://wallet.example.com");
    }
    void storedRefusedAddressIsCleaned()
    {
        QFETCH(QString, address);
        // The address goes in through storage and a restart, because the cleaning under test
        // happens while the service loads its stored text.
        QVERIFY(restartWithStored(QStringLiteral(R"({"is_ios_review":false,"api_base_url":"%1"})").arg(address)));
        QCOMPARE(config().appConfig().apiBaseUrl, std::nullopt);
        // With the address dropped, the service falls back to the default origin instead of being
        // left without one.
        QCOMPARE(config().baseUrl(), m_backend.origin());
        // Only the address is lost. The review flag keeps its stored false and does not return to
        // the default of true.
        const QString cleaned = QString::fromUtf8("{\"is_ios_review\":false,\"api_base_url\":null,\"icon_url\":null}");
        QCOMPARE(config().storage().appConfig(), std::optional<QString>(cleaned));
    }

    void unreadableStoredConfigFailsStart()
    {
        const QString bad = QStringLiteral(R"({"is_ios_review":"no"})");
        QVERIFY(!restartWithStored(bad));
        // Opens the storage directly, as there is no running service to ask. The text must be
        // unchanged: a failed start does not overwrite what it could not read.
        auto storage = StorageImpl::init(m_net->folders, &m_net->secrets).value();
        QVERIFY(storage);
        QCOMPARE(storage->appConfig(), std::optional<QString>(bad));
    }

    void defaultAssetWhenNothingStored()
    {
        // The bundled asset: a full wallet on the configured default origin.
        QCOMPARE(config().appConfig().isIosReview, false);
        QCOMPARE(config().baseUrl(), m_backend.origin());
        // The default is used but not written to storage, so a changed default can still take
        // effect on a later start.
        QCOMPARE(config().storage().appConfig(), std::nullopt);
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        // A default that is not JSON makes the start fail; there is no further fallback behind it.
        QVERIFY(!m_net->start(true, QStringLiteral("not json")));
    }

    void sanitize_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out"); // "-" for none
        // Surrounding spaces are removed, while the path after the host is kept.
        QTest::newRow("trimmed") << "  https://w.example/api  " << "https://w.example/api";
        QTest::newRow("empty") << "   " << "-";
        // The match ignores letter case and covers subdomains of the retired domain.
        QTest::newRow("retired domain") << "https://x.RETIRED-WALLET-VENDOR.invalid" << "-";
        QTest::newRow("retired host prefix") << "https://retired-walletapi.example.com" << "-";
        QTest::newRow("http to a remote host") << "http://w.example" << "-";
        // Plain http is accepted for this machine only, which is also what lets these tests use
        // the fake backend's origin.
        QTest::newRow("http to loopback") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("http to localhost") << "http://localhost:8080" << "http://localhost:8080";
        QTest::newRow("other scheme") << "ftp://w.example" << "-";
    }
    void sanitize()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ConfigService::sanitizeApiBaseUrl(in).value_or(QStringLiteral("-")), out);
        QCOMPARE(ConfigService::sanitizeApiBaseUrl(std::nullopt), std::nullopt);
    }

    void resolveRpcUrl_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A leading "#" stands for the backend's origin, so "#/rpc/eth" becomes that origin
        // followed by "/rpc/eth".
        QTest::newRow("backend-relative") << "#/rpc/eth" << "https://wallet.example.com:8443/rpc/eth";
        QTest::newRow("hash alone") << "#" << "https://wallet.example.com:8443";
        QTest::newRow("empty") << "" << "";
        // A "#" further inside is an ordinary part of the address and is left alone.
        QTest::newRow("absolute") << "https://node.example/x#y" << "https://node.example/x#y";
    }
    void resolveRpcUrl()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // Replaces the fixture made by init(). The configured address has a path so that the next
        // check can show it being cut off, while the port stays.
        start(QStringLiteral("{\"is_ios_review\":false,\"api_base_url\":\"https://wallet.example.com:8443/some/path\"}"));
        QCOMPARE(config().baseUrl(), QStringLiteral("https://wallet.example.com:8443"));
        QCOMPARE(config().resolveRpcUrl(in), out);
    }

    // loadData stores every usable answer, and fires the change event only when
    // there was no stored text or its digest changed.
    void loadDataFiresOnChangedDigest()
    {
        const Json first{{"is_ios_review", false}, {"api_base_url", "https://a.example"}};
        m_backend.appConfig = first;
        await(config().loadData());
        settle();
        QCOMPARE(m_changes, 1); // nothing was stored before
        QCOMPARE(config().appConfig().apiBaseUrl, std::optional<QString>(QStringLiteral("https://a.example")));
        QCOMPARE(config().baseUrl(), QStringLiteral("https://a.example"));
        // What is stored is the form written by toJsonText(), not the answer as received: here it
        // also contains a null icon_url that the backend never sent.
        QCOMPARE(config().storage().appConfig(),
                 std::optional<QString>(AppConfigInfo::fromJson(first)->toJsonText()));

        await(config().loadData());
        settle();
        QCOMPARE(m_changes, 1); // same text: stored again, no event

        // The address stays the same. A change in any stored field alters the text and with it the
        // digest, so the icon alone is enough for an event.
        m_backend.appConfig["icon_url"] = "https://a.example/i.png";
        await(config().loadData());
        settle();
        QCOMPARE(m_changes, 2);
        QCOMPARE(config().appConfig().iconUrl, std::optional<QString>(QStringLiteral("https://a.example/i.png")));
        // The configuration request keeps going to the default origin.
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kConfigPath), 3);
    }

    // An answer is used only if it can be read and has an address that survives the cleaning.
    // Otherwise the current configuration, the storage and the listeners are all left untouched.
    void loadDataKeepsConfigOnUnusableAnswer_data()
    {
        QTest::addColumn<Json>("data");
        QTest::newRow("no data") << Json();
        QTest::newRow("no api_base_url") << Json{{"is_ios_review", false}};
        QTest::newRow("empty api_base_url") << Json{{"is_ios_review", false}, {"api_base_url", ""}};
        QTest::newRow("retired api_base_url")
            << Json{{"is_ios_review", false}, {"api_base_url", "https://retired-walletapi.example"}};
        QTest::newRow("plain http api_base_url")
            << Json{{"is_ios_review", false}, {"api_base_url", "http://w.example"}};
        // The address here is fine, but the flag has the wrong type, and that is enough to refuse
        // the answer as a whole.
        QTest::newRow("unreadable") << Json{{"is_ios_review", "false"}, {"api_base_url", "https://w.example"}};
    }
    void loadDataKeepsConfigOnUnusableAnswer()
    {
        QFETCH(Json, data);
        m_backend.appConfig = data;
        const AppConfigInfo before = config().appConfig();
        await(config().loadData());
        settle();
        QCOMPARE(m_changes, 0);
        QCOMPARE(config().appConfig(), before);
        // init() stored nothing, so any text found here would have come from the refused answer.
        QCOMPARE(config().storage().appConfig(), std::nullopt);
        // The flag must also be cleared after a refused answer, or every later loadData() would
        // return at once without asking.
        QVERIFY(!config().isLoading());
    }

    void loadDataIsSingleFlight()
    {
        m_backend.appConfig = Json{{"is_ios_review", false}, {"api_base_url", "https://a.example"}};
        // Holds the first request open long enough for the second call to find it running.
        m_backend.scriptFaults(FakeWalletBackend::kConfigPath, {FakeHttpResponder::Fault::delay(100)});
        // The task runs up to its first suspension before the call returns, so the loading flag
        // can be checked right away without an await.
        auto first = config().loadData();
        QVERIFY(config().isLoading());
        await(config().loadData()); // returns at once
        await(std::move(first));
        settle();
        QCOMPARE(m_backend.countTo(FakeWalletBackend::kConfigPath), 1);
        QCOMPARE(m_changes, 1);
        QVERIFY(!config().isLoading());
    }

    void walletActions_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("swapVisible");
        QTest::addColumn<QString>("swapUrl");
        QTest::addColumn<bool>("buyVisible");
        QTest::addColumn<QString>("buyUrl");
        const QString swapDefault = WalletActionsConfig::defaultSwapUrl();

        // The spaces around the swap address are part of the case: they must be gone in the
        // result.
        QTest::newRow("both enabled") << "{\"swap\":{\"enabled\":true,\"url\":\" https://s.example/x \"},"
                                         "\"buy\":{\"enabled\":true,\"url\":\"https://b.example\"}}"
                                      << true << "https://s.example/x" << true << "https://b.example";
        QTest::newRow("enabled as text stays disabled")
            << R"({"swap":{"enabled":"true"}})" << false << swapDefault << false << "";
        QTest::newRow("swap without url takes the default")
            << R"({"swap":{"enabled":true,"url":null}})" << true << swapDefault << false << "";
        // A refused buy address only hides the action. The text itself is still kept in buy().url,
        // in contrast to swap, which has a default to fall back on.
        QTest::newRow("buy with user information") << "{\"buy\":{\"enabled\":true,\"url\":\"https://u:p@b.example\"}}"
                                                   << false << swapDefault << false << "https://u:p@b.example";
        QTest::newRow("buy with another scheme") << "{\"buy\":{\"enabled\":true,\"url\":\"javascript:alert(1)\"}}"
                                                 << false << swapDefault << false << "javascript:alert(1)";
        QTest::newRow("buy without host") << "{\"buy\":{\"enabled\":true,\"url\":\"https://\"}}" << false << swapDefault
                                          << false << "https://";
        QTest::newRow("not an object resets") << "[1]" << false << swapDefault << false << "";
    }
    void walletActions()
    {
        QFETCH(QString, raw);
        QFETCH(bool, swapVisible);
        QFETCH(QString, swapUrl);
        QFETCH(bool, buyVisible);
        QFETCH(QString, buyUrl);
        WalletActionsConfig actions;
        QVERIFY(!actions.showSwap() && !actions.showBuy());
        // Applies an enabled swap first, so that the second call has something to replace. Rows
        // without a "swap" entry expect it hidden with the default address, which shows that each
        // call starts afresh instead of merging with the earlier values.
        actions.applyFromJson(Json{{"swap", {{"enabled", true}, {"url", "https://old.example"}}}});
        actions.applyFromJson(*qv::json::parse(raw));
        QCOMPARE(actions.showSwap(), swapVisible);
        QCOMPARE(actions.swap().url, swapUrl);
        QCOMPARE(actions.showBuy(), buyVisible);
        QCOMPARE(actions.buy().url, buyUrl);
    }
};

QV_TEST_GUILESS_MAIN(TestConfigService)

} // namespace tst_config_service

#include "tst_config_service.moc"
