#pragma once

#include "app/core/json/json.h"
#include "app/core/sqlite/sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The development server's state in a SQLite file of its own: users and the
// IM tokens issued to them, friendships, groups and their members, provider
// tokens accepted at sign-in (so a signed-in client survives a restart of the
// server), and messages kept for users who are offline.
//
// A new database is seeded with three users (Alice, Bob and Echo, the user
// that answers every message) who are friends of each other, and one group
// of all three. A user signing in for the first time with another address
// becomes everyone's friend and a member of that group, and finds a welcome
// from Echo and a greeting in the group waiting.
class DevStore
{
public:
    struct User
    {
        QString uid;
        QString email;
        QString nickname;
    };
    struct Group
    {
        QString gid;
        QString name;
        QString ownerUid;
    };

    static const QString kAliceUid;
    static const QString kBobUid;
    static const QString kEchoUid;
    static const QString kGroupId;

    bool open(const QString &path);
    const QString &lastError() const { return m_db.lastError(); }

    std::optional<User> userByUid(const QString &uid);
    std::optional<User> userByEmail(const QString &email);
    // The user of this address, made (with friends, group and welcome) when new;
    // none for text that is no address (see isAddress).
    std::optional<User> ensureUser(const QString &email);
    // Whether `email` (trimmed) can be an e-mail address: one at-sign, a name
    // of letters, digits and the marks a name may hold in runs joined by single
    // dots, and a domain of two or more labels.
    static bool isAddress(const QString &email);
    QList<User> friendsOf(const QString &uid);
    bool areFriends(const QString &a, const QString &b);

    QList<Group> groupsOf(const QString &uid);
    std::optional<Group> group(const QString &gid);
    QStringList membersOf(const QString &gid);
    bool isMember(const QString &gid, const QString &uid);
    std::optional<Group> createGroup(const QString &ownerUid, const QStringList &memberUids, const QString &name);

    // IM tokens: "access" tokens log in (HTTP API and TCP), "refresh" tokens
    // are traded once for a new pair.
    // The token is `prefix` followed by 64 random hex digits.
    QString issueToken(const QString &uid, const QString &kind, qint64 expiresMs, const QString &prefix = {});
    std::optional<QString> uidOfToken(const QString &token, const QString &kind, qint64 nowMs);
    bool consumeToken(const QString &token, const QString &kind);

    // Provider (account service) access tokens accepted earlier, by address.
    void rememberProviderToken(const QString &token, const QString &email);
    std::optional<QString> emailOfProviderToken(const QString &token);
    QStringList providerTokens();

    // Offline messages: records as the offline query answers them.
    bool queueOffline(const QString &toUid, const Json &record);
    QList<Json> takeOffline(const QString &uid);
    int offlineCount(const QString &uid);

    // Group messages as relayed (for group shares), and the shares: a share
    // names a relayed message of its group.
    bool recordGroupMessage(const QString &gid, const Json &record);
    bool markShared(const QString &gid, const QString &fingerprint, const QString &byUid);
    bool unmarkShared(const QString &gid, const QString &fingerprint);
    // Newest first, older than `beforeId` (0: from the newest); msgType -1: any.
    Json sharedItems(const QString &gid, int msgType, qint64 beforeId, int count);

    // The record of an offline message.
    static Json offlineRecord(const QString &fromUid, const QString &fromNick, const QString &toUid,
                              const std::optional<Group> &group, int msgType, const QString &content,
                              const QString &fingerprint, qint64 timeMs);

private:
    bool createSchema();
    bool seed();
    bool insertUser(const User &user);
    bool befriend(const QString &a, const QString &b);
    bool addMember(const QString &gid, const QString &uid);
    QString nextId(const char *counter);
    bool welcome(const User &user);

    qv::sqlite::Database m_db;
};
