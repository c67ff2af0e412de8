/*
 * Forwards the models' text lookups to AppStrings and ChatText, so that the model sources include
 * one small header instead of the localisation ones.
 */
#include "app/core/models/model_strings.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/l10n/chat_text.h"

namespace qv::models {

QString text(const char *key)
{
    return AppStrings::s(QLatin1String(key));
}

QString format(const char *key, std::initializer_list<std::pair<QString, QString>> values)
{
    return AppStrings::f(QLatin1String(key), AppStrings::Values(values));
}

QString systemDisplay(const QString &notice)
{
    return ChatText::systemDisplay(notice);
}

} // namespace qv::models
