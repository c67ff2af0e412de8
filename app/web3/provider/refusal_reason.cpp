/*
 * Puts a refusal into words; a key with no text in the named language stands for itself.
 */
#include "app/web3/provider/refusal_reason.h"

namespace qv::web3 {

QString RefusalReason::text(const QString &language) const
{
    const QString pattern = AppStrings::text(language, key);
    return AppStrings::fill(pattern.isEmpty() ? key : pattern, values);
}

QString RefusalReason::shown() const
{
    return AppStrings::f(key, values);
}

} // namespace qv::web3
