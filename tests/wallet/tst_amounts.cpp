// Exact amount arithmetic: smallest units <-> decimal amounts, fee factors.

#include "app/wallet/services/chain/amount.h"
#include "testutil/test_main.h"

#include <QTest>

#include <limits>

namespace tst_amounts {

using namespace qv::wallet;


namespace {

// Builds the number from its decimal text, because many values here do not fit a 64-bit literal.
BigInt big(const char *decimal)
{
    return BigInt(decimal);
}

} // namespace

class TestAmounts : public QObject
{
    Q_OBJECT

private slots:
    void toDecimal_data();
    void toDecimal();
    void fromDecimal_data();
    void fromDecimal();
    void factors_data();
    void factors();
    void doubleFactors_data();
    void doubleFactors();
    void integerTexts();
    void extremeDecimals_data();
    void extremeDecimals();
};

void TestAmounts::toDecimal_data()
{
    QTest::addColumn<BigInt>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("token") << big("1234567") << 6 << "1.234567";
    QTest::newRow("whole") << big("1000000") << 6 << "1";
    QTest::newRow("trailing zeros") << big("1500000") << 6 << "1.5";
    QTest::newRow("below one") << big("5") << 6 << "0.000005";
    QTest::newRow("zero") << big("0") << 18 << "0";
    QTest::newRow("no decimals") << big("42") << 0 << "42";
    QTest::newRow("negative") << big("-1500000") << 6 << "-1.5";
    // The fee is the gas limit times the price from the factor rows below: 37,800 x 19,800,000,000
    // = 748,440,000,000,000 units, which at 18 decimals is 0.00074844.
    QTest::newRow("fee eth") << BigInt(37800) * BigInt(19800000000ULL) << 18 << "0.00074844";
    // The largest 256-bit value has 78 digits, which 18 decimals split into 60 before the dot and
    // 18 after it. No digit may be lost to floating point.
    QTest::newRow("max uint256") << (BigInt(1) << 256) - 1 << 18
                                 << "115792089237316195423570985008687907853269984665640564039457.584007913129639935";
}

// Checks both directions with the same row. This works because the texts are in their shortest
// form and have no digits beyond the given decimals.
void TestAmounts::toDecimal()
{
    QFETCH(BigInt, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(bigIntToDecimal(value, decimals), text);
    // And back, exactly.
    QCOMPARE(decimalToBigInt(text, decimals), std::optional<BigInt>(value));
}

void TestAmounts::fromDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    // For rows with valid false the value column is not compared.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<BigInt>("value");
    // Surplus digits are cut, not rounded: 1.2345678 at 6 decimals gives 1234567 and not 1234568.
    QTest::newRow("extra digits dropped") << "1.2345678" << 6 << true << big("1234567");
    QTest::newRow("one ether") << "1" << 18 << true << big("1000000000000000000");
    QTest::newRow("tiny truncated to zero") << "0.0000001" << 6 << true << big("0");
    QTest::newRow("leading dot") << ".5" << 2 << true << big("50");
    QTest::newRow("trailing dot") << "2." << 2 << true << big("200");
    // Cutting works on the digits and not on the sign, so the result is -1234567, where rounding
    // down would give -1234568.
    QTest::newRow("negative truncates toward zero") << "-1.2345678" << 6 << true << big("-1234567");
    QTest::newRow("empty") << "" << 6 << false << big("0");
    QTest::newRow("dot only") << "." << 6 << false << big("0");
    QTest::newRow("two dots") << "1.2.3" << 6 << false << big("0");
    QTest::newRow("letters") << "12abc" << 6 << false << big("0");
    QTest::newRow("exponent") << "1e18" << 0 << false << big("0");
    QTest::newRow("group separator") << "1,000" << 0 << false << big("0");
    QTest::newRow("spaces") << " 1" << 0 << false << big("0");
    // An amount has at most 78 integer digits; leading zeros do not count.
    QTest::newRow("78 integer digits") << QString(78, u'9') << 0 << true << BigInt(std::string(78, '9'));
    QTest::newRow("79 integer digits") << QString(79, u'9') << 0 << false << big("0");
    QTest::newRow("leading zeros") << QString(1000, u'0') + "12" << 0 << true << big("12");
    QTest::newRow("a million digits") << QString(1000000, u'7') << 18 << false << big("0");
    // The fraction is limited by its written length, before it is cut to the decimals. 4095 zeros
    // and a 1 make 4096 digits and pass, with the value 0 at 2 decimals; one digit more is
    // refused.
    QTest::newRow("4096 fraction digits") << "0." + QString(4095, u'0') + "1" << 2 << true << big("0");
    QTest::newRow("4097 fraction digits") << "0." + QString(4097, u'1') << 2 << false << big("0");
}

void TestAmounts::fromDecimal()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, valid);
    QFETCH(BigInt, value);
    const auto result = decimalToBigInt(text, decimals);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

void TestAmounts::factors_data()
{
    QTest::addColumn<BigInt>("value");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<BigInt>("result");
    // The fee figures: (10 gwei base + 1 gwei tip) x 1.8, 21,000 gas x 1.8, bumps of 1.125.
    QTest::newRow("max fee") << big("11000000000") << "1.8" << big("19800000000");
    QTest::newRow("gas limit") << big("21000") << "1.8" << big("37800");
    // The product is 1,125,000,001.125, and the part below one unit is dropped. In the same way 7
    // x 1.125 = 7.875 gives 7, so a bump can leave a small value as it was.
    QTest::newRow("bump") << big("1000000001") << "1.125" << big("1125000001");
    QTest::newRow("bump truncates") << big("7") << "1.125" << big("7");
    QTest::newRow("second bump") << big("1125000001") << "1.125" << big("1265625001");
    // The result needs 257 bits, so the product is not limited to the 256-bit range.
    QTest::newRow("large") << (BigInt(1) << 255) << "2" << (BigInt(1) << 256);
}

void TestAmounts::factors()
{
    QFETCH(BigInt, value);
    QFETCH(QString, factor);
    QFETCH(BigInt, result);
    QCOMPARE(bigIntStrMul(value, factor), std::optional<BigInt>(result));
    // A factor that is not a plain number gives no result, whatever the value.
    QCOMPARE(bigIntStrMul(value, QStringLiteral("x1.1")), std::nullopt);
}

void TestAmounts::doubleFactors_data()
{
    QTest::addColumn<BigInt>("value");
    QTest::addColumn<double>("factor");
    QTest::addColumn<BigInt>("result");
    // 5,000,000,001 x 1.05 is 5,250,000,001.05: the double 1.05 counts as exactly 1.05.
    QTest::newRow("standard tier") << big("5000000001") << 1.05 << big("5250000001");
    QTest::newRow("fast tier") << big("5000000001") << 1.1 << big("5500000001");
    // The double nearest to 1.1 is not exactly 1.1, but the factor is taken as written, so 10
    // gives exactly 11.
    QTest::newRow("exact 1.1 of 10") << big("10") << 1.1 << big("11");
    // Very small and very large doubles are usually written with an exponent, so both signs of it
    // are covered: 100,000,000,000 x 0.00000011 = 11,000.
    QTest::newRow("small exponent") << big("100000000000") << 1.1e-7 << big("11000");
    QTest::newRow("large exponent") << big("3") << 1e21 << big("3000000000000000000000");
}

void TestAmounts::doubleFactors()
{
    QFETCH(BigInt, value);
    QFETCH(double, factor);
    QFETCH(BigInt, result);
    QCOMPARE(multiplyBigIntWithDecimal(value, factor), std::optional<BigInt>(result));
    // NaN has no decimal value, so the answer is nullopt and not some number.
    QCOMPARE(multiplyBigIntWithDecimal(value, std::nan("")), std::nullopt);
}

void TestAmounts::integerTexts()
{
    // A leading zero after 0x is accepted when reading, while toHexQuantity writes the same number
    // without it.
    QCOMPARE(parseBigInt(QStringLiteral("0x0de0b6b3a7640000")), std::optional<BigInt>(big("1000000000000000000")));
    QCOMPARE(parseBigInt(QStringLiteral("12345")), std::optional<BigInt>(big("12345")));
    // The bare prefix is an error and does not count as zero.
    QCOMPARE(parseBigInt(QStringLiteral("0x")), std::nullopt);
    QCOMPARE(parseBigInt(QStringLiteral("1.5")), std::nullopt);
    QCOMPARE(parseBigInt(QStringLiteral("0xzz")), std::nullopt);
    QCOMPARE(parseBigInt(QString()), std::nullopt);
    QCOMPARE(toHexQuantity(big("0")), std::optional<QString>(QStringLiteral("0x0")));
    QCOMPARE(toHexQuantity(big("1000000000000000000")), std::optional<QString>(QStringLiteral("0xde0b6b3a7640000")));
    // A negative number has no form as a hex quantity.
    QCOMPARE(toHexQuantity(big("-1")), std::nullopt);
    // The length is limited in both notations: 79 decimal digits and 129 hex digits are refused.
    QCOMPARE(parseBigInt(QString(79, u'1')), std::nullopt);
    QCOMPARE(parseBigInt(QStringLiteral("0x") + QString(129, u'f')), std::nullopt);
}

// Decimals beyond the supported range are taken as the nearest end of it,
// without overflowing on the way.
void TestAmounts::extremeDecimals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // Taken as -255, which gives 5 followed by 255 zeros. INT_MIN cannot be negated within an int,
    // so it has to be limited before its sign is turned.
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min() << "5" + QString(255, u'0');
    QTest::newRow("-256") << -256 << "5" + QString(255, u'0');
    // Within the range, negative decimals multiply: 5 x 10^3 = 5000.
    QTest::newRow("-3") << -3 << "5000";
    // Taken as 255, which puts the 5 at the 255th place after the dot, behind 254 zeros.
    QTest::newRow("INT_MAX") << std::numeric_limits<int>::max() << "0." + QString(254, u'0') + "5";
}

void TestAmounts::extremeDecimals()
{
    QFETCH(int, decimals);
    // QTEST fetches the expected value from the named column itself, so only decimals is fetched
    // by hand.
    QTEST(bigIntToDecimal(big("5"), decimals), "text");
}

QV_TEST_GUILESS_MAIN(TestAmounts)

} // namespace tst_amounts

#include "tst_amounts.moc"
