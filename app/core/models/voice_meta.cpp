/*
 * Derives a voice message's length from the digits before the first underscore of its file name;
 * without a usable prefix the name is kept and seconds stays 0.
 */
#include "app/core/models/voice_meta.h"

#include <algorithm>
#include <limits>

VoiceMeta VoiceMeta::tryParse(const QString &content)
{
    VoiceMeta meta;
    if (content.isEmpty())
        return meta;
    meta.fileName = content;
    const qsizetype underscore = content.indexOf(QLatin1Char('_'));
    if (underscore < 1)
        return meta;
    // Digits only: the number parser alone would also take a sign or spaces.
    const QStringView prefix = QStringView(content).left(underscore);
    if (!std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return meta;
    bool ok = false;
    const qint64 ms = prefix.toLongLong(&ok);
    // Rounded down, but at least 1: 2500 gives 2 and 300 gives 1.
    if (ok && ms > 0)
        meta.seconds = int(std::clamp<qint64>(ms / 1000, 1, std::numeric_limits<int>::max()));
    return meta;
}
