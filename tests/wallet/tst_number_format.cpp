/*
 * Checks the helpers that turn amounts into display text, by cutting, rounding or grouping digits,
 * and the form of generated ids. Qt Test calls each _data() function once, then runs the function
 * of the same name once per row, which fetches its columns by name. The default QLocale is state
 * shared by the whole process: it is fixed to en_US before the first test, and the grouping test
 * changes it for a row and puts it back.
 */
#include "app/wallet/storage/kv/number_format.h"
#include "testutil/test_main.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

namespace tst_number_format {

using namespace qv::wallet;

class TestNumberFormat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void formatBalanceFinal_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("decimal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no fraction") << "123" << 4 << "123";
        QTest::newRow("trailing zeros") << "1.50000" << 4 << "1.5";
        QTest::newRow("only zeros") << "2.000" << 4 << "2";
        // Four zeros are passed over, 1234 is kept and the 5 is dropped; counting the zeros would
        // leave 0.0000, that is 0.
        QTest::newRow("leading zeros kept") << "0.000012345" << 4 << "0.00001234";
        QTest::newRow("decimal 5") << "1.23456789" << 5 << "1.23456";
        QTest::newRow("cut, not rounded") << "0.99999" << 4 << "0.9999";
        QTest::newRow("all-zero fraction") << "0.0000000" << 4 << "0";
        QTest::newRow("second dot dropped") << "1.2345.67" << 4 << "1.2345";
        QTest::newRow("empty fraction") << "7." << 4 << "7";
        // The fraction's leading zeros never count among the digits kept,
        // whatever the integer part.
        QTest::newRow("zeros after the point above 1") << "1.0000012" << 4 << "1.0000012";
        QTest::newRow("cut after the zeros above 1") << "9996.0990123" << 2 << "9996.099";
        QTest::newRow("below 1 keeps its zeros") << "0.000123456" << 2 << "0.00012";
        QTest::newRow("negative") << "-1.000012345" << 4 << "-1.00001234";
        // Thirty integer digits are more than a double can hold, so a detour through floating
        // point would show up here.
        QTest::newRow("huge integer part untouched") << "123456789012345678901234567890.1" << 4
                                                     << "123456789012345678901234567890.1";
    }

    void formatBalanceFinal()
    {
        QFETCH(QString, value);
        QFETCH(int, decimal);
        QFETCH(QString, expected);
        // The qualifier is needed: inside the class the plain name finds this test function, which
        // hides the helper.
        QCOMPARE(qv::wallet::formatBalanceFinal(value, decimal), expected);
    }

    void getNumFormat_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // "!" stands for a format error
        QTest::newRow("empty") << "" << "0";
        // Rounds where formatBalanceFinal cuts: the digit after 1.2345 is 6, which gives 1.2346.
        QTest::newRow("rounded to 4") << "1.234567" << "1.2346";
        QTest::newRow("trailing zero") << "3.10" << "3.1";
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("no grouping") << "1234567.5" << "1234567.5";
        QTest::newRow("negative") << "-0.5" << "-0.5";
        QTest::newRow("exponent") << "1e-3" << "0.001";
        QTest::newRow("not a number") << "abc" << "!";
        QTest::newRow("two dots") << "1.2.3" << "!";
    }

    void getNumFormat()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const std::optional<QString> out = qv::wallet::getNumFormat(value);
        // On an unexpected error a placeholder that equals no expected number is compared, so the
        // test fails with a readable mismatch and no empty optional is read.
        if (expected == u"!")
            QVERIFY(!out);
        else
            QCOMPARE(out.value_or(QStringLiteral("<error>")), expected);
    }

    void formatNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("locale"); // empty: en_US
        QTest::newRow("grouped, 3 decimals") << "1234567.8912" << "1,234,567.891" << "";
        // Unreadable text becomes 0 here, while getNumFormat reports it as an error.
        QTest::newRow("not a number") << "abc" << "0" << "";
        QTest::newRow("empty") << "" << "0" << "";
        QTest::newRow("small") << "0.5" << "0.5" << "";
        QTest::newRow("whole thousands") << "1000" << "1,000" << "";
        QTest::newRow("negative") << "-9876.54321" << "-9,876.543" << "";
        QTest::newRow("under a thousand") << "999" << "999" << "";
        // Locales that group otherwise still group by three, in their own symbols.
        QTest::newRow("en_IN groups by three") << "1234567.8912" << "1,234,567.891" << "en_IN";
        QTest::newRow("de_DE symbols") << "-1234567.5" << "-1.234.567,5" << "de_DE";
    }

    void formatNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, locale);
        if (!locale.isEmpty())
            QLocale::setDefault(QLocale(locale));
        const QString out = qv::wallet::formatNumber(text);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the row's locale to later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(out, expected);
    }

    void uuidIsVersion4()
    {
        // The third group must begin with the version digit 4 and the fourth with 8, 9, a or b,
        // the standard variant; upper-case hex fails.
        static const QRegularExpression re(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        const QString a = qv::wallet::uuid();
        QVERIFY2(re.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != qv::wallet::uuid());
    }
};

QV_TEST_GUILESS_MAIN(TestNumberFormat)

} // namespace tst_number_format

#include "tst_number_format.moc"
