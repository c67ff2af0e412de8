#pragma once

// The shared materials of one group as the shared media page shows them: the
// four tabs (photos, videos, files, DApp cards), each loaded when first asked
// for and paged 32 at a time older than its last item, and the owner's
// removal of an item. The page renders the tabs and reports what the user
// asked for; requests need a group id and a signed-in user, else the tab
// ends in its error phase without a request.
//
// Main thread.

#include "app/social/groups/group_share_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>

class GroupPort;

class GroupShareService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTabs = 4;
    // What a removal came to: the server's "1", its "2" (owner only), another
    // answer, or no answer at all.
    enum class Removal { removed, ownerOnly, refused, networkError };

    GroupShareService(GroupPort &session, QString gid, QObject *parent = nullptr);

    const QString &gid() const { return m_gid; }
    QString myUid() const;
    QString myToken() const;
    const GroupShareRules::Tab &tab(int index) const { return m_tabs[size_t(index)]; }

    // Loads the first page of a tab not loaded yet (and not loading).
    void ensureLoaded(int index);
    // The next page of a tab (not while one loads or after the last).
    QCoro::Task<void> loadMore(int index);
    // A failed tab from the start.
    void retry(int index);
    // Removes the item with this message fingerprint; the tabs drop it once the server did.
    QCoro::Task<Removal> remove(QString sourceFp);

    // Shows a tab as given, without asking the server (screenshots).
    void setTabForShots(int index, const QList<GroupShareItem> &items);

signals:
    void tabChanged(int index);
    // A further page failed while items are shown: worth telling the user.
    void pageFailed(int index);

private:
    QPointer<GroupPort> m_session;
    QString m_gid;
    std::array<GroupShareRules::Tab, kTabs> m_tabs;
};
