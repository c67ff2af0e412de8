/*
 * Turns loosely written timestamp text into a formatted local date. The input is reduced to its
 * digits, the unit is chosen by their count, and the range is checked before QDateTime gets the
 * value. Failures come back as text through the same return value as a date.
 */
#include "app/wallet/services/utils/timestamp_converter.h"

#include "app/wallet/services/l10n/app_localizations.h"

#include <QDateTime>

namespace qv::wallet {

namespace {
// The widest span of time a date-time can hold: 100,000,000 days either side
// of the epoch, in milliseconds.
constexpr qint64 kMaxMillis = 8'640'000'000'000'000LL;

QString tableText(const AppLocalizations *l10n, QStringView key)
{
    return l10n ? l10n->text(key) : QString();
}
} // namespace

QString TimestampConverter::smartConvert(const QString &input, const AppLocalizations *l10n,
                                         QStringView outputFormat)
{
    QString digits;
    for (QChar c : input.trimmed()) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.isEmpty())
        return tableText(l10n, u"invalid_timestamp");

    const auto failed = [&](const QString &why) {
        return tableText(l10n, u"conversion_failed") + QStringLiteral(": ") + why;
    };

    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return failed(QStringLiteral("invalid number: %1").arg(digits));

    qint64 millis = value;
    // 1700000000 (10 digits) becomes 1700000000000 ms; 1700000000000000 (16 digits) is divided
    // down to the same instant.
    if (digits.size() <= 10)
        millis = value * 1000;
    else if (digits.size() == 16)
        millis = value / 1000;
    // A lower bound is not needed: the minus sign was dropped with the other non-digits, so the
    // value cannot be negative.
    if (millis > kMaxMillis)
        return failed(QStringLiteral("value out of range: %1").arg(millis));

    const QDateTime when = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    if (!when.isValid())
        return failed(QStringLiteral("invalid date: %1").arg(millis));
    return when.toString(outputFormat);
}

} // namespace qv::wallet
