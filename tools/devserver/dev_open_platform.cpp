/*
 * Plays the platform behind the client's DApps: a catalogue with icons and banners, consent with
 * one-time codes, order payments and subscriptions. start() builds it in a fixed order: assets,
 * seeded DApps, one HTTP server per DApp, then the shared routes on the main REST server, which
 * copy records that must be complete by then. Requests with a bearer token are tied to a user by
 * callerEmail(), and authorizations and subscriptions are filed under that email; payments also
 * need the IM token. This state sits in members that the route handlers reach through `this`, so
 * the object must outlive their use.
 */
#include "tools/devserver/dev_open_platform.h"

#include "tools/devserver/dev_dapp_pages.h"
#include "tools/devserver/dev_ports.h"

#include "fakes/fake_rest_server.h"
#include "tools/devserver/dev_server.h"

#include <QBuffer>

#include <algorithm>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace {

using DevOpenPlatformReply = FakeRestServer::Reply;

qint64 devOpenPlatformNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Base64url without padding keeps the text fit for an address: 24 bytes give 32 characters. The
// bytes come from the system's random source, as the result serves as a one-time code and as an
// access token.
QString randomText(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The answer shape of the catalogue and consent routes. `data` is present even when null, as in
// the answer to a revoke.
DevOpenPlatformReply devOpenPlatformOk(const Json &data)
{
    return FakeRestServer::json(Json{{"code", 0}, {"msg", "ok"}, {"data", data}});
}

// The HTTP status stays 200 unless given, so a client has to read `code` to notice a refusal; the
// 401 answers set both.
DevOpenPlatformReply devOpenPlatformRefused(int code, const char *msg, int status = 200)
{
    return FakeRestServer::json(Json{{"code", code}, {"msg", msg}}, status);
}

// UTC text to the second, with the milliseconds dropped: 1500 gives "1970-01-01T00:00:01Z".
QString iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// The arguments go into the markup unescaped, so they must hold no XML special characters.
QByteArray svgIcon(const char *from, const char *to, const char *letter)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">"
                          "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
                          "<stop offset=\"0\" stop-color=\"%1\"/><stop offset=\"1\" stop-color=\"%2\"/>"
                          "</linearGradient></defs><rect width=\"96\" height=\"96\" rx=\"22\" fill=\"url(#g)\"/>"
                          "<text x=\"48\" y=\"62\" font-family=\"sans-serif\" font-size=\"44\" font-weight=\"700\" "
                          "fill=\"#fff\" text-anchor=\"middle\">%3</text></svg>")
        .arg(QLatin1String(from), QLatin1String(to), QLatin1String(letter))
        .toUtf8();
}

// Paints a rounded tile with a gradient, then either two concentric discs (icons) or a row of pale
// discs (banners). Sizes follow the height: at 96 the corner radius is 96 * 0.22, about 21, close
// to the 22 of svgIcon(). The result is empty when Qt has no writer for `format`.
QByteArray rasterIcon(QColor from, QColor to, const char *format, QSize size = {96, 96}, bool rings = true)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), size.height() * 0.22, size.height() * 0.22);
    if (rings) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() * 0.22, size.height() * 0.22);
        p.setBrush(to);
        p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() * 0.11, size.height() * 0.11);
    } else {
        p.setBrush(QColor(255, 255, 255, 60));
        // On a 700 x 300 banner the centres lie at x = 105, 231, 357, 483 and 609 and at y = 90,
        // 120, 150, 90 and 120, each disc with a radius of 54, so neighbours only just miss or
        // slightly overlap.
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(size.width() * (0.15 + 0.18 * i), size.height() * (0.3 + 0.1 * (i % 3))),
                          size.height() * 0.18, size.height() * 0.18);
    }
    // Painting has to be finished before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

DevOpenPlatform::DevOpenPlatform(DevServer &server, QObject *parent) : QObject(parent), m_server(server) {}

DevOpenPlatform::~DevOpenPlatform() = default;

// Lines are dropped while no `log` callback is set.
void DevOpenPlatform::say(const QString &line) const
{
    if (log)
        log(line);
}

// Points the client at the main REST server, which holds the catalogue, consent and icon routes;
// the DApps' own pages live at other origins.
Json DevOpenPlatform::clientConfig() const
{
    return Json{{"dapp.base", qv::json::utf8(m_server.rest().origin())}};
}

// seed() writes the main server's origin into the icon addresses as it is at this moment, so that
// origin must be settled before the call. A false return leaves the catalogue, consent and payment
// routes unregistered, though the asset routes are already there.
bool DevOpenPlatform::start()
{
    installAssets();
    seed();
    for (int i = 0; i < m_dapps.size(); ++i) {
        Dapp &d = m_dapps[i];
        // Shared ownership lets copies of a Dapp, such as the one value(2) makes for the banners,
        // refer to the same server.
        d.origin = std::make_shared<FakeRestServer>();
        d.origin->keepRecords = false;
        // The name handed over goes by position, "dapp.0" for the first seeded DApp, so reordering
        // the list in seed() moves the names to other DApps. A result of 0 counts as failure to
        // listen.
        if (devListenOn(ports, QStringLiteral("dapp.%1").arg(i), 0, *d.origin) == 0)
            return false;
        // Set before installOrigin() and installCatalogue(), which both copy the record. The
        // closing slash matters to the redirect check in the authorize route: as a bare prefix, an
        // origin on port 80 would also match one on port 8080.
        d.record["home_url"] = qv::json::utf8(d.origin->origin() + QStringLiteral("/"));
        installOrigin(d);
    }
    installCatalogue();
    installAuthorizations();
    installPayment();
    return true;
}

void DevOpenPlatform::installAssets()
{
    // Bytes are kept twice on purpose of use: the route serves the direct address, the maps serve
    // the icon proxy. The key is the bare path, case-sensitive and without a query.
    auto add = [this](const QString &path, QByteArray bytes, QByteArray type) {
        m_assets.insert(path, bytes);
        m_assetTypes.insert(path, type);
        m_server.rest().route("GET", path, DevOpenPlatformReply{200, bytes, 0, type});
    };
    add(QStringLiteral("/dapp-assets/notes.svg"), svgIcon("#7C3AED", "#FE2C55", "N"), "image/svg+xml");
    add(QStringLiteral("/dapp-assets/swap.webp"), rasterIcon(QColor(0x0E, 0xA5, 0xE9), QColor(0x22, 0xC5, 0x5E), "WEBP"),
        "image/webp");
    add(QStringLiteral("/dapp-assets/game.png"), rasterIcon(QColor(0xF5, 0x9E, 0x0B), QColor(0xEF, 0x44, 0x44), "PNG"),
        "image/png");
    // The extension is in capitals and seed() adds "?v=2" to the address, so a client cannot tell
    // the type by looking for ".svg" at its end.
    add(QStringLiteral("/dapp-assets/NEWS.SVG"), svgIcon("#0EA5E9", "#6366F1", "D"), "image/svg+xml");
    add(QStringLiteral("/dapp-assets/pay.png"), rasterIcon(QColor(0x07, 0xC1, 0x60), QColor(0x05, 0x96, 0x69), "PNG"),
        "image/png");
    add(QStringLiteral("/dapp-assets/banner-1.png"),
        rasterIcon(QColor(0x7C, 0x3A, 0xED), QColor(0xFE, 0x2C, 0x55), "PNG", {700, 300}, false), "image/png");
    add(QStringLiteral("/dapp-assets/banner-2.png"),
        rasterIcon(QColor(0x0E, 0xA5, 0xE9), QColor(0x22, 0xC5, 0x5E), "PNG", {700, 300}, false), "image/png");
    // An icon whose host answers with a login page: the client shows its fallback.
    add(QStringLiteral("/dapp-assets/login.png"), "<!doctype html><html><body>Sign in</body></html>",
        "text/html; charset=utf-8");
}

// Fills the list with records that are still incomplete: `home_url` is null and the server pointer
// empty until start() has a listening server for each.
void DevOpenPlatform::seed()
{
    const QString base = m_server.rest().origin();
    auto dapp = [&base](const char *id, const char *client, const char *name, int category, bool featured,
                        const char *icon, Json scopes, Json capabilities, const char *description) {
        Json d = Json::object();
        d["id"] = id;
        d["client_id"] = client;
        d["type"] = "DAPP";
        d["name"] = name;
        d["icon_url"] = qv::json::utf8(base + QLatin1String(icon));
        d["cover_url"] = nullptr;
        d["home_url"] = nullptr;
        d["description"] = description;
        d["category_id"] = category;
        d["sort_order"] = 0;
        d["is_featured"] = featured ? 1 : 0;
        d["scopes"] = std::move(scopes);
        d["render_type"] = "H5";
        d["module_route"] = nullptr;
        d["capabilities"] = std::move(capabilities);
        return Dapp{d, nullptr};
    };
    // Positions count: start() names the servers by index and the second banner takes index 2 as
    // Star Game. `scopes` bounds what the authorize route may grant, "WEB3" in `capabilities`
    // selects the wallet page in installOrigin(), and the category numbers are those of the
    // categories route.
    m_dapps = {
        dapp("notes", "cli_notes", "Pro Notes", 1, true, "/dapp-assets/notes.svg",
             Json::array({"profile", "payment.create", "payment.history"}), Json::array(),
             "Notes with a monthly subscription"),
        dapp("swap", "cli_swap", "Token Swap", 2, false, "/dapp-assets/swap.webp", Json::array({"wallet.address.read"}),
             Json::array({"WEB3"}), "Swap tokens on the local chain"),
        dapp("game", "cli_game", "Star Game", 3, true, "/dapp-assets/game.png", Json::array({"profile", "wallet.read"}),
             Json::array(), "A small game that sells gems"),
        dapp("news", "cli_news", "Daily News", 1, false, "/dapp-assets/NEWS.SVG?v=2", Json::array({"profile", "email"}),
             Json::array(), ""),
        dapp("pay", "cli_pay", "Pay Demo", 2, false, "/dapp-assets/pay.png", Json::array({"payment.create"}),
             Json::array(), "Pays an order with the payment PIN"),
        dapp("broken", "cli_broken", "Broken Icon", 3, false, "/dapp-assets/login.png", Json::array(), Json::array(),
             "Its icon host answers with a login page"),
    };
}

// The pointer leads into m_dapps and holds only while that list is not changed; an unknown client
// gives null, which callers must check.
const DevOpenPlatform::Dapp *DevOpenPlatform::dappByClient(const QString &clientId) const
{
    for (const Dapp &d : m_dapps) {
        if (qv::json::text(d.record, {"client_id"}) == clientId)
            return &d;
    }
    return nullptr;
}

const DevOpenPlatform::Dapp *DevOpenPlatform::dappById(const QString &id) const
{
    for (const Dapp &d : m_dapps) {
        if (qv::json::text(d.record, {"id"}) == id)
            return &d;
    }
    return nullptr;
}

// Finds the email behind an Authorization header in two steps: first among the provider tokens of
// the store, then among the access tokens of the account services, whose payload carries it. The
// scheme must be written exactly "Bearer " with one space, seven characters that are cut off.
// Anything else gives none, which the HTTP routes answer with 401.
std::optional<QString> DevOpenPlatform::callerEmail(const QByteArray &authorization) const
{
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (const std::optional<QString> email = m_server.store().emailOfProviderToken(token))
        return email;
    FakeAccountServices &accounts = m_server.accounts();
    // Only a token found in one of these sets gets its payload read below, where no signature is
    // checked.
    if (!accounts.quorvexAccess.contains(token) && !accounts.halventoAccess.contains(token))
        return std::nullopt;
    // The account services put "<address>#<n>" in the token's subject.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    // The middle part of a JWT is base64url JSON. If it does not parse, the subject stays empty
    // and the caller counts as unknown.
    const std::optional<Json> payload =
        qv::json::parse(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding));
    const QString subject = payload ? qv::json::text(*payload, {"sub"}) : QString();
    // The part before the first '#' is taken, trimmed and put in lower case: "Name#7" gives
    // "name". Without a '#' the whole subject is used.
    const QString email = subject.section(QLatin1Char('#'), 0, 0).trimmed().toLower();
    return email.isEmpty() ? std::nullopt : std::optional(email);
}

void DevOpenPlatform::installCatalogue()
{
    FakeRestServer &rest = m_server.rest();
    rest.route("GET", QStringLiteral("/api/dapp/categories"), [](const FakeRestServer::Request &) {
        return devOpenPlatformOk(Json::array({Json{{"id", 1}, {"name", "工具 Tools"}, {"icon", nullptr}, {"sort_order", 1}},
                               Json{{"id", 2}, {"name", "金融 Finance"}, {"icon", nullptr}, {"sort_order", 2}},
                               Json{{"id", 3}, {"name", "游戏 Games"}, {"icon", nullptr}, {"sort_order", 3}}}));
    });
    rest.route("GET", QStringLiteral("/api/dapp/list"), [this](const FakeRestServer::Request &r) {
        // A missing or non-numeric parameter reads as 0. That means no category filter and page 1,
        // but a size of 1, as the size is held within 1 to 100.
        const qint64 category = r.param(QStringLiteral("categoryId")).toLongLong();
        const QString keyword = r.param(QStringLiteral("keyword")).trimmed();
        const int page = std::max(1, r.param(QStringLiteral("page")).toInt());
        const int size = std::clamp(r.param(QStringLiteral("size")).toInt(), 1, 100);
        Json matching = Json::array();
        for (const Dapp &d : std::as_const(m_dapps)) {
            // The keyword is sought in name and description together, ignoring case.
            const QString text = qv::json::text(d.record, {"name"}) + QLatin1Char(' ')
                                 + qv::json::text(d.record, {"description"});
            if (category > 0 && qv::json::integer(d.record, {"category_id"}) != category)
                continue;
            if (!keyword.isEmpty() && !text.contains(keyword, Qt::CaseInsensitive))
                continue;
            matching.push_back(d.record);
        }
        Json list = Json::array();
        // Page 2 with size 4 of six matches starts at index 4 and yields two; page 3 starts at 8
        // and yields an empty list, while `total` stays 6. The factors are widened before they are
        // multiplied, so a huge page number does not overflow an int.
        for (size_t i = size_t(page - 1) * size_t(size); i < matching.size() && list.size() < size_t(size); ++i)
            list.push_back(matching[i]);
        return devOpenPlatformOk(Json{{"list", list}, {"total", matching.size()}, {"page", page}, {"size", size}});
    });
    for (const Dapp &d : std::as_const(m_dapps)) {
        // Each detail route keeps its own copy of the record, so a change made to m_dapps later
        // would show in the list but not here.
        const Json record = d.record;
        rest.route("GET", QStringLiteral("/api/dapp/detail/") + qv::json::text(record, {"id"}),
                   [record](const FakeRestServer::Request &) { return devOpenPlatformOk(record); });
    }
    rest.route("GET", QStringLiteral("/api/dapp/icon-proxy"), [this](const FakeRestServer::Request &r) {
        // Only icons hosted here: the proxy fetches nothing from elsewhere.
        const QUrl url(r.param(QStringLiteral("url")));
        // The address must start with this origin and a slash, and the asset is then looked up by
        // path alone. "/dapp-assets/NEWS.SVG?v=2" is thus found under its path without the query.
        // The stored type goes along, so the login page standing in for an icon arrives as HTML
        // here too.
        const QString origin = m_server.rest().origin();
        const QString key = url.path();
        if (!r.param(QStringLiteral("url")).startsWith(origin + QLatin1Char('/')) || !m_assets.contains(key))
            return DevOpenPlatformReply{404, "not found", 0, "text/plain"};
        return DevOpenPlatformReply{200, m_assets.value(key), 0, m_assetTypes.value(key)};
    });
    // This route answers with `success` and `ads` instead of the `code`, `msg` and `data` of its
    // neighbours, and a placement other than "discover_hero" gets an empty list.
    rest.route("GET", QStringLiteral("/lumivorchat-pro/api/dapp/ads"), [this](const FakeRestServer::Request &r) {
        if (r.param(QStringLiteral("placement")) != QLatin1String("discover_hero"))
            return FakeRestServer::json(Json{{"success", true}, {"ads", Json::array()}});
        const QString base = m_server.rest().origin();
        Json ads = Json::array();
        // The two banners differ in form: this one has snake_case keys and names a DApp by its id,
        // the next has camelCase keys and an address to open. A client has to read both.
        ads.push_back(Json{{"id", "ad-1"},
                           {"image_url", qv::json::utf8(base + QStringLiteral("/dapp-assets/banner-1.png"))},
                           {"target_type", "DAPP"},
                           {"target_value", "notes"},
                           {"internal_name", "Pro Notes launch"},
                           {"placement", "discover_hero"},
                           {"sort_order", 1}});
        // value(2) yields a default Dapp when the list is shorter, and the address then falls back
        // to the main origin.
        ads.push_back(Json{{"id", "ad-2"},
                           {"imageUrl", qv::json::utf8(base + QStringLiteral("/dapp-assets/banner-2.png"))},
                           {"targetType", "url"},
                           {"targetValue", qv::json::utf8(m_dapps.value(2).origin
                                                              ? m_dapps[2].origin->origin() + QStringLiteral("/")
                                                              : base)},
                           {"targetLabel", ""},
                           {"internalName", "Star Game"},
                           {"sortOrder", 2}});
        return FakeRestServer::json(Json{{"success", true}, {"ads", ads}});
    });
}

// Joins a stored authorization with its DApp's record; if the DApp is not found, the texts are
// empty and the addresses null. The two times differ in form: `created_at` is a number of
// milliseconds, `last_used_at` an ISO text.
Json DevOpenPlatform::authorizationJson(const Authorization &a) const
{
    const Dapp *d = dappById(a.dappId);
    Json o = Json::object();
    o["id"] = qv::json::utf8(a.id);
    o["open_id"] = qv::json::utf8(a.openId);
    o["dapp_id"] = qv::json::utf8(a.dappId);
    o["client_id"] = d ? d->record["client_id"] : Json("");
    o["dapp_name"] = d ? d->record["name"] : Json("");
    o["dapp_icon"] = d ? d->record["icon_url"] : Json(nullptr);
    o["home_url"] = d ? d->record["home_url"] : Json(nullptr);
    o["scopes"] = qv::json::utf8(a.scopes.join(QLatin1Char(' ')));
    o["created_at"] = a.createdMs;
    o["last_used_at"] = qv::json::utf8(iso(a.lastUsedMs));
    return o;
}

// The id is part of the path, so a route is registered for each authorization when it is created.
// It stays after the revoke; ids come from a rising counter and are not given out again, so an old
// route cannot hit a newer authorization.
void DevOpenPlatform::routeRevoke(const QString &id)
{
    m_server.rest().route(
        "POST", QStringLiteral("/api/dapp/my/authorizations/") + id + QStringLiteral("/revoke"),
        [this, id](const FakeRestServer::Request &r) {
            const std::optional<QString> email = callerEmail(r.header("authorization"));
            if (!email)
                return devOpenPlatformRefused(401, "unauthorized", 401);
            const qsizetype before = m_authorizations.size();
            // Id and email must both match. Another user's authorization is therefore left alone
            // and answered like an unknown one, with "not_found".
            m_authorizations.removeIf([&](const Authorization &a) { return a.id == id && a.email == *email; });
            if (m_authorizations.size() == before)
                return devOpenPlatformRefused(404, "not_found");
            say(QStringLiteral("open platform: %1 revoked authorization %2").arg(*email, id));
            return devOpenPlatformOk(nullptr);
        });
}

void DevOpenPlatform::installAuthorizations()
{
    FakeRestServer &rest = m_server.rest();
    rest.route("GET", QStringLiteral("/api/dapp/my/authorizations"), [this](const FakeRestServer::Request &r) {
        const std::optional<QString> email = callerEmail(r.header("authorization"));
        if (!email)
            return devOpenPlatformRefused(401, "unauthorized", 401);
        Json list = Json::array();
        for (const Authorization &a : std::as_const(m_authorizations)) {
            if (a.email == *email)
                list.push_back(authorizationJson(a));
        }
        return devOpenPlatformOk(list);
    });
    // Checks caller, client, code challenge, redirect and scopes in that order, and changes
    // nothing until all have passed. Then it creates or widens the user's authorization and hands
    // out a short-lived code that the token route exchanges.
    rest.route("POST", QStringLiteral("/api/oauth/authorize"), [this](const FakeRestServer::Request &r) {
        const std::optional<QString> email = callerEmail(r.header("authorization"));
        if (!email)
            return FakeRestServer::json(Json{{"error", "unauthorized"}, {"error_description", "sign in first"}}, 401);
        // A body that is not JSON becomes an empty object and so ends as an unknown client.
        const Json body = r.json().value_or(Json::object());
        const QString clientId = qv::json::text(body, {"client_id"});
        const QString redirect = qv::json::text(body, {"redirect_uri"});
        const QString challenge = qv::json::text(body, {"code_challenge"});
        const Dapp *d = dappByClient(clientId);
        if (!d)
            return FakeRestServer::json(Json{{"error", "invalid_client"}, {"error_description", "unknown client"}}, 400);
        // A SHA-256 hash has 32 bytes, which make 43 characters of base64url without padding; any
        // other length cannot match what the token route computes.
        if (qv::json::text(body, {"code_challenge_method"}) != QLatin1String("S256") || challenge.size() != 43)
            return devOpenPlatformRefused(1002, "invalid_code_challenge");
        const QString home = qv::json::text(d->record, {"home_url"});
        // An absent redirect is accepted; a given one must begin with the DApp's home address,
        // slash included.
        if (!redirect.isEmpty() && !redirect.startsWith(home))
            return devOpenPlatformRefused(1004, "invalid_redirect_uri");
        const QStringList asked = qv::json::text(body, {"scope"}).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList allowed;
        for (const Json &s : d->record["scopes"])
            allowed << qv::json::toText(s);
        // One scope outside the DApp's list refuses the whole request instead of being dropped.
        // Asking for none passes.
        for (const QString &s : asked) {
            if (!allowed.contains(s))
                return devOpenPlatformRefused(1003, "scope_not_allowed");
        }
        const QString dappId = qv::json::text(d->record, {"id"});
        Authorization *existing = nullptr;
        for (Authorization &a : m_authorizations) {
            if (a.email == *email && a.dappId == dappId)
                existing = &a;
        }
        // There is one authorization per user and DApp; a further consent reuses it, with its id
        // and creation time.
        if (!existing) {
            Authorization a;
            a.id = QString::number(m_nextAuthorization++);
            a.email = *email;
            a.dappId = dappId;
            // The open id is derived from email and DApp id, so it is the same again after a
            // revoke and a new consent, yet differs between DApps. 24 hex digits are the first 12
            // bytes of the hash.
            a.openId = QStringLiteral("ou_") + QString::fromLatin1(
                QCryptographicHash::hash((*email + dappId).toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
            a.createdMs = devOpenPlatformNowMs();
            m_authorizations.append(a);
            routeRevoke(a.id);
            // Taken after the append, which may move the list's elements and would leave an
            // earlier pointer dangling.
            existing = &m_authorizations.last();
        }
        // Scopes add up: consent to "profile" and later to "payment.create" leaves both, and
        // asking for fewer takes none away.
        for (const QString &s : asked) {
            if (!existing->scopes.contains(s))
                existing->scopes.append(s);
        }
        existing->lastUsedMs = devOpenPlatformNowMs();
        const QString code = randomText(24);
        // The code is bound to user, client and challenge and lasts 5 * 60 * 1000 = 300000 ms.
        m_grants.insert(code, Grant{*email, clientId, challenge, redirect, devOpenPlatformNowMs() + 5 * 60 * 1000});
        say(QStringLiteral("open platform: %1 granted %2 to %3").arg(*email, asked.join(QLatin1Char(' ')), dappId));
        return devOpenPlatformOk(Json{{"code", qv::json::utf8(code)}, {"state", body.value("state", Json(""))}});
    });
    // The DApp's side of the grant: the code and its verifier for the user's open id.
    rest.route("POST", QStringLiteral("/api/oauth/token"), [this](const FakeRestServer::Request &r) {
        const Json body = r.json().value_or(Json::object());
        const QString code = qv::json::text(body, {"code"});
        const auto it = m_grants.constFind(code);
        if (it == m_grants.constEnd() || it->expiresMs < devOpenPlatformNowMs())
            return FakeRestServer::json(Json{{"error", "invalid_grant"}}, 400);
        // Copied because removing the entry invalidates `it`. The code is used up before the
        // verifier is checked, so a wrong verifier costs the code and the DApp needs a new
        // consent.
        const Grant grant = *it;
        m_grants.remove(code); // one use
        const QByteArray verifier = qv::json::text(body, {"code_verifier"}).toUtf8();
        // The S256 method: the verifier is hashed and encoded just as the client did to make the
        // challenge, so equal texts show that the same party began the exchange.
        const QString computed = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                         .toBase64(QByteArray::Base64UrlEncoding
                                                                   | QByteArray::OmitTrailingEquals));
        if (computed != grant.challenge || qv::json::text(body, {"client_id"}) != grant.clientId)
            return FakeRestServer::json(Json{{"error", "invalid_grant"}}, 400);
        const Dapp *d = dappByClient(grant.clientId);
        QString openId;
        for (const Authorization &a : std::as_const(m_authorizations)) {
            if (d && a.email == grant.email && a.dappId == qv::json::text(d->record, {"id"}))
                openId = a.openId;
        }
        return devOpenPlatformOk(Json{{"open_id", qv::json::utf8(openId)}, {"access_token", qv::json::utf8(randomText(24))}});
    });
}

void DevOpenPlatform::installPayment()
{
    // Answers come in two layers. Only an invalid IM token fails the envelope itself; every other
    // outcome is a successful envelope holding JSON text with its own `code` and `status`.
    m_server.rest().onEnvelope(1019, 28, 1, [this](const FakeRestServer::Envelope &e) {
        auto answer = [](const Json &inner) {
            return FakeRestServer::envelopeReply(true, qv::json::dump(inner));
        };
        const std::optional<QString> imUid =
            e.token.is_string() ? m_server.store().uidOfToken(qv::json::qstr(e.token.get<std::string>()),
                                                              QStringLiteral("access"), devOpenPlatformNowMs())
                                : std::nullopt;
        if (!imUid)
            return FakeRestServer::envelopeReply(false, "token invalid", 1);
        const Json d = e.newDataJson().value_or(Json::object());
        // The body carries a second sign-in, the account token; the header form is rebuilt so that
        // callerEmail() can judge it.
        const std::optional<QString> email =
            callerEmail("Bearer " + qv::json::text(d, {"quorvex_token"}).toUtf8());
        const std::optional<DevStore::User> user = email ? m_server.store().userByEmail(*email) : std::nullopt;
        // Three identities must agree: the user of the account token's email, the user of the IM
        // token and the `im_uid` in the body.
        if (!user || user->uid != *imUid || qv::json::text(d, {"im_uid"}) != *imUid)
            return answer(Json{{"code", 401}, {"status", "FAILED"}, {"message", "账户校验失败"}});
        // An order is charged once: a repeat (a request sent again after its
        // answer was lost) gets the first answer, another payer a refusal.
        const QString order = qv::json::text(d, {"open_platform_order_id"});
        // The line break keeps the two parts apart: without it, client "a" with order "bc" and
        // client "ab" with order "c" would share a key. paidOrder() must build the same key.
        const QString orderKey = qv::json::text(d, {"client_id"}) + u'\n' + order;
        if (const auto booked = m_payments.constFind(orderKey); booked != m_payments.cend()) {
            if (booked->uid != *imUid)
                return answer(Json{{"code", 3}, {"status", "FAILED"}, {"message", "订单已由他人支付"}});
            say(QStringLiteral("payment: order %1 of %2 again; answered with its first result").arg(order, *imUid));
            return answer(booked->answer);
        }
        // A refusal is not booked, so the same order can be tried again with the right PIN.
        if (qv::json::text(d, {"pay_password"}) != paymentPin)
            return answer(Json{{"code", 1}, {"status", "FAILED"}, {"message", "支付密码错误"}});
        // One to nine digits and optionally up to eight decimals: "12.50" passes, while "1e3",
        // "-1" and ".5" do not. "0.00" fits the pattern but fails the test for more than zero.
        static const QRegularExpression amount(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,8})?$"));
        const QString value = qv::json::text(d, {"amount"});
        if (!amount.match(value).hasMatch() || value.toDouble() <= 0)
            return answer(Json{{"code", 2}, {"status", "FAILED"}, {"message", "金额无效"}});
        // The counter keeps payments made within the same millisecond apart.
        const QString trade = QStringLiteral("T%1%2").arg(devOpenPlatformNowMs()).arg(m_nextOrder++);
        say(QStringLiteral("payment: %1 paid %2 %3 for %4 (order %5)")
                .arg(*imUid, value, qv::json::text(d, {"currency"}), qv::json::text(d, {"subject"}), order));
        const Json paid{{"code", 0}, {"status", "SUCCESS"}, {"order_id", qv::json::utf8(order)},
                        {"trade_no", qv::json::utf8(trade)}};
        // Without an order id a repeat could not be told from a new payment, so nothing is booked
        // and each request counts anew.
        if (!order.isEmpty())
            m_payments.insert(orderKey, Payment{*imUid, paid});
        return answer(paid);
    });
}

// Gives the stored success answer, with its `trade_no`, or none when that order has not been paid;
// refusals are never stored.
std::optional<Json> DevOpenPlatform::paidOrder(const QString &clientId, const QString &orderId) const
{
    const auto found = m_payments.constFind(clientId + u'\n' + orderId);
    if (found == m_payments.cend())
        return std::nullopt;
    return found->answer;
}

// A time of 0 means unset and becomes null. `expiresAt` is ISO text, the other two are numbers of
// milliseconds.
Json DevOpenPlatform::subscriptionJson(const Subscription &s, const Json &dapp) const
{
    Json o = Json::object();
    o["status"] = s.active ? "active" : "none";
    o["active"] = s.active;
    // The start is counted back from the end by the 30 days that `periodDays` and the month given
    // in installOrigin() also use. These are 2592000000 ms, more than a 32-bit int holds, hence
    // the LL.
    o["effectiveAt"] = s.expiresMs ? Json(s.expiresMs - 30LL * 24 * 3600 * 1000) : Json(nullptr);
    o["expiresAt"] = s.expiresMs ? Json(qv::json::utf8(iso(s.expiresMs))) : Json(nullptr);
    o["cancelAt"] = s.cancelMs ? Json(s.cancelMs) : Json(nullptr);
    o["price"] = qv::json::text(dapp, {"id"}) == QLatin1String("notes") ? "4.99" : "0.99";
    o["currency"] = "USDT";
    o["periodDays"] = 30;
    return o;
}

// Registers the pages and subscription routes on the DApp's own server. The handlers hold copies
// of id and record instead of the reference, so they do not depend on where the list keeps its
// elements.
void DevOpenPlatform::installOrigin(Dapp &dapp)
{
    FakeRestServer &origin = *dapp.origin;
    const QString id = qv::json::text(dapp.record, {"id"});
    // Web3 DApps use the wallet's provider; the others the first-party bridge.
    const QString name = qv::json::text(dapp.record, {"name"});
    const QString description = qv::json::text(dapp.record, {"description"});
    const Json capabilities = dapp.record.value("capabilities", Json::array());
    const bool web3 = capabilities.is_array() && std::find(capabilities.begin(), capabilities.end(), Json("WEB3")) != capabilities.end();
    const QByteArray page = web3 ? DevDappPages::web3Page(name, description) : DevDappPages::firstPartyPage(name, description);
    origin.route("GET", QStringLiteral("/"), DevOpenPlatformReply{200, page, 0, "text/html; charset=utf-8"});
    origin.route("GET", QStringLiteral("/index.html"), DevOpenPlatformReply{200, page, 0, "text/html; charset=utf-8"});
    if (web3) {
        const QByteArray ethers = DevDappPages::ethersScript();
        origin.route("GET", QStringLiteral("/ethers.umd.min.js"),
                     ethers.isEmpty() ? DevOpenPlatformReply{404, "no ethers.js (scripts/setup fetches it)", 0, "text/plain"}
                                      : DevOpenPlatformReply{200, ethers, 0, "text/javascript; charset=utf-8"});
    }
    const Json record = dapp.record;
    origin.route("GET", QStringLiteral("/api/dapp/subscription"), [this, id, record](const FakeRestServer::Request &r) {
        const std::optional<QString> email = callerEmail(r.header("authorization"));
        if (!email)
            return FakeRestServer::json(Json{{"ok", false}, {"error", "unauthorized"}}, 401);
        const QString key = id + QLatin1Char('|') + *email;
        // Pro Notes starts its users on an active month.
        if (!m_subscriptions.contains(key) && id == QLatin1String("notes"))
            m_subscriptions.insert(key, Subscription{true, devOpenPlatformNowMs() + 30LL * 24 * 3600 * 1000, 0});
        return FakeRestServer::json(Json{{"ok", true}, {"data", subscriptionJson(m_subscriptions.value(key), record)}});
    });
    origin.route("POST", QStringLiteral("/api/dapp/subscription/cancel"),
                 [this, id, record](const FakeRestServer::Request &r) {
                     const std::optional<QString> email = callerEmail(r.header("authorization"));
                     if (!email)
                         return FakeRestServer::json(Json{{"ok", false}, {"error", "unauthorized"}}, 401);
                     const QString key = id + QLatin1Char('|') + *email;
                     Subscription &s = m_subscriptions[key];
                     // Only the time of cancelling is set: `active` and the expiry stay, so the
                     // answer still reads "active", now with `cancelAt`. A second cancel keeps the
                     // first time.
                     if (s.active && !s.cancelMs)
                         s.cancelMs = devOpenPlatformNowMs();
                     say(QStringLiteral("subscription of %1 to %2 cancelled").arg(*email, id));
                     return FakeRestServer::json(Json{{"ok", true}, {"data", subscriptionJson(s, record)}});
                 });
}
