/*
 * Converts a catalogue record between JSON and DappInfo and picks the container its window uses.
 * Reading normalises as it goes: icon and cover links become https, and the list fields accept
 * either an array or one delimited string. Capabilities also end up trimmed and in upper case,
 * which hasWeb3 relies on because it looks for the exact text. resolveDappContainerKind then
 * combines that check with the home URL and the caller's trust decision.
 */
#include "app/core/models/dapp_info.h"

#include <QRegularExpression>

namespace {

std::optional<QString> toHttps(std::optional<QString> url)
{
    if (url && url->startsWith(QLatin1String("http://")))
        url = QStringLiteral("https://") + url->mid(7);
    return url;
}

QString elementText(const Json &el)
{
    // Nested objects and arrays are kept as their JSON text, so an odd element still yields an
    // entry in the list.
    if (el.is_object() || el.is_array())
        return qv::json::dumpText(el);
    return qv::json::toText(el);
}

QStringList splitList(const QString &s)
{
    // A run of commas and whitespace counts as one separator: "a, b  c" gives a, b and c. The
    // expression is static so that it is built once.
    static const QRegularExpression sep(QStringLiteral("[,\\s]+"));
    return s.split(sep, Qt::SkipEmptyParts);
}

QStringList readScopes(const Json &object)
{
    const Json *v = qv::json::find(object, {"scopes"});
    QStringList out;
    if (!v)
        return out;
    if (v->is_array()) {
        for (const Json &el : *v) {
            if (!el.is_null())
                out.append(elementText(el));
        }
    } else if (v->is_string()) {
        // Only the string form is split; an array element containing a comma stays one scope. A
        // value that is neither array nor string gives an empty list.
        out = splitList(qv::json::toText(*v));
    }
    return out;
}

QStringList readCapabilities(const Json &object)
{
    const Json *v = qv::json::find(object, {"capabilities"});
    QStringList raw;
    if (!v)
        return raw;
    if (v->is_array()) {
        for (const Json &el : *v) {
            if (!el.is_null())
                raw.append(elementText(el));
        }
    } else if (v->is_string()) {
        raw = splitList(qv::json::toText(*v).trimmed());
    }
    QStringList out;
    for (const QString &c : raw) {
        // Both input forms pass through here, so " web3 " in an array and "web3" in a string both
        // end up as "WEB3". Entries that are blank after trimming are dropped.
        const QString cap = c.trimmed().toUpper();
        if (!cap.isEmpty())
            out.append(cap);
    }
    return out;
}

Json dappInfoOptional(const std::optional<QString> &s)
{
    return s ? Json(qv::json::utf8(*s)) : Json(nullptr);
}

Json textList(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(qv::json::utf8(s));
    return out;
}

} // namespace

DappInfo DappInfo::fromJson(const Json &object)
{
    using namespace qv::json;
    DappInfo d;
    d.id = text(object, {"id"});
    d.clientId = text(object, {"client_id"});
    d.type = text(object, {"type"}, QStringLiteral("DAPP"));
    d.name = text(object, {"name"});
    d.iconUrl = toHttps(optText(object, {"icon_url"}));
    d.coverUrl = toHttps(optText(object, {"cover_url"}));
    d.homeUrl = optText(object, {"home_url"});
    d.description = optText(object, {"description"});
    d.categoryId = integer(object, {"category_id"});
    d.sortOrder = integer(object, {"sort_order"});
    // A JSON boolean is not the integer 1: it reads as not featured.
    d.isFeatured = integer(object, {"is_featured"}) == 1;
    d.scopes = readScopes(object);
    d.renderType = text(object, {"render_type"}, QStringLiteral("H5"));
    d.moduleRoute = optText(object, {"module_route"});
    d.capabilities = readCapabilities(object);
    return d;
}

Json DappInfo::toJson() const
{
    Json o = Json::object();
    o["id"] = qv::json::utf8(id);
    o["client_id"] = qv::json::utf8(clientId);
    o["type"] = qv::json::utf8(type);
    o["name"] = qv::json::utf8(name);
    o["icon_url"] = dappInfoOptional(iconUrl);
    o["cover_url"] = dappInfoOptional(coverUrl);
    o["home_url"] = dappInfoOptional(homeUrl);
    o["description"] = dappInfoOptional(description);
    o["category_id"] = categoryId;
    o["sort_order"] = sortOrder;
    o["is_featured"] = isFeatured ? 1 : 0;
    o["scopes"] = textList(scopes);
    o["render_type"] = qv::json::utf8(renderType);
    o["module_route"] = dappInfoOptional(moduleRoute);
    o["capabilities"] = textList(capabilities);
    return o;
}

bool DappInfo::isWebUrl() const
{
    // A record whose type is not DAPP, or whose render type is in neither list, is neither a web
    // URL nor a native module.
    return type == QLatin1String("DAPP")
        && (renderType == QLatin1String("H5") || renderType == QLatin1String("FLUTTER_WEB"));
}

bool DappInfo::isNativeModule() const
{
    return type == QLatin1String("DAPP") && renderType == QLatin1String("FLUTTER_NATIVE");
}

bool DappInfo::hasWeb3() const
{
    return capabilities.contains(QStringLiteral("WEB3"));
}

DappInfo DappInfo::preferListedCapabilities(const DappInfo &listed) const
{
    // The two lists are never merged: own capabilities win as a whole, and the listed ones are
    // used only when the own list is empty.
    if (!capabilities.isEmpty() || listed.capabilities.isEmpty())
        return *this;
    return copyWith(listed.capabilities);
}

DappInfo DappInfo::copyWith(const QStringList &newCapabilities) const
{
    DappInfo copy = *this;
    copy.capabilities = newCapabilities;
    return copy;
}

DappContainerKind resolveDappContainerKind(const DappInfo &dapp, bool trusted)
{
    // Trust is tested first, so declaring WEB3 cannot get an untrusted DApp the wallet container.
    if (!trusted)
        return DappContainerKind::web2Isolated;
    // An absent home URL and an empty one count the same; either way a trusted WEB3 DApp falls
    // through to the bridge.
    if (dapp.hasWeb3() && !dapp.homeUrl.value_or(QString()).isEmpty())
        return DappContainerKind::web3Wallet;
    return DappContainerKind::web2Bridge;
}
