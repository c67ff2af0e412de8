#include "app/wallet/storage/kv/number_format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace qv::wallet {
namespace {

// A plain decimal number, optionally signed, with an optional exponent.
std::optional<double> numberFormatParseDecimal(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// `value` with at most `maxFraction` fractional digits in the default locale's
// symbols, trailing fractional zeros dropped.
QString formatPattern(double value, int maxFraction, bool grouping)
{
    QLocale locale;
    locale.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString out = locale.toString(value, 'f', maxFraction);
    const QString point = locale.decimalPoint();
    const qsizetype dot = out.lastIndexOf(point);
    if (dot >= 0) {
        qsizetype end = out.size();
        while (end > dot + point.size() && out.at(end - 1) == locale.zeroDigit().at(0))
            --end;
        if (end == dot + point.size())
            end = dot;
        out.truncate(end);
    }
    return out;
}

} // namespace

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString formatBalanceFinal(const QString &value, int decimal)
{
    if (!value.contains(u'.'))
        return value;
    const QStringList parts = value.split(u'.');
    const QString integer = parts.at(0);
    QString fraction = parts.at(1);

    // `decimal` counts significant digits: the fraction's leading zeros are
    // kept whatever the integer part (1.0000012 keeps its digits).
    qsizetype zeros = 0;
    while (zeros < fraction.size() && fraction.at(zeros) == u'0')
        ++zeros;
    const qsizetype keep = zeros + std::max(0, decimal);
    if (fraction.size() > keep)
        fraction.truncate(keep);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return fraction.isEmpty() ? integer : integer + u'.' + fraction;
}

std::optional<QString> getNumFormat(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("0");
    const std::optional<double> d = numberFormatParseDecimal(value);
    if (!d)
        return std::nullopt;
    return formatPattern(*d, 4, false);
}

QString formatNumber(const QString &text)
{
    // The pattern groups by three; some locales group otherwise (en_IN: 12,34,567),
    // so the locale supplies only the symbols and the grouping is done here.
    QString out = formatPattern(numberFormatParseDecimal(text).value_or(0.0), 3, false);
    const QLocale locale;
    const QString zero = locale.zeroDigit();
    const auto isDigit = [&](QChar c) {
        return c.isDigit() || (zero.size() == 1 && c.unicode() >= zero.at(0).unicode()
                               && c.unicode() <= zero.at(0).unicode() + 9);
    };
    qsizetype begin = 0;
    while (begin < out.size() && !isDigit(out.at(begin)))
        ++begin;
    qsizetype end = begin;
    while (end < out.size() && isDigit(out.at(end)))
        ++end;
    const QString separator = locale.groupSeparator();
    for (qsizetype at = end - 3; at > begin; at -= 3)
        out.insert(at, separator);
    return out;
}

} // namespace qv::wallet
