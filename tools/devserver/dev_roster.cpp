/*
 * Answers the roster requests of the REST server (profiles, friends, remarks, search, friend
 * requests) and the friend commands that come in over IM. install() puts one token check before
 * the REST handlers, which then work with the uid the token gave. handleImCommand() stores a
 * friend request that requests() lists later, and turns an accepted one into the rows of the
 * friends table. The roster_* tables are created by open(), but users and friends are not, so the
 * database has to hold those already, and open() must succeed before a handler runs.
 */
#include "tools/devserver/dev_roster.h"

#include <QDateTime>

using qv::sqlite::Statement;

namespace {

FakeRestServer::Reply devRosterOk(const Json &returnValue)
{
    return FakeRestServer::envelopeReply(true, returnValue);
}

// The value goes out as JSON text inside the envelope, so the client parses it a second time.
// Lists and user records are sent this way; the plain "0" and "1" results use devRosterOk().
FakeRestServer::Reply devRosterOkText(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

// Given both for a missing token and for one that is not recognised, so the client cannot tell the
// two apart.
FakeRestServer::Reply devRosterUnauthorised()
{
    return FakeRestServer::envelopeReply(false, "token invalid", 1);
}

// The envelope's "newData", decoded when it is JSON text.
Json newData(const FakeRestServer::Envelope &e)
{
    if (std::optional<Json> parsed = e.newDataJson())
        return *parsed;
    // Text that does not parse is handed on as a JSON string, so the handlers get a value either
    // way.
    return Json(qv::json::utf8(e.newData));
}

// The server's notice in the chat of two users who just became friends (the
// client shows it in the reader's language).
const QString kFriendsNowNotice = QStringLiteral("你们已经是好友了，现在可以好友模式聊天了。");

qint64 devRosterNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

DevRoster::DevRoster(DevStore &store, Authenticate authenticate)
    : m_store(store), m_authenticate(std::move(authenticate))
{
}

void DevRoster::say(const QString &line) const
{
    if (log)
        log(line);
}

// False when the database cannot be opened or a table cannot be created. Tables that exist are
// left alone, so their rows survive a restart.
bool DevRoster::open(const QString &database)
{
    if (!m_db.open(database))
        return false;
    // With the busy timeout a statement waits up to 5 seconds for another connection's lock
    // instead of failing at once. The two-column primary keys allow one remark per owner and
    // friend and one request per direction; the ON CONFLICT clauses further down depend on them.
    return m_db.exec("PRAGMA busy_timeout=5000;"
                     "CREATE TABLE IF NOT EXISTS roster_profiles(uid TEXT PRIMARY KEY, whats_up TEXT,"
                     " avatar TEXT, sex TEXT);"
                     "CREATE TABLE IF NOT EXISTS roster_remarks(owner_uid TEXT NOT NULL, friend_uid TEXT NOT NULL,"
                     " remark TEXT NOT NULL, mobile TEXT NOT NULL, more_desc TEXT NOT NULL,"
                     " PRIMARY KEY(owner_uid, friend_uid));"
                     "CREATE TABLE IF NOT EXISTS roster_requests(from_uid TEXT NOT NULL, to_uid TEXT NOT NULL,"
                     " greeting TEXT, time_ms INTEGER NOT NULL, PRIMARY KEY(from_uid, to_uid));");
}

void DevRoster::install(FakeRestServer &rest)
{
    // Wraps a handler so that it runs only for a known token. The handler is captured by value
    // because the wrapper outlives this call; `this` is captured too, so the roster must live as
    // long as the routes are used.
    const auto authed = [this](auto handler) {
        return [this, handler](const Envelope &e) -> Reply {
            // Checked first because get<std::string>() throws on a token of another type.
            if (!e.token.is_string())
                return devRosterUnauthorised();
            const std::optional<QString> me = m_authenticate(qv::json::qstr(e.token.get<std::string>()));
            if (!me)
                return devRosterUnauthorised();
            return handler(*me, newData(e));
        };
    };
    rest.onEnvelope(1008, 1, 8, authed([this](const QString &me, const Json &d) { return updateProfile(me, d, true); }));
    rest.onEnvelope(1008, 1, 22, authed([this](const QString &me, const Json &d) { return updateProfile(me, d, false); }));
    rest.onEnvelope(1008, 2, 7, authed([this](const QString &me, const Json &) { return friendsList(me); }));
    rest.onEnvelope(1008, 2, 8, authed([this](const QString &me, const Json &d) { return saveRemark(me, d); }));
    // The caller's uid is dropped here, but a valid token is still required.
    rest.onEnvelope(1008, 3, 8, authed([this](const QString &, const Json &d) { return search(d); }));
    rest.onEnvelope(1008, 4, 7, authed([this](const QString &me, const Json &) { return requests(me); }));
    rest.onEnvelope(1008, 5, 7, authed([this](const QString &me, const Json &d) { return deleteFriend(me, d); }));
}

Json DevRoster::profileFields(const QString &uid)
{
    // The three keys are set to null first, so they are present even for a user without a profile
    // row.
    Json o = Json::object();
    o["whatsUp"] = nullptr;
    o["userAvatarFileName"] = nullptr;
    o["user_sex"] = nullptr;
    Statement s = m_db.prepare("SELECT whats_up, avatar, sex FROM roster_profiles WHERE uid = ?1");
    s.bind(1, uid);
    if (s.step() == Statement::Step::Row) {
        if (!s.isNull(0))
            o["whatsUp"] = qv::json::utf8(s.columnText(0));
        if (!s.isNull(1))
            o["userAvatarFileName"] = qv::json::utf8(s.columnText(1));
        if (!s.isNull(2))
            o["user_sex"] = qv::json::utf8(s.columnText(2));
    }
    return o;
}

void DevRoster::setAvatar(const QString &uid, const QString &fileName)
{
    // Only the avatar column is updated on conflict, so a stored status text and sex are kept.
    Statement s = m_db.prepare("INSERT INTO roster_profiles(uid, avatar) VALUES(?1, ?2)"
                               " ON CONFLICT(uid) DO UPDATE SET avatar = excluded.avatar");
    if (!s.bind(1, uid).bind(2, fileName).exec())
        say(QStringLiteral("avatar of %1 not kept: %2").arg(uid, m_db.lastError()));
}

Json DevRoster::userJson(const DevStore::User &u)
{
    Json o = Json::object();
    o["user_uid"] = qv::json::utf8(u.uid);
    o["nickname"] = qv::json::utf8(u.nickname);
    o["user_mail"] = qv::json::utf8(u.email);
    const Json profile = profileFields(u.uid);
    for (auto it = profile.begin(); it != profile.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// Serves two jobs: with `nickname` set it stores name and sex, otherwise the status text. A
// refusal is a successful envelope carrying "0", so the client must look at the value.
DevRoster::Reply DevRoster::updateProfile(const QString &me, const Json &d, bool nickname)
{
    if (qv::json::text(d, {"uid"}) != me)
        return devRosterOk("0");
    if (nickname) {
        const QString name = qv::json::text(d, {"nickName"}).trimmed();
        // The length is in UTF-16 units after trimming: 20 letters pass, while 11 emoji of two
        // units each count as 22 and are refused.
        if (name.isEmpty() || name.size() > 20)
            return devRosterOk("0");
        Statement s = m_db.prepare("UPDATE users SET nickname = ?2 WHERE uid = ?1");
        Statement sex = m_db.prepare("INSERT INTO roster_profiles(uid, sex) VALUES(?1, ?2)"
                                     " ON CONFLICT(uid) DO UPDATE SET sex = excluded.sex");
        if (!s.bind(1, me).bind(2, name).exec() || !sex.bind(1, me).bind(2, qv::json::text(d, {"sex"}, "1")).exec())
            return devRosterOk("0");
        say(QStringLiteral("%1 is now called %2").arg(me, name));
        return devRosterOk("1");
    }
    const QString text = qv::json::text(d, {"whats_up"}).trimmed();
    // Unlike the nickname, an empty text is accepted, which lets a user clear it.
    if (text.size() > 50)
        return devRosterOk("0");
    Statement s = m_db.prepare("INSERT INTO roster_profiles(uid, whats_up) VALUES(?1, ?2)"
                               " ON CONFLICT(uid) DO UPDATE SET whats_up = excluded.whats_up");
    return s.bind(1, me).bind(2, text).exec() ? devRosterOk("1") : devRosterOk("0");
}

DevRoster::Reply DevRoster::friendsList(const QString &me)
{
    Json list = Json::array();
    const QList<DevStore::User> friends = m_store.friendsOf(me);
    for (const DevStore::User &u : friends) {
        Json f = userJson(u);
        // Looks up only what the caller wrote about the friend, never the reverse. Without a row
        // the three remark keys are left out rather than set to null.
        Statement s = m_db.prepare("SELECT remark, mobile, more_desc FROM roster_remarks"
                                   " WHERE owner_uid = ?1 AND friend_uid = ?2");
        s.bind(1, me).bind(2, u.uid);
        if (s.step() == Statement::Step::Row) {
            f["friendRemark"] = qv::json::utf8(s.columnText(0));
            f["friendMobileNum"] = qv::json::utf8(s.columnText(1));
            f["friendMoreDesc"] = qv::json::utf8(s.columnText(2));
        }
        list.push_back(f);
    }
    return devRosterOkText(list);
}

DevRoster::Reply DevRoster::saveRemark(const QString &me, const Json &d)
{
    const QString friendUid = qv::json::text(d, {"friend_user_uid"});
    if (qv::json::text(d, {"user_uid"}) != me || !m_store.areFriends(me, friendUid))
        return devRosterOk("0");
    // Overlong fields are cut, not refused: a remark of 25 characters keeps its first 20. The
    // upsert below replaces all three columns, so a request must repeat the values it wants to
    // keep.
    const QString remark = qv::json::text(d, {"remark"}).left(20);
    const QString mobile = qv::json::text(d, {"mobile_num"}).left(20);
    const QString desc = qv::json::text(d, {"more_desc"}).left(100);
    Statement s = m_db.prepare("INSERT INTO roster_remarks(owner_uid, friend_uid, remark, mobile, more_desc)"
                               " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(owner_uid, friend_uid) DO UPDATE SET"
                               " remark = excluded.remark, mobile = excluded.mobile, more_desc = excluded.more_desc");
    if (!s.bind(1, me).bind(2, friendUid).bind(3, remark).bind(4, mobile).bind(5, desc).exec())
        return devRosterOk("0");
    say(QStringLiteral("%1 saved a remark for %2").arg(me, friendUid));
    return devRosterOk("1");
}

DevRoster::Reply DevRoster::deleteFriend(const QString &me, const Json &d)
{
    const QString friendUid = qv::json::text(d, {"friend_uid"});
    if (qv::json::text(d, {"local_uid"}) != me || !m_store.areFriends(me, friendUid))
        return devRosterOk("0");
    // A friendship is two rows, one per direction, and both go together with the remarks of both
    // sides. commit() stands last in the chain, so it is reached only when both deletes succeeded.
    qv::sqlite::Transaction tx(m_db);
    Statement f = m_db.prepare("DELETE FROM friends WHERE (uid = ?1 AND friend_uid = ?2) OR (uid = ?2 AND friend_uid = ?1)");
    Statement r = m_db.prepare("DELETE FROM roster_remarks WHERE (owner_uid = ?1 AND friend_uid = ?2)"
                               " OR (owner_uid = ?2 AND friend_uid = ?1)");
    if (!f.bind(1, me).bind(2, friendUid).exec() || !r.bind(1, me).bind(2, friendUid).exec() || !tx.commit())
        return devRosterOk("0");
    say(QStringLiteral("%1 deleted the friend %2").arg(me, friendUid));
    return devRosterOk("1");
}

DevRoster::Reply DevRoster::search(const Json &d)
{
    const bool mail = qv::json::text(d, {"use_mail"}) == QLatin1String("1");
    const std::optional<DevStore::User> u =
        mail ? m_store.userByEmail(qv::json::text(d, {"friend_mail"}).trimmed().toLower())
             : m_store.userByUid(qv::json::text(d, {"friend_uid"}).trimmed());
    return u ? devRosterOkText(userJson(*u)) : devRosterOk(nullptr);
}

DevRoster::Reply DevRoster::requests(const QString &me)
{
    Json list = Json::array();
    Statement s = m_db.prepare("SELECT from_uid, greeting, time_ms FROM roster_requests WHERE to_uid = ?1"
                               " ORDER BY time_ms DESC");
    s.bind(1, me);
    while (s.step() == Statement::Step::Row) {
        const std::optional<DevStore::User> from = m_store.userByUid(s.columnText(0));
        // A request whose sender has no account is skipped in the list, but its row stays.
        if (!from)
            continue;
        Json r = userJson(*from);
        r["ex1"] = s.isNull(1) ? Json(nullptr) : Json(qv::json::utf8(s.columnText(1)));
        // The time in milliseconds is sent as decimal text, not as a number.
        r["ex10"] = std::to_string(s.columnInt(2));
        list.push_back(r);
    }
    return devRosterOkText(list);
}

// Writes both directions in one statement. OR IGNORE passes over a row that would break a
// uniqueness constraint instead of failing the whole insert.
bool DevRoster::befriend(const QString &a, const QString &b)
{
    Statement s = m_db.prepare("INSERT OR IGNORE INTO friends(uid, friend_uid) VALUES(?1, ?2), (?2, ?1)");
    return s.bind(1, a).bind(2, b).exec();
}

// The result says whether the command was a friend command, not whether it worked: dropped and
// failed ones also return true, and only other types return false.
bool DevRoster::handleImCommand(const QString &sender, qint64 typeu, const QString &body)
{
    if (typeu != kTypeuAddFriend && typeu != kTypeuAgreeFriend && typeu != kTypeuRejectFriend)
        return false;
    const std::optional<Json> d = qv::json::parseObject(body);
    if (!d || qv::json::text(*d, {"localUserUid"}) != sender) {
        say(QStringLiteral("IM friend command of %1 naming another user dropped").arg(sender));
        return true;
    }
    if (typeu == kTypeuAddFriend) {
        const QString to = qv::json::text(*d, {"friendUserUid"});
        // Requests to oneself, to an unknown user or to a friend are ignored without an answer.
        if (to == sender || !m_store.userByUid(to) || m_store.areFriends(sender, to))
            return true;
        const std::optional<QString> greeting = qv::json::optText(*d, {"desc"});
        // Asking again replaces greeting and time instead of adding a row, so the request moves up
        // in the list of requests().
        Statement s = m_db.prepare("INSERT INTO roster_requests(from_uid, to_uid, greeting, time_ms) VALUES(?1, ?2, ?3, ?4)"
                                   " ON CONFLICT(from_uid, to_uid) DO UPDATE SET greeting = excluded.greeting,"
                                   " time_ms = excluded.time_ms");
        if (!s.bind(1, sender).bind(2, to).bind(3, greeting).bind(4, devRosterNowMs()).exec())
            return true;
        say(QStringLiteral("friend request %1 -> %2").arg(sender, to));
        // Passed on only after the row is stored, so a recipient who then loads the requests finds
        // it.
        if (deliver)
            deliver(to, sender, body, typeu);
        return true;
    }
    // Accepting or declining a request that `src` sent to the sender.
    const QString src = qv::json::text(*d, {"srcUserUid"});
    {
        // Only the one who was asked can answer: if A asked B, B's answer finds the row A -> B,
        // while A naming B as the source finds none. The inner scope ends this SELECT before the
        // transaction begins.
        Statement pending = m_db.prepare("SELECT 1 FROM roster_requests WHERE from_uid = ?1 AND to_uid = ?2");
        pending.bind(1, src).bind(2, sender);
        if (pending.step() != Statement::Step::Row)
            return true;
    }
    qv::sqlite::Transaction tx(m_db);
    // Clears both directions, so when A and B had asked each other, one answer settles both
    // requests.
    Statement clear = m_db.prepare("DELETE FROM roster_requests WHERE (from_uid = ?1 AND to_uid = ?2)"
                                   " OR (from_uid = ?2 AND to_uid = ?1)");
    // befriend() runs on the same connection, so the new friendship and the removed request are
    // committed together. Declining skips it and only clears.
    if (!clear.bind(1, src).bind(2, sender).exec() || (typeu == kTypeuAgreeFriend && !befriend(src, sender))
        || !tx.commit())
        return true;
    say(typeu == kTypeuAgreeFriend ? QStringLiteral("%1 and %2 are friends now").arg(src, sender)
                                   : QStringLiteral("%1 declined the request of %2").arg(sender, src));
    if (deliver)
        deliver(src, sender, body, typeu);
    // The asker is told in a chat with the new friend, opened by the server's
    // notice.
    if (typeu == kTypeuAgreeFriend && notice)
        notice(src, sender, kFriendsNowNotice);
    return true;
}
