/*
 * Serves friends-only posts, with media, likes, comments, notifications and privacy settings, to
 * the development server's clients out of SQLite tables and a directory of uploaded files. The
 * database and directory must be opened before the handlers installed on the REST server are used.
 * Envelope requests pass one login check and are dispatched by job and action, while uploads and
 * downloads check the Authorization header themselves. A post starts as a draft, gets its media
 * uploaded against the draft's id and shows up in feeds once it is published. Feeds, likes and
 * comments share one visibility check, and pages are cut by descending id with the last id sent as
 * the cursor.
 */
#include "tools/devserver/dev_moments.h"

#include "tools/devserver/dev_store.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

using qv::sqlite::Statement;

namespace {

// The download route is this path plus kDownloader, and urlOf starts its links with the same
// kDownloader, so links and route stay in step only while both use these constants.
const QString kDevMomentsWebPath = QStringLiteral("/lumivorchat-pro");
const QString kDownloader = QStringLiteral("MomentMediaDownloader");

qint64 devMomentsNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The text is in the server's local time and carries no zone, so the same stored value reads
// differently on machines set to different zones.
QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The value goes into the envelope as serialised JSON text, not as a nested object.
FakeRestServer::Reply devMomentsOk(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

// For operations whose success has no result to hand back, such as a deletion or a like.
FakeRestServer::Reply okEmpty()
{
    return FakeRestServer::envelopeReply(true, "");
}

// Envelope operations report a refusal inside the envelope, with the reason where the data would
// be; the upload routes use jsonError and an HTTP status instead.
FakeRestServer::Reply devMomentsRefused(const QString &why)
{
    return FakeRestServer::envelopeReply(false, qv::json::utf8(why));
}

FakeRestServer::Reply devMomentsUnauthorised()
{
    return FakeRestServer::envelopeReply(false, "token invalid", 1);
}

// Bare text with an HTTP status, for answers outside the envelope: refused downloads and uploads
// that are too large.
FakeRestServer::Reply plain(int status, const QByteArray &body)
{
    return FakeRestServer::Reply{status, body, 0, "text/plain"};
}

FakeRestServer::Reply jsonError(int status, const QString &error)
{
    return FakeRestServer::json(Json{{"error", qv::json::utf8(error)}}, status);
}

// Post and comment ids leave in replies as decimal strings; the ids in envelope requests come back
// in through here.
qint64 idOf(const Json &d, const char *key)
{
    return qv::json::integer(d, {key});
}

// Turns a stored file name into a relative link, "x.jpg" becoming
// "MomentMediaDownloader?file=x.jpg". An empty name stays empty, so a video without a thumbnail
// gets an empty thumbUrl and not a link that leads nowhere. Names need no escaping because
// storeFile builds them from hex digits and a fixed extension.
QString urlOf(const QString &file)
{
    return file.isEmpty() ? QString() : kDownloader + QStringLiteral("?file=") + file;
}

} // namespace

DevMoments::DevMoments(DevStore &store, Authenticate authenticate)
    : m_store(store), m_authenticate(std::move(authenticate))
{
}

DevMoments::~DevMoments() = default;

// The log callback is optional; without one the line is dropped.
void DevMoments::say(const QString &line) const
{
    if (log)
        log(line);
}

// Can be run again on an existing database, since each table is only created when absent. For the
// same reason a column added to the statements below does not reach a table that already exists.
// False means that the database, the directory or the schema failed.
bool DevMoments::open(const QString &database, const QDir &files)
{
    if (!m_db.open(database))
        return false;
    m_files = files;
    // storeFile writes into this subdirectory, and QSaveFile does not create missing directories.
    if (!m_files.mkpath(QStringLiteral("moments")))
        return false;
    // The busy timeout makes a statement wait up to five seconds for another connection's lock
    // before it fails. AUTOINCREMENT keeps the id of a deleted row from being given out again, so
    // an old cursor or link cannot land on a newer row. No foreign keys are declared, so
    // deletePost has to clear the dependent tables itself. Rows in moment_profiles and
    // moment_relations appear on the first change, and readers treat a missing row as all zeros.
    return m_db.exec("PRAGMA busy_timeout=5000;"
                     "CREATE TABLE IF NOT EXISTS moment_posts(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " author_uid TEXT NOT NULL, content TEXT NOT NULL, visibility INTEGER NOT NULL,"
                     " audience TEXT NOT NULL, status INTEGER NOT NULL, created_ms INTEGER NOT NULL,"
                     " published_ms INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE IF NOT EXISTS moment_media(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " post_id INTEGER NOT NULL, mime TEXT NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL,"
                     " file TEXT NOT NULL, thumb TEXT NOT NULL, duration_ms INTEGER NOT NULL, size INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS moment_likes(post_id INTEGER NOT NULL, uid TEXT NOT NULL,"
                     " created_ms INTEGER NOT NULL, PRIMARY KEY(post_id, uid));"
                     "CREATE TABLE IF NOT EXISTS moment_comments(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " post_id INTEGER NOT NULL, uid TEXT NOT NULL, reply_to INTEGER NOT NULL DEFAULT 0,"
                     " content TEXT NOT NULL, created_ms INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS moment_notifications(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " target_uid TEXT NOT NULL, type INTEGER NOT NULL, actor_uid TEXT NOT NULL,"
                     " post_id INTEGER NOT NULL, comment_id INTEGER NOT NULL, created_ms INTEGER NOT NULL,"
                     " read INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE IF NOT EXISTS moment_profiles(uid TEXT PRIMARY KEY, cover TEXT NOT NULL DEFAULT '',"
                     " default_visibility INTEGER NOT NULL DEFAULT 0, visible_days INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE IF NOT EXISTS moment_relations(owner_uid TEXT NOT NULL, target_uid TEXT NOT NULL,"
                     " hide_mine INTEGER NOT NULL, hide_theirs INTEGER NOT NULL, PRIMARY KEY(owner_uid, target_uid));");
}

// The handlers capture this, so the object has to outlive their use by the REST server.
void DevMoments::install(FakeRestServer &rest)
{
    // The pairs of job and action that are registered. A new pair also needs its case in handle,
    // or it is answered as an unknown operation.
    const QList<std::pair<int, int>> operations{{1, 1}, {1, 3}, {1, 4}, {1, 5}, {1, 8}, {1, 9}, {2, 1},
                                                {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4},
                                                {4, 1}, {4, 2}, {4, 3}};
    // The init captures copy the numbers into each handler; a plain capture of structured bindings
    // is not allowed before C++20.
    for (const auto &[job, action] : operations)
        rest.onEnvelope(1020, job, action,
                        [this, job = job, action = action](const Envelope &e) { return handle(e, job, action); });
    rest.onUpload(QStringLiteral("MomentMediaUploader"),
                  [this](const FakeRestServer::Upload &u) { return uploadMedia(u); });
    rest.onUpload(QStringLiteral("MomentCoverUploader"),
                  [this](const FakeRestServer::Upload &u) { return uploadCover(u); });
    rest.route("GET", kDevMomentsWebPath + QLatin1Char('/') + kDownloader,
               [this](const FakeRestServer::Request &r) { return download(r); });
}

// The one entrance for envelope operations: it turns the token into a uid, and the operations
// below take that uid as the acting user instead of reading one from the request data.
DevMoments::Reply DevMoments::handle(const Envelope &e, int job, int action)
{
    // A token that is absent or not a JSON string counts as no login, without asking the callback.
    const std::optional<QString> me =
        e.token.is_string() ? m_authenticate(qv::json::qstr(e.token.get<std::string>())) : std::nullopt;
    if (!me)
        return devMomentsUnauthorised();
    // Missing or unreadable data becomes an empty object, so the operations deal with absent
    // fields only.
    const Json d = e.newDataJson().value_or(Json::object());
    // Job and action are folded into one number: job 2 with action 3 gives 23, a comment. This
    // stays unique only while actions are below 10, since job 1 with action 11 would also give 21,
    // the like.
    switch (job * 10 + action) {
    case 11: return listPosts(*me, d);
    case 13: return createDraft(*me, d);
    case 14: return publish(*me, d);
    case 15: return deletePost(*me, d);
    case 18: return profileHeader(*me, d);
    case 19: return timeline(*me, d);
    case 21: return like(*me, d, true);
    case 22: return like(*me, d, false);
    case 23: return comment(*me, d);
    case 24: return deleteComment(*me, d);
    case 31: return settings(*me);
    case 32: return updateSettings(*me, d);
    case 33: return privacyCandidates(*me);
    case 34: return updateRelation(*me, d);
    case 41: return notifications(*me, d);
    case 42: return markRead(*me);
    case 43: return unreadCount(*me);
    default: return devMomentsRefused(QStringLiteral("unknown operation"));
    }
}

// --- reading ---------------------------------------------------------------------------

std::optional<DevMoments::Post> DevMoments::post(qint64 id)
{
    // Loads the post whatever its status or audience, so callers have to check the author or
    // canSee before they act on it or show it.
    Statement s = m_db.prepare("SELECT id, author_uid, content, visibility, audience, status, created_ms,"
                               " published_ms FROM moment_posts WHERE id = ?1");
    s.bind(1, id);
    if (s.step() != Statement::Step::Row)
        return std::nullopt;
    Post p;
    p.id = s.columnInt(0);
    p.authorUid = s.columnText(1);
    p.content = s.columnText(2);
    p.visibility = int(s.columnInt(3));
    // Text that does not parse as an array leaves the audience empty. With visibility 2 nobody but
    // the author then sees the post; with visibility 3 nobody is excluded.
    if (const std::optional<Json> list = qv::json::parse(s.columnText(4)); list && list->is_array())
        for (const Json &uid : *list)
            p.audience.append(qv::json::toText(uid));
    p.status = int(s.columnInt(5));
    p.createdMs = s.columnInt(6);
    p.publishedMs = s.columnInt(7);
    return p;
}

// Relations are directed: the row belongs to the owner and says what she chose about the target.
// With `mine` it tells whether she hides her own posts from the target, without it whether she
// keeps the target's posts out of her own view. No row means neither.
bool DevMoments::hides(const QString &owner, const QString &target, bool mine)
{
    Statement s = m_db.prepare(mine ? "SELECT hide_mine FROM moment_relations WHERE owner_uid = ?1 AND target_uid = ?2"
                                    : "SELECT hide_theirs FROM moment_relations WHERE owner_uid = ?1 AND target_uid = ?2");
    s.bind(1, owner).bind(2, target);
    return s.step() == Statement::Step::Row && s.columnInt(0) != 0;
}

// Zero, also the answer for a user without a profile row, means no limit in canSee.
int DevMoments::visibleDays(const QString &uid)
{
    Statement s = m_db.prepare("SELECT visible_days FROM moment_profiles WHERE uid = ?1");
    s.bind(1, uid);
    return s.step() == Statement::Step::Row ? int(s.columnInt(0)) : 0;
}

// Decides for a single post and viewer. The author comes first and passes every later test, so she
// sees her own drafts, private posts and posts older than her day limit. Anyone else must get
// through status, friendship, both users' relations, the post's audience and the author's day
// limit.
bool DevMoments::canSee(const QString &viewer, const Post &p)
{
    if (p.authorUid == viewer)
        return true;
    if (p.status != 1 || !m_store.areFriends(p.authorUid, viewer))
        return false;
    // Two different rows: the author's, hiding her posts from this viewer, and the viewer's own,
    // hiding this author from her view. Either is enough.
    if (hides(p.authorUid, viewer, true) || hides(viewer, p.authorUid, false))
        return false;
    // 0 admits all friends, 2 only the listed ones, 3 all but the listed ones. 1, like an unknown
    // value, ends in the default and leaves the post to its author.
    switch (p.visibility) {
    case 0: break;
    case 2:
        if (!p.audience.contains(viewer))
            return false;
        break;
    case 3:
        if (p.audience.contains(viewer))
            return false;
        break;
    default: return false;
    }
    // A rolling window from now, not calendar days: 3 days reach back 259,200,000 ms. The cast
    // matters because 25 days are already 2,160,000,000 ms, more than a 32-bit int holds.
    const int days = visibleDays(p.authorUid);
    return days <= 0 || p.publishedMs >= devMomentsNowMs() - qint64(days) * 24 * 3600 * 1000;
}

// An unknown uid stands in for its own nickname, so the field is still filled.
QString DevMoments::nickname(const QString &uid)
{
    const std::optional<DevStore::User> u = m_store.userByUid(uid);
    return u ? u->nickname : uid;
}

// Builds the complete form of a post that the feeds and publish return. The viewer only decides
// likedByMe; nothing is checked or filtered here, so callers must have settled that she may see
// the post.
Json DevMoments::postJson(const Post &p, const QString &viewer)
{
    Json o = Json::object();
    o["postId"] = std::to_string(p.id);
    o["authorUid"] = qv::json::utf8(p.authorUid);
    o["authorNickname"] = qv::json::utf8(nickname(p.authorUid));
    o["authorAvatarFileName"] = nullptr;
    o["content"] = qv::json::utf8(p.content);
    o["visibilityType"] = p.visibility;
    o["status"] = p.status;
    o["createdTime"] = qv::json::utf8(timeText(p.createdMs));
    // A draft has published_ms 0 and shows its creation time instead.
    o["publishedTime"] = qv::json::utf8(timeText(p.publishedMs ? p.publishedMs : p.createdMs));
    Json media = Json::array();
    Statement m = m_db.prepare("SELECT id, mime, width, height, file, thumb, duration_ms, size FROM moment_media"
                               " WHERE post_id = ?1 ORDER BY id");
    m.bind(1, p.id);
    // The order is not stored: it numbers the media from 0 by ascending id, which is the order
    // they were uploaded in.
    int order = 0;
    while (m.step() == Statement::Step::Row) {
        Json item = Json::object();
        item["mediaId"] = std::to_string(m.columnInt(0));
        item["mimeType"] = qv::json::utf8(m.columnText(1));
        item["width"] = m.columnInt(2);
        item["height"] = m.columnInt(3);
        item["url"] = qv::json::utf8(urlOf(m.columnText(4)));
        item["thumbUrl"] = qv::json::utf8(urlOf(m.columnText(5)));
        item["durationMs"] = m.columnInt(6);
        item["fileSize"] = m.columnInt(7);
        item["sortOrder"] = order++;
        media.push_back(item);
    }
    o["media"] = media;
    Json likes = Json::array();
    bool likedByMe = false;
    Statement l = m_db.prepare("SELECT uid FROM moment_likes WHERE post_id = ?1 ORDER BY created_ms, uid");
    l.bind(1, p.id);
    while (l.step() == Statement::Step::Row) {
        const QString uid = l.columnText(0);
        likedByMe = likedByMe || uid == viewer;
        likes.push_back(Json{{"userUid", qv::json::utf8(uid)}, {"nickname", qv::json::utf8(nickname(uid))}});
    }
    o["likes"] = likes;
    o["likedByMe"] = likedByMe;
    o["likeCount"] = likes.size();
    Json comments = Json::array();
    // The self-join finds whom a reply answers. Being a LEFT JOIN it keeps a reply whose parent
    // comment was deleted; r.uid is then NULL while the reply id is still sent.
    Statement c = m_db.prepare("SELECT c.id, c.uid, c.reply_to, c.content, c.created_ms, r.uid FROM moment_comments c"
                               " LEFT JOIN moment_comments r ON r.id = c.reply_to WHERE c.post_id = ?1 ORDER BY c.id");
    c.bind(1, p.id);
    while (c.step() == Statement::Step::Row) {
        Json item = Json::object();
        item["commentId"] = std::to_string(c.columnInt(0));
        item["userUid"] = qv::json::utf8(c.columnText(1));
        item["nickname"] = qv::json::utf8(nickname(c.columnText(1)));
        const qint64 replyTo = c.columnInt(2);
        // A comment on the post itself has reply_to 0 and sends three empty strings, not the id
        // "0".
        item["replyToCommentId"] = replyTo ? std::to_string(replyTo) : std::string();
        item["replyToUid"] = replyTo ? qv::json::utf8(c.columnText(5)) : std::string();
        item["replyToNickname"] = replyTo ? qv::json::utf8(nickname(c.columnText(5))) : std::string();
        item["content"] = qv::json::utf8(c.columnText(3));
        item["createdTime"] = qv::json::utf8(timeText(c.columnInt(4)));
        comments.push_back(item);
    }
    o["commentCount"] = comments.size();
    o["comments"] = comments;
    return o;
}

// Collects one page of published posts, newest id first. Visibility depends on relations, audience
// and time, so it is tested per row here and the limit counts visible posts, not scanned ones.
// With limit 2 and visible ids 9, 7 and 4 the page holds 9 and 7 with cursor "7", and the next
// page starts at 4. Ids are given out when a draft is created, so the order follows drafts and not
// publication times.
Json DevMoments::postPage(const QString &viewer, const QStringList &authors, const QString &cursor, qint64 limit)
{
    limit = std::clamp<qint64>(limit, 1, 50);
    // An empty, non-numeric or non-positive cursor starts at the newest post.
    const qint64 before = cursor.toLongLong() > 0 ? cursor.toLongLong() : std::numeric_limits<qint64>::max();
    Json items = Json::array();
    qint64 last = 0;
    bool more = false;
    Statement s = m_db.prepare("SELECT id, author_uid FROM moment_posts WHERE status = 1 AND id < ?1 ORDER BY id DESC");
    s.bind(1, before);
    while (s.step() == Statement::Step::Row) {
        if (!authors.contains(s.columnText(1)))
            continue;
        const std::optional<Post> p = post(s.columnInt(0));
        if (!p || !canSee(viewer, *p))
            continue;
        // Tested after the visibility check, so `more` is only set once another visible post has
        // been found; hidden posts alone do not announce a further page.
        if (qint64(items.size()) == limit) {
            more = true;
            break;
        }
        items.push_back(postJson(*p, viewer));
        last = p->id;
    }
    // An empty cursor tells the client that this was the last page.
    return Json{{"items", items}, {"nextCursor", more ? std::to_string(last) : std::string()}};
}

// --- envelope operations ---------------------------------------------------------------

DevMoments::Reply DevMoments::timeline(const QString &me, const Json &d)
{
    // The user's own posts belong to her timeline too. Being in this list only makes an author a
    // candidate, as postPage still puts each post through canSee.
    QStringList authors{me};
    for (const DevStore::User &u : m_store.friendsOf(me))
        authors.append(u.uid);
    return devMomentsOk(postPage(me, authors, qv::json::text(d, {"cursor"}), qv::json::integer(d, {"limit"}, 20)));
}

// One user's posts. A target who is no friend, or who hides her posts from the caller, gets a
// refusal. If it is the caller who hides the target, the request passes and canSee drops each
// post, which gives an empty page.
DevMoments::Reply DevMoments::listPosts(const QString &me, const Json &d)
{
    const QString target = qv::json::text(d, {"targetUid"});
    if (target != me && (!m_store.areFriends(target, me) || hides(target, me, true)))
        return devMomentsRefused(QStringLiteral("对方设置了朋友圈权限"));
    return devMomentsOk(postPage(me, {target}, qv::json::text(d, {"cursor"}), qv::json::integer(d, {"limit"}, 20)));
}

// Stores a post with status 0, which keeps it out of the feeds until publish. The content is cut
// to 2000 UTF-16 units without an error. The audience is kept whatever the visibility, but canSee
// consults it only for 2 and 3.
DevMoments::Reply DevMoments::createDraft(const QString &me, const Json &d)
{
    const QString content = qv::json::text(d, {"content"}).left(2000);
    const int visibility = int(qv::json::integer(d, {"visibilityType"}));
    if (visibility < 0 || visibility > 3)
        return devMomentsRefused(QStringLiteral("可见范围无效"));
    // Each uid is normalised to text, because canSee compares the list with a string uid. An
    // absent or non-array list becomes an empty one.
    Json audience = Json::array();
    if (const Json *list = qv::json::find(d, {"audienceUids"}); list && list->is_array())
        for (const Json &uid : *list)
            audience.push_back(qv::json::utf8(qv::json::toText(uid)));
    Statement s = m_db.prepare("INSERT INTO moment_posts(author_uid, content, visibility, audience, status, created_ms)"
                               " VALUES(?1, ?2, ?3, ?4, 0, ?5)");
    s.bind(1, me).bind(2, content).bind(3, visibility).bind(4, qv::json::dumpText(audience)).bind(5, devMomentsNowMs());
    if (!s.exec())
        return devMomentsRefused(QStringLiteral("草稿保存失败"));
    // Has to be read before the next insert on this connection, which would replace it.
    const qint64 id = m_db.lastInsertRowId();
    say(QStringLiteral("moments: draft %1 by %2").arg(id).arg(me));
    return devMomentsOk(Json{{"postId", std::to_string(id)}});
}

// Can be repeated: a post already published keeps its first published_ms, from which the day limit
// counts, and is simply returned again. Another user's post is answered like one that does not
// exist.
DevMoments::Reply DevMoments::publish(const QString &me, const Json &d)
{
    std::optional<Post> p = post(idOf(d, "postId"));
    if (!p || p->authorUid != me)
        return devMomentsRefused(QStringLiteral("动态不存在"));
    if (p->status == 0) {
        Statement s = m_db.prepare("UPDATE moment_posts SET status = 1, published_ms = ?2 WHERE id = ?1");
        s.bind(1, p->id).bind(2, devMomentsNowMs());
        if (!s.exec())
            return devMomentsRefused(QStringLiteral("发布失败"));
        // Loaded again so that the reply carries the new status and publication time.
        p = post(p->id);
        say(QStringLiteral("moments: post %1 published by %2").arg(p->id).arg(me));
    }
    return devMomentsOk(postJson(*p, me));
}

DevMoments::Reply DevMoments::deletePost(const QString &me, const Json &d)
{
    const std::optional<Post> p = post(idOf(d, "postId"));
    if (!p || p->authorUid != me)
        return devMomentsRefused(QStringLiteral("只能删除自己的动态"));
    // The deletes take effect together at the commit, so a failure part way is not meant to leave
    // a post without its comments or the reverse.
    qv::sqlite::Transaction tx(m_db);
    // Every statement takes the post's id as ?1, which lets one loop run them all. A new table
    // that refers to posts needs a line here, as the schema cascades nothing.
    for (const char *sql : {"DELETE FROM moment_media WHERE post_id = ?1", "DELETE FROM moment_likes WHERE post_id = ?1",
                            "DELETE FROM moment_comments WHERE post_id = ?1",
                            "DELETE FROM moment_notifications WHERE post_id = ?1",
                            "DELETE FROM moment_posts WHERE id = ?1"}) {
        Statement s = m_db.prepare(sql);
        s.bind(1, p->id);
        if (!s.exec())
            return devMomentsRefused(QStringLiteral("删除失败"));
    }
    if (!tx.commit())
        return devMomentsRefused(QStringLiteral("删除失败"));
    return okEmpty();
}

DevMoments::Reply DevMoments::profileHeader(const QString &me, const Json &d)
{
    const QString target = qv::json::text(d, {"targetUid"});
    Statement s = m_db.prepare("SELECT cover, visible_days FROM moment_profiles WHERE uid = ?1");
    s.bind(1, target);
    // Columns can be read only while the statement stands on a row, so a user without a profile
    // gets an empty cover and 0 days from the fallbacks below.
    const bool found = s.step() == Statement::Step::Row;
    Json o = Json::object();
    o["coverUrl"] = qv::json::utf8(found ? urlOf(s.columnText(0)) : QString());
    o["nickname"] = qv::json::utf8(nickname(target));
    o["visibleDays"] = found ? s.columnInt(1) : 0;
    o["avatarFileName"] = nullptr;
    Q_UNUSED(me);
    return devMomentsOk(o);
}

// Serves both like and unlike. Either one needs a post that the user can see now, so a like cannot
// be withdrawn from a post that has since become hidden from her.
DevMoments::Reply DevMoments::like(const QString &me, const Json &d, bool liked)
{
    const std::optional<Post> p = post(idOf(d, "postId"));
    if (!p || !canSee(me, *p))
        return devMomentsRefused(QStringLiteral("动态不存在"));
    // The primary key of post and uid makes a repeated like a no-op that keeps the first time. An
    // unlike without a like deletes nothing and still succeeds.
    Statement s = m_db.prepare(liked ? "INSERT OR IGNORE INTO moment_likes(post_id, uid, created_ms) VALUES(?1, ?2, ?3)"
                                     : "DELETE FROM moment_likes WHERE post_id = ?1 AND uid = ?2");
    s.bind(1, p->id).bind(2, me);
    // Only the insert has a third parameter; the delete has none to bind.
    if (liked)
        s.bind(3, devMomentsNowMs());
    if (!s.exec())
        return devMomentsRefused(QStringLiteral("操作失败"));
    // A repeated like changes no row and so sends no second notification; a like after an unlike
    // inserts a new row and does. The count must be read before notify runs its own insert.
    if (liked && m_db.changes() > 0)
        notify(p->authorUid, 1, me, p->id, 0);
    return okEmpty();
}

// Stores a comment or a reply and tells those concerned. The text is trimmed before it is cut to
// 500 units, so blanks alone count as empty.
DevMoments::Reply DevMoments::comment(const QString &me, const Json &d)
{
    const std::optional<Post> p = post(idOf(d, "postId"));
    const QString content = qv::json::text(d, {"content"}).trimmed().left(500);
    if (!p || !canSee(me, *p))
        return devMomentsRefused(QStringLiteral("动态不存在"));
    if (content.isEmpty())
        return devMomentsRefused(QStringLiteral("评论不能为空"));
    const qint64 replyTo = idOf(d, "replyToCommentId");
    QString repliedUid;
    if (replyTo) {
        // The comment answered must belong to the same post, otherwise a reply could point into
        // another post's thread. Its author is needed for the notification.
        Statement r = m_db.prepare("SELECT uid FROM moment_comments WHERE id = ?1 AND post_id = ?2");
        r.bind(1, replyTo).bind(2, p->id);
        if (r.step() != Statement::Step::Row)
            return devMomentsRefused(QStringLiteral("评论不存在"));
        repliedUid = r.columnText(0);
    }
    Statement s = m_db.prepare("INSERT INTO moment_comments(post_id, uid, reply_to, content, created_ms)"
                               " VALUES(?1, ?2, ?3, ?4, ?5)");
    s.bind(1, p->id).bind(2, me).bind(3, replyTo).bind(4, content).bind(5, devMomentsNowMs());
    if (!s.exec())
        return devMomentsRefused(QStringLiteral("评论失败"));
    const qint64 id = m_db.lastInsertRowId();
    // Type 3 goes to the author of the comment answered, type 2 to the post's author, and nobody
    // gets both. If Carol answers Bob under Alice's post, Bob gets 3 and Alice 2; if she answers
    // Alice's own comment there, Alice gets only 3.
    if (replyTo)
        notify(repliedUid, 3, me, p->id, id);
    if (!replyTo || repliedUid != p->authorUid)
        notify(p->authorUid, 2, me, p->id, id);
    return devMomentsOk(Json{{"commentId", std::to_string(id)}});
}

// Ownership sits in the WHERE clause, so a missing comment, one under another post and one by
// someone else all change no row and get the same refusal. Replies to the deleted comment stay.
DevMoments::Reply DevMoments::deleteComment(const QString &me, const Json &d)
{
    Statement s = m_db.prepare("DELETE FROM moment_comments WHERE id = ?1 AND post_id = ?2 AND uid = ?3");
    s.bind(1, idOf(d, "commentId")).bind(2, idOf(d, "postId")).bind(3, me);
    if (!s.exec() || m_db.changes() == 0)
        return devMomentsRefused(QStringLiteral("只能删除自己的评论"));
    return okEmpty();
}

DevMoments::Reply DevMoments::settings(const QString &me)
{
    Statement s = m_db.prepare("SELECT default_visibility, visible_days FROM moment_profiles WHERE uid = ?1");
    s.bind(1, me);
    const bool found = s.step() == Statement::Step::Row;
    return devMomentsOk(Json{{"defaultVisibility", found ? s.columnInt(0) : 0}, {"visibleDays", found ? s.columnInt(1) : 0}});
}

// Only 0 and 1 are accepted as the default, since 2 and 3 mean something only together with a
// post's audience list. Zero days lifts the limit. The reply is read back from the table.
DevMoments::Reply DevMoments::updateSettings(const QString &me, const Json &d)
{
    const qint64 visibility = qv::json::integer(d, {"defaultVisibility"});
    const qint64 days = qv::json::integer(d, {"visibleDays"});
    if (visibility < 0 || visibility > 1 || days < 0)
        return devMomentsRefused(QStringLiteral("设置无效"));
    // An upsert that names only its own columns, so an existing cover survives a change of
    // settings.
    Statement s = m_db.prepare("INSERT INTO moment_profiles(uid, default_visibility, visible_days) VALUES(?1, ?2, ?3)"
                               " ON CONFLICT(uid) DO UPDATE SET default_visibility = ?2, visible_days = ?3");
    s.bind(1, me).bind(2, visibility).bind(3, days);
    if (!s.exec())
        return devMomentsRefused(QStringLiteral("保存失败"));
    return settings(me);
}

// Lists the user's friends with both flags from her own relation rows; what a friend has set about
// her is not shown.
DevMoments::Reply DevMoments::privacyCandidates(const QString &me)
{
    Json list = Json::array();
    for (const DevStore::User &u : m_store.friendsOf(me))
        list.push_back(Json{{"userUid", qv::json::utf8(u.uid)},
                            {"nickname", qv::json::utf8(u.nickname)},
                            {"hideMyFromTarget", hides(me, u.uid, true)},
                            {"hideTargetFromMe", hides(me, u.uid, false)}});
    return devMomentsOk(list);
}

DevMoments::Reply DevMoments::updateRelation(const QString &me, const Json &d)
{
    const QString target = qv::json::text(d, {"targetUid"});
    if (!m_store.areFriends(me, target))
        return devMomentsRefused(QStringLiteral("不是好友"));
    // Both flags are written on every call, so a request meant to change one must also carry the
    // current value of the other.
    Statement s = m_db.prepare("INSERT INTO moment_relations(owner_uid, target_uid, hide_mine, hide_theirs)"
                               " VALUES(?1, ?2, ?3, ?4) ON CONFLICT(owner_uid, target_uid)"
                               " DO UPDATE SET hide_mine = ?3, hide_theirs = ?4");
    s.bind(1, me).bind(2, target).bind(3, qv::json::boolean(d, {"hideMyFromTarget"}))
        .bind(4, qv::json::boolean(d, {"hideTargetFromMe"}));
    if (!s.exec())
        return devMomentsRefused(QStringLiteral("保存失败"));
    return okEmpty();
}

// Types are 1 for a like, 2 for a comment on the post and 3 for a reply; a like carries comment id
// 0. Acting on one's own post or comment notifies nobody. The result of the insert is ignored
// because the like or comment it reports is already stored and stands without it.
void DevMoments::notify(const QString &target, int type, const QString &actor, qint64 postId, qint64 commentId)
{
    if (target.isEmpty() || target == actor)
        return;
    Statement s = m_db.prepare("INSERT INTO moment_notifications(target_uid, type, actor_uid, post_id, comment_id,"
                               " created_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, target).bind(2, type).bind(3, actor).bind(4, postId).bind(5, commentId).bind(6, devMomentsNowMs());
    s.exec();
}

// Pages like postPage, newest id first with the last id as cursor, but here the SQL can do the
// limiting because each row of the user counts.
DevMoments::Reply DevMoments::notifications(const QString &me, const Json &d)
{
    const qint64 limit = std::clamp<qint64>(qv::json::integer(d, {"limit"}, 20), 1, 50);
    const qint64 cursor = qv::json::text(d, {"cursor"}).toLongLong();
    // The LEFT JOIN keeps notifications that have no comment to show: likes, whose comment id is
    // 0, and comments deleted since.
    Statement s = m_db.prepare("SELECT n.id, n.type, n.actor_uid, n.post_id, n.comment_id, n.created_ms, n.read,"
                               " c.content FROM moment_notifications n LEFT JOIN moment_comments c ON c.id = n.comment_id"
                               " WHERE n.target_uid = ?1 AND n.id < ?2 ORDER BY n.id DESC LIMIT ?3");
    // One row more than the page is asked for: with limit 20 the query returns up to 21, and a
    // 21st is not sent but only shows that another page exists.
    s.bind(1, me).bind(2, cursor > 0 ? cursor : std::numeric_limits<qint64>::max()).bind(3, limit + 1);
    Json items = Json::array();
    qint64 last = 0;
    bool more = false;
    while (s.step() == Statement::Step::Row) {
        if (qint64(items.size()) == limit) {
            more = true;
            break;
        }
        Json n = Json::object();
        // Set after the check for a full page, so it stays on the last notification sent and the
        // extra row opens the next page.
        last = s.columnInt(0);
        n["notificationId"] = std::to_string(last);
        n["type"] = s.columnInt(1);
        n["actorUid"] = qv::json::utf8(s.columnText(2));
        n["actorNickname"] = qv::json::utf8(nickname(s.columnText(2)));
        n["actorAvatarFileName"] = nullptr;
        n["postId"] = std::to_string(s.columnInt(3));
        n["commentId"] = std::to_string(s.columnInt(4));
        n["createdTime"] = qv::json::utf8(timeText(s.columnInt(5)));
        n["read"] = s.columnInt(6) != 0;
        n["commentContent"] = qv::json::utf8(s.columnText(7));
        const std::optional<Post> p = post(s.columnInt(3));
        n["postContent"] = qv::json::utf8(p ? p->content : QString());
        QString thumb;
        if (p) {
            // The post is represented by its first uploaded medium; no media, or a video without a
            // thumbnail, leaves the link empty.
            Statement m = m_db.prepare("SELECT thumb FROM moment_media WHERE post_id = ?1 ORDER BY id LIMIT 1");
            m.bind(1, p->id);
            if (m.step() == Statement::Step::Row)
                thumb = urlOf(m.columnText(0));
        }
        n["postThumbUrl"] = qv::json::utf8(thumb);
        items.push_back(n);
    }
    return devMomentsOk(Json{{"items", items}, {"nextCursor", more ? std::to_string(last) : std::string()}});
}

DevMoments::Reply DevMoments::markRead(const QString &me)
{
    // Marks all of the user's notifications at once, including those on pages the client has not
    // fetched.
    Statement s = m_db.prepare("UPDATE moment_notifications SET read = 1 WHERE target_uid = ?1");
    s.bind(1, me);
    s.exec();
    return okEmpty();
}

DevMoments::Reply DevMoments::unreadCount(const QString &me)
{
    Statement s = m_db.prepare("SELECT COUNT(*) FROM moment_notifications WHERE target_uid = ?1 AND read = 0");
    s.bind(1, me);
    // COUNT(*) gives a row even when nothing matches, so the 0 here only covers a query that
    // failed.
    const qint64 n = s.step() == Statement::Step::Row ? s.columnInt(0) : 0;
    return devMomentsOk(Json{{"unreadCount", n}});
}

// --- files ---------------------------------------------------------------------------------

std::optional<QString> DevMoments::uploader(const FakeRestServer::Upload &u)
{
    // Uploads have no envelope token; the header's value goes as it stands to the same callback
    // that checks envelope tokens.
    return m_authenticate(QString::fromUtf8(u.request.header("authorization")));
}

// Returns the new name, or an empty string when anything failed. QSaveFile puts the data under its
// final name only at the commit, so a failed write leaves no partial file there.
QString DevMoments::storeFile(const QByteArray &bytes, const QString &ext)
{
    // 12 random bytes give 24 hex digits, exactly what the pattern in download demands; a change
    // to the length or the extensions has to be made in both places. The array may start
    // uninitialised because the loop fills each byte.
    QByteArray random(12, Qt::Uninitialized);
    for (char &c : random)
        c = char(QRandomGenerator::system()->bounded(256));
    const QString name = QString::fromLatin1(random.toHex()) + QLatin1Char('.') + ext;
    QSaveFile out(m_files.filePath(QStringLiteral("moments/") + name));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return {};
    return name;
}

// Attaches one image or video to a post of the caller. Every check that can refuse the upload runs
// before a file is written, and the row is inserted last, so that it names a file that has been
// stored.
DevMoments::Reply DevMoments::uploadMedia(const FakeRestServer::Upload &u)
{
    const std::optional<QString> me = uploader(u);
    if (!me)
        return jsonError(401, QStringLiteral("登录已失效"));
    const std::optional<Post> p = post(u.field("post_id").toLongLong());
    if (!p || p->authorUid != *me)
        return jsonError(403, QStringLiteral("动态不存在"));
    // These point into the upload's own parts and are used only within this call. If a part name
    // is repeated, the last one counts.
    const FakeRestServer::Part *file = nullptr;
    const FakeRestServer::Part *thumb = nullptr;
    for (const FakeRestServer::Part &part : u.parts) {
        if (part.isFile && part.name == "file")
            file = &part;
        else if (part.isFile && part.name == "thumb")
            thumb = &part;
    }
    if (!file || file->data.isEmpty())
        return jsonError(400, QStringLiteral("缺少文件"));
    // File and thumbnail share one limit: together they may not exceed maxUploadBytes.
    if (file->data.size() + (thumb ? thumb->data.size() : 0) > maxUploadBytes)
        return plain(413, "too large");
    // The LIKE yields 1 or 0, so the sum counts the videos. An aggregate returns a row even for a
    // post without media, where SUM is NULL and SQLite converts that to 0.
    Statement count = m_db.prepare("SELECT COUNT(*), SUM(mime LIKE 'video/%') FROM moment_media WHERE post_id = ?1");
    count.bind(1, p->id);
    count.step();
    const QByteArray type = file->headers.value("content-type").toLower();
    const bool video = type.startsWith("video/");
    // A post holds up to nine images or a single video. With eight images a ninth passes and a
    // tenth is refused; a video is refused once there is an image, and after a video nothing more
    // is accepted.
    if (count.columnInt(0) >= 9 || count.columnInt(1) > 0 || (video && count.columnInt(0) > 0))
        return jsonError(400, QStringLiteral("媒体数量超出限制"));
    qint64 width = 0;
    qint64 height = 0;
    qint64 duration = 0;
    QString name;
    QString thumbName;
    QString mime;
    // The video is not decoded here, so its size and duration come from the form fields as the
    // client sent them. Any type other than exactly video/quicktime is recorded as mp4, which
    // keeps to the extensions that download serves.
    if (video) {
        mime = type == "video/quicktime" ? QStringLiteral("video/quicktime") : QStringLiteral("video/mp4");
        name = storeFile(file->data, mime == QLatin1String("video/quicktime") ? QStringLiteral("mov")
                                                                               : QStringLiteral("mp4"));
        // The thumbnail is optional: when it is absent, empty or cannot be stored, the name stays
        // empty and the video is accepted all the same.
        thumbName = thumb && !thumb->data.isEmpty() ? storeFile(thumb->data, QStringLiteral("jpg")) : QString();
        width = u.field("width").toLongLong();
        height = u.field("height").toLongLong();
        duration = u.field("duration_ms").toLongLong();
    } else {
        // QBuffer wants a non-const pointer, but it is opened read-only and leaves the upload's
        // bytes alone.
        QBuffer buffer(const_cast<QByteArray *>(&file->data));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Asks for the dimensions without decoding the whole picture. Data in which no image size
        // is found is refused before anything is stored.
        const QSize size = reader.size();
        if (!size.isValid())
            return jsonError(400, QStringLiteral("不是图片"));
        width = size.width();
        height = size.height();
        mime = QStringLiteral("image/jpeg");
        name = storeFile(file->data, QStringLiteral("jpg"));
        // An image serves as its own thumbnail, so a separate thumb part sent along with it is
        // ignored.
        thumbName = name;
    }
    if (name.isEmpty())
        return jsonError(500, QStringLiteral("保存失败"));
    Statement s = m_db.prepare("INSERT INTO moment_media(post_id, mime, width, height, file, thumb, duration_ms, size)"
                               " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    s.bind(1, p->id).bind(2, mime).bind(3, width).bind(4, height).bind(5, name).bind(6, thumbName).bind(7, duration)
        .bind(8, qint64(file->data.size()));
    if (!s.exec())
        return jsonError(500, QStringLiteral("保存失败"));
    say(QStringLiteral("moments: %1 for post %2 (%3 bytes)").arg(mime).arg(p->id).arg(file->data.size()));
    return FakeRestServer::json(Json{{"ok", true}});
}

// Each user has one cover. The file is stored under a new random name first and the profile is
// pointed at it afterwards, so the old cover stays in force if storing fails.
DevMoments::Reply DevMoments::uploadCover(const FakeRestServer::Upload &u)
{
    const std::optional<QString> me = uploader(u);
    if (!me)
        return jsonError(401, QStringLiteral("登录已失效"));
    const FakeRestServer::Part *file = u.file();
    if (!file || file->data.isEmpty())
        return jsonError(400, QStringLiteral("缺少文件"));
    if (file->data.size() > maxUploadBytes)
        return plain(413, "too large");
    const QString name = storeFile(file->data, QStringLiteral("jpg"));
    if (name.isEmpty())
        return jsonError(500, QStringLiteral("保存失败"));
    // Creates the profile row if needed, with the schema's defaults for the settings; on an
    // existing row only the cover changes.
    Statement s = m_db.prepare("INSERT INTO moment_profiles(uid, cover) VALUES(?1, ?2)"
                               " ON CONFLICT(uid) DO UPDATE SET cover = ?2");
    s.bind(1, *me).bind(2, name);
    if (!s.exec())
        return jsonError(500, QStringLiteral("保存失败"));
    say(QStringLiteral("moments: new cover of %1").arg(*me));
    return FakeRestServer::json(Json{{"ok", true}});
}

// Needs a valid login but looks up neither the post nor its audience: any logged-in user who has a
// file's name gets the file.
DevMoments::Reply DevMoments::download(const FakeRestServer::Request &r)
{
    if (!m_authenticate(QString::fromUtf8(r.header("authorization"))))
        return plain(401, "unauthorised");
    // Mirrors the names storeFile makes. A name with slashes or parent directories fails the match
    // and is answered with 404 before a path is built from it. Being static, the expression is
    // built once.
    static const QRegularExpression safe(QStringLiteral("^[0-9a-f]{24}\\.(jpg|mp4|mov)$"));
    const QString name = r.param(QStringLiteral("file"));
    if (!safe.match(name).hasMatch())
        return plain(404, "not found");
    QFile f(m_files.filePath(QStringLiteral("moments/") + name));
    if (!f.open(QIODevice::ReadOnly))
        return plain(404, "not found");
    // The type is derived from the extension, as the media row is not consulted. The pattern
    // admits three extensions, so what is neither jpg nor mov is mp4.
    const QByteArray type = name.endsWith(QLatin1String(".jpg")) ? "image/jpeg"
                            : name.endsWith(QLatin1String(".mov")) ? "video/quicktime"
                                                                     : "video/mp4";
    return FakeRestServer::Reply{200, f.readAll(), 0, type};
}
