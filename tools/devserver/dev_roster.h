#pragma once

#include "app/core/json/json.h"
#include "app/core/sqlite/sqlite.h"
#include "fakes/fake_rest_server.h"
#include "tools/devserver/dev_store.h"

#include <QString>

#include <functional>
#include <optional>

// The roster of the development server: processor 1008 of the `rest_post`
// envelope (own profile edits, the friends list with remarks, remarks,
// deleting a friend, finding a user, the friend requests received) and the IM
// friend commands sent to the server (a request, accepting and declining),
// which are passed on to the other user. Profiles, remarks and requests live
// in tables of their own in the server's SQLite file; friendships and names in
// the store's.
//
// Every operation acts for the signed-in user of its token (or IM link) only:
// a body naming another user is refused.
class DevRoster
{
public:
    // The signed-in user of an IM access token, none when invalid.
    using Authenticate = std::function<std::optional<QString>(const QString &token)>;
    // Sends a command packet to a user's IM links (when online).
    using Deliver = std::function<void(const QString &toUid, const QString &fromUid, const QString &body, qint64 typeu)>;

    static constexpr qint64 kTypeuAddFriend = 5;
    static constexpr qint64 kTypeuAgreeFriend = 8;
    static constexpr qint64 kTypeuRejectFriend = 9;

    DevRoster(DevStore &store, Authenticate authenticate);

    bool open(const QString &database);
    const QString &lastError() const { return m_db.lastError(); }
    void install(FakeRestServer &rest);

    // A friend command the IM server got for the server ("0"); true when handled.
    bool handleImCommand(const QString &sender, qint64 typeu, const QString &body);

    // The user's avatar file name, after an upload.
    void setAvatar(const QString &uid, const QString &fileName);
    // The profile keys of a user record ("whatsUp", "userAvatarFileName", "user_sex").
    Json profileFields(const QString &uid);

    Deliver deliver;
    // A notice of the server in the one-to-one chat of `toUid` with `peerUid`.
    std::function<void(const QString &toUid, const QString &peerUid, const QString &text)> notice;
    std::function<void(const QString &)> log;

private:
    using Reply = FakeRestServer::Reply;
    using Envelope = FakeRestServer::Envelope;

    Reply updateProfile(const QString &me, const Json &d, bool nickname);
    Reply friendsList(const QString &me);
    Reply saveRemark(const QString &me, const Json &d);
    Reply deleteFriend(const QString &me, const Json &d);
    Reply search(const Json &d);
    Reply requests(const QString &me);

    Json userJson(const DevStore::User &u);
    bool befriend(const QString &a, const QString &b);
    void say(const QString &line) const;

    DevStore &m_store;
    Authenticate m_authenticate;
    qv::sqlite::Database m_db;
};
