/*
 * Cuts the middle out of a long text so that both its ends stay readable.
 */
#include "app/wallet/services/utils/text_utils.h"

#include <algorithm>

namespace qv::wallet {

QString middleEllipsis(const QString &text, int maxLength, int prefixLength)
{
    if (text.isEmpty() || text.size() <= maxLength)
        return text;
    // With maxLength 20 and prefixLength 10, 7 characters remain for the end.
    const int suffixLength = std::max(1, maxLength - prefixLength - 3);
    if (text.size() <= qsizetype(prefixLength) + suffixLength)
        return text;
    return text.left(std::max(0, prefixLength)) + QStringLiteral("...") + text.right(suffixLength);
}

} // namespace qv::wallet
