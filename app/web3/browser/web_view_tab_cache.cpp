/*
 * Keeps tab records as prefixed text entries in a preference store that can hold other keys too.
 * Listing and clearing therefore filter by the prefix, and saving and deleting build the full key
 * with keyOf().
 */
#include "app/web3/browser/web_view_tab_cache.h"

#include "platform/preference_store.h"

#include <algorithm>

namespace qv::web3 {

namespace {

QString keyOf(const QString &cacheKey)
{
    return QString::fromLatin1(WebViewTabCache::kPrefix) + cacheKey;
}

} // namespace

void WebViewTabCache::saveTab(const WebViewTabData &data)
{
    // Saving under the same storage key replaces the earlier entry.
    m_store.setString(keyOf(data.storageKey()), data.toJson());
}

QList<WebViewTabData> WebViewTabCache::getAllTabs() const
{
    const QString prefix = QString::fromLatin1(kPrefix);
    QList<WebViewTabData> records;
    for (const QString &key : m_store.keys()) {
        if (!key.startsWith(prefix))
            continue;
        const QVariant value = m_store.value(key);
        if (value.typeId() != QMetaType::QString)
            continue;
        auto record = WebViewTabData::fromJson(value.toString());
        if (!record)
            continue;
        // Overrides any cacheKey in the JSON, so a later save reaches the same entry:
        // "webview_tab_7" gives "7", which saveTab() turns back into "webview_tab_7".
        record->cacheKey = key.mid(prefix.size());
        records << *record;
    }
    // Stable, so records with equal order keep the store's key order.
    std::stable_sort(records.begin(), records.end(),
                     [](const WebViewTabData &a, const WebViewTabData &b) { return a.order < b.order; });
    return records;
}

void WebViewTabCache::deleteTab(const QString &cacheKey)
{
    const QString key = keyOf(cacheKey);
    if (m_store.contains(key))
        m_store.remove(key);
}

void WebViewTabCache::clearAll()
{
    const QString prefix = QString::fromLatin1(kPrefix);
    for (const QString &key : m_store.keys())
        if (key.startsWith(prefix))
            m_store.remove(key);
}

} // namespace qv::web3
