/*
 * Serves group requests arriving as REST envelopes and answers them from two SQLite connections to
 * one file: the store's, read for groups, users and membership, and this class's own, used for
 * settings, admins, aliases and most writes. open() has to succeed before any request is handled,
 * and install() routes the requests to handle(), which turns the token into a uid, unpacks the
 * payload and picks a handler. Handlers take the caller's uid from the token and compare it with
 * the operator named in the payload where there is one. Changes are written first; the log line
 * and chat notice follow.
 */
#include "tools/devserver/dev_groups.h"

#include "tools/devserver/dev_store.h"

#include <QDateTime>

#include <algorithm>

using qv::sqlite::Statement;

namespace {

// Wraps a result code in a successful envelope. Refusals such as "2" or "4" travel this way too,
// so the client has to read the text and not just the success flag.
FakeRestServer::Reply answer(const char *text)
{
    return FakeRestServer::envelopeReply(true, text);
}

// An unsuccessful reply: the client reads it as no answer.
FakeRestServer::Reply noAnswer()
{
    return FakeRestServer::envelopeReply(false, "refused");
}

// The value is dumped to a string first, so the envelope carries JSON as text and the client
// parses it a second time.
FakeRestServer::Reply devGroupsOkText(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

// Accepts the payload either as a nested object or as a string holding JSON: "{\"gid\":\"7\"}" and
// {"gid":"7"} give the same result. A missing payload or an unparsable string becomes an empty
// object, so handlers always have something to look fields up in.
Json newDataOf(const FakeRestServer::Envelope &e)
{
    if (const Json *d = qv::json::find(e.body, {"newData"})) {
        if (d->is_string()) {
            if (std::optional<Json> parsed = qv::json::parse(qv::json::qstr(d->get<std::string>())))
                return *parsed;
            return Json::object();
        }
        return *d;
    }
    return Json::object();
}

// The uids of a members list: [[gid, uid, nickname], ...].
QStringList memberUids(const Json &d)
{
    // Entries of the wrong shape are dropped silently: [["7","u1","Ann"],["7"]] gives just u1. The
    // gid inside an entry is not read; callers use the one from the request itself. Duplicates
    // stay in the list.
    QStringList out;
    const Json *list = qv::json::find(d, {"members"});
    if (!list || !list->is_array())
        return out;
    for (const Json &entry : *list) {
        if (entry.is_array() && entry.size() >= 2 && entry[1].is_string())
            out.append(qv::json::qstr(entry[1].get<std::string>()));
    }
    return out;
}

} // namespace

// The store is kept by reference, so it has to outlive this object.
DevGroups::DevGroups(DevStore &store, Authenticate authenticate)
    : m_store(store), m_authenticate(std::move(authenticate))
{
}

DevGroups::~DevGroups() = default;

void DevGroups::say(const QString &line) const
{
    // The hook is optional, and calling an empty std::function would throw.
    if (log)
        log(line);
}

// Falls back from alias to nickname to the bare uid, so a notice has some name even for a uid the
// store does not know. An empty alias counts as none.
QString DevGroups::nameIn(const QString &gid, const QString &uid)
{
    const QString alias = aliasOf(gid, uid);
    if (!alias.isEmpty())
        return alias;
    const std::optional<DevStore::User> u = m_store.userByUid(uid);
    return u ? u->nickname : uid;
}

// Keeps the order of the uids given, so Ann and Bob come out as "Ann、Bob".
QString DevGroups::namesIn(const QString &gid, const QStringList &uids)
{
    QStringList names;
    for (const QString &uid : uids)
        names.append(nameIn(gid, uid));
    return names.join(QStringLiteral("、"));
}

// Does nothing when no `tell` hook is set. Handlers call it after their write has succeeded, so
// the hook sees the new state and a failed change is not announced.
void DevGroups::tellGroup(const QString &gid, const QString &operatorUid, const QString &text,
                          const QStringList &alsoTo)
{
    if (tell)
        tell(gid, operatorUid, text, alsoTo);
}

// The busy timeout makes this connection wait up to five seconds for a lock held by another one on
// the same file, where it would otherwise fail at once. IF NOT EXISTS keeps the rows of an earlier
// run. The tables groups_, members and shares are used below but not created here, so they must
// already exist when requests arrive.
bool DevGroups::open(const QString &database)
{
    if (!m_db.open(database))
        return false;
    return m_db.exec("PRAGMA busy_timeout=5000;"
                     "CREATE TABLE IF NOT EXISTS group_settings(gid TEXT PRIMARY KEY, notice TEXT NOT NULL DEFAULT '',"
                     " notice_uid TEXT NOT NULL DEFAULT '', notice_ms INTEGER NOT NULL DEFAULT 0,"
                     " mute_all INTEGER NOT NULL DEFAULT 0, no_add_friend INTEGER NOT NULL DEFAULT 0,"
                     " retention_days INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE IF NOT EXISTS group_admins(gid TEXT NOT NULL, uid TEXT NOT NULL,"
                     " PRIMARY KEY(gid, uid));"
                     "CREATE TABLE IF NOT EXISTS group_aliases(gid TEXT NOT NULL, uid TEXT NOT NULL,"
                     " alias TEXT NOT NULL, PRIMARY KEY(gid, uid));");
}

// The handlers capture `this`, so this object has to stay alive as long as the server may call
// them. `action` is captured by value because the loop variable is gone by then. A new action
// needs both an entry here and a case in handle().
void DevGroups::install(FakeRestServer &rest)
{
    for (const int action : {8, 9})
        rest.onEnvelope(1016, 25, action, [this, action](const Envelope &e) { return handle(e, 25, action); });
    for (const int action : {8, 9, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32})
        rest.onEnvelope(1016, 24, action, [this, action](const Envelope &e) { return handle(e, 24, action); });
}

DevGroups::Reply DevGroups::handle(const Envelope &e, int job, int action)
{
    // A token that is not a string is treated like an invalid one, without asking the
    // authenticator. Both end in the "token invalid" reply, the one refusal here that passes an
    // explicit code.
    const std::optional<QString> me =
        e.token.is_string() ? m_authenticate(qv::json::qstr(e.token.get<std::string>())) : std::nullopt;
    if (!me)
        return FakeRestServer::envelopeReply(false, "token invalid", 1);
    const Json d = newDataOf(e);
    // Job 25 is registered for actions 8 and 9 alone, so whatever is not 8 is the member query.
    // The same numbers mean rename and alias under job 24, which is why the job is tested first.
    if (job == 25)
        return action == 8 ? info(*me, d) : members(*me, d);
    switch (action) {
    case 8:
        return rename(*me, d);
    case 9:
        return alias(*me, d);
    case 22:
        return notice(*me, d);
    case 23:
        return remove(*me, d);
    case 24:
        return invite(*me, d);
    case 25:
        return transfer(*me, d);
    case 26:
        return dismiss(*me, d);
    case 27:
        // The column and the request key are passed separately because they can differ, as they do
        // for retention_days below. The last argument says whether admins are shut out; mute_all
        // is the one setting they may change.
        return setting(*me, d, "no_add_friend", "no_add_friend", true);
    case 28:
        return share(*me, d, true);
    case 29:
        return share(*me, d, false);
    case 30:
        return setting(*me, d, "retention_days", "msg_retention_days", true);
    case 31:
        return setting(*me, d, "mute_all", "mute_all", false);
    case 32:
        return setAdmin(*me, d);
    default:
        return noAnswer();
    }
}

// A group without a row gets the defaults of the struct, which match the column defaults in
// open(). Reading therefore never needs to create the row.
DevGroups::Settings DevGroups::settings(const QString &gid)
{
    Settings s;
    Statement q = m_db.prepare("SELECT notice, notice_uid, notice_ms, mute_all, no_add_friend, retention_days"
                               " FROM group_settings WHERE gid = ?1");
    q.bind(1, gid);
    if (q.step() == Statement::Step::Row) {
        s.notice = q.columnText(0);
        s.noticeUid = q.columnText(1);
        s.noticeTimeMs = q.columnInt(2);
        s.muteAll = q.columnInt(3) != 0;
        s.noAddFriend = q.columnInt(4) != 0;
        s.retentionDays = int(q.columnInt(5));
    }
    return s;
}

// Has to run before an UPDATE of group_settings: an UPDATE that matches no row still succeeds in
// SQLite, so the change would be lost while the caller is told "1". OR IGNORE leaves an existing
// row as it is.
bool DevGroups::ensureSettingsRow(const QString &gid)
{
    Statement s = m_db.prepare("INSERT OR IGNORE INTO group_settings(gid) VALUES(?1)");
    return s.bind(1, gid).exec();
}

// Looks at the admin table only and does not count the owner, so callers test ownerUid separately.
// setAdmin() and transfer() keep the owner out of this table.
bool DevGroups::isAdmin(const QString &gid, const QString &uid)
{
    Statement s = m_db.prepare("SELECT 1 FROM group_admins WHERE gid = ?1 AND uid = ?2");
    s.bind(1, gid).bind(2, uid);
    return s.step() == Statement::Step::Row;
}

// An empty string means no alias; alias() deletes the row rather than storing an empty one, so the
// two cases do not mix.
QString DevGroups::aliasOf(const QString &gid, const QString &uid)
{
    Statement s = m_db.prepare("SELECT alias FROM group_aliases WHERE gid = ?1 AND uid = ?2");
    s.bind(1, gid).bind(2, uid);
    return s.step() == Statement::Step::Row ? s.columnText(0) : QString();
}

QStringList DevGroups::orderedMembers(const QString &gid)
{
    const std::optional<DevStore::Group> g = m_store.group(gid);
    QStringList uids = m_store.membersOf(gid);
    const QString owner = g ? g->ownerUid : QString();
    // Sorts by rank alone: 0 for the owner, 1 for an admin, 2 for the rest. The sort must be
    // stable so that members of equal rank keep the order the store returned. Each comparison may
    // query the admin table.
    std::stable_sort(uids.begin(), uids.end(), [&](const QString &a, const QString &b) {
        const int ra = a == owner ? 0 : isAdmin(gid, a) ? 1 : 2;
        const int rb = b == owner ? 0 : isAdmin(gid, b) ? 1 : 2;
        return ra < rb;
    });
    return uids;
}

// An unknown group and a caller outside it get the same successful reply with null data, so the
// caller cannot tell the two apart. Counts, times and flags are sent as strings, "1" or "0" for
// the flags, and absent values as null.
DevGroups::Reply DevGroups::info(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"gid"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me))
        return FakeRestServer::envelopeReply(true, nullptr);
    const Settings s = settings(gid);
    const std::optional<DevStore::User> owner = m_store.userByUid(g->ownerUid);
    const std::optional<DevStore::User> noticeBy = m_store.userByUid(s.noticeUid);
    Json o = Json::object();
    o["g_id"] = qv::json::utf8(gid);
    o["g_name"] = qv::json::utf8(g->name);
    o["g_notice"] = s.notice.isEmpty() ? Json(nullptr) : Json(qv::json::utf8(s.notice));
    o["g_owner_user_uid"] = qv::json::utf8(g->ownerUid);
    o["g_owner_name"] = owner ? Json(qv::json::utf8(owner->nickname)) : Json(nullptr);
    // Counts every membership row, whereas the total in members() leaves out uids without a user
    // record and those the keyword filters away.
    o["g_member_count"] = std::to_string(m_store.membersOf(gid).size());
    const QString myAlias = aliasOf(gid, me);
    o["nickname_ingroup"] = myAlias.isEmpty() ? Json(nullptr) : Json(qv::json::utf8(myAlias));
    o["g_notice_updatenick"] = noticeBy ? Json(qv::json::utf8(noticeBy->nickname)) : Json(nullptr);
    o["g_notice_updatetime"] = s.noticeTimeMs > 0 ? Json(std::to_string(s.noticeTimeMs)) : Json(nullptr);
    o["my_is_admin"] = isAdmin(gid, me) ? "1" : "0";
    o["g_mute_all"] = s.muteAll ? "1" : "0";
    o["g_no_add_friend"] = s.noAddFriend ? "1" : "0";
    o["g_msg_retention_days"] = std::to_string(s.retentionDays);
    return devGroupsOkText(o);
}

DevGroups::Reply DevGroups::members(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"gid"});
    if (!m_store.isMember(gid, me))
        return devGroupsOkText(Json{{"members", Json::array()}, {"totalCount", 0}});
    // Out-of-range paging is corrected rather than refused: offset -5 becomes 0, limit 0 becomes
    // 1, limit 1000 becomes 500, and a missing limit is 200.
    const qint64 offset = std::max<qint64>(0, qv::json::integer(d, {"offset"}));
    const qint64 limit = std::clamp<qint64>(qv::json::integer(d, {"limit"}, 200), 1, 500);
    const QString keyword = qv::json::text(d, {"keyword"}).trimmed();
    QList<Json> matching;
    const QStringList uids = orderedMembers(gid);
    for (const QString &uid : uids) {
        const std::optional<DevStore::User> u = m_store.userByUid(uid);
        if (!u)
            continue;
        const QString alias = aliasOf(gid, uid);
        // One match among nickname, alias and uid is enough. Names are compared without regard to
        // case, the uid exactly.
        if (!keyword.isEmpty() && !u->nickname.contains(keyword, Qt::CaseInsensitive)
            && !alias.contains(keyword, Qt::CaseInsensitive) && !uid.contains(keyword))
            continue;
        Json m = Json::object();
        m["user_uid"] = qv::json::utf8(uid);
        m["nickname"] = qv::json::utf8(u->nickname);
        m["nickname_ingroup"] = alias.isEmpty() ? Json(nullptr) : Json(qv::json::utf8(alias));
        m["userAvatarFileName"] = nullptr;
        m["is_admin"] = isAdmin(gid, uid) ? "1" : "0";
        matching.append(std::move(m));
    }
    Json list = Json::array();
    // Paging comes after filtering, so totalCount is the number of matches and not the page size.
    // With 12 matches, offset 10 and limit 5, the page holds entries 10 and 11 and the total is
    // 12. An offset past the end gives an empty page.
    for (qsizetype i = offset; i < matching.size() && i < offset + limit; ++i)
        list.push_back(matching[i]);
    return devGroupsOkText(Json{{"members", list}, {"totalCount", matching.size()}});
}

DevGroups::Reply DevGroups::rename(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"gid"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"modify_by_uid"}) != me)
        return noAnswer();
    if (g->ownerUid != me && !isAdmin(gid, me))
        return answer("2");
    const QString name = qv::json::text(d, {"group_name"}).trimmed();
    // The name is trimmed before it is measured, and size() counts UTF-16 units, so an emoji
    // outside the basic plane takes two of the 30.
    if (name.isEmpty() || name.size() > 30)
        return answer("4");
    Statement s = m_db.prepare("UPDATE groups_ SET name = ?1 WHERE gid = ?2");
    if (!s.bind(1, name).bind(2, gid).exec())
        return noAnswer();
    say(QStringLiteral("group %1 renamed by %2").arg(gid, me));
    // Both values go into one arg() call, which substitutes them in a single pass. With chained
    // calls, a "%2" typed into a member's name would be taken for a placeholder.
    tellGroup(gid, me, QStringLiteral("%1 将群名称改为“%2”").arg(nameIn(gid, me), name));
    return answer("1");
}

DevGroups::Reply DevGroups::alias(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"gid"});
    // Members set only their own alias; neither the owner nor an admin can set another's.
    if (!m_store.isMember(gid, me) || qv::json::text(d, {"user_uid"}) != me)
        return noAnswer();
    const QString alias = qv::json::text(d, {"nickname_ingroup"}).trimmed();
    if (alias.size() > 30)
        return answer("4");
    // A blank alias removes the row, so nameIn() goes back to the nickname. The DELETE has two
    // parameters, hence the third bind only for the INSERT.
    Statement s = alias.isEmpty()
                      ? m_db.prepare("DELETE FROM group_aliases WHERE gid = ?1 AND uid = ?2")
                      : m_db.prepare("INSERT OR REPLACE INTO group_aliases(gid, uid, alias) VALUES(?1, ?2, ?3)");
    s.bind(1, gid).bind(2, me);
    if (!alias.isEmpty())
        s.bind(3, alias);
    return s.exec() ? answer("1") : noAnswer();
}

DevGroups::Reply DevGroups::notice(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"g_id"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"g_notice_updateuid"}) != me)
        return noAnswer();
    if (g->ownerUid != me && !isAdmin(gid, me))
        return answer("2");
    const QString text = qv::json::text(d, {"g_notice"});
    if (text.size() > 500)
        return answer("4");
    if (!ensureSettingsRow(gid))
        return noAnswer();
    // Clearing the announcement also records who did it and when, so info() then reports a null
    // notice together with that name and time.
    Statement s = m_db.prepare("UPDATE group_settings SET notice = ?1, notice_uid = ?2, notice_ms = ?3 WHERE gid = ?4");
    s.bind(1, text).bind(2, me).bind(3, QDateTime::currentMSecsSinceEpoch()).bind(4, gid);
    if (!s.exec())
        return noAnswer();
    tellGroup(gid, me,
              text.trimmed().isEmpty() ? QStringLiteral("%1 清空了群公告").arg(nameIn(gid, me))
                                       : QStringLiteral("%1 更新了群公告：%2").arg(nameIn(gid, me), text));
    return answer("1");
}

DevGroups::Reply DevGroups::remove(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"gid"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"del_opr_uid"}) != me)
        return noAnswer();
    const QStringList targets = memberUids(d);
    // An empty list also results when every entry was malformed, since memberUids() drops those.
    if (targets.isEmpty())
        return answer("4");
    const bool owner = g->ownerUid == me;
    // The whole list is checked before anything is deleted, so one bad target refuses the request
    // with no change made. Anyone but the owner may name themselves, which is leaving. For others,
    // an admin may remove plain members only, and permission is tested before membership: a plain
    // member naming a stranger gets "2", not "3".
    for (const QString &uid : targets) {
        if (uid == me) {
            if (owner) // the owner dismisses instead
                return answer("4");
            continue;
        }
        if (!owner && (!isAdmin(gid, me) || isAdmin(gid, uid) || uid == g->ownerUid))
            return answer("2");
        if (!m_store.isMember(gid, uid))
            return answer("3");
    }
    // Names as the group showed them, before the aliases go.
    const QString operatorName = nameIn(gid, me);
    // The caller is taken out of a copy because leaving and removing are announced separately,
    // while `targets` still drives the deletes. An admin A sending [A, B] deletes both and causes
    // two notices.
    QStringList others = targets;
    others.removeAll(me);
    const QString removedNames = namesIn(gid, others);
    qv::sqlite::Transaction tx(m_db);
    for (const QString &uid : targets) {
        // The admin and alias rows go along with the membership; left behind, they would make the
        // person an admin again on a later invitation. A uid listed twice does no harm, as its
        // second round matches no rows.
        for (const char *sql : {"DELETE FROM members WHERE gid = ?1 AND uid = ?2",
                                "DELETE FROM group_admins WHERE gid = ?1 AND uid = ?2",
                                "DELETE FROM group_aliases WHERE gid = ?1 AND uid = ?2"}) {
            Statement s = m_db.prepare(sql);
            if (!s.bind(1, gid).bind(2, uid).exec())
                return noAnswer();
        }
    }
    if (!tx.commit())
        return noAnswer();
    say(QStringLiteral("group %1: %2 removed %3").arg(gid, me, targets.join(QLatin1Char(','))));
    if (targets.contains(me))
        tellGroup(gid, me, QStringLiteral("%1 退出了群聊").arg(operatorName), {me});
    // The removed hear it too: their chat of the group says why it went quiet.
    if (!others.isEmpty())
        tellGroup(gid, me, QStringLiteral("%1 将 %2 移出了群聊").arg(operatorName, removedNames), others);
    return answer("1");
}

// Any member may invite; no owner or admin check is made.
DevGroups::Reply DevGroups::invite(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"invite_to_gid"});
    if (!m_store.group(gid) || !m_store.isMember(gid, me) || qv::json::text(d, {"invite_uid"}) != me)
        return noAnswer();
    const QStringList targets = memberUids(d);
    if (targets.isEmpty())
        return answer("4");
    qv::sqlite::Transaction tx(m_db);
    // An unknown uid returns "3" before the commit, even when earlier uids in the list have
    // already been inserted within the transaction.
    for (const QString &uid : targets) {
        if (!m_store.userByUid(uid))
            return answer("3");
        Statement s = m_db.prepare("INSERT OR IGNORE INTO members(gid, uid) VALUES(?1, ?2)");
        if (!s.bind(1, gid).bind(2, uid).exec())
            return noAnswer();
    }
    if (!tx.commit())
        return noAnswer();
    say(QStringLiteral("group %1: %2 invited %3").arg(gid, me, targets.join(QLatin1Char(','))));
    tellGroup(gid, me, QStringLiteral("%1 邀请 %2 加入了群聊").arg(nameIn(gid, me), namesIn(gid, targets)));
    return answer("1");
}

DevGroups::Reply DevGroups::transfer(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"g_id"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"old_owner_uid"}) != me)
        return noAnswer();
    if (g->ownerUid != me)
        return answer("2");
    const QString next = qv::json::text(d, {"new_owner_uid"});
    // The new owner has to be someone else who is already in the group.
    if (next == me || !m_store.isMember(gid, next))
        return answer("3");
    qv::sqlite::Transaction tx(m_db);
    Statement s = m_db.prepare("UPDATE groups_ SET owner_uid = ?1 WHERE gid = ?2");
    Statement a = m_db.prepare("DELETE FROM group_admins WHERE gid = ?1 AND uid = ?2");
    // The new owner's admin row is dropped because ownership replaces that role. The old owner
    // gets no admin row and ends up a plain member. The || chain reaches commit() only if both
    // statements succeeded, so the two changes take effect together.
    if (!s.bind(1, next).bind(2, gid).exec() || !a.bind(1, gid).bind(2, next).exec() || !tx.commit())
        return noAnswer();
    say(QStringLiteral("group %1 handed from %2 to %3").arg(gid, me, next));
    tellGroup(gid, me, QStringLiteral("%1 成为了新群主").arg(nameIn(gid, next)));
    return answer("1");
}

DevGroups::Reply DevGroups::dismiss(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"g_id"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"owner_uid"}) != me)
        return noAnswer();
    if (g->ownerUid != me)
        return answer("2");
    qv::sqlite::Transaction tx(m_db);
    // Clears each table that holds rows for the gid in one transaction, so no settings, admins or
    // shares outlast the group. No chat notice follows, unlike in the other membership changes.
    for (const char *sql : {"DELETE FROM members WHERE gid = ?1", "DELETE FROM groups_ WHERE gid = ?1",
                            "DELETE FROM group_admins WHERE gid = ?1", "DELETE FROM group_aliases WHERE gid = ?1",
                            "DELETE FROM group_settings WHERE gid = ?1", "DELETE FROM shares WHERE gid = ?1"}) {
        Statement s = m_db.prepare(sql);
        if (!s.bind(1, gid).exec())
            return noAnswer();
    }
    if (!tx.commit())
        return noAnswer();
    say(QStringLiteral("group %1 dismissed by %2").arg(gid, me));
    return answer("1");
}

DevGroups::Reply DevGroups::share(const QString &me, const Json &d, bool mark)
{
    const QString gid = qv::json::text(d, {"gid"});
    const QString fp = qv::json::text(d, {"source_fp"}).trimmed();
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || fp.isEmpty())
        return noAnswer();
    if (g->ownerUid != me)
        return answer("2");
    // Here "3" means that the store reported failure, not that a member was missing. Marking also
    // passes on who did it; unmarking needs only the group and the fingerprint.
    const bool done = mark ? m_store.markShared(gid, fp, me) : m_store.unmarkShared(gid, fp);
    return done ? answer("1") : answer("3");
}

DevGroups::Reply DevGroups::setting(const QString &me, const Json &d, const char *column, const char *key,
                                    bool ownerOnly)
{
    const QString gid = qv::json::text(d, {"gid"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"owner_uid"}) != me)
        return noAnswer();
    if (g->ownerUid != me && (ownerOnly || !isAdmin(gid, me)))
        return answer("2");
    const qint64 value = qv::json::integer(d, {key}, -1);
    // A missing key becomes -1 and is refused like any negative value. Retention takes 0 to 365,
    // the two switches 0 or 1: 30 is fine for retention_days but gives "4" for mute_all. The
    // string_view makes this compare text; two plain char pointers would compare addresses.
    if (value < 0 || value > 365 || (std::string_view(column) != "retention_days" && value > 1))
        return answer("4");
    if (!ensureSettingsRow(gid))
        return noAnswer();
    // `column` is one of the three literals above, never outside input.
    const std::string sql = std::string("UPDATE group_settings SET ") + column + " = ?1 WHERE gid = ?2";
    // SQLite cannot bind a column name, so it is part of the SQL text while the value and gid are
    // bound.
    Statement s = m_db.prepare(sql);
    return s.bind(1, value).bind(2, gid).exec() ? answer("1") : noAnswer();
}

DevGroups::Reply DevGroups::setAdmin(const QString &me, const Json &d)
{
    const QString gid = qv::json::text(d, {"gid"});
    const std::optional<DevStore::Group> g = m_store.group(gid);
    if (!g || !m_store.isMember(gid, me) || qv::json::text(d, {"owner_uid"}) != me)
        return noAnswer();
    if (g->ownerUid != me)
        return answer("2");
    const QString target = qv::json::text(d, {"target_uid"});
    // The caller is the owner at this point, so refusing them as target keeps the owner out of the
    // admin table.
    if (target == me || !m_store.isMember(gid, target))
        return answer("3");
    // Only 1 appoints; any other number revokes. Repeating either request still answers "1",
    // because the insert ignores an existing row and the delete may match none.
    const bool admin = qv::json::integer(d, {"is_admin"}) == 1;
    Statement s = admin ? m_db.prepare("INSERT OR IGNORE INTO group_admins(gid, uid) VALUES(?1, ?2)")
                        : m_db.prepare("DELETE FROM group_admins WHERE gid = ?1 AND uid = ?2");
    if (!s.bind(1, gid).bind(2, target).exec())
        return noAnswer();
    say(QStringLiteral("group %1: %2 is %3 admin").arg(gid, target, admin ? QStringLiteral("an") : QStringLiteral("no")));
    tellGroup(gid, me,
              (admin ? QStringLiteral("%1 将 %2 设为管理员") : QStringLiteral("%1 取消了 %2 的管理员身份"))
                  .arg(nameIn(gid, me), nameIn(gid, target)));
    return answer("1");
}
