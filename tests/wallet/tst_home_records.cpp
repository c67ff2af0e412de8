/*
 * Checks how activity, option and dapp records are written to JSON and read back. The key order
 * test dumps default-built records, parses the text again and lists the keys with keysOf, so it
 * relies on a JSON type that keeps insertion order through both steps. The other tests compare
 * whole dumps, read loosely typed input, or send a record through toJson and fromJson and compare
 * the two with ==. The tests share no state, so their order does not matter.
 */
#include "app/wallet/services/records/activity_records.h"
#include "app/wallet/services/records/dapp_model_x.h"
#include "app/wallet/services/records/option_records.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_home_records {

using namespace qv::wallet;

namespace {
// Lists the top-level keys in stored order, joined by commas. Keys of nested objects are not
// visited.
QString keysOf(const Json &o)
{
    QStringList keys;
    for (auto it = o.begin(); it != o.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys.join(u',');
}
} // namespace

class TestHomeRecords : public QObject
{
    Q_OBJECT
private slots:
    // Keys in writing order, absent values as null.
    void jsonKeyOrder_data()
    {
        // The json column holds the dump of an empty record. A field that was left out instead of
        // written as null would be missing from the keys column.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("keys");
        QTest::newRow("SignInDay") << QString::fromStdString(SignInDay{}.toJson().dump()) << "day,signAt";
        QTest::newRow("ActivityCalendarModel") << QString::fromStdString(ActivityCalendarModel{}.toJson().dump())
                                               << "consecutiveSignDays,totalDays,days";
        QTest::newRow("ActivitySummaryModel") << QString::fromStdString(ActivitySummaryModel{}.toJson().dump())
                                              << "pointsBalance,nftCount,tasks,weekDay";
        QTest::newRow("ActivityTask") << QString::fromStdString(ActivityTask{}.toJson().dump())
                                      << "taskId,points,target,progress,resetType";
        QTest::newRow("OptionModel") << QString::fromStdString(OptionModel{}.toJson().dump())
                                     << "activityDesc,appID,hot,icon,intro,issuedCount,name,participantCount,"
                                        "remainingCount,totalCount,url";
        QTest::newRow("OptionStockModel") << QString::fromStdString(OptionStockModel{}.toJson().dump())
                                          << "code,issuedCount,name,remainingCount,totalCount";
        // The stocks key sits between remainingCount and totalCount and is present even when the
        // list was never set.
        QTest::newRow("OptionDappModel") << QString::fromStdString(OptionDappModel{}.toJson().dump())
                                         << "activityDesc,appID,hot,icon,intro,issuedCount,name,participantCount,"
                                            "remainingCount,stocks,totalCount,url";
        QTest::newRow("OptionInfo") << QString::fromStdString(OptionInfo{}.toJson().dump())
                                    << "claimed,minClaimCount,pendingClaim,stockCode,stockId,stockName,totalCount";
        QTest::newRow("PopularOptionModel") << QString::fromStdString(PopularOptionModel{}.toJson().dump())
                                            << "activityDesc,appID,hot,icon,intro,name,url";
        QTest::newRow("ClaimsInfo") << QString::fromStdString(ClaimsInfo{}.toJson().dump())
                                    << "count,dataID,esop,status,stockName,timestamp";
        // Here dataID comes last, while ClaimsInfo writes it second, so the two records cannot
        // share one writing order.
        QTest::newRow("EarnsInfo: dataID last") << QString::fromStdString(EarnsInfo{}.toJson().dump())
                                                << "count,dappName,stockName,timestamp,dataID";
        QTest::newRow("DappModelX") << QString::fromStdString(DappModelX{}.toJson().dump())
                                    << "name,logo,url,description,category,sort,isHot,hotSort";
    }

    void jsonKeyOrder()
    {
        QFETCH(QString, json);
        QFETCH(QString, keys);
        const auto o = qv::json::parse(json);
        // Guards the dereference below: a failed parse or a value that is not an object ends the
        // row here.
        QVERIFY(o && o->is_object());
        QCOMPARE(keysOf(*o), keys);
    }

    void signInDayFlagsAreNotWritten()
    {
        // Both flags are true, yet only day and signAt appear in the dump.
        const SignInDay d{3, QStringLiteral("2024-02-01"), true, true};
        QCOMPARE(QString::fromStdString(d.toJson().dump()), QStringLiteral("{\"day\":3,\"signAt\":\"2024-02-01\"}"));
    }

    void nestedRecordsAndNulls()
    {
        OptionDappModel m;
        m.name = QStringLiteral("Opt");
        m.hot = true;
        // Filled by position: code C, issuedCount 1, no name, no remainingCount, totalCount 4. The
        // dump below shows the two gaps as null inside the nested object too.
        m.stocks = QList<OptionStockModel>{{QStringLiteral("C"), 1, {}, {}, 4}};
        const Json j = m.toJson();
        QCOMPARE(QString::fromStdString(j.dump()),
                 QStringLiteral("{\"activityDesc\":null,\"appID\":null,\"hot\":true,\"icon\":null,\"intro\":null,"
                                "\"issuedCount\":null,\"name\":\"Opt\",\"participantCount\":null,"
                                "\"remainingCount\":null,\"stocks\":[{\"code\":\"C\",\"issuedCount\":1,\"name\":null,"
                                "\"remainingCount\":null,\"totalCount\":4}],\"totalCount\":null,\"url\":null}"));
        QCOMPARE(OptionDappModel::fromJson(j), m);

        // The flags of SignInDay stay false because the JSON does not carry them, so a true would
        // be lost on the way.
        const ActivitySummaryModel s{5, 1, QList<ActivityTask>{{QStringLiteral("t"), 1, 2, 3, {}}},
                                     QList<SignInDay>{{1, {}, false, false}}};
        QCOMPARE(ActivitySummaryModel::fromJson(s.toJson()), s);
    }

    // Readers never fail: numbers from decimals or texts, missing keys as defaults.
    void lenientReading()
    {
        // Mixed types on purpose: the text 3 reads as 3, 2.7 is cut to 2 and not rounded, the
        // number 5 becomes text, and the unknown key extra does no harm.
        const auto o = qv::json::parse(std::string_view(
            R"({"claimed":"3","minClaimCount":2.7,"stockCode":5,"stockName":"S","extra":{"x":1}})"));
        QVERIFY(o);
        const OptionInfo info = OptionInfo::fromJson(*o);
        QCOMPARE(info.claimed, 3);
        QCOMPARE(info.minClaimCount, 2);
        // A missing count in OptionInfo reads as 0, whereas a missing totalDays in the calendar
        // below stays unset.
        QCOMPARE(info.pendingClaim, 0);
        QCOMPARE(info.stockCode, QStringLiteral("5"));
        QCOMPARE(info.stockName, QStringLiteral("S"));

        const auto cal = qv::json::parse(std::string_view(R"({"days":[{"day":1},"junk",{"signAt":"x"}]})"));
        const ActivityCalendarModel c = ActivityCalendarModel::fromJson(*cal);
        QVERIFY(!c.totalDays);
        // The text entry is dropped, but the object without a day is kept, which leaves two of the
        // three entries.
        QCOMPARE(c.days->size(), 2);
    }

    void dappFromBrowserTab()
    {
        // An empty title gives an empty name, not null. The description is also empty text, while
        // the fields a browser tab cannot supply stay null.
        const DappModelX untitled = DappModelX::fromBrowser(QStringLiteral("https://d.example"), QString());
        const Json j = untitled.toJson();
        QCOMPARE(QString::fromStdString(j.dump()),
                 QStringLiteral("{\"name\":\"\",\"logo\":null,\"url\":\"https://d.example\",\"description\":\"\","
                                "\"category\":null,\"sort\":null,\"isHot\":null,\"hotSort\":null}"));
        const DappModelX titled = DappModelX::fromBrowser(QStringLiteral("https://d.example"), QStringLiteral("D"));
        QCOMPARE(titled.name.value_or(QString()), QStringLiteral("D"));
        // Null fields and empty texts have to stay distinct through the JSON for this comparison
        // to hold.
        QCOMPARE(DappModelX::fromJson(titled.toJson()), titled);
    }
};

QV_TEST_GUILESS_MAIN(TestHomeRecords)

} // namespace tst_home_records

#include "tst_home_records.moc"
