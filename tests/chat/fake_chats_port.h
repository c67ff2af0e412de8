/*
 * Getters hand back the public fields as they stand, and the actions note their argument or count
 * the call, then finish without suspending. Only a search can suspend: it records its query, waits
 * if that text is held, and then takes its outcome from `failSearch` and `answer`. Setting a field
 * emits nothing, so a test changes the values first and then calls emitChanged() or
 * emitLinkChanged().
 */
#pragma once

// A ChatsPort with its values set by hand and its calls recorded, for the
// chats pane and chat search tests and their screenshots. A search for a
// query in `held` waits until release(query).

#include "app/chat/conversations/chats_port.h"

#include <QCoroSignal>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>


class FakeChatsPort : public ChatsPort
{
    Q_OBJECT
public:
    explicit FakeChatsPort(const QString &prefsFile)
        : prefs(prefsFile)
    {
    }

    // The key for `titles`, `drafts`, `atMe` and `muted`: type 3 with id "g1" gives "3:g1". A test
    // must fill those four through this function, or the getters will not find its entry.
    static QString keyOf(int alarmType, const QString &dataId) { return QString::number(alarmType) + u':' + dataId; }

    // --- values ---
    QList<Conversation> list;
    QHash<QString, QString> titles; // by key; else the conversation's title
    QHash<QString, QString> drafts;
    QSet<QString> atMe;
    QSet<QString> muted;
    bool online = true;
    bool isConnecting = false;
    std::optional<QString> error;
    QList<FriendEntity> friendList;
    QString uid = QStringLiteral("me");
    PreferenceStore prefs;

    // --- calls ---
    QList<Conversation> pinned;
    QList<Conversation> deleted;
    int refreshes = 0;
    int reconnects = 0;
    bool reconnectResult = false;
    QList<QList<FriendEntity>> created;
    std::optional<Conversation> createResult;
    struct Query
    {
        QString text;
        std::optional<QString> peerId;
        std::optional<int> chatType;
    };
    QList<Query> queries;
    // Left unset, a search succeeds with no hits. It runs after any hold has ended, so a test may
    // set it while the search is still waiting.
    std::function<QList<ChatSearchHit>(const Query &)> answer;
    std::optional<int> indexPercent;
    QSet<QString> held;
    // Read after the hold as well, and it wins over `answer`, which is then not called.
    bool failSearch = false;

    void release(const QString &query)
    {
        // The entry goes before the signal, because a woken search looks at the set again and
        // would otherwise go back to waiting. A release with no search waiting does nothing and is
        // not remembered. The query also stays in `held`, so the next search for it waits anew.
        if (m_waiting.remove(query))
            emit searchReleased(query);
    }
    void emitChanged() { emit changed(); }
    void emitLinkChanged() { emit linkChanged(); }

    QList<Conversation> conversations() const override { return list; }
    QString displayTitleOf(const Conversation &c) const override
    {
        return titles.value(keyOf(c.alarmType, c.dataId), c.title);
    }
    std::optional<QString> draftFor(int alarmType, const QString &dataId) const override
    {
        // An empty draft counts as none, just like a key that was never set.
        const QString d = drafts.value(keyOf(alarmType, dataId));
        return d.isEmpty() ? std::nullopt : std::optional<QString>(d);
    }
    bool isAtMe(int alarmType, const QString &dataId) const override { return atMe.contains(keyOf(alarmType, dataId)); }
    bool isConversationMuted(int alarmType, const QString &dataId) const override
    {
        return muted.contains(keyOf(alarmType, dataId));
    }
    bool imOnline() const override { return online; }
    bool connecting() const override { return isConnecting; }
    std::optional<QString> lastError() const override { return error; }
    QList<FriendEntity> friends() const override { return friendList; }
    QString myUid() const override { return uid; }
    QString imToken() const override { return {}; }

    QCoro::Task<void> togglePinConversation(Conversation c) override
    {
        pinned.append(c);
        co_return;
    }
    QCoro::Task<void> deleteConversation(Conversation c) override
    {
        deleted.append(c);
        co_return;
    }
    QCoro::Task<void> refreshRosterAndOffline() override
    {
        ++refreshes;
        co_return;
    }
    QCoro::Task<bool> reconnect() override
    {
        ++reconnects;
        co_return reconnectResult;
    }
    QCoro::Task<std::optional<Conversation>> createGroup(QList<FriendEntity> members) override
    {
        created.append(members);
        const std::optional<Conversation> result = createResult;
        co_return result;
    }
    std::optional<int> searchIndexPercent() const override { return indexPercent; }
    QCoro::Task<DbResult<QList<ChatSearchHit>>> searchMessages(QString query, std::optional<QString> peerId,
                                                              std::optional<int> chatType) override
    {
        const Query q{query, peerId, chatType};
        queries.append(q);
        if (held.contains(query)) {
            m_waiting.insert(query);
            QPointer<FakeChatsPort> self(this);
            // The signal fires for whichever query was released, so each waiting search checks for
            // its own text and waits on if it is still there. Two searches for the same text share
            // one entry, and one release lets both go.
            while (self && m_waiting.contains(query))
                co_await qCoro(this, &FakeChatsPort::searchReleased);
        }
        if (failSearch)
            co_return DbResult<QList<ChatSearchHit>>::failure(QStringLiteral("disk I/O error"));
        QList<ChatSearchHit> hits = answer ? answer(q) : QList<ChatSearchHit>();
        co_return hits;
    }
    PreferenceStore preferences() const override { return prefs; }

signals:
    // A held search let go (release()).
    void searchReleased(const QString &query);

private:
    // Held queries that a search is suspended on now, whereas `held` lists those that would wait
    // if searched.
    QSet<QString> m_waiting;
};
