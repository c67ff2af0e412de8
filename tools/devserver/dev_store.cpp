/*
 * Keeps the development server's users, friendships, groups, tokens and messages in one SQLite
 * database, through prepared statements on the shared connection m_db. open() has to run first: it
 * creates the tables and, in a new database, the starting rows that later sign-ins build on. A
 * sign-in by e-mail goes through ensureUser(), which turns an unknown address into a user with
 * friends, a group and two queued messages for takeOffline() to hand over. Relayed group messages
 * are stored by recordGroupMessage(), and only those can be marked as shared and then listed by
 * sharedItems(). Writes that belong together run in one transaction that is committed last.
 */
#include "tools/devserver/dev_store.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

using qv::sqlite::Statement;

// Ids of the seeded rows. They lie below the counters that seed() sets (100100 for users, 200100
// for groups), so the ids from nextId(), which begin at 100101 and 200101, do not collide with
// them.
const QString DevStore::kAliceUid = QStringLiteral("100001");
const QString DevStore::kBobUid = QStringLiteral("100002");
const QString DevStore::kEchoUid = QStringLiteral("100003");
const QString DevStore::kGroupId = QStringLiteral("200001");

namespace {

QString newFingerprint()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// 32 random bytes as hex: a token nobody can guess.
QString randomToken()
{
    // The buffer starts uninitialized because fillRange overwrites all of it: 32 bytes are 8 words
    // of 4 bytes. The size has to stay a multiple of 4, or the last bytes would be left unfilled.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

bool DevStore::open(const QString &path)
{
    if (!m_db.open(path))
        return false;
    if (!createSchema())
        return false;
    // SQLite reports user version 0 for a new file. The seed rows and version 1 are committed
    // together, so a seeding that breaks off leaves the version at 0 and the next open() tries it
    // again.
    if (m_db.userVersion() == 0) {
        qv::sqlite::Transaction tx(m_db);
        if (!seed() || !m_db.setUserVersion(1) || !tx.commit())
            return false;
    }
    return true;
}

bool DevStore::createSchema()
{
    // Runs on every open, which IF NOT EXISTS makes harmless. For the same reason a column added
    // here does not reach a table that already exists. The two-column primary keys and UNIQUE(gid,
    // fingerprint) are what the INSERT OR IGNORE statements below rely on to let a repeated row
    // pass as success.
    return m_db.exec("PRAGMA journal_mode=WAL;"
                     "CREATE TABLE IF NOT EXISTS users(uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
                     " nickname TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS friends(uid TEXT NOT NULL, friend_uid TEXT NOT NULL,"
                     " PRIMARY KEY(uid, friend_uid));"
                     "CREATE TABLE IF NOT EXISTS groups_(gid TEXT PRIMARY KEY, name TEXT NOT NULL,"
                     " owner_uid TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS members(gid TEXT NOT NULL, uid TEXT NOT NULL,"
                     " PRIMARY KEY(gid, uid));"
                     "CREATE TABLE IF NOT EXISTS tokens(token TEXT PRIMARY KEY, uid TEXT NOT NULL,"
                     " kind TEXT NOT NULL, expires_ms INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS provider_tokens(token TEXT PRIMARY KEY, email TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS offline(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " to_uid TEXT NOT NULL, record TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS group_messages(fingerprint TEXT PRIMARY KEY, gid TEXT NOT NULL,"
                     " record TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS shares(id INTEGER PRIMARY KEY AUTOINCREMENT, gid TEXT NOT NULL,"
                     " fingerprint TEXT NOT NULL, by_uid TEXT NOT NULL, UNIQUE(gid, fingerprint));"
                     "CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);");
}

// Runs inside the transaction of open(), so it has none of its own; a false from any step keeps
// open() from committing.
bool DevStore::seed()
{
    const QList<User> users{{kAliceUid, QStringLiteral("alice@example.org"), QStringLiteral("Alice")},
                            {kBobUid, QStringLiteral("bob@example.org"), QStringLiteral("Bob")},
                            {kEchoUid, QStringLiteral("echo@example.org"), QStringLiteral("Echo")}};
    for (const User &u : users)
        if (!insertUser(u))
            return false;
    // Comparing the uids picks each pair once and skips a user paired with itself: three users
    // give three pairs, and befriend() writes two rows for each, six in all.
    for (const User &a : users)
        for (const User &b : users)
            if (a.uid < b.uid && !befriend(a.uid, b.uid))
                return false;
    Statement g = m_db.prepare("INSERT INTO groups_(gid, name, owner_uid) VALUES(?1, ?2, ?3)");
    if (!g.bind(1, kGroupId).bind(2, QStringLiteral("Quorvex Dev")).bind(3, kAliceUid).exec())
        return false;
    for (const User &u : users)
        if (!addMember(kGroupId, u.uid))
            return false;
    // A counter holds the last id given out, not the next one, since nextId() adds one before it
    // returns the value.
    Statement c = m_db.prepare("INSERT INTO counters(name, value) VALUES('user', 100100), ('group', 200100)");
    return c.exec();
}

// A plain INSERT, so a uid or address that is already taken fails instead of being ignored. The
// address must already be trimmed and in lower case, because userByEmail() searches for that form.
bool DevStore::insertUser(const User &user)
{
    Statement s = m_db.prepare("INSERT INTO users(uid, email, nickname) VALUES(?1, ?2, ?3)");
    return s.bind(1, user.uid).bind(2, user.email).bind(3, user.nickname).exec();
}

bool DevStore::befriend(const QString &a, const QString &b)
{
    // A friendship is stored as two rows, one for each direction, so friendsOf() and areFriends()
    // need to look at the uid column only.
    Statement s = m_db.prepare("INSERT OR IGNORE INTO friends(uid, friend_uid) VALUES(?1, ?2), (?2, ?1)");
    return s.bind(1, a).bind(2, b).exec();
}

// Adding a member twice succeeds without a second row. createGroup() depends on this when the
// owner is also in the member list.
bool DevStore::addMember(const QString &gid, const QString &uid)
{
    Statement s = m_db.prepare("INSERT OR IGNORE INTO members(gid, uid) VALUES(?1, ?2)");
    return s.bind(1, gid).bind(2, uid).exec();
}

QString DevStore::nextId(const char *counter)
{
    // Adds one and reads the result in a single statement. A counter name without a row gives no
    // result and so an empty id, which callers must check before they use it.
    Statement s = m_db.prepare("UPDATE counters SET value = value + 1 WHERE name = ?1 RETURNING value");
    s.bind(1, counter);
    if (s.step() != Statement::Step::Row)
        return {};
    return QString::number(s.columnInt(0));
}

std::optional<DevStore::User> DevStore::userByUid(const QString &uid)
{
    Statement s = m_db.prepare("SELECT uid, email, nickname FROM users WHERE uid = ?1");
    s.bind(1, uid);
    if (s.step() != Statement::Step::Row)
        return std::nullopt;
    return User{s.columnText(0), s.columnText(1), s.columnText(2)};
}

std::optional<DevStore::User> DevStore::userByEmail(const QString &email)
{
    Statement s = m_db.prepare("SELECT uid, email, nickname FROM users WHERE email = ?1");
    s.bind(1, email.trimmed().toLower());
    if (s.step() != Statement::Step::Row)
        return std::nullopt;
    return User{s.columnText(0), s.columnText(1), s.columnText(2)};
}

bool DevStore::isAddress(const QString &email)
{
    static const QRegularExpression address(QStringLiteral(
        "^[\\p{L}\\p{M}\\p{N}!#$%&'*+/=?^_`{|}~-]+(?:\\.[\\p{L}\\p{M}\\p{N}!#$%&'*+/=?^_`{|}~-]+)*"
        "@[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?(?:\\.[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)+$"));
    return address.match(email.trimmed()).hasMatch();
}

std::optional<DevStore::User> DevStore::ensureUser(const QString &email)
{
    const QString address = email.trimmed().toLower();
    if (!isAddress(address))
        return std::nullopt;
    // A known address returns here, before anything is written, so the friends, the group and the
    // welcome are set up only at the first sign-in.
    if (std::optional<User> known = userByEmail(address))
        return known;
    // The new id, the user, the friendships, the membership and the welcome are one unit. Each
    // failure below returns before commit(), so no half-made user is committed.
    qv::sqlite::Transaction tx(m_db);
    User user;
    user.uid = nextId("user");
    user.email = address;
    user.nickname = address.section(QLatin1Char('@'), 0, 0).left(20);
    if (user.uid.isEmpty() || !insertUser(user))
        return std::nullopt;
    // Links the new user to the three seeded users. Two users who both signed up later are not
    // linked by this loop.
    for (const QString &peer : {kAliceUid, kBobUid, kEchoUid})
        if (!befriend(user.uid, peer))
            return std::nullopt;
    if (!addMember(kGroupId, user.uid) || !welcome(user) || !tx.commit())
        return std::nullopt;
    return user;
}

bool DevStore::welcome(const User &user)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The two records are dated 60 and 30 seconds back, so they lie in the past and their times
    // agree with the order in which they are queued. Only the offline queue gets them: the group
    // greeting is not in group_messages, so markShared() does not find it.
    const Json hello = offlineRecord(kEchoUid, QStringLiteral("Echo"), user.uid, std::nullopt, 0,
                                     QStringLiteral("Hi %1, I answer every message you send me.").arg(user.nickname),
                                     newFingerprint(), now - 60000);
    const Json greeting = offlineRecord(kAliceUid, QStringLiteral("Alice"), user.uid, group(kGroupId), 0,
                                        QStringLiteral("Welcome to the group, %1!").arg(user.nickname),
                                        newFingerprint(), now - 30000);
    return queueOffline(user.uid, hello) && queueOffline(user.uid, greeting);
}

QList<DevStore::User> DevStore::friendsOf(const QString &uid)
{
    QList<User> out;
    // The join leaves out a friend row whose user does not exist. The order is by uid as text.
    Statement s = m_db.prepare("SELECT u.uid, u.email, u.nickname FROM friends f JOIN users u ON u.uid = f.friend_uid"
                               " WHERE f.uid = ?1 ORDER BY u.uid");
    s.bind(1, uid);
    while (s.step() == Statement::Step::Row)
        out.append(User{s.columnText(0), s.columnText(1), s.columnText(2)});
    return out;
}

bool DevStore::areFriends(const QString &a, const QString &b)
{
    Statement s = m_db.prepare("SELECT 1 FROM friends WHERE uid = ?1 AND friend_uid = ?2");
    s.bind(1, a).bind(2, b);
    return s.step() == Statement::Step::Row;
}

QList<DevStore::Group> DevStore::groupsOf(const QString &uid)
{
    // Stays empty for a user without memberships and for an unknown uid alike; the caller cannot
    // tell the two apart.
    QList<Group> out;
    Statement s = m_db.prepare("SELECT g.gid, g.name, g.owner_uid FROM members m JOIN groups_ g ON g.gid = m.gid"
                               " WHERE m.uid = ?1 ORDER BY g.gid");
    s.bind(1, uid);
    while (s.step() == Statement::Step::Row)
        out.append(Group{s.columnText(0), s.columnText(1), s.columnText(2)});
    return out;
}

std::optional<DevStore::Group> DevStore::group(const QString &gid)
{
    Statement s = m_db.prepare("SELECT gid, name, owner_uid FROM groups_ WHERE gid = ?1");
    s.bind(1, gid);
    if (s.step() != Statement::Step::Row)
        return std::nullopt;
    return Group{s.columnText(0), s.columnText(1), s.columnText(2)};
}

QStringList DevStore::membersOf(const QString &gid)
{
    QStringList out;
    Statement s = m_db.prepare("SELECT uid FROM members WHERE gid = ?1 ORDER BY uid");
    s.bind(1, gid);
    while (s.step() == Statement::Step::Row)
        out.append(s.columnText(0));
    return out;
}

bool DevStore::isMember(const QString &gid, const QString &uid)
{
    Statement s = m_db.prepare("SELECT 1 FROM members WHERE gid = ?1 AND uid = ?2");
    s.bind(1, gid).bind(2, uid);
    return s.step() == Statement::Step::Row;
}

std::optional<DevStore::Group> DevStore::createGroup(const QString &ownerUid, const QStringList &memberUids,
                                                     const QString &name)
{
    qv::sqlite::Transaction tx(m_db);
    // The id is drawn inside the transaction, so the counter step and the group are committed
    // together.
    Group g{nextId("group"), name, ownerUid};
    if (g.gid.isEmpty())
        return std::nullopt;
    Statement s = m_db.prepare("INSERT INTO groups_(gid, name, owner_uid) VALUES(?1, ?2, ?3)");
    if (!s.bind(1, g.gid).bind(2, g.name).bind(3, g.ownerUid).exec() || !addMember(g.gid, ownerUid))
        return std::nullopt;
    // A uid that belongs to no user is skipped and does not fail the group; only a failed insert
    // does. Repeated uids are harmless because of addMember().
    for (const QString &uid : memberUids)
        if (userByUid(uid) && !addMember(g.gid, uid))
            return std::nullopt;
    if (!tx.commit())
        return std::nullopt;
    return g;
}

QString DevStore::issueToken(const QString &uid, const QString &kind, qint64 expiresMs, const QString &prefix)
{
    // The prefix becomes part of the stored key, so later lookups need the whole text that is
    // returned here. expiresMs is a point in time, not a duration.
    const QString token = prefix + randomToken();
    Statement s = m_db.prepare("INSERT INTO tokens(token, uid, kind, expires_ms) VALUES(?1, ?2, ?3, ?4)");
    if (!s.bind(1, token).bind(2, uid).bind(3, kind).bind(4, expiresMs).exec())
        return {};
    return token;
}

std::optional<QString> DevStore::uidOfToken(const QString &token, const QString &kind, qint64 nowMs)
{
    if (token.isEmpty())
        return std::nullopt;
    // The kind has to match too, so a refresh token does not pass as an access token. The expiry
    // time itself is already too late: a token that expires at 1000 is valid at 999 and not at
    // 1000.
    Statement s = m_db.prepare("SELECT uid FROM tokens WHERE token = ?1 AND kind = ?2 AND expires_ms > ?3");
    s.bind(1, token).bind(2, kind).bind(3, nowMs);
    if (s.step() != Statement::Step::Row)
        return std::nullopt;
    return s.columnText(0);
}

bool DevStore::consumeToken(const QString &token, const QString &kind)
{
    Statement s = m_db.prepare("DELETE FROM tokens WHERE token = ?1 AND kind = ?2");
    // One changed row shows that this very call removed the token, so a second attempt with the
    // same token returns false. Expiry is not looked at here; uidOfToken() does that.
    return s.bind(1, token).bind(2, kind).exec() && m_db.changes() == 1;
}

void DevStore::rememberProviderToken(const QString &token, const QString &email)
{
    // A token that is already known moves to the new address instead of failing on its primary
    // key.
    Statement s = m_db.prepare("INSERT OR REPLACE INTO provider_tokens(token, email) VALUES(?1, ?2)");
    s.bind(1, token).bind(2, email.trimmed().toLower()).exec();
}

std::optional<QString> DevStore::emailOfProviderToken(const QString &token)
{
    Statement s = m_db.prepare("SELECT email FROM provider_tokens WHERE token = ?1");
    s.bind(1, token);
    if (s.step() != Statement::Step::Row)
        return std::nullopt;
    return s.columnText(0);
}

QStringList DevStore::providerTokens()
{
    QStringList out;
    Statement s = m_db.prepare("SELECT token FROM provider_tokens");
    while (s.step() == Statement::Step::Row)
        out.append(s.columnText(0));
    return out;
}

bool DevStore::queueOffline(const QString &toUid, const Json &record)
{
    Statement s = m_db.prepare("INSERT INTO offline(to_uid, record) VALUES(?1, ?2)");
    // The record is stored as JSON text. The growing row id, not the time inside the record, sets
    // the order in which takeOffline() returns it.
    return s.bind(1, toUid).bind(2, QString::fromStdString(qv::json::dump(record))).exec();
}

QList<Json> DevStore::takeOffline(const QString &uid)
{
    QList<Json> out;
    // Reading and deleting share one transaction, so the rows deleted are the rows that were read.
    qv::sqlite::Transaction tx(m_db);
    {
        // The inner block ends the SELECT statement before the DELETE and the commit run.
        Statement s = m_db.prepare("SELECT record FROM offline WHERE to_uid = ?1 ORDER BY id");
        s.bind(1, uid);
        while (s.step() == Statement::Step::Row) {
            // Text that does not parse is left out of the answer but deleted with the rest, so one
            // bad record cannot hold up the queue.
            if (std::optional<Json> record = qv::json::parse(s.columnText(0)))
                out.append(*record);
        }
    }
    Statement d = m_db.prepare("DELETE FROM offline WHERE to_uid = ?1");
    // If the delete or the commit fails, the caller gets nothing. Handing out records that are
    // still stored would deliver them a second time later.
    if (!d.bind(1, uid).exec() || !tx.commit())
        return {};
    return out;
}

int DevStore::offlineCount(const QString &uid)
{
    Statement s = m_db.prepare("SELECT COUNT(*) FROM offline WHERE to_uid = ?1");
    s.bind(1, uid);
    // Counts stored rows without reading them, so a record takeOffline() would leave out still
    // counts. A failed query gives 0.
    return s.step() == Statement::Step::Row ? int(s.columnInt(0)) : 0;
}

Json DevStore::offlineRecord(const QString &fromUid, const QString &fromNick, const QString &toUid,
                             const std::optional<Group> &group, int msgType, const QString &content,
                             const QString &fingerprint, qint64 timeMs)
{
    Json r = Json::object();
    r["user_uid"] = qv::json::utf8(fromUid);
    // Either the peer or the group is filled in: a group message has an empty friend_user_uid and
    // a group_id, a direct one has its receiver and a null group_id.
    r["friend_user_uid"] = qv::json::utf8(group ? QString() : toUid);
    r["group_id"] = group ? Json(qv::json::utf8(group->gid)) : Json(nullptr);
    if (group)
        r["group_name"] = qv::json::utf8(group->name);
    // Chat type, message type and time are written as strings, not numbers: type 0 at
    // 1700000000000 becomes "0" and "1700000000000".
    r["chat_type"] = group ? "2" : "0";
    r["msg_type"] = std::to_string(msgType);
    r["msg_content"] = qv::json::utf8(content);
    r["fingerprint"] = qv::json::utf8(fingerprint);
    r["nickName"] = qv::json::utf8(fromNick);
    r["history_time2"] = std::to_string(timeMs);
    if (group)
        r["parent_fp"] = qv::json::utf8(fingerprint);
    return r;
}

bool DevStore::recordGroupMessage(const QString &gid, const Json &record)
{
    // The fingerprint alone is the key, across all groups. A message relayed twice keeps its first
    // record and still returns true.
    Statement s = m_db.prepare("INSERT OR IGNORE INTO group_messages(fingerprint, gid, record) VALUES(?1, ?2, ?3)");
    return s.bind(1, qv::json::text(record, {"fingerprint"}))
        .bind(2, gid)
        .bind(3, QString::fromStdString(qv::json::dump(record)))
        .exec();
}

bool DevStore::markShared(const QString &gid, const QString &fingerprint, const QString &byUid)
{
    // The gid is checked along with the fingerprint, so a message of one group cannot be shared in
    // another.
    Statement known = m_db.prepare("SELECT 1 FROM group_messages WHERE fingerprint = ?1 AND gid = ?2");
    known.bind(1, fingerprint).bind(2, gid);
    if (known.step() != Statement::Step::Row)
        return false;
    // Sharing again succeeds but changes nothing: the first sharer and the first id stay.
    Statement s = m_db.prepare("INSERT OR IGNORE INTO shares(gid, fingerprint, by_uid) VALUES(?1, ?2, ?3)");
    return s.bind(1, gid).bind(2, fingerprint).bind(3, byUid).exec();
}

bool DevStore::unmarkShared(const QString &gid, const QString &fingerprint)
{
    Statement s = m_db.prepare("DELETE FROM shares WHERE gid = ?1 AND fingerprint = ?2");
    // Returns false when there was no such share. A message shared again after this gets a new,
    // higher id and so moves to the front of sharedItems().
    return s.bind(1, gid).bind(2, fingerprint).exec() && m_db.changes() > 0;
}

Json DevStore::sharedItems(const QString &gid, int msgType, qint64 beforeId, int count)
{
    Json out = Json::array();
    Statement s = m_db.prepare("SELECT s.id, m.record FROM shares s JOIN group_messages m ON m.fingerprint = s.fingerprint"
                               " WHERE s.gid = ?1 AND (?2 = 0 OR s.id < ?2) ORDER BY s.id DESC");
    s.bind(1, gid).bind(2, beforeId);
    // The limit is counted here and not in SQL, because the type is known only after the record is
    // parsed and skipped rows must not use up the count. With count 2 and type 1, shares 9 (type
    // 1), 8 (type 0) and 7 (type 1) give 9 and 7; a beforeId of 7 then continues the list.
    while (int(out.size()) < count && s.step() == Statement::Step::Row) {
        const std::optional<Json> record = qv::json::parse(s.columnText(1));
        if (!record)
            continue;
        if (msgType >= 0 && qv::json::text(*record, {"msg_type"}) != QString::number(msgType))
            continue;
        // Some keys change their names on the way: history_time2 becomes msg_time2 and nickName
        // becomes nickname. A recorded message has to carry the keys read here, which are among
        // those offlineRecord() writes.
        Json item = Json::object();
        item["material_id"] = std::to_string(s.columnInt(0));
        item["src_uid"] = (*record)["user_uid"];
        item["msg_type"] = (*record)["msg_type"];
        item["msg_content"] = (*record)["msg_content"];
        item["msg_time2"] = (*record)["history_time2"];
        item["fingerprint"] = (*record)["fingerprint"];
        item["parent_fp"] = (*record)["fingerprint"];
        item["nickname"] = (*record)["nickName"];
        out.push_back(item);
    }
    return out;
}
