/*
 * Keeps one list of terms under a single preference key: remember() and remove() load it without
 * blank entries, change it and store it whole.
 */
#include "app/chat/search/recent_searches.h"

RecentSearches::RecentSearches(PreferenceStore prefs)
    : m_prefs(std::move(prefs))
{
}

QStringList RecentSearches::load() const
{
    QStringList out;
    for (const QString &entry : m_prefs.getStringList(kKey))
        if (!entry.trimmed().isEmpty())
            out.append(entry);
    return out;
}

QStringList RecentSearches::remember(const QString &term)
{
    const QString q = term.trimmed();
    QStringList list = load();
    if (q.isEmpty())
        return list;
    QStringList next{q};
    // The comparison is exact, so terms differing only in case stay separate entries.
    for (const QString &entry : std::as_const(list))
        if (entry != q)
            next.append(entry);
    while (next.size() > kMax)
        next.removeLast();
    m_prefs.setStringList(kKey, next);
    return next;
}

QStringList RecentSearches::remove(const QString &term)
{
    QStringList list = load();
    // The term is not trimmed here, so it must equal the stored entry.
    list.removeAll(term);
    m_prefs.setStringList(kKey, list);
    return list;
}

void RecentSearches::clear()
{
    m_prefs.remove(kKey);
}
