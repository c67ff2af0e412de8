/*
 * Holds per-message album state in two containers of one process-wide object, where absence means
 * the default: collapsing an album or setting front index 0 erases its entry.
 */
#include "app/chat/bubbles/album_state_store.h"

AlbumStateStore &AlbumStateStore::instance()
{
    static AlbumStateStore store;
    return store;
}

void AlbumStateStore::setExpanded(const QString &fingerprint, bool expanded)
{
    if (expanded)
        m_expanded.insert(fingerprint);
    else
        m_expanded.remove(fingerprint);
}

void AlbumStateStore::setFront(const QString &fingerprint, int index)
{
    if (index == 0)
        m_front.remove(fingerprint);
    else
        m_front.insert(fingerprint, index);
}

void AlbumStateStore::clear()
{
    m_expanded.clear();
    m_front.clear();
}
