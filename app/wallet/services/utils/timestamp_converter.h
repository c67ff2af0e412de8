#pragma once

#include <QString>

namespace qv::wallet {

class AppLocalizations;

// Formats timestamps given as text in seconds, milliseconds or microseconds.
class TimestampConverter
{
public:
    static constexpr QStringView kDefaultFormat = u"yyyy-MM-dd HH:mm:ss";

    // Keeps only the digits of `input`; up to 10 digits are seconds, exactly 16
    // are microseconds, any other count milliseconds. The result is local time in
    // `outputFormat` (QDateTime format). Never fails: without digits it gives the
    // table's "invalid_timestamp" text, on any other failure "conversion_failed",
    // ": " and the reason (empty texts when no table is given).
    static QString smartConvert(const QString &input, const AppLocalizations *l10n,
                                QStringView outputFormat = kDefaultFormat);
};

} // namespace qv::wallet
