#include "app/core/json/json.h"
#include "platform/json_depth.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_json {

using namespace qv::json;

class TestJson : public QObject
{
    Q_OBJECT
private slots:
    void lenientReaders_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer"); // -777 stands for "fallback"
        QTest::addColumn<int>("boolean");    // -1 stands for "fallback"

        QTest::newRow("int") << "12" << "12" << qint64(12) << 1;
        QTest::newRow("float truncates") << "2.9" << "2.9" << qint64(2) << 1;
        QTest::newRow("negative float truncates toward zero") << "-2.9" << "-2.9" << qint64(-2) << 1;
        QTest::newRow("decimal text") << "\" 42 \"" << " 42 " << qint64(42) << -1;
        QTest::newRow("float text is not an integer") << "\"4.5\"" << "4.5" << qint64(-777) << -1;
        QTest::newRow("bool") << "true" << "true" << qint64(-777) << 1;
        QTest::newRow("text true") << "\"true\"" << "true" << qint64(-777) << 1;
        QTest::newRow("text 0") << "\"0\"" << "0" << qint64(0) << 0;
        QTest::newRow("zero") << "0" << "0" << qint64(0) << 0;
        QTest::newRow("null") << "null" << "" << qint64(-777) << -1;
        QTest::newRow("object") << "{}" << "" << qint64(-777) << -1;
        QTest::newRow("huge float") << "1e300" << "1e+300" << qint64(-777) << 1;
        QTest::newRow("big unsigned") << "18446744073709551615" << "18446744073709551615" << qint64(-777) << 1;
    }

    void lenientReaders()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(int, boolean);
        const auto v = parse(json);
        QVERIFY(v.has_value());
        QCOMPARE(toText(*v), text);
        QCOMPARE(toInt(*v, -777), integer);
        QCOMPARE(int(toOptBool(*v) ? int(*toOptBool(*v)) : -1), boolean);
    }

    void fieldLookupPrefersFirstPresentKey()
    {
        const Json obj = *parse(QStringLiteral("{\"user_id\": \"7\", \"userId\": null, \"n\": \"x\"}"));
        QCOMPARE(integer(obj, {"userId", "user_id"}), 7);          // null counts as absent
        QCOMPARE(text(obj, {"missing"}, "dflt"), QStringLiteral("dflt"));
        QCOMPARE(integer(obj, {"n"}, 5), 5);                        // malformed gives the default
        QVERIFY(!optInteger(obj, {"none"}).has_value());
        QCOMPARE(text(Json::array(), {"a"}), QString());             // not an object
    }

    void writingKeepsOrderAndTellsIntFromFloat()
    {
        Json j;
        j["z"] = 1;
        j["a"] = 1.0;
        j["m"] = "ü\"";
        QCOMPARE(dump(j), std::string("{\"z\":1,\"a\":1.0,\"m\":\"ü\\\"\"}"));
        QVERIFY(!parse(QStringLiteral("{bad")).has_value());
        QVERIFY(!parseObject(QStringLiteral("[1]")).has_value());
    }

    // The head of a value's text for a log line: the text itself when short,
    // else its first bytes (never half a character) and "…", written only
    // that far.
    void dumpHeadCutsLongValues()
    {
        Json j;
        j["z"] = 1;
        j["m"] = "ü\"";
        QCOMPARE(dumpHead(j, 100), QString::fromStdString(dump(j)));
        QCOMPARE(dumpHead(j, qsizetype(dump(j).size())), QString::fromStdString(dump(j)));
        QCOMPARE(dumpHead(j, 5), QStringLiteral("{\"z\":…"));
        QCOMPARE(dumpHead(j, 13), QStringLiteral("{\"z\":1,\"m\":\"…")); // "ü" is two bytes: not half of it
        Json big = Json::object();
        big["data"] = std::string(std::size_t(4) << 20, 'a');
        const QString head = dumpHead(big, 2048);
        QCOMPARE(head.size(), 2048 + 1);
        QVERIFY(head.startsWith(QLatin1String("{\"data\":\"aaa")) && head.endsWith(u'…'));
    }

    // A text keeps every character, a leading U+FEFF too (Qt's UTF-8
    // conversion drops it).
    void textsKeepALeadingByteOrderMark()
    {
        const Json v = *parse(QByteArray("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBF\xEF\xBB\xBFv\"}"));
        QCOMPARE(qstr(v.begin().key()), QStringLiteral("\uFEFFk"));
        QCOMPARE(toText(v.front()), QStringLiteral("\uFEFF\uFEFFv"));
        QCOMPARE(text(v, {"\xEF\xBB\xBFk"}), QStringLiteral("\uFEFF\uFEFFv"));
        QCOMPARE(qstr("a\xEF\xBB\xBF"), QStringLiteral("a\uFEFF"));
        QCOMPARE(qstr("\xC3"), QStringLiteral("\uFFFD")); // invalid UTF-8 as before
    }

    // Objects of many keys parse to what the library's own parser gives
    // (order of first appearance, a repeated key's last value), small and
    // large alike.
    void parseMatchesTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("text");
        QByteArray many = "{";
        for (int i = 0; i < 200; ++i)
            many += "\"k" + QByteArray::number(i % 150) + "\":" + QByteArray::number(i) + ",";
        many += "\"k3\":{\"a\":[1,{\"b\":2,\"b\":[3]}]}}";
        QTest::newRow("repeated keys in a large object") << many;
        QTest::newRow("repeated keys in a small object") << QByteArray(R"({"a":1,"b":2,"a":{"x":[]},"c":null})");
        QTest::newRow("scalars") << QByteArray(R"([1,-2,3.5,1e2,18446744073709551615,"s",true,false,null])");
        QTest::newRow("a bare value") << QByteArray(" \"x\" ");
    }

    void parseMatchesTheLibrary()
    {
        QFETCH(QByteArray, text);
        const auto ours = parse(text);
        QVERIFY(ours);
        const Json theirs = Json::parse(text.constData(), text.constData() + text.size());
        QCOMPARE(dump(*ours), dump(theirs));
        QVERIFY(*ours == theirs);
        QVERIFY(!parse(text + "x"));
    }

    // Nesting beyond the limit is refused before parsing (writing or walking
    // such a value would recurse once per level); brackets inside strings do
    // not count.
    void nestingLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const auto nested = [](int levels) {
            return QByteArray(levels, '[') + QByteArray(levels, ']');
        };
        QTest::newRow("at the limit") << nested(qv::kMaxJsonDepth) << true;
        QTest::newRow("one level more") << nested(qv::kMaxJsonDepth + 1) << false;
        QTest::newRow("objects count too")
            << QByteArray("{\"a\":").repeated(qv::kMaxJsonDepth + 1) + "1" + QByteArray(qv::kMaxJsonDepth + 1, '}') << false;
        QTest::newRow("deep DApp card scopes")
            << QByteArray(R"({"id":"d","scopes":[)") + nested(100000) + "]}" << false;
        QTest::newRow("brackets in strings") << QByteArray("[\"") + QByteArray(1000, '[') + "\\\"{\"]" << true;
        QTest::newRow("closing brackets first") << QByteArray("]]]]") + nested(3) << false; // invalid JSON anyway
    }

    void nestingLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(parse(text).has_value(), accepted);
    }
};

QV_TEST_MAIN(TestJson)

} // namespace tst_json

#include "tst_json.moc"
