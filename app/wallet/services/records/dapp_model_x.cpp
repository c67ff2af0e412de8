#include "app/wallet/services/records/dapp_model_x.h"

#include "app/wallet/services/records/record_json.h"

namespace qv::wallet {

using namespace qv::json;
using recordjson::value;

DappModelX DappModelX::fromBrowser(const QString &url, const QString &title)
{
    DappModelX m;
    m.name = title; // a null title is written as the empty text
    m.url = url;
    m.description = QString();
    return m;
}

Json DappModelX::toJson() const
{
    Json o = Json::object();
    o["name"] = value(name);
    o["logo"] = value(logo);
    o["url"] = value(url);
    o["description"] = value(description);
    o["category"] = value(category);
    o["sort"] = value(sort);
    o["isHot"] = value(isHot);
    o["hotSort"] = value(hotSort);
    return o;
}

DappModelX DappModelX::fromJson(const Json &o)
{
    return DappModelX{optText(o, {"name"}),     optText(o, {"logo"}),  optText(o, {"url"}),
                      optText(o, {"description"}), optText(o, {"category"}), optInteger(o, {"sort"}),
                      optBoolean(o, {"isHot"}), optInteger(o, {"hotSort"})};
}

} // namespace qv::wallet
