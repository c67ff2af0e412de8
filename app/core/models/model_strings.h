#pragma once

// The few string-table lookups the chat models need, in one place.

#include <QString>

#include <initializer_list>
#include <utility>

namespace qv::models {

// The current language's text of `key`.
QString text(const char *key);
// The text of `key` with its "{name}" placeholders filled in.
QString format(const char *key, std::initializer_list<std::pair<QString, QString>> values);
// The display form of a system notice.
QString systemDisplay(const QString &notice);

} // namespace qv::models
