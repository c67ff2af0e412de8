/*
 * Tests how a DApp description is read from loosely typed JSON, written back and classified. The
 * reading tests feed in missing, mistyped or untidy values and check what fromJson makes of them,
 * and the round trip checks that toJson gives a form that reads back as an equal object. The
 * remaining tests set fields directly and check what is derived from them: web page or native
 * module, which capabilities win in a merge, and which kind of container the app gets.
 */
#include "app/core/models/dapp_info.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_dapp_info {

class TstDappInfo : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const DappInfo d = DappInfo::fromJson(Json::object());
        QCOMPARE(d.id, QString());
        QCOMPARE(d.type, QStringLiteral("DAPP"));
        QCOMPARE(d.renderType, QStringLiteral("H5"));
        QVERIFY(!d.iconUrl && !d.homeUrl && !d.moduleRoute);
        QVERIFY(d.scopes.isEmpty() && d.capabilities.isEmpty());
        // There is no home URL here, yet this holds, because the answer comes from the default
        // type and render type.
        QVERIFY(d.isWebUrl());
    }

    // Numbers and digits in a string are cut to a whole number and compared with 1, so 1.9 counts
    // as featured. A JSON true doesn't count, and neither does a word.
    void featured_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("featured");
        QTest::addRow("1") << R"({"is_featured":1})" << true;
        QTest::addRow("text 1") << R"({"is_featured":"1"})" << true;
        QTest::addRow("1.9") << R"({"is_featured":1.9})" << true;
        QTest::addRow("0") << R"({"is_featured":0})" << false;
        QTest::addRow("word") << R"({"is_featured":"yes"})" << false;
        QTest::addRow("boolean") << R"({"is_featured":true})" << false;
        QTest::addRow("missing") << R"({})" << false;
    }
    void featured()
    {
        QFETCH(QString, json);
        // The parse result is dereferenced unchecked, so each row has to hold valid JSON.
        QTEST(DappInfo::fromJson(*qv::json::parse(json)).isFeatured, "featured");
    }

    // Both lists may arrive as text or as an array. Capabilities are trimmed and put in upper
    // case, while scopes keep their case.
    void lists_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addRow("capability text") << R"({"capabilities":" web3 , chat "})" << QStringList()
                                         << QStringList{"WEB3", "CHAT"};
        // Null and blank entries are dropped, so one capability is left of three entries.
        QTest::addRow("capability array") << R"({"capabilities":["web3",null,"  "]})" << QStringList()
                                          << QStringList{"WEB3"};
        // Scope text is split at commas as well as at spaces, with no empty entry where the two
        // meet.
        QTest::addRow("scope text") << R"({"scopes":"profile, wallet,pay"})" << QStringList{"profile", "wallet", "pay"}
                                    << QStringList();
        QTest::addRow("scope array") << R"({"scopes":["profile",7,null]})" << QStringList{"profile", "7"}
                                     << QStringList();
        // An object is neither text nor an array, so it gives an empty list and not an error.
        QTest::addRow("scope object") << R"({"scopes":{"a":1}})" << QStringList() << QStringList();
    }
    void lists()
    {
        QFETCH(QString, json);
        const DappInfo d = DappInfo::fromJson(*qv::json::parse(json));
        QTEST(d.scopes, "scopes");
        QTEST(d.capabilities, "capabilities");
    }

    void httpsUpgrade()
    {
        const DappInfo d = DappInfo::fromJson({{"icon_url", "http://x/i.png"},
                                               {"cover_url", "HTTP://x/c.png"},
                                               {"home_url", "http://x/"},
                                               {"category_id", "7"},
                                               {"sort_order", 2.8}});
        QCOMPARE(d.iconUrl, std::optional<QString>(QStringLiteral("https://x/i.png")));
        QCOMPARE(d.coverUrl, std::optional<QString>(QStringLiteral("HTTP://x/c.png")));
        QCOMPARE(d.homeUrl, std::optional<QString>(QStringLiteral("http://x/")));
        QCOMPARE(d.categoryId, 7);
        QCOMPARE(d.sortOrder, 2);
    }

    void writerRoundTrip()
    {
        DappInfo d = DappInfo::fromJson({{"id", 5},
                                         {"client_id", "c"},
                                         {"name", "Swap"},
                                         {"home_url", "https://swap.example/"},
                                         {"is_featured", 1},
                                         {"scopes", "profile wallet"},
                                         {"capabilities", "web3"}});
        const Json j = d.toJson();
        std::vector<std::string> keys;
        for (const auto &[key, value] : j.items())
            keys.push_back(key);
        // The order of the keys is part of the check, and values that aren't set, such as
        // icon_url, are written as null and not left out.
        const std::vector<std::string> expected = {"id",          "client_id",   "type",        "name",
                                                   "icon_url",    "cover_url",   "home_url",    "description",
                                                   "category_id", "sort_order",  "is_featured", "scopes",
                                                   "render_type", "module_route", "capabilities"};
        QCOMPARE(keys, expected);
        QCOMPARE(j["is_featured"], Json(1));
        QVERIFY(j["icon_url"].is_null());
        // The scopes came in as text and the id as a number, so this also shows that their
        // normalised forms read back unchanged.
        QCOMPARE(DappInfo::fromJson(j), d);
    }

    void derived()
    {
        DappInfo d;
        d.renderType = QStringLiteral("FLUTTER_NATIVE");
        QVERIFY(d.isNativeModule() && !d.isWebUrl());
        d.renderType = QStringLiteral("FLUTTER_WEB");
        QVERIFY(d.isWebUrl());
        // The render type is still a web one, so the type alone turns the answer to false.
        d.type = QStringLiteral("TOOL");
        QVERIFY(!d.isWebUrl());

        DappInfo listed;
        listed.capabilities = QStringList{QStringLiteral("WEB3")};
        DappInfo detail;
        detail.name = QStringLiteral("detail");
        // The capabilities of the listed entry fill in only because the detail has none. Once the
        // detail has its own, as below, they win, and the name stays that of the detail.
        const DappInfo merged = detail.preferListedCapabilities(listed);
        QCOMPARE(merged.name, QStringLiteral("detail"));
        QCOMPARE(merged.capabilities, listed.capabilities);
        detail.capabilities = QStringList{QStringLiteral("CHAT")};
        QCOMPARE(detail.preferListedCapabilities(listed).capabilities, detail.capabilities);
    }

    // The wallet container needs three things together: the flag passed as true, the WEB3
    // capability and a home URL. With the flag false the same app is isolated. With the flag true
    // but the URL or the capability gone, it gets the bridge.
    void containerKind()
    {
        DappInfo d;
        d.capabilities = QStringList{QStringLiteral("WEB3")};
        d.homeUrl = QStringLiteral("https://x/");
        QCOMPARE(resolveDappContainerKind(d, false), DappContainerKind::web2Isolated);
        QCOMPARE(resolveDappContainerKind(d, true), DappContainerKind::web3Wallet);
        d.homeUrl = QString();
        QCOMPARE(resolveDappContainerKind(d, true), DappContainerKind::web2Bridge);
        d.homeUrl = QStringLiteral("https://x/");
        d.capabilities.clear();
        QCOMPARE(resolveDappContainerKind(d, true), DappContainerKind::web2Bridge);
    }
};

QV_TEST_GUILESS_MAIN(TstDappInfo)

} // namespace tst_dapp_info

#include "tst_dapp_info.moc"
