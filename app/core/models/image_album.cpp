/*
 * Reads and writes the JSON of a multi-picture message and unpacks the local paths of an outgoing
 * one. tryParse returns either an album with at least one named picture or none, so callers can
 * use it to test whether content is an album.
 */
#include "app/core/models/image_album.h"

#include "app/core/json/json.h"

std::optional<ImageAlbum> ImageAlbum::tryParse(const QString &content)
{
    const auto obj = qv::json::parseObject(content);
    if (!obj)
        return std::nullopt;
    const auto items = obj->find("items");
    if (items == obj->end() || !items->is_array())
        return std::nullopt;
    ImageAlbum album;
    for (const Json &el : *items) {
        // The limit counts accepted items, so skipped entries don't use up places.
        if (album.items.size() >= MaxItems)
            break;
        if (!el.is_object())
            continue;
        const QString name = qv::json::text(el, {"n"});
        if (name.isEmpty())
            continue;
        album.items.append({name, qv::json::integer(el, {"w"}), qv::json::integer(el, {"h"})});
    }
    if (album.items.isEmpty())
        return std::nullopt;
    return album;
}

QString ImageAlbum::encode(const QList<ImageAlbumItem> &items)
{
    Json list = Json::array();
    // Here the cut comes before the name check: of 100 items with one unnamed among the first 99,
    // 98 are written.
    for (const ImageAlbumItem &item : items.mid(0, MaxItems)) {
        if (item.name.isEmpty())
            continue;
        Json el = Json::object();
        el["n"] = qv::json::utf8(item.name);
        // Unknown sizes are left out of the JSON, not written as 0.
        if (item.width > 0)
            el["w"] = item.width;
        if (item.height > 0)
            el["h"] = item.height;
        list.push_back(std::move(el));
    }
    Json obj = Json::object();
    obj["v"] = 1;
    obj["items"] = std::move(list);
    return qv::json::dumpText(obj);
}

QStringList ImageAlbum::localPathsOf(const std::optional<QString> &localPath)
{
    if (!localPath)
        return {};
    const QString trimmed = localPath->trimmed();
    // A single plain path does not start with a bracket, so it gives an empty list without being
    // parsed.
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    const auto list = qv::json::parse(trimmed);
    if (!list || !list->is_array())
        return {};
    QStringList paths;
    for (const Json &el : *list) {
        const QString path = el.is_array() || el.is_object() ? qv::json::dumpText(el) : qv::json::toText(el);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}
