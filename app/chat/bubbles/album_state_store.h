#pragma once

// Which albums are expanded into a grid and which picture of each is in front,
// by message fingerprint, for the life of the process (not stored, never
// pruned). A recreated row reads them back. Main thread.

#include <QHash>
#include <QSet>
#include <QString>

class AlbumStateStore
{
public:
    static AlbumStateStore &instance();

    bool isExpanded(const QString &fingerprint) const { return m_expanded.contains(fingerprint); }
    void setExpanded(const QString &fingerprint, bool expanded);

    // The stored front index, 0 when there is none.
    int front(const QString &fingerprint) const { return m_front.value(fingerprint, 0); }
    bool hasFrontEntry(const QString &fingerprint) const { return m_front.contains(fingerprint); }
    // Stores `index`; 0 removes the entry.
    void setFront(const QString &fingerprint, int index);

    // Forgets everything (tests).
    void clear();

private:
    QSet<QString> m_expanded;
    QHash<QString, int> m_front;
};
