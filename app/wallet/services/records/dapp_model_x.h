#pragma once

#include "app/wallet/storage/records/record_fields.h"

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

    static constexpr auto fields = std::tuple{
        field("name", &DappModelX::name),         field("logo", &DappModelX::logo),
        field("url", &DappModelX::url),           field("description", &DappModelX::description),
        field("category", &DappModelX::category), field("sort", &DappModelX::sort),
        field("isHot", &DappModelX::isHot),       field("hotSort", &DappModelX::hotSort),
    };

    // The record the home controller makes for a URL not yet in the list: the
    // page title (empty when the tab has none) as name, an empty description.
    static DappModelX fromBrowser(const QString &url, const QString &title);

    Json toJson() const { return recordjson::toJson(*this); }
    static DappModelX fromJson(const Json &o) { return recordjson::fromJson<DappModelX>(o); }
    bool operator==(const DappModelX &) const = default;
};

} // namespace qv::wallet
