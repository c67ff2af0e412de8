/*
 * Runs a local back end from a REST server, an IM server, one SQLite file and a folder of uploads.
 * start() opens the store, listens on both ports, then creates the account, moments, group and
 * roster services and wires their callbacks through this object. A login trades a provider token
 * for an access and refresh pair; envelope handlers and uploads then work out the caller by
 * looking the access token up in the store. JSON calls arrive as envelopes picked by numbers,
 * while files go through upload servlets and plain GET routes. Failures in start() are reported by
 * its return value and m_error.
 */
#include "tools/devserver/dev_server.h"

#include "tools/devserver/dev_ports.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kWebPath = QStringLiteral("/lumivorchat-pro");
// The product site's terms-of-service page.
constexpr char kTermsPath[] = "/legal/app/terms-of-service/";
// Each token is issued, looked up and consumed under one of these two kinds: access for ordinary
// calls, refresh for imRefresh().
const QString kAccess = QStringLiteral("access");
const QString kRefresh = QStringLiteral("refresh");

// Milliseconds since the epoch. Issuing and checking tokens and QR codes both use this clock, so
// their expiry times compare directly; the account services and the readable token want seconds,
// hence the divisions by 1000.
qint64 devServerNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Gives two hex digits for each byte, so randomHex(16) is 32 characters long.
QString randomHex(int bytes)
{
    // The buffer may start uninitialised because the loop overwrites every byte; bounded(256)
    // yields 0 to 255.
    QByteArray b(bytes, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

// Puts the value into the envelope as it is, so ok("1") carries the string "1". Use okText() where
// the client expects JSON packed as text.
FakeRestServer::Reply ok(const Json &returnValue)
{
    return FakeRestServer::envelopeReply(true, returnValue);
}

// Dumps the value first, so the payload is a string that the client has to parse a second time.
FakeRestServer::Reply okText(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

// The envelope answer that makes the client renew its IM token.
FakeRestServer::Reply unauthorised()
{
    // The extra 1 is what sets this apart from refused(), which passes no such argument.
    return FakeRestServer::envelopeReply(false, "token invalid", 1);
}

// For failures that a new token would not cure, such as the user store failing during a login.
FakeRestServer::Reply refused(const char *why)
{
    return FakeRestServer::envelopeReply(false, why);
}

Json friendJson(const DevStore::User &u)
{
    Json f = Json::object();
    f["user_uid"] = qv::json::utf8(u.uid);
    f["nickname"] = qv::json::utf8(u.nickname);
    f["user_mail"] = qv::json::utf8(u.email);
    f["whatsUp"] = nullptr;
    f["userAvatarFileName"] = nullptr;
    return f;
}

} // namespace

// Returns the name unchanged, or an empty string that callers must treat as a refusal. A name has
// 1 to 200 characters, does not start with a dot and holds no slash, so it cannot point into
// another folder. Two dots in a row are refused anywhere: "a.b" passes, "a..b" does not.
QString devSafeFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,199}$"));
    if (!pattern.match(name).hasMatch() || name.contains(QStringLiteral("..")))
        return {};
    return name;
}

DevServer::DevServer(QObject *parent) : QObject(parent)
{
    m_rest.keepRecords = false;
}

DevServer::~DevServer() = default;

// Drops the line when no log is set. The services made in start() log through here too, and log is
// looked up on each call, so it can be set or replaced later.
void DevServer::say(const QString &line) const
{
    if (log)
        log(line);
}

// Stops at the first failure with m_error set, leaving in place what earlier steps did. The order
// matters: the store must be open before its provider tokens are read, and each service's tables
// before its handlers are installed.
bool DevServer::start(const Options &options)
{
    // SQLite creates a missing database file but not its folder, so the folder is made first.
    if (!QDir().mkpath(QFileInfo(options.database).absolutePath()) || !m_store.open(options.database)) {
        m_error = QStringLiteral("cannot open %1: %2").arg(options.database, m_store.lastError());
        return false;
    }
    // mkpath() also succeeds on folders that exist, so a restart keeps the earlier files. Message
    // images and voice go into the folder itself, avatars and big files into the two below it.
    if (!QDir().mkpath(options.files) || !QDir().mkpath(options.files + QStringLiteral("/avatars"))
        || !QDir().mkpath(options.files + QStringLiteral("/big"))) {
        m_error = QStringLiteral("cannot make the folder %1").arg(options.files);
        return false;
    }
    m_files = QDir(options.files);
    // devListenOn() returning 0 counts as failure, for this port and the IM port alike.
    if (devListenOn(options.ports, QStringLiteral("web"), options.webPort, m_rest) == 0) {
        m_error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options.webPort);
        return false;
    }
    // Made before the groups and the roster, whose callbacks below send through m_im.
    m_im = std::make_unique<DevImServer>(m_store, this);
    m_im->log = [this](const QString &line) { say(line); };
    if (devListenOn(options.ports, QStringLiteral("im"), options.imPort, *m_im) == 0) {
        m_error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options.imPort);
        return false;
    }
    m_accounts = std::make_unique<FakeAccountServices>(m_rest);
    m_accounts->verificationCode = options.code;
    // Codes go only to what can be an address (the login page lets more through).
    m_accounts->acceptsAddress = &DevStore::isAddress;
    // Gives the account services' tokens the same lifetime as the IM access tokens, converted to
    // seconds.
    m_accounts->tokenLifetimeSeconds = kAccessLifetimeMs / 1000;
    // Provider tokens accepted before a restart still sign in.
    const QStringList known = m_store.providerTokens();
    // The stored list does not say which provider issued a token, so each goes into both sets.
    // imHttpLogin() accepts a match in either and still checks the address the token is bound to.
    for (const QString &t : known) {
        m_accounts->quorvexAccess.insert(t);
        m_accounts->halventoAccess.insert(t);
    }
    // Drawn anew on each start, so a client has to take it from clientConfig() of the running
    // server.
    m_appKey = randomHex(16);

    // Writes the code to the log so that a developer can sign in. One endpoint carries the address
    // as a parameter, the other in a JSON body, where an unreadable body counts as an empty
    // object. The address test is the one given to acceptsAddress above, so the log and the
    // account services judge alike.
    connect(&m_rest, &FakeRestServer::requestReceived, this, [this](const FakeRestServer::Request &r) {
        QString email;
        if (r.path == QStringLiteral("/api/email/code"))
            email = r.param(QStringLiteral("email"));
        else if (r.path == QStringLiteral("/api/auth/v1/email/send-code"))
            email = qv::json::text(r.json().value_or(Json::object()), {"email"});
        else
            return;
        if (DevStore::isAddress(email))
            say(QStringLiteral("e-mail code for %1: %2").arg(email, m_accounts->verificationCode));
        else
            say(QStringLiteral("e-mail code for %1 refused: not an e-mail address").arg(email));
    });
    installEnvelopes();
    installFiles();
    // The moments, groups and roster each get this same check, so one access token works for all
    // of them and its expiry is judged at the time of each call.
    m_moments = std::make_unique<DevMoments>(m_store, [this](const QString &token) {
        return m_store.uidOfToken(token, kAccess, devServerNowMs());
    });
    m_moments->log = [this](const QString &line) { say(line); };
    if (!m_moments->open(options.database, m_files)) {
        m_error = QStringLiteral("cannot open the moments tables: %1").arg(m_moments->lastError());
        return false;
    }
    m_moments->install(m_rest);
    m_groups = std::make_unique<DevGroups>(m_store, [this](const QString &token) {
        return m_store.uidOfToken(token, kAccess, devServerNowMs());
    });
    m_groups->log = [this](const QString &line) { say(line); };
    if (!m_groups->open(options.database)) {
        m_error = QStringLiteral("cannot open the group tables: %1").arg(m_groups->lastError());
        return false;
    }
    m_groups->install(m_rest);
    // Lets group changes made over REST show up as notices in the chat, without DevGroups knowing
    // the IM server.
    m_groups->tell = [this](const QString &gid, const QString &by, const QString &text, const QStringList &alsoTo) {
        m_im->groupNotice(gid, by, text, alsoTo);
    };
    m_roster = std::make_unique<DevRoster>(m_store, [this](const QString &token) {
        return m_store.uidOfToken(token, kAccess, devServerNowMs());
    });
    m_roster->log = [this](const QString &line) { say(line); };
    if (!m_roster->open(options.database)) {
        m_error = QStringLiteral("cannot open the roster tables: %1").arg(m_roster->lastError());
        return false;
    }
    m_roster->install(m_rest);
    // The roster and the IM server call each other: friend commands leave through this callback
    // and arrive through onServerCommand below, which is set last because it uses m_roster.
    m_roster->deliver = [this](const QString &to, const QString &from, const QString &body, qint64 typeu) {
        m_im->sendCommand(to, from, body, typeu);
    };
    m_roster->notice = [this](const QString &to, const QString &peer, const QString &text) {
        m_im->friendNotice(to, peer, text);
    };
    m_im->onServerCommand = [this](const QString &sender, qint64 typeu, const QString &body) {
        return m_roster->handleImCommand(sender, typeu, body);
    };
    return true;
}

// Call it after start() has succeeded, since the ports and the app key are settled there. The
// account and partner origins are the same because one REST server plays both parts, and the terms
// URL must use the path that installFiles() routes.
Json DevServer::clientConfig() const
{
    Json c = Json::object();
    c["web.base"] = qv::json::utf8(m_rest.webBase());
    c["account.origin"] = qv::json::utf8(m_rest.origin());
    c["partner.origin"] = qv::json::utf8(m_rest.origin());
    c["im.host"] = "127.0.0.1";
    c["im.port"] = imPort();
    c["im.app_key"] = qv::json::utf8(m_appKey);
    c["wallet.terms_url"] = qv::json::utf8(m_rest.origin() + QString::fromLatin1(kTermsPath));
    return c;
}

// The field may be an object or a string holding JSON, and both end up alike: {"uid":"7"} and its
// quoted text give the same object. A string that does not parse is returned as that string.
Json DevServer::newData(const Envelope &e) const
{
    if (const Json *d = qv::json::find(e.body, {"newData"})) {
        if (d->is_string()) {
            if (std::optional<Json> parsed = qv::json::parse(qv::json::qstr(d->get<std::string>())))
                return *parsed;
        }
        return *d;
    }
    // A body without the field gives a JSON null.
    return Json();
}

// The user comes from the token, not from anything the body says. A token that is not a string and
// one the store does not accept both give none, which handlers answer with unauthorised().
std::optional<QString> DevServer::callerOf(const Envelope &e)
{
    if (!e.token.is_string())
        return std::nullopt;
    return m_store.uidOfToken(qv::json::qstr(e.token.get<std::string>()), kAccess, devServerNowMs());
}

// An IM token reads like the account services' tokens (its expiry is visible
// to the client) but is random, and only good while the store knows it.
Json DevServer::issuePair(const QString &uid)
{
    // The clock is read once, so the expiry written into the token's text and the one kept by the
    // store come from the same moment.
    const qint64 now = devServerNowMs();
    // "<header>.<payload>." of an unsigned token; the random part follows.
    QString readable = FakeAccountServices::makeJwt(uid, (now + kAccessLifetimeMs) / 1000);
    // Cutting four characters leaves the text ending in its second dot, so this depends on the
    // length of the last part that makeJwt() writes.
    readable.chop(4);
    const QString access = m_store.issueToken(uid, kAccess, now + kAccessLifetimeMs, readable);
    const QString refresh = m_store.issueToken(uid, kRefresh, now + kRefreshLifetimeMs);
    Json pair = Json::object();
    pair["token"] = qv::json::utf8(access);
    pair["refresh_token"] = qv::json::utf8(refresh);
    // In milliseconds, unlike the expiry readable inside the access token, which is in seconds.
    pair["refresh_expires"] = now + kRefreshLifetimeMs;
    return pair;
}

// Each call issues a new token pair in the store, so call it once for a login and not just to read
// a user's details.
Json DevServer::authedInfo(const DevStore::User &user)
{
    const Json pair = issuePair(user.uid);
    Json info = Json::object();
    info["user_uid"] = qv::json::utf8(user.uid);
    info["token"] = pair["token"];
    info["nickname"] = qv::json::utf8(user.nickname);
    info["user_mail"] = qv::json::utf8(user.email);
    // The roster does not exist until late in start(). Its keys are copied over the ones above and
    // would replace any of the same name, while the refresh token keys are written afterwards and
    // so stay as issued.
    if (m_roster) {
        const Json profile = m_roster->profileFields(user.uid);
        for (auto it = profile.begin(); it != profile.end(); ++it)
            info[it.key()] = it.value();
    }
    info["imRefreshToken"] = pair["refresh_token"];
    info["imRefreshTokenExpires"] = pair["refresh_expires"];
    return info;
}

// The login password is a token from the account services. Refusals travel in a successful
// envelope with authed_code "-1"; a failing user store gives a failed envelope instead.
DevServer::Reply DevServer::imHttpLogin(const Envelope &e)
{
    const Json d = newData(e);
    // Trimmed and lower-cased before any comparison, so the spelling of an address cannot break
    // its tie to a token.
    const QString email = qv::json::text(d, {"loginName"}).trimmed().toLower();
    const QString token = qv::json::text(d, {"loginPsw"});
    const bool issued = m_accounts->quorvexAccess.contains(token) || m_accounts->halventoAccess.contains(token);
    const std::optional<QString> boundTo = m_store.emailOfProviderToken(token);
    // A provider token signs in one address only: the first it was used with.
    if (email.isEmpty() || !issued || (boundTo && *boundTo != email)) {
        say(QStringLiteral("IM HTTP login of %1 refused").arg(email));
        return okText(Json{{"authed_code", "-1"}});
    }
    if (!DevStore::isAddress(email)) {
        say(QStringLiteral("IM HTTP login of %1 refused: not an e-mail address").arg(email));
        return okText(Json{{"authed_code", "-1"}});
    }
    // Reached after all the checks, so a refused login does not get as far as ensureUser().
    const std::optional<DevStore::User> user = m_store.ensureUser(email);
    if (!user)
        return refused("user store failed");
    // This ties the token to the address. On a first login boundTo is empty and the test above
    // passes; from then on the same token with another address is refused. start() also reloads
    // the tokens remembered here.
    m_store.rememberProviderToken(token, email);
    say(QStringLiteral("IM HTTP login: %1 is %2").arg(email, user->uid));
    return okText(Json{{"authed_info", authedInfo(*user)}});
}

DevServer::Reply DevServer::imRefresh(const Envelope &e)
{
    const Json d = newData(e);
    const QString uid = qv::json::text(d, {"uid"});
    const QString token = qv::json::text(d, {"refresh_token"});
    const std::optional<QString> owner = m_store.uidOfToken(token, kRefresh, devServerNowMs());
    // The order counts: a wrong uid stops the test before consumeToken(), so the refresh token is
    // not used up by it. A successful call consumes the token, and the client must go on with the
    // new one in the reply.
    if (!owner || *owner != uid || !m_store.consumeToken(token, kRefresh))
        return okText(Json{{"code", "invalid"}});
    Json reply = issuePair(uid);
    reply["code"] = "ok";
    reply["uid"] = qv::json::utf8(uid);
    return okText(reply);
}

void DevServer::installEnvelopes()
{
    m_rest.onEnvelope(1017, -1, -1, [this](const Envelope &e) { return imHttpLogin(e); });
    m_rest.onEnvelope(1021, -1, -1, [this](const Envelope &e) { return imRefresh(e); });
    m_rest.onEnvelope(-2, -1, -1, [this](const Envelope &e) {
        // Consumes the caller's access token if there is one. The answer is "1" either way, so a
        // repeated call does no harm.
        if (e.token.is_string())
            m_store.consumeToken(qv::json::qstr(e.token.get<std::string>()), kAccess);
        return ok("1");
    });

    // Offline messages: handed over once.
    m_rest.onEnvelope(1008, 4, 8, [this](const Envelope &e) {
        // The token is checked before takeOffline(), because taking the messages uses them up.
        const std::optional<QString> me = callerOf(e);
        if (!me)
            return unauthorised();
        Json list = Json::array();
        for (const Json &r : m_store.takeOffline(*me))
            list.push_back(r);
        say(QStringLiteral("offline messages for %1: %2").arg(*me).arg(list.size()));
        return okText(list);
    });
    // Friends, profiles, remarks, searches and friend requests: DevRoster.

    // Groups of the caller.
    m_rest.onEnvelope(1016, 25, 7, [this](const Envelope &e) {
        const std::optional<QString> me = callerOf(e);
        if (!me)
            return unauthorised();
        Json list = Json::array();
        for (const DevStore::Group &g : m_store.groupsOf(*me)) {
            Json o = Json::object();
            o["g_id"] = qv::json::utf8(g.gid);
            o["g_name"] = qv::json::utf8(g.name);
            o["g_owner_user_uid"] = qv::json::utf8(g.ownerUid);
            // The member count goes out as a string, "3" and not 3, and takes one store query for
            // each group.
            o["g_member_count"] = std::to_string(m_store.membersOf(g.gid).size());
            list.push_back(o);
        }
        return okText(list);
    });
    // A new group of the caller and the members they chose.
    m_rest.onEnvelope(1016, 24, 7, [this](const Envelope &e) {
        const std::optional<QString> me = callerOf(e);
        if (!me)
            return unauthorised();
        const Json d = newData(e);
        // The owner named in the body must be the caller. "0" inside a successful envelope means
        // the group was not made; success returns the group object.
        if (qv::json::text(d, {"owner_uid"}) != *me)
            return ok("0");
        // The group is named after the owner, then the others; the list the
        // client sends holds the owner's own record too.
        QStringList uids;
        // The owner's name comes first, so names.first() below exists even for a group without
        // other members, and names.mid(1) lists the others in the order of uids.
        QStringList names{qv::json::text(d, {"owner_nickname"})};
        // The member list is itself JSON text. If it does not parse to an array, the group is made
        // with the owner alone.
        if (const std::optional<Json> list = qv::json::parse(qv::json::text(d, {"members"})); list && list->is_array())
            for (const Json &m : *list) {
                const QString uid = m.is_object() ? qv::json::text(m, {"user_uid"}) : QString();
                // Skips blank ids, the owner and repeats: with owner 1, a list of 1, 2, 2, 3
                // leaves uids 2 and 3. Names are added in the same step, so the two lists stay
                // matched.
                if (uid.isEmpty() || uid == *me || uids.contains(uid))
                    continue;
                uids.append(uid);
                names.append(qv::json::text(m, {"nickname"}));
            }
        // Members "A", "B" and "C" give "A, B, C". The cut at 40 UTF-16 units affects the stored
        // name; the notice below lists the names in full.
        const QString name = names.join(QStringLiteral(", ")).left(40);
        const std::optional<DevStore::Group> g = m_store.createGroup(*me, uids, name);
        if (!g)
            return ok("0");
        say(QStringLiteral("group %1 made by %2").arg(g->gid, *me));
        m_im->groupNotice(g->gid, *me,
                          QStringLiteral("%1 创建了群聊，成员：%2").arg(names.first(), names.mid(1).join(QStringLiteral("、"))));
        Json o = Json::object();
        o["g_id"] = qv::json::utf8(g->gid);
        o["g_name"] = qv::json::utf8(g->name);
        o["g_owner_user_uid"] = qv::json::utf8(g->ownerUid);
        return okText(o);
    });
    // Group details, members and management: DevGroups.
    // Group shares, newest first.
    m_rest.onEnvelope(1016, 25, 22, [this](const Envelope &e) {
        const std::optional<QString> me = callerOf(e);
        if (!me)
            return unauthorised();
        const Json d = newData(e);
        const QString gid = qv::json::text(d, {"gid"});
        // Someone outside the group gets the same empty list as a group without shares, not an
        // error.
        if (!m_store.isMember(gid, *me))
            return okText(Json::array());
        // No count gives 32, 0 becomes 1 and 500 becomes 100. Clamping happens in 64 bits before
        // the cast, so a huge number cannot wrap round in int.
        const int count = int(std::clamp<qint64>(qv::json::integer(d, {"count"}, 32), 1, 100));
        const Json list = m_store.sharedItems(gid, int(qv::json::integer(d, {"msg_type"}, -1)),
                                              qv::json::integer(d, {"before_id"}), count);
        return okText(list);
    });

    // Companion QR: a code is made and polled; without a phone it stays waiting until it expires.
    m_rest.onEnvelope(1022, -1, -1, [this](const Envelope &) {
        const QString qid = randomHex(8);
        const QString ps = randomHex(16);
        // This limit is the one the poll enforces and exp below is the one the client is told, in
        // seconds; change both together. The QR text carries qid alone, so a poller also needs the
        // ps from this reply.
        m_qr.insert(qid, QrSession{ps, devServerNowMs() + 120 * 1000});
        say(QStringLiteral("companion QR %1 made").arg(qid));
        return okText(Json{{"code", "ok"}, {"qid", qv::json::utf8(qid)}, {"ps", qv::json::utf8(ps)}, {"exp", 120},
                           {"qr", qv::json::utf8(QStringLiteral("quorvex-pc-login:") + qid)}});
    });
    m_rest.onEnvelope(1023, -1, -1, [this](const Envelope &e) {
        const Json d = newData(e);
        const auto it = m_qr.constFind(qv::json::text(d, {"qid"}));
        // The end test must come first, since the others read through the iterator. An unknown
        // code, a wrong ps and a code past its time all give the same "expired".
        if (it == m_qr.cend() || it->ps != qv::json::text(d, {"ps"}) || it->expiresMs < devServerNowMs())
            return okText(Json{{"code", "expired"}});
        return okText(Json{{"code", "ok"}, {"status", "waiting"}});
    });
}

// The folder comes from the routes and the name from the request, so the name alone is checked. A
// refused name and a missing file both give 404.
DevServer::Reply DevServer::download(const QString &folder, const QString &name) const
{
    const QString safe = devSafeFileName(name);
    if (safe.isEmpty())
        return Reply{404, "not found", 0, "text/plain"};
    QFile f(m_files.filePath(folder.isEmpty() ? safe : folder + QLatin1Char('/') + safe));
    if (!f.open(QIODevice::ReadOnly)) {
        // The seeded users have a picture until they upload their own.
        QFile seeded(QStringLiteral(":/devserver/avatars/") + safe + QStringLiteral(".png"));
        // The built-in pictures are Qt resources named by user id, and are tried for avatars
        // alone.
        if (folder == QStringLiteral("avatars") && seeded.open(QIODevice::ReadOnly))
            return Reply{200, seeded.readAll(), 0, "image/png"};
        return Reply{404, "not found", 0, "text/plain"};
    }
    // Uploads do not record a content type, so stored files go out as plain bytes.
    return Reply{200, f.readAll(), 0, "application/octet-stream"};
}

DevServer::Reply DevServer::upload(const FakeRestServer::Upload &u, const QString &folder)
{
    const QString uid = u.field("user_uid");
    // The whole header value is looked up as the token, with no scheme word stripped. The user_uid
    // field must then name the token's owner.
    const std::optional<QString> owner =
        m_store.uidOfToken(QString::fromUtf8(u.request.header("authorization")), kAccess, devServerNowMs());
    if (!owner || *owner != uid)
        return Reply{401, "unauthorised", 0, "text/plain"};
    const FakeRestServer::Part *file = u.file();
    // An avatar is stored under the user's id, so a new one replaces the old and
    // UserAvatarDownloader finds it by user_uid. Other files keep the client's file_name.
    const QString name = folder == QStringLiteral("avatars") ? devSafeFileName(uid)
                                                             : devSafeFileName(u.field("file_name"));
    if (!file || name.isEmpty())
        return Reply{400, "bad request", 0, "text/plain"};
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed upload
    // leaves an earlier file of that name as it was.
    QSaveFile out(m_files.filePath(folder.isEmpty() ? name : folder + QLatin1Char('/') + name));
    if (!out.open(QIODevice::WriteOnly) || out.write(file->data) != file->data.size() || !out.commit())
        return Reply{500, "not stored", 0, "text/plain"};
    say(QStringLiteral("%1 stored %2 (%3 bytes)").arg(u.servlet, name).arg(file->data.size()));
    // The roster gets the client's file name, although the bytes lie under the uid. An unusable
    // name reaches it as an empty string, and the upload still succeeds.
    if (folder == QStringLiteral("avatars") && m_roster)
        m_roster->setAvatar(uid, devSafeFileName(u.field("file_name")));
    return Reply{200, "1", 0, "text/plain"};
}

// Chunks count from 1 and must arrive in order, because each is appended to one partial file named
// after the whole file's MD5. With chunks = 3, the first truncates, the second appends, and the
// third appends and sets off the checksum and the move to the final name.
DevServer::Reply DevServer::bigFileChunk(const FakeRestServer::Upload &u)
{
    const QString uid = u.field("user_uid");
    const std::optional<QString> owner =
        m_store.uidOfToken(QString::fromUtf8(u.request.header("authorization")), kAccess, devServerNowMs());
    if (!owner || *owner != uid)
        return Reply{401, "unauthorised", 0, "text/plain"};
    const QString md5 = u.field("totalFileMd5").toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const FakeRestServer::Part *file = u.file();
    // Text that is not a number becomes 0, which the range test below refuses; a missing chunks
    // field fails it too, as chunk is then larger.
    const qint64 chunk = u.field("chunk").toLongLong();
    const qint64 chunks = u.field("chunks").toLongLong();
    if (!file || !hex.match(md5).hasMatch() || chunk < 1 || chunk > chunks)
        return Reply{400, "bad request", 0, "text/plain"};
    const QString partial = m_files.filePath(QStringLiteral("big/") + md5 + QStringLiteral(".part"));
    QFile out(partial);
    // Truncating on the first chunk drops what a broken-off upload left, so a client can start
    // over.
    if (!out.open(chunk == 1 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append)
        || out.write(file->data) != file->data.size())
        return Reply{500, "not stored", 0, "text/plain"};
    // Closing flushes the last chunk to disk before the file is opened again for the checksum.
    out.close();
    if (chunk == chunks) {
        QFile whole(partial);
        QByteArray bytes;
        if (whole.open(QIODevice::ReadOnly))
            bytes = whole.readAll();
        whole.close();
        // On a mismatch the partial file is deleted, and the client has to begin again at chunk 1.
        if (QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() != md5.toLatin1()) {
            QFile::remove(partial);
            return Reply{400, "checksum mismatch", 0, "text/plain"};
        }
        const QString final = m_files.filePath(QStringLiteral("big/") + md5);
        // QFile::rename() does not overwrite, so an earlier copy has to go first for a repeated
        // upload to take its place.
        QFile::remove(final);
        QFile::rename(partial, final);
        say(QStringLiteral("BigFileUploader stored %1 (%2 bytes)").arg(md5).arg(bytes.size()));
    }
    return Reply{200, "1", 0, "text/plain"};
}

void DevServer::installFiles()
{
    // Images and voice share the top folder, the same one BinaryDownloader reads from.
    for (const QString &servlet : {QStringLiteral("MsgImageUploader"), QStringLiteral("MsgVoiceUploader")})
        m_rest.onUpload(servlet, [this](const FakeRestServer::Upload &u) { return upload(u, QString()); });
    m_rest.onUpload(QStringLiteral("UserAvatarUploader"),
                    [this](const FakeRestServer::Upload &u) { return upload(u, QStringLiteral("avatars")); });
    m_rest.onUpload(QStringLiteral("BigFileUploader"),
                    [this](const FakeRestServer::Upload &u) { return bigFileChunk(u); });

    m_rest.route("GET", kWebPath + QStringLiteral("/UserAvatarDownloader"), [this](const FakeRestServer::Request &r) {
        return download(QStringLiteral("avatars"), r.param(QStringLiteral("user_uid")));
    });
    m_rest.route("GET", kWebPath + QStringLiteral("/BinaryDownloader"), [this](const FakeRestServer::Request &r) {
        const QString name = r.param(QStringLiteral("file_name"));
        // The exact name is tried first, so an uploaded thumbnail wins. After a 404, "th_a.jpg" is
        // looked up as "a.jpg", with the same name check.
        Reply reply = download(QString(), name);
        // Thumbnails are not made here: the picture itself stands in.
        if (reply.status == 404 && name.startsWith(QStringLiteral("th_")))
            reply = download(QString(), name.mid(3));
        return reply;
    });
    m_rest.route("GET", kWebPath + QStringLiteral("/BigFileDownloader"), [this](const FakeRestServer::Request &r) {
        // Lower-cased because bigFileChunk() stores files under the lower-case MD5.
        return download(QStringLiteral("big"), r.param(QStringLiteral("file_md5")).toLower());
    });
    // The product's terms of service, as the wallet's welcome pages show them.
    Reply terms;
    terms.status = 200;
    terms.contentType = "text/html; charset=utf-8";
    terms.body = QByteArrayLiteral(
        "<!doctype html><html><head><meta charset='utf-8'><meta name='viewport' content='width=device-width'>"
        "<title>Terms of Service</title></head><body style='font-family:sans-serif;padding:16px;line-height:1.5'>"
        "<h2>Terms of Service</h2><p>Served by qv_devserver for development.</p>"
        "<p>1. The wallet keeps your keys on this computer; nobody else can recover them.</p>"
        "<p>2. Transactions on a chain cannot be reversed.</p></body></html>");
    // Takes a ready reply and not a handler, as the page is the same for every request.
    m_rest.route("GET", QString::fromLatin1(kTermsPath), terms);
}
