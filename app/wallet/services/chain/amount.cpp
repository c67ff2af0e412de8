/*
 * Converts between number texts and big integers and scales amounts by powers of ten. Apart from
 * the hex form, texts go through parseDecimal, which yields an integer and a count of fraction
 * digits, so the number meant is digits / 10^scale. The public functions then shift that integer
 * with pow10, multiplying before they divide so that precision is lost in one final truncation at
 * most. Bad text ends in an empty optional, and no state is kept between calls.
 */
#include "app/wallet/services/chain/amount.h"

#include <QLocale>

#include <cmath>

namespace qv::wallet {

namespace {

// Limits the powers of ten and the zero padding: bigIntToDecimal clamps to it, decimalToBigInt
// refuses anything above it.
constexpr int kMaxDecimals = 255;
// An amount fits 256 bits: at most 78 integer digits (leading zeros aside).
constexpr int kMaxIntegerDigits = 78;
// Fraction digits read before a text is refused.
constexpr int kMaxFractionDigits = 4096;

// A decimal text as digits (no dot) and the number of fraction digits.
struct Decimal
{
    // Carries the sign too: "-1.50" is held as digits -150 with scale 2.
    BigInt digits;
    int scale = 0;
};

// The exponent must not be negative, since the cast would turn it into a huge power. Callers
// choose between multiplying and dividing to keep it at zero or above.
BigInt pow10(int exponent)
{
    return boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(exponent));
}

std::optional<Decimal> parseDecimal(const QString &input)
{
    QStringView text(input);
    bool negative = false;
    // One sign at most is taken off; a second one then fails the digit check in the loop.
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    // Both parts are bounded, so reading stays cheap whatever the input's
    // length (each digit costs work in proportion to the number so far).
    Decimal out;
    bool seenDot = false;
    int digitCount = 0;
    int integerDigits = 0; // significant ones
    for (QChar c : text) {
        if (c == u'.') {
            if (seenDot)
                return std::nullopt;
            seenDot = true;
            continue;
        }
        // Only ASCII digits pass, because the subtraction of '0' below would give wrong values for
        // the digits of other scripts.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Each fraction digit counts, zeros included, so "0.0010" has scale 4. Integer digits
        // count from the first nonzero one: "0012" uses 2 of the 78.
        if (seenDot) {
            if (++out.scale > kMaxFractionDigits)
                return std::nullopt;
        } else if ((integerDigits > 0 || c != u'0') && ++integerDigits > kMaxIntegerDigits) {
            return std::nullopt;
        }
        out.digits = out.digits * 10 + (c.unicode() - u'0');
        ++digitCount;
    }
    // Refuses "", "-" and ".", while ".5" and "2." pass with one digit each.
    if (digitCount == 0)
        return std::nullopt;
    if (negative)
        out.digits = -out.digits;
    return out;
}

} // namespace

std::optional<BigInt> parseBigInt(const QString &text)
{
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
        const QStringView digits = QStringView(text).mid(2);
        // 128 hex digits are 512 bits, so the result may exceed uint256; a caller that needs that
        // range has to check it, as uintWord does.
        if (digits.isEmpty() || digits.size() > 128)
            return std::nullopt;
        BigInt value;
        for (QChar c : digits) {
            int nibble = -1;
            if (c >= u'0' && c <= u'9')
                nibble = c.unicode() - u'0';
            else if (c >= u'a' && c <= u'f')
                nibble = c.unicode() - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                nibble = c.unicode() - u'A' + 10;
            if (nibble < 0)
                return std::nullopt;
            value = value * 16 + nibble;
        }
        return value;
    }
    const auto decimal = parseDecimal(text);
    // The dot is looked for separately because "2." has scale 0 and would otherwise pass as an
    // integer. A leading "+" is fine for parseDecimal but not here.
    if (!decimal || decimal->scale != 0 || text.contains(QLatin1Char('.')) || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return decimal->digits;
}

QString toDecimalText(const BigInt &value)
{
    return QString::fromStdString(value.str());
}

std::optional<QString> toHexQuantity(const BigInt &value)
{
    // Boost throws when asked for the hex text of a negative number, so these must leave first.
    if (value < 0)
        return std::nullopt;
    if (value == 0)
        return QStringLiteral("0x0");
    return QStringLiteral("0x") + QString::fromStdString(value.str(0, std::ios_base::hex)).toLower();
}

QString bigIntToDecimal(const BigInt &value, int decimals)
{
    // Negative decimals shift the other way: value 5 with decimals -2 gives "500".
    if (decimals <= 0) {
        // Negated as a wider type: -INT_MIN does not fit an int.
        const qint64 shift = std::min<qint64>(-qint64(decimals), kMaxDecimals);
        return toDecimalText(shift == 0 ? value : value * pow10(int(shift)));
    }
    decimals = std::min(decimals, kMaxDecimals);
    // The sign is set aside because the whole part can be zero and would lose it: -5 with 1
    // decimal is whole "0" and fraction "5", giving "-0.5".
    const bool negative = value < 0;
    const BigInt magnitude = negative ? BigInt(-value) : value;
    const BigInt unit = pow10(decimals);
    QString whole = toDecimalText(magnitude / unit);
    QString fraction = toDecimalText(magnitude % unit);
    // Restores the zeros that the remainder's text lacks: 1000005 with 6 decimals leaves "5",
    // padded to "000005" for "1.000005". The remainder is below 10^decimals, so the pad count is
    // never negative.
    fraction = QString(decimals - fraction.size(), QLatin1Char('0')) + fraction;
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
}

std::optional<BigInt> decimalToBigInt(const QString &text, int decimals)
{
    if (decimals < 0 || decimals > kMaxDecimals)
        return std::nullopt;
    const auto decimal = parseDecimal(text);
    if (!decimal)
        return std::nullopt;
    // With 6 decimals, "1.5" is 15 × 10^5 = 1500000, while "1.2345679" has one digit too many and
    // becomes 12345679 / 10 = 1234567.
    if (decimal->scale <= decimals)
        return decimal->digits * pow10(decimals - decimal->scale);
    return decimal->digits / pow10(decimal->scale - decimals); // truncates toward zero
}

std::optional<BigInt> bigIntStrMul(const BigInt &value, const QString &factor)
{
    const auto decimal = parseDecimal(factor);
    if (!decimal)
        return std::nullopt;
    // Multiplying first keeps the fraction until the end: 7 × "1.5" is 7 × 15 / 10 = 10.
    return value * decimal->digits / pow10(decimal->scale);
}

std::optional<BigInt> multiplyBigIntWithDecimal(const BigInt &value, double factor)
{
    if (!std::isfinite(factor))
        return std::nullopt;
    // Shortest round-trip text, so 1.05 is read as 1.05 ("1.1e-07" keeps its exponent apart).
    const QString text = QString::number(factor, 'g', QLocale::FloatingPointShortest);
    // parseDecimal refuses an "e", so the mantissa is read alone and the exponent is folded into
    // the scale afterwards.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    auto decimal = parseDecimal(e < 0 ? text : text.left(e));
    if (!decimal)
        return std::nullopt;
    if (e >= 0) {
        bool ok = false;
        const int exponent = text.mid(e + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
        // "1.1e-07" has digits 11 and scale 1, which becomes 1 + 7 = 8, that is 11 / 10^8. For
        // "1e+20" the scale would be -20, so the digits take the factor and the scale returns to
        // 0, as pow10 needs.
        decimal->scale -= exponent;
        if (decimal->scale < 0) {
            decimal->digits *= pow10(-decimal->scale);
            decimal->scale = 0;
        }
    }
    return value * decimal->digits / pow10(decimal->scale);
}

} // namespace qv::wallet
