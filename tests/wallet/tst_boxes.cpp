/*
 * Tests the box storage from the record types down to the bytes on disk. Models become records,
 * boxcodec turns these into bytes, and a Box that a BoxEngine opened keeps them in a file under a
 * temporary directory. A test shows what really reached the disk by opening the same directory
 * through a second engine, since each engine reads the files into its own copy. The later tests
 * put the managers on top and check how they share a box, open it late and behave without storage.
 * The directory is emptied before each test function, so no test depends on another.
 */
#include "app/wallet/services/hive/activity_manager.h"
#include "app/wallet/services/hive/box_codec.h"
#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/records/option_lits_manager.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/hive/track_event_manager.h"
#include "app/wallet/services/hive/track_event_model.h"
#include "app/wallet/services/records/activity_records.h"
#include "app/wallet/services/records/option_records.h"

#include "testutil/file_mode.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace tst_boxes {

using namespace qv::wallet;

class TestBoxes : public QObject
{
    Q_OBJECT
private:
    // One directory for the whole run. Engines made within one test function see each other's
    // files through it, while init() keeps the functions apart.
    QTemporaryDir m_dir;
    // Gives a new engine over the same directory, which acts like a restart of the program:
    // nothing held in memory by an earlier engine is visible here. The Box pointers got from an
    // engine are used only while that engine lives.
    std::unique_ptr<BoxEngine> freshEngine()
    {
        auto e = std::make_unique<BoxEngine>();
        e->init(m_dir.path());
        return e;
    }

    // Picks values that show a loss. The params hold text, an integer, a bool, a fraction and a
    // list with a null inside; the time ends in 123 ms, so cutting it to seconds would fail the
    // comparison. The upload flag and retry count differ from false and 0, which a reader fills in
    // when those fields are missing.
    static TrackEventModel sampleEvent()
    {
        TrackEventModel m;
        m.event = QStringLiteral("dapp_connect");
        m.params = Json{{"url", "https://a.example"}, {"chainid", 56}, {"ok", true}, {"fee", 1.5},
                        {"tags", Json::array({"x", nullptr})}};
        m.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        m.isUploaded = true;
        m.retryCount = 2;
        return m;
    }

private slots:
    // Qt Test calls this before each test function. Removing the tree deletes the directory itself
    // as well, so it has to be made again before an engine can use it.
    void init() { QDir(m_dir.path()).removeRecursively(); QDir().mkpath(m_dir.path()); }

    // Every record type survives encode -> file -> decode unchanged.
    void roundTripThroughTheFile()
    {
        // The numbers and texts inside a record mostly differ from each other, so that two swapped
        // fields break the comparison. Absent optionals are mixed in because they must come back
        // absent, not as empty text or false.
        ActivitySummaryModel summary{7, std::nullopt,
                                     QList<ActivityTask>{{QStringLiteral("t1"), 10, 5, 3, QStringLiteral("daily")}},
                                     QList<SignInDay>{{1, QStringLiteral("2024-01-01"), true, false}}};
        OptionDappModel dapp;
        dapp.name = QStringLiteral("Opt");
        dapp.hot = false;
        dapp.stocks = QList<OptionStockModel>{{QStringLiteral("C1"), 1, QStringLiteral("S"), 2, 3}};
        const CustomRPCModel rpc{QStringLiteral("Mine"), QStringLiteral("https://rpc.example"), QStringLiteral("1"),
                                 QStringLiteral("evm")};
        const CheckAddressInfo risk{QStringLiteral("0xbad"), QStringLiteral("black"), QStringLiteral("t"),
                                    QStringLiteral("forbid"), true, std::nullopt};
        const OptionInfo info{1, 2, 3, QStringLiteral("code"), QStringLiteral("id"), QStringLiteral("name"), 4};
        const EarnsInfo earns{QStringLiteral("d1"), 5, QStringLiteral("dapp"), QStringLiteral("stock"), 1700000000};
        const ClaimsInfo claims{9, QStringLiteral("d2"), QStringLiteral("e"), QStringLiteral("ok"),
                                QStringLiteral("s"), 1700000001};
        const PopularOptionModel popular{QStringLiteral("a"), QStringLiteral("b"), true, QStringLiteral("c"),
                                         QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
        // The deepest case: a record that holds a list of records, with an absent value and empty
        // defaults among the inner fields.
        const OptionModelHive hive{QList<OptionModel>{OptionModel{1, 2, 3, 4, QStringLiteral("desc"),
                                                                  std::nullopt, true, {}, {}, QStringLiteral("n"), {}}}};
        const ActivityCalendarModel calendar{3, 10, QList<SignInDay>{{2, std::nullopt, false, true}}};
        {
            // This engine ends with the block, before the next one opens the box, so the
            // comparisons below can only be fed from the file.
            auto engine = freshEngine();
            Box *box = engine->openBox(QStringLiteral("roundtrip")).value();
            QVERIFY(box);
            QVERIFY(box->putRecord(QStringLiteral("event"), sampleEvent()));
            QVERIFY(box->putRecord(QStringLiteral("summary"), summary));
            QVERIFY(box->putRecord(QStringLiteral("dapp"), dapp));
            QVERIFY(box->putRecord(QStringLiteral("rpc"), rpc));
            QVERIFY(box->putRecord(QStringLiteral("risk"), risk));
            QVERIFY(box->putRecord(QStringLiteral("info"), info));
            QVERIFY(box->putRecord(QStringLiteral("earns"), earns));
            QVERIFY(box->putRecord(QStringLiteral("claims"), claims));
            QVERIFY(box->putRecord(QStringLiteral("popular"), popular));
            QVERIFY(box->putRecord(QStringLiteral("hive"), hive));
            QVERIFY(box->putRecord(QStringLiteral("calendar"), calendar));
            // Octal 0600: the owner may read and write, nobody else has access. It is checked
            // after the writes, so the mode must hold for the file as saved.
            QCOMPARE(qv::test::fileMode(box->path()), 0600);
        }
        auto engine = freshEngine();
        Box *box = engine->openBox(QStringLiteral("roundtrip")).value();
        // One entry for each of the eleven putRecord() calls above; a lost or doubled key would
        // change the count.
        QCOMPARE(box->size(), 11);
        QCOMPARE(box->getRecord<TrackEventModel>(QStringLiteral("event")), sampleEvent());
        QCOMPARE(box->getRecord<ActivitySummaryModel>(QStringLiteral("summary")), summary);
        QCOMPARE(box->getRecord<OptionDappModel>(QStringLiteral("dapp")), dapp);
        QCOMPARE(box->getRecord<CustomRPCModel>(QStringLiteral("rpc")), rpc);
        QCOMPARE(box->getRecord<CheckAddressInfo>(QStringLiteral("risk")), risk);
        QCOMPARE(box->getRecord<OptionInfo>(QStringLiteral("info")), info);
        QCOMPARE(box->getRecord<EarnsInfo>(QStringLiteral("earns")), earns);
        QCOMPARE(box->getRecord<ClaimsInfo>(QStringLiteral("claims")), claims);
        QCOMPARE(box->getRecord<PopularOptionModel>(QStringLiteral("popular")), popular);
        QCOMPARE(box->getRecord<OptionModelHive>(QStringLiteral("hive")), hive);
        QCOMPARE(box->getRecord<ActivityCalendarModel>(QStringLiteral("calendar")), calendar);
        // A record read as the wrong type is none.
        QVERIFY(!box->getRecord<OptionInfo>(QStringLiteral("earns")));
    }

    // The record layout: field count, then index + value for every field, in
    // ascending order, absent values included.
    void recordLayout()
    {
        // The last field is absent on purpose: it must still take up its place in the bytes.
        const CheckAddressInfo risk{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("d"), false, std::nullopt};
        const QByteArray bytes = boxcodec::encode(BoxValue(risk.toRecord()));
        // The first byte is the tag base plus the type id. The id is written out as 3 here, not
        // taken from boxtype, so renumbering the type fails this test; stored records carry the
        // old number and would no longer be read as this type.
        QCOMPARE(quint8(bytes.at(0)), quint8(boxcodec::kRecordTagBase + 3));
        QCOMPARE(quint8(bytes.at(1)), quint8(6)); // six fields
        QCOMPARE(quint8(bytes.at(2)), quint8(0)); // field 0 first
        // The last two bytes are index 5 and the null tag 0. The length is passed explicitly
        // because the literal contains a zero byte, where a plain C string would end.
        QCOMPARE(bytes.right(2), QByteArray("\x05\x00", 2)); // field 5 written as null
    }

    // Qt Test runs readerDefaultsAndLeniency() once for each row here. The number must match a
    // case label of the switch there.
    void readerDefaultsAndLeniency_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("track event without fields 3 and 4") << 0;
        QTest::newRow("option info with decimals") << 1;
        QTest::newRow("unknown field index skipped") << 2;
        QTest::newRow("fields in any order") << 3;
        QTest::newRow("missing required field") << 4;
    }

    // Most fixtures change the field map of a record, pass it through real bytes with
    // decodeRecord() and look at what fromRecord() makes of it. Missing optional fields get
    // defaults and unknown ones are ignored, but a missing required field refuses the whole
    // record.
    void readerDefaultsAndLeniency()
    {
        QFETCH(int, fixture);
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        BoxRecord r;
        switch (fixture) {
        case 0: {
            r.typeId = boxtype::TrackEventModel;
            // Field 1, the params, is left out too and must read as absent. The name and the time
            // are enough for a valid event.
            r.fields = {{0, BoxValue(QStringLiteral("e"))}, {2, BoxValue(when)}};
            const auto m = TrackEventModel::fromRecord(decodeRecord(r));
            QVERIFY(m);
            QCOMPARE(m->isUploaded, false);
            QCOMPARE(m->retryCount, 0);
            QVERIFY(!m->params);
            return;
        }
        case 1: {
            r = OptionInfo{1, 2, 3, QStringLiteral("c"), QStringLiteral("i"), QStringLiteral("n"), 4}.toRecord();
            // Decimals are cut towards zero: 2.9 gives 2, where rounding would give 3, and -7.5
            // gives -7, where rounding down would give -8.
            r.fields[0] = BoxValue(2.9);
            r.fields[6] = BoxValue(-7.5);
            const auto m = OptionInfo::fromRecord(decodeRecord(r));
            QVERIFY(m);
            QCOMPARE(m->claimed, 2);
            QCOMPARE(m->totalCount, -7);
            return;
        }
        case 2: {
            r = CustomRPCModel{QStringLiteral("n"), QStringLiteral("u"), QStringLiteral("1"), QStringLiteral("evm")}
                    .toRecord();
            // The unknown field holds a list, not a plain value, so the decoder has to read
            // through nested content to get past it. The known fields must then be read as usual.
            r.fields[200] = BoxValue(BoxList{BoxValue(qint64(1)), BoxValue(QStringLiteral("future"))});
            const auto m = CustomRPCModel::fromRecord(decodeRecord(r));
            QVERIFY(m);
            QCOMPARE(m->rpcUrl, QStringLiteral("u"));
            return;
        }
        case 3: {
            // Hand-written bytes: fields 3, 1, 0, 2 of a CustomRPCModel.
            QByteArray b;
            // The record header: the type tag, then the number of fields. The 4 is a count here,
            // while the 4 inside the helper below is the tag for text.
            b.append(char(boxcodec::kRecordTagBase + boxtype::CustomRPCModel)).append(char(4));
            // Appends one text field: index, text tag, four length bytes in the host's byte order,
            // then the characters without a terminator. For text(3, "evm") a little-endian machine
            // writes 03 04 03 00 00 00 and the three letters.
            const auto text = [&](quint8 index, const char *s) {
                b.append(char(index)).append(char(4));
                const quint32 n = quint32(qstrlen(s));
                b.append(reinterpret_cast<const char *>(&n), 4).append(s);
            };
            text(3, "evm");
            text(1, "https://n");
            text(0, "name");
            text(2, "56");
            const auto v = boxcodec::decode(b);
            QVERIFY(v && v->asRecord());
            const auto m = CustomRPCModel::fromRecord(*v->asRecord());
            QVERIFY(m);
            // The key joins all four fields, in the order 0, 2, 3, 1, so one comparison shows that
            // each value went to the field its index names and not to the one its position
            // suggests.
            QCOMPARE(m->key(), QStringLiteral("name-56-evm_rpc_https://n"));
            return;
        }
        case 4: {
            r = EarnsInfo{QStringLiteral("d"), 1, QStringLiteral("x"), QStringLiteral("y"), 2}.toRecord();
            // Only one of the five fields is gone, yet no partly filled model may come out.
            r.fields.erase(3);
            QVERIFY(!EarnsInfo::fromRecord(decodeRecord(r)));
            r = sampleEvent().toRecord();
            // A null in a required field counts like a missing one, although the field itself is
            // present in the record.
            r.fields[2] = BoxValue(); // timestamp null
            QVERIFY(!TrackEventModel::fromRecord(decodeRecord(r)));
            return;
        }
        }
    }

    void damagedBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated int") << QByteArray("\x01\x02", 2);
        QTest::newRow("text longer than data") << QByteArray("\x04\xff\xff\xff\x7f", 5);
        QTest::newRow("huge list count") << QByteArray("\x06\xff\xff\xff\xff", 5);
        QTest::newRow("unknown tag") << QByteArray("\x09", 1);
        // The first zero is already a complete null value. The second is left over, and decode()
        // accepts a value only if it uses up all the input.
        QTest::newRow("trailing garbage") << QByteArray("\x00\x00", 2);
        QTest::newRow("deep nesting") << QByteArray(200, '\x06').append(QByteArray(4, '\x01'));
    }

    // Refusal means an empty result, never a partly decoded value; that is what lets the callers
    // test the result alone.
    void damagedBytesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!boxcodec::decode(bytes));
    }

    // A damaged file tail loses only the damaged entry; an entry this program
    // cannot read is kept and written back unchanged.
    void damagedFileAndUnknownRecords()
    {
        // Three engines follow one another on the same file: the first writes an entry of an
        // unknown type, the second adds a known one beside it, and the third reads the file after
        // its tail was damaged. The path is kept because the box is gone with its engine.
        QString path;
        {
            auto engine = freshEngine();
            Box *box = engine->openBox(QStringLiteral("mixed")).value();
            BoxRecord future;
            future.typeId = 99;
            future.fields = {{0, BoxValue(QStringLiteral("from a later version"))}};
            QVERIFY(box->put(QStringLiteral("future"), BoxValue(future)));
            QVERIFY(box->putRecord(QStringLiteral("a"), OptionInfo{1, 1, 1, {}, {}, {}, 1}));
            path = box->path();
        }
        {
            auto engine = freshEngine();
            Box *box = engine->openBox(QStringLiteral("mixed")).value();
            QVERIFY(!box->getRecord<OptionInfo>(QStringLiteral("future")));
            // This engine cannot turn "future" into a model, but storing another entry must not
            // drop it.
            QVERIFY(box->putRecord(QStringLiteral("b"), OptionInfo{2, 2, 2, {}, {}, {}, 2}));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        // Written behind the engines' backs, after both are closed. The length 11 covers four
        // leading bytes and the seven letters; without it the write would stop at the first zero
        // byte.
        f.write("\x10\x00\x00\x00garbage", 11);
        f.close();

        auto engine = freshEngine();
        Box *box = engine->openBox(QStringLiteral("mixed")).value();
        // The keys come in the order they were first stored. Sorted order would put "future" last.
        QCOMPARE(box->keys(), (QStringList{QStringLiteral("future"), QStringLiteral("a"), QStringLiteral("b")}));
        const auto future = box->get(QStringLiteral("future"));
        QVERIFY(future && future->asRecord() && future->asRecord()->typeId == 99);
        // records() returns only the entries that read as the type asked for, so "future" is left
        // out here although it is still in the box.
        QCOMPARE(box->records<OptionInfo>().size(), 2);
    }

    // A box name becomes part of a file path, so a name that could lead out of the directory is
    // refused with an error text. An engine without init() has no directory and refuses even a
    // good name.
    void boxNamesAreChecked()
    {
        auto engine = freshEngine();
        QVERIFY(!engine->openBox(QStringLiteral("../escape")));
        const auto dots = engine->openBox(QStringLiteral(".."));
        QVERIFY(!dots);
        QVERIFY(!dots.error().isEmpty());
        BoxEngine uninitialised;
        QVERIFY(!uninitialised.openBox(QStringLiteral("track_event")));
    }

    void customRpcManager()
    {
        auto engine = freshEngine();
        auto opened = CustomRPCManager::init(*engine);
        QVERIFY2(opened, qPrintable(opened.error()));
        auto rpc = std::move(opened).value();
        const CustomRPCModel a{QStringLiteral("Mine"), QStringLiteral("https://a"), QStringLiteral("56"),
                               QStringLiteral("evm")};
        const CustomRPCModel b{QStringLiteral("Other"), QStringLiteral("https://b"), QStringLiteral("56"),
                               QStringLiteral("evm")};
        // Differs from the other two in its chain id, so the lists for chain 56 below must leave
        // it out.
        const CustomRPCModel c{QStringLiteral("Eth"), QStringLiteral("https://c"), QStringLiteral("1"),
                               QStringLiteral("evm")};
        QVERIFY(rpc->add(a));
        QVERIFY(rpc->add(b));
        QVERIFY(rpc->add(a)); // the same node again: still one entry
        QVERIFY(rpc->add(c));
        // Adding the first node a second time neither doubles it nor moves it behind the second
        // one.
        QCOMPARE(rpc->getList(QStringLiteral("56"), QStringLiteral("evm")), (QList<CustomRPCModel>{a, b}));
        QVERIFY(rpc->getList(QStringLiteral("137"), QStringLiteral("evm")).isEmpty());
        QVERIFY(rpc->remove(a));
        QCOMPARE(rpc->getList(QStringLiteral("56"), QStringLiteral("evm")), QList<CustomRPCModel>{b});

        // A disabled manager reports success but keeps nothing, so callers need no separate path
        // for it.
        auto off = CustomRPCManager::disabled();
        QVERIFY(off->add(a));
        QVERIFY(off->getList(QStringLiteral("56"), QStringLiteral("evm")).isEmpty());
    }

    // The first init() registers the record types with the engine. Further managers on the same
    // engine must cope with finding them registered already.
    void trackEventInitRegistersOnce()
    {
        auto engine = freshEngine();
        QVERIFY(!engine->isRegistered(0));
        auto first = TrackEventManager::init(*engine).value();
        QVERIFY(first->box());
        // Count is one past the last id, so the loop checks every id from 0 up.
        for (quint8 id = 0; id < boxtype::Count; ++id)
            QVERIFY(engine->isRegistered(id));
        auto second = TrackEventManager::init(*engine).value();
        QCOMPARE(second->box(), first->box()); // the open box is shared
        QVERIFY(ActivityManager::init(*engine));
        QVERIFY(!TrackEventManager::disabled()->box());
    }

    // Each engine has its own manager instance, and the box is opened on demand. The steps build
    // on each other: the verdict stored near the top is what the later engines look for.
    void lazyManagersPerEngine()
    {
        auto engine = freshEngine();
        QVERIFY(!engine->isBoxOpen(QStringLiteral("risk_addr")));
        RiskManager &risk = RiskManager::getInstance(*engine);
        // The same engine must give the same object, or two callers would work on separate
        // managers.
        QCOMPARE(&RiskManager::getInstance(*engine), &risk);
        QVERIFY(!risk.getHiveRisk(QStringLiteral("https://d.example")));
        QVERIFY(engine->isBoxOpen(QStringLiteral("risk_addr")));
        const CheckAddressInfo v{QStringLiteral("https://d.example"), QStringLiteral("black"), {}, {}, false, true};
        risk.addHiveRisk(QStringLiteral("https://d.example"), v);
        QCOMPARE(risk.getHiveRisk(QStringLiteral("https://d.example")), v);
        QCOMPARE(risk.getAllData(), QList<CheckAddressInfo>{v});

        OptionLitsManager &options = OptionLitsManager::getInstance(*engine);
        options.add(QStringLiteral("k"), OptionInfo{1, 1, 1, {}, {}, {}, 1});
        QCOMPARE(options.box()->size(), 1);
        QVERIFY(options.clear());
        QCOMPARE(options.box()->size(), 0);

        // Another engine (window) reads the same files into its own copy.
        auto other = freshEngine();
        // The first engine is still alive here, so the verdict must have reached the file when it
        // was added and not when the engine closes.
        QCOMPARE(RiskManager::getInstance(*other).getAllData().size(), 1);
        QVERIFY(&RiskManager::getInstance(*other) != &risk);

        // A window without box storage: nothing stored, nothing found, no failure.
        BoxEngine dappWindow;
        RiskManager::getInstance(dappWindow).addHiveRisk(QStringLiteral("x"), v);
        QVERIFY(!RiskManager::getInstance(dappWindow).getHiveRisk(QStringLiteral("x")));
        QVERIFY(OptionLitsManager::getInstance(dappWindow).clear());

        // A manager reached before the boxes are set up opens its box once they
        // are: the stored verdict is found, not missed for good.
        BoxEngine early;
        // The reference is taken and used before init(), then used again after it. The first
        // failed lookup must not be remembered as "no storage".
        RiskManager &earlyRisk = RiskManager::getInstance(early);
        QVERIFY(!earlyRisk.getHiveRisk(QStringLiteral("https://d.example")));
        early.init(m_dir.path());
        QCOMPARE(earlyRisk.getHiveRisk(QStringLiteral("https://d.example")), v);
        OptionLitsManager &earlyOptions = OptionLitsManager::getInstance(early);
        earlyOptions.add(QStringLiteral("k2"), OptionInfo{});
        // Exactly one entry, because the clear() further up also emptied the file; otherwise the
        // old "k" would be counted too.
        QCOMPARE(earlyOptions.box()->size(), 1);
    }

    // A failed clear() must come back as an error with a text. A failed add() has no result to
    // report, so only the box shows that nothing was kept.
    void clearFailureSaysWhy()
    {
        auto engine = freshEngine();
        OptionLitsManager &options = OptionLitsManager::getInstance(*engine);
        // A folder where the box file should be: the rewrite cannot replace it.
        QVERIFY(QDir().mkpath(options.box()->path()));
        const Status cleared = options.clear();
        QVERIFY(!cleared);
        QVERIFY(!cleared.error().isEmpty());
        options.add(QStringLiteral("k"), OptionInfo{}); // swallowed
        // An entry that could not be saved must not stay in memory either, or the box would show
        // data that is gone after a restart.
        QCOMPARE(options.box()->size(), 0);
        QDir(options.box()->path()).removeRecursively();
    }

private:
    // Sends a record through encode() and decode(), so the fixtures test what a file would give
    // back. Bytes that do not decode to a record yield an empty one.
    static BoxRecord decodeRecord(const BoxRecord &r)
    {
        const auto v = boxcodec::decode(boxcodec::encode(BoxValue(r)));
        return v && v->asRecord() ? *v->asRecord() : BoxRecord();
    }
};

QV_TEST_GUILESS_MAIN(TestBoxes)

} // namespace tst_boxes

#include "tst_boxes.moc"
