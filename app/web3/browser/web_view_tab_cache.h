#pragma once

// The wallet browser's tab records in the preference store: one text entry
// per tab under "webview_tab_" + the record's key, holding its JSON. Store
// errors are swallowed; unreadable records are skipped.

#include "app/web3/browser/web_view_tab_data.h"

#include <QList>

class PreferenceStore;

namespace qv::web3 {

class WebViewTabCache
{
public:
    static constexpr const char *kPrefix = "webview_tab_";

    explicit WebViewTabCache(PreferenceStore &store) : m_store(store) {}

    void saveTab(const WebViewTabData &data);
    // Every stored record, its cacheKey taken from its entry's key, sorted by order.
    QList<WebViewTabData> getAllTabs() const;
    void deleteTab(const QString &cacheKey);
    void clearAll();

private:
    PreferenceStore &m_store;
};

} // namespace qv::web3
