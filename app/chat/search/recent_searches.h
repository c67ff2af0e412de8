#pragma once

// The recent chat searches: newest first, at most ten, kept in the
// preferences under "chat_search_recent".
//
// Main thread.

#include "platform/preference_store.h"

#include <QString>
#include <QStringList>

class RecentSearches
{
public:
    static inline const QString kKey = QStringLiteral("chat_search_recent");
    static constexpr int kMax = 10;

    explicit RecentSearches(PreferenceStore prefs);

    // The stored list without blank entries.
    QStringList load() const;
    // `term` trimmed goes to the top (once); the list is cut to ten and
    // stored. Nothing for a blank term. Returns the new list.
    QStringList remember(const QString &term);
    // Removes one entry; returns the new list.
    QStringList remove(const QString &term);
    // Removes the stored list.
    void clear();

private:
    PreferenceStore m_prefs;
};
