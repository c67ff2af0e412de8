#pragma once

#include "app/core/json/json.h"

#include <QString>

#include <optional>

namespace qv::wallet {

// A DApp the user opened in the browser, on its way into the local DApp list.
struct DappModelX
{
    std::optional<QString> name;
    std::optional<QString> logo;
    std::optional<QString> url;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<qint64> sort;
    std::optional<bool> isHot;
    std::optional<qint64> hotSort;

    // The record the home controller makes for a URL not yet in the list: the
    // page title (empty when the tab has none) as name, an empty description.
    static DappModelX fromBrowser(const QString &url, const QString &title);

    Json toJson() const;
    static DappModelX fromJson(const Json &o);
    bool operator==(const DappModelX &) const = default;
};

} // namespace qv::wallet
