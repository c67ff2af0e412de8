#pragma once

// Why the wallet refuses what a page asks: a text of the string tables and
// the values of its placeholders ("{type}"). Made where the request is read
// (also on a pool thread) and put in words only on the main thread: in
// English for the page's error, in the interface's language on screen.

#include "app/core/l10n/app_strings.h"

#include <QString>

#include <stdexcept>

namespace qv::web3 {

struct RefusalReason
{
    QString key; // none: nothing was refused
    AppStrings::Values values;

    bool isEmpty() const { return key.isEmpty(); }
    // The reason in one language's table ("en" for pages and the log).
    QString text(const QString &language) const;
    QString english() const { return text(QStringLiteral("en")); }
    // The reason in the interface's language.
    QString shown() const;

    bool operator==(const RefusalReason &other) const = default;
};

// Thrown by the readers of a request when they refuse it.
struct Refused : std::runtime_error
{
    explicit Refused(RefusalReason why) : std::runtime_error("refused"), reason(std::move(why)) {}
    RefusalReason reason;
};

} // namespace qv::web3
