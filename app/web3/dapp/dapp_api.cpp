/*
 * Makes the HTTP calls of the DApp area and turns their replies into records, outcomes or empty
 * results. Catalogue reads go through getJson and revocation through postJson; the grant, the
 * payment and the calls to a DApp's own origin send for themselves, because they treat replies
 * differently. Credentials come from bound suppliers that are asked again on each use, so they
 * have to be bound before a call that needs a login. Platform replies count as successful when
 * their numeric code is 0, and their content sits under "data".
 */
#include "app/web3/dapp/dapp_api.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_endpoints.h"
#include "app/web3/dapp/dapp_http.h"
#include "app/web3/dapp/dapp_http_once.h"

#include "platform/app_config.h"
#include "platform/log.h"
#include "platform/window_context.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kIconProxyPath = QStringLiteral("/api/dapp/icon-proxy");

void logLine(const QString &text)
{
    qv::log::line(qv::log::web3(), u"[DappApi] ", text);
}

std::optional<QString> nonEmpty(const DappApi::TextSupplier &supplier)
{
    // An unbound supplier, one that returns nothing and one that returns an empty string all end
    // as none, so callers need a single test for a missing login.
    if (!supplier)
        return std::nullopt;
    std::optional<QString> v = supplier();
    if (!v || v->isEmpty())
        return std::nullopt;
    return v;
}

// A body decoded as strict UTF-8 JSON; none when it is not valid.
std::optional<Json> decodeBody(const QByteArray &body)
{
    // Stateless makes a multi-byte character cut off at the end of the body count as an error;
    // otherwise the decoder would wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    // decode() works lazily and runs when its result becomes a QString, so the error flag means
    // something only after that conversion.
    if (decoder.hasError())
        return std::nullopt;
    return qv::json::parse(text);
}

bool codeIsZero(const Json &object)
{
    const Json *code = qv::json::find(object, {"code"});
    // The code has to be a JSON number: a missing code or the string "0" is not success.
    return code && code->is_number() && *code == 0;
}

QString nonEmptyText(const Json &object, std::initializer_list<std::string_view> keys)
{
    // Keys are tried one at a time in the order given, so an empty value under the first does not
    // hide a filled one under the second.
    for (std::string_view key : keys) {
        const QString t = qv::json::text(object, {key});
        if (!t.isEmpty())
            return t;
    }
    return {};
}

} // namespace

// What getJson and postJson hand back, in three shapes: transportFailed with an error text; a
// status alone, when the server refused or sent something other than a JSON object; or a status
// with the object. Callers test transportFailed first, or just look for the object.
struct DappApi::JsonReply
{
    bool transportFailed = false; // time-out, socket error, unreadable body
    int status = 0;
    std::optional<Json> object;   // a 2xx reply's JSON object
    QString error;
};

DappApi::DappApi(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

DappApi::~DappApi() = default;

DappApi &DappApi::instance(WindowContext &window)
{
    return window.ensure<DappApi>([] { return std::make_unique<DappApi>(); });
}

void DappApi::bindTokenProvider(TextSupplier quorToken)
{
    m_quorToken = std::move(quorToken);
}

void DappApi::bindImCredentialProvider(TextSupplier imToken, TextSupplier imUid)
{
    m_imToken = std::move(imToken);
    m_imUid = std::move(imUid);
}

std::optional<QString> DappApi::quorToken() const
{
    return nonEmpty(m_quorToken);
}

std::optional<QString> DappApi::imToken() const
{
    return nonEmpty(m_imToken);
}

std::optional<QString> DappApi::imUid() const
{
    return nonEmpty(m_imUid);
}

QString DappApi::openPlatformBase()
{
    QString base = AppConfig::instance().text(QStringLiteral("dapp.base")).trimmed();
    // The request paths begin with a slash, so every trailing one is removed from the configured
    // base; a base ending in "//" loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QList<std::pair<QByteArray, QByteArray>> DappApi::headers(bool authed) const
{
    QList<std::pair<QByteArray, QByteArray>> h{{"Accept", "application/json"}, {"User-Agent", kUserAgent}};
    if (authed) {
        // Without a token the request still goes out, only lacking the Authorization header.
        // Methods that need a login therefore check quorToken() before they get here.
        if (const std::optional<QString> token = quorToken())
            h.emplaceBack(QByteArray("Authorization"), "Bearer " + token->toUtf8());
    }
    return h;
}

QCoro::Task<DappApi::JsonReply> DappApi::getJson(QString path, QList<std::pair<QString, QString>> query, bool authed)
{
    QUrl url(openPlatformBase() + path);
    if (!query.isEmpty()) {
        QUrlQuery q;
        // Keys and values are encoded before they are added because QUrlQuery leaves a plus sign
        // as it is, and servers often read that as a space. The keyword "a+b&c" travels as
        // "a%2Bb%26c".
        for (const auto &[key, value] : query)
            q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)),
                           QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(q);
    }
    // Arguments named before the co_await: g++ 12 mishandles temporaries there.
    const QByteArray method = "GET";
    const QString address = url.toString(QUrl::FullyEncoded);
    const DappHttp::Headers h = headers(authed);
    const QByteArray noBody;
    const DappHttp::Reply r = co_await DappHttp::send(m_network, method, address, h, noBody, requestTimeoutMs);
    JsonReply out;
    out.status = r.status;
    if (!r.completed()) {
        out.transportFailed = true;
        out.error = r.error;
        co_return out;
    }
    // A refused request returns its status alone; the body is not looked at.
    if (!r.success())
        co_return out;
    std::optional<Json> body = decodeBody(r.body);
    if (!body) {
        // A 2xx body that cannot be decoded is reported like a broken connection, while valid JSON
        // of another kind, such as an array, only leaves the object unset.
        out.transportFailed = true;
        out.error = QStringLiteral("unreadable body");
    } else if (body->is_object()) {
        out.object = std::move(body);
    }
    co_return out;
}

QCoro::Task<DappApi::JsonReply> DappApi::postJson(QString path, Json body, bool authed)
{
    auto h = headers(authed);
    h.emplaceBack(QByteArray("Content-Type"), "application/json; charset=utf-8");
    const QByteArray method = "POST";
    const QString address = openPlatformBase() + path;
    const QByteArray bytes = QByteArray::fromStdString(qv::json::dump(body));
    const DappHttp::Reply r = co_await DappHttp::send(m_network, method, address, h, bytes, requestTimeoutMs);
    JsonReply out;
    out.status = r.status;
    if (!r.completed()) {
        out.transportFailed = true;
        out.error = r.error;
        co_return out;
    }
    if (!r.success())
        co_return out;
    std::optional<Json> decoded = decodeBody(r.body);
    // Unlike in getJson, an unreadable body is no transport failure here; the caller just finds no
    // object.
    if (decoded && decoded->is_object())
        out.object = std::move(decoded);
    co_return out;
}

QCoro::Task<DappApiOutcome<DappListPage>> DappApi::listDapps(qint64 categoryId, QString keyword, int page)
{
    QList<std::pair<QString, QString>> query;
    // Zero or a negative id means all categories, so the parameter is left out; an empty keyword
    // is left out the same way.
    if (categoryId > 0)
        query.append({QStringLiteral("categoryId"), QString::number(categoryId)});
    if (!keyword.isEmpty())
        query.append({QStringLiteral("keyword"), keyword});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("size"), QStringLiteral("30")});
    const QString path = QStringLiteral("/api/dapp/list");
    const JsonReply r = co_await getJson(path, query, false);
    if (r.transportFailed) {
        logLine(QStringLiteral("listDapps failed: ") + r.error);
        co_return DappApiOutcome<DappListPage>::failed(QStringLiteral("network_error"));
    }
    // The server's own message is passed on when there is one. "load_failed" stands in for it when
    // the reply had no object or an empty message, and "network_error" is kept for transport
    // failures.
    if (!r.object || !codeIsZero(*r.object)) {
        const QString msg = r.object ? qv::json::text(*r.object, {"msg"}) : QString();
        co_return DappApiOutcome<DappListPage>::failed(msg.isEmpty() ? QStringLiteral("load_failed") : msg);
    }
    DappApiOutcome<DappListPage> out;
    const Json *data = qv::json::find(*r.object, {"data"});
    // Code 0 without a data object is a success with an untouched default page, not a failure.
    if (!data || !data->is_object())
        co_return out;
    if (const Json *list = qv::json::find(*data, {"list"}); list && list->is_array()) {
        for (const Json &el : *list) {
            // List elements that are not objects are skipped, so the page can hold fewer items
            // than the server sent; the total is taken over as stated.
            if (el.is_object())
                out.value.items.append(DappInfo::fromJson(el));
        }
    }
    out.value.total = qv::json::integer(*data, {"total"});
    co_return out;
}

QCoro::Task<QList<DappCategory>> DappApi::listCategories()
{
    QList<DappCategory> out;
    const QString path = QStringLiteral("/api/dapp/categories");
    const QList<std::pair<QString, QString>> noQuery;
    const JsonReply r = co_await getJson(path, noQuery, false);
    // Looks for data only after code 0, so one null test covers a lost connection, a refusal and a
    // missing member.
    const Json *data = r.object && codeIsZero(*r.object) ? qv::json::find(*r.object, {"data"}) : nullptr;
    if (!data || !data->is_array()) {
        logLine(QStringLiteral("listCategories failed: ")
                + (r.transportFailed ? r.error : QStringLiteral("no usable reply (HTTP %1)").arg(r.status)));
        // A failure gives the same empty list as a catalogue without categories; only the log
        // tells them apart.
        co_return out;
    }
    for (const Json &el : *data) {
        if (el.is_object())
            out.append(DappCategory::fromJson(el));
    }
    co_return out;
}

QCoro::Task<std::optional<DappInfo>> DappApi::getDetail(QString id)
{
    // The id goes into the path as it is; one that would leave the detail
    // path (separators, dot segments, query or fragment marks) is not sent.
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\?#%]|^\\.\\.?$"));
    // Both "a/b" and ".." are refused, but "a..b" passes, since the dot pattern has to match the
    // whole id. The percent sign is refused as well because it could introduce an encoded
    // separator.
    if (id.isEmpty() || unsafe.match(id).hasMatch()) {
        logLine(QStringLiteral("getDetail failed: bad id"));
        co_return std::nullopt;
    }
    const QString path = QStringLiteral("/api/dapp/detail/") + id;
    const QList<std::pair<QString, QString>> noQuery;
    const JsonReply r = co_await getJson(path, noQuery, false);
    const Json *data = r.object && codeIsZero(*r.object) ? qv::json::find(*r.object, {"data"}) : nullptr;
    if (!data || !data->is_object()) {
        logLine(QStringLiteral("getDetail failed: ")
                + (r.transportFailed ? r.error : QStringLiteral("no usable reply (HTTP %1)").arg(r.status)));
        co_return std::nullopt;
    }
    co_return DappInfo::fromJson(*data);
}

QCoro::Task<QList<DappAuthorization>> DappApi::listMyAuthorizations()
{
    QList<DappAuthorization> out;
    // Without a login the answer is an empty list, with no request and no log line.
    if (!quorToken())
        co_return out;
    const QString path = QStringLiteral("/api/dapp/my/authorizations");
    const QList<std::pair<QString, QString>> noQuery;
    const JsonReply r = co_await getJson(path, noQuery, true);
    const Json *data = r.object && codeIsZero(*r.object) ? qv::json::find(*r.object, {"data"}) : nullptr;
    if (!data || !data->is_array()) {
        logLine(QStringLiteral("listMyAuthorizations failed: ")
                + (r.transportFailed ? r.error : QStringLiteral("no usable reply (HTTP %1)").arg(r.status)));
        co_return out;
    }
    for (const Json &el : *data) {
        if (el.is_object())
            out.append(DappAuthorization::fromJson(el));
    }
    co_return out;
}

QCoro::Task<bool> DappApi::revokeAuthorization(QString id)
{
    if (!quorToken())
        co_return false;
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\?#%]|^\\.\\.?$"));
    // The id sits between two fixed path segments, so it has to pass the same test as in
    // getDetail.
    if (id.isEmpty() || unsafe.match(id).hasMatch()) {
        logLine(QStringLiteral("revokeAuthorization failed: bad id"));
        co_return false;
    }
    const QString path = QStringLiteral("/api/dapp/my/authorizations/") + id + QStringLiteral("/revoke");
    // The endpoint gets an empty JSON object as its body; the id in the path carries all the
    // information.
    const Json empty = Json::object();
    const JsonReply r = co_await postJson(path, empty, true);
    if (r.transportFailed)
        logLine(QStringLiteral("revokeAuthorization failed: ") + r.error);
    // True needs a 2xx object with code 0. A refusal by the server returns false without a log
    // line, as only transport failures are logged.
    co_return r.object && codeIsZero(*r.object);
}

QCoro::Task<DappApiOutcome<std::optional<Json>>> DappApi::grantAuthorization(QString clientId, QString codeChallenge,
                                                                             QString redirectUri, QStringList scopes,
                                                                             QString state)
{
    using Outcome = DappApiOutcome<std::optional<Json>>;
    if (!quorToken())
        co_return Outcome::failed(QStringLiteral("user_not_logged_in"));
    Json body = Json::object();
    body["client_id"] = qv::json::utf8(clientId);
    body["redirect_uri"] = qv::json::utf8(redirectUri);
    // Scopes travel as one space-separated string, as OAuth has it: "read" and "profile" become
    // "read profile".
    body["scope"] = qv::json::utf8(scopes.join(QLatin1Char(' ')));
    body["state"] = qv::json::utf8(state);
    body["code_challenge"] = qv::json::utf8(codeChallenge);
    // S256 declares the challenge to be a SHA-256 hash of the verifier, so the caller has to pass
    // the hash and not the verifier itself.
    body["code_challenge_method"] = "S256";
    auto h = headers(true);
    h.emplaceBack(QByteArray("Content-Type"), "application/json; charset=utf-8");
    const QByteArray method = "POST";
    const QString address = openPlatformBase() + QStringLiteral("/api/oauth/authorize");
    const QByteArray bytes = QByteArray::fromStdString(qv::json::dump(body));
    // Sent directly and not through postJson, which drops the body of a refused request; the error
    // text below is built from that body.
    const DappHttp::Reply r = co_await DappHttp::send(m_network, method, address, h, bytes, requestTimeoutMs);
    if (!r.completed()) {
        logLine(QStringLiteral("grantAuthorization failed: ") + r.error);
        co_return Outcome::failed(QStringLiteral("network_error: ") + r.error);
    }
    // Decoded before the status is tested, since the refusal and the success branch both read it.
    const std::optional<Json> decoded = decodeBody(r.body);
    if (!r.success()) {
        // The detail gets as specific as the body allows. A 400 with error "invalid_scope" and
        // error_description "unknown scope" ends as "authorize_failed(400): invalid_scope: unknown
        // scope". An object without these texts is quoted whole, and a body that is no object
        // leaves "http_400".
        QString detail = QStringLiteral("http_%1").arg(r.status);
        if (decoded && decoded->is_object()) {
            QStringList parts;
            for (const QString &p : {nonEmptyText(*decoded, {"error", "msg"}),
                                     nonEmptyText(*decoded, {"error_description", "message"})}) {
                if (!p.isEmpty())
                    parts.append(p);
            }
            detail = parts.isEmpty() ? qv::json::dumpText(*decoded) : parts.join(QStringLiteral(": "));
        }
        logLine(QStringLiteral("grantAuthorization HTTP %1 body=").arg(r.status) + QString::fromUtf8(r.body));
        co_return Outcome::failed(QStringLiteral("authorize_failed(%1): ").arg(r.status) + detail);
    }
    if (!decoded || !decoded->is_object())
        co_return Outcome::failed(QStringLiteral("invalid_response"));
    if (!codeIsZero(*decoded)) {
        const QString msg = qv::json::text(*decoded, {"msg"});
        co_return Outcome::failed(msg.isEmpty() ? QStringLiteral("grant_failed") : msg);
    }
    Outcome out;
    // Code 0 without a data object still counts as a grant; the outcome then succeeds with no
    // value inside.
    if (const Json *data = qv::json::find(*decoded, {"data"}); data && data->is_object())
        out.value = *data;
    co_return out;
}

std::optional<QString> DappApi::iconProxyUrl(const QString &url)
{
    return buildOpenPlatformIconProxyUrl(url);
}

bool isOpenPlatformIconProxyUrl(const QString &url)
{
    // Searches the whole text for the path and ignores the host, so a proxy address built on a
    // different base is recognised too.
    return url.contains(kIconProxyPath);
}

std::optional<QString> buildOpenPlatformIconProxyUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    // None means there is nothing to build. Feeding a finished proxy address back in ends here, so
    // an address is not wrapped twice.
    if (trimmed.isEmpty() || isOpenPlatformIconProxyUrl(trimmed))
        return std::nullopt;
    // The icon's address is encoded as a whole to keep its own query inside the url parameter:
    // "icon.png?a=1&b=2" becomes "icon.png%3Fa%3D1%26b%3D2".
    return DappApi::openPlatformBase() + kIconProxyPath + QStringLiteral("?url=")
           + QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
}

QByteArray DappApi::paymentEnvelope(const Json &inner, const QString &imToken)
{
    Json envelope = Json::object();
    envelope["processorId"] = 1019;
    envelope["jobDispatchId"] = 28;
    envelope["actionId"] = 1;
    envelope["doInput"] = true;
    envelope["device"] = 2;
    envelope["token"] = qv::json::utf8(imToken);
    // The inner object is stored as a string that itself holds JSON, so the receiver has to parse
    // twice. Putting the object in directly would change the format.
    envelope["newData"] = qv::json::dump(inner);
    return QByteArray::fromStdString(qv::json::dump(envelope));
}

// Sends one payment and sorts the answer by what is known about the charge: made, refused by the
// server, failed, or unknown. Unknown is used wherever the request may have taken effect without a
// readable answer, and it must stay distinct from failure, since paying again after it could
// charge twice.
QCoro::Task<DappPaymentResult> DappApi::requestDappPayment(QString amount, QString clientId, QString currency,
                                                           QString orderId, QString pin, QString subject)
{
    const std::optional<QString> im = imToken();
    const std::optional<QString> token = quorToken();
    // Both logins are needed: the IM token goes into the outer envelope and the platform token
    // into the inner object.
    if (!im || !token)
        co_return DappPaymentResult::failure(QStringLiteral("user_not_logged_in"));
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    // A badly formed PIN, such as one of five digits, ends here before anything is sent.
    if (!sixDigits.match(pin).hasMatch())
        co_return DappPaymentResult::failure(AppStrings::s(QStringLiteral("dapp.payment.pinFormat")));

    Json inner = Json::object();
    inner["open_platform_order_id"] = qv::json::utf8(orderId);
    inner["amount"] = qv::json::utf8(amount);
    inner["currency"] = qv::json::utf8(currency);
    inner["subject"] = qv::json::utf8(subject);
    // A missing IM uid does not stop the payment; the field is then sent as an empty string. The
    // client id, by contrast, is left out altogether when empty.
    inner["im_uid"] = qv::json::utf8(imUid().value_or(QString()));
    inner["quorvex_token"] = qv::json::utf8(*token);
    inner["pay_password"] = qv::json::utf8(pin);
    if (!clientId.isEmpty())
        inner["client_id"] = qv::json::utf8(clientId);

    const DappHttp::Headers h{{"Content-Type", "application/json; charset=utf-8"}, {"Accept", "application/json"}};
    // The request goes to the IM web server and not to the open platform. The endpoint name is
    // appended without a separator, so the base has to end with its own slash.
    const QString address = RestEndpoints::imWebBase() + QStringLiteral("rest_post");
    const QByteArray bytes = paymentEnvelope(inner, *im);
    // One press, one request: never sent again by the network layer when the
    // connection closes before the answer.
    const DappHttp::Reply r = co_await DappHttp::postOnce(address, h, bytes, paymentTimeoutMs);
    if (!r.completed()) {
        logLine(QStringLiteral("requestDappPayment 异常: ") + r.error);
        // After sending, silence is no refusal: the charge may have been made.
        co_return r.maybeDelivered ? DappPaymentResult::unknownOutcome()
                                   : DappPaymentResult::failure(QStringLiteral("payment_failed"));
    }
    if (!r.success()) {
        logLine(QStringLiteral("requestDappPayment HTTP %1").arg(r.status));
        // A server error after the gateway took the request may come after the charge.
        if (r.status >= 500)
            co_return DappPaymentResult::unknownOutcome();
        co_return DappPaymentResult::failure(AppStrings::f(QStringLiteral("dapp.payment.networkHttp"),
                                                           {{QStringLiteral("status"), QString::number(r.status)}}));
    }
    const std::optional<Json> envelope = qv::json::parse(r.body);
    // The IM server's envelope spells its flag "success" or "sucess".
    auto isTrue = [&envelope](const char *key) {
        const Json *flag = envelope ? qv::json::find(*envelope, {key}) : nullptr;
        return flag && flag->is_boolean() && flag->get<bool>();
    };
    // One of the two spellings set to a JSON true is enough; the string "true" or a missing flag
    // does not count.
    if (!envelope || !envelope->is_object() || !(isTrue("success") || isTrue("sucess"))) {
        logLine(QStringLiteral("requestDappPayment 外层信封失败: ") + QString::fromUtf8(r.body));
        // Only an envelope that states its failure paid nothing; an unreadable
        // answer to a delivered request leaves the charge open.
        if (!envelope || !envelope->is_object())
            co_return DappPaymentResult::unknownOutcome();
        co_return DappPaymentResult::failure(AppStrings::s(QStringLiteral("dapp.payment.network")));
    }
    Json result = Json::object();
    if (const Json *rv = qv::json::find(*envelope, {"returnValue"})) {
        // returnValue may be a string holding JSON or a JSON value itself. Both are brought to
        // text and parsed the same way, so either form of {"code":0} gives the same result.
        const QString text = rv->is_string() ? qv::json::toText(*rv) : qv::json::dumpText(*rv);
        if (std::optional<Json> parsed = qv::json::parse(text); parsed && parsed->is_object())
            result = std::move(*parsed);
    }
    // The gateway took the request but its result cannot be read: whether
    // the charge was made is not known.
    if (result.empty()) {
        logLine(QStringLiteral("requestDappPayment 结果不可读: ") + QString::fromUtf8(r.body));
        co_return DappPaymentResult::unknownOutcome();
    }
    // Success takes both code 0 and the status SUCCESS, compared without regard to case.
    if (codeIsZero(result) && qv::json::text(result, {"status"}).toUpper() == QLatin1String("SUCCESS")) {
        DappPaymentResult ok;
        ok.ok = true;
        // If the reply names no order, the id passed in is reported; a missing trade number stays
        // absent.
        ok.orderId = qv::json::optText(result, {"order_id"}).value_or(orderId);
        ok.tradeNo = qv::json::optText(result, {"trade_no"});
        co_return ok;
    }
    const QString msg = qv::json::text(result, {"message"});
    logLine(QStringLiteral("requestDappPayment 扣款失败: ") + msg);
    // Code 0 is an accepted order; any status but SUCCESS (pending, processing)
    // is no refusal: the charge may still go through.
    if (codeIsZero(result))
        co_return DappPaymentResult::unknownOutcome();
    // A refusal the server states (a code other than 0 with its reason) paid nothing.
    const Json *code = qv::json::find(result, {"code"});
    if (code && code->is_number() && !codeIsZero(result) && !msg.isEmpty())
        co_return DappPaymentResult::refusal(msg);
    // What is left has no numeric code or gives no reason. With {"code":402,"message":"low
    // balance"} the refusal above applies, while {"code":402} alone ends here as "payment_failed".
    co_return DappPaymentResult::failure(msg.isEmpty() ? QStringLiteral("payment_failed") : msg);
}

QString DappApi::originOf(const QString &url)
{
    const QUrl u(url.trimmed());
    // An address without a scheme or host has no origin. The empty result makes subscriptionCall
    // stop before it sends anything.
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return {};
    QString origin = u.scheme() + QStringLiteral("://") + u.host();
    // port() is -1 when the address names none. A port that is written out is kept; user name,
    // path, query and fragment fall away.
    if (u.port() != -1)
        origin += QLatin1Char(':') + QString::number(u.port());
    return origin;
}

QCoro::Task<std::optional<DappExternalSubscription>> DappApi::fetchExternalSubscription(QString homeUrl)
{
    const QByteArray method = "GET";
    // A fetch has no open id to send; subscriptionCall reads that argument only when cancelling.
    const QString noOpenId;
    std::optional<DappExternalSubscription> s = co_await subscriptionCall(method, homeUrl, noOpenId);
    co_return s;
}

QCoro::Task<std::optional<DappExternalSubscription>> DappApi::cancelExternalSubscription(QString homeUrl,
                                                                                         QString openId)
{
    const QByteArray method = "POST";
    std::optional<DappExternalSubscription> s = co_await subscriptionCall(method, homeUrl, openId);
    co_return s;
}

QCoro::Task<std::optional<DappExternalSubscription>> DappApi::subscriptionCall(QByteArray method, QString homeUrl,
                                                                               QString openId)
{
    const std::optional<QString> token = quorToken();
    const QString origin = originOf(homeUrl);
    if (!token || origin.isEmpty())
        co_return std::nullopt;
    // The method doubles as the choice of operation: POST cancels, and anything else fetches. It
    // decides the content type, the body, the path and the name used in the log.
    const bool cancel = method == "POST";
    DappHttp::Headers h{{"Accept", "application/json"}};
    if (cancel)
        h.emplaceBack(QByteArray("Content-Type"), "application/json");
    h.emplaceBack(QByteArray("Authorization"), "Bearer " + token->toUtf8());
    h.emplaceBack(QByteArray("User-Agent"), kUserAgent);
    QByteArray body;
    if (cancel) {
        Json b = Json::object();
        // Without an open id the cancel request still has a body, the empty object.
        if (!openId.isEmpty())
            b["openId"] = qv::json::utf8(openId);
        body = QByteArray::fromStdString(qv::json::dump(b));
    }
    // Both paths hang directly off the origin, so a path in the home address plays no part. This
    // request goes to the DApp's own host and has its own time limit.
    const QString url = origin + (cancel ? QStringLiteral("/api/dapp/subscription/cancel")
                                         : QStringLiteral("/api/dapp/subscription"));
    const DappHttp::Reply r = co_await DappHttp::send(m_network, method, url, h, body, originTimeoutMs);
    const QString op = cancel ? QStringLiteral("cancelExternalSubscription") : QStringLiteral("fetchExternalSubscription");
    if (!r.completed()) {
        logLine(op + QStringLiteral(" failed: ") + r.error);
        co_return std::nullopt;
    }
    // A refusal by status gives none without a log line; only transport failures and undecodable
    // bodies are logged.
    if (!r.success())
        co_return std::nullopt;
    const std::optional<Json> decoded = decodeBody(r.body);
    if (!decoded || !decoded->is_object()) {
        if (!decoded)
            logLine(op + QStringLiteral(" failed: unreadable body"));
        co_return std::nullopt;
    }
    const auto okIt = decoded->find("ok");
    const Json *data = qv::json::find(*decoded, {"data"});
    // These replies carry a boolean "ok" in place of the numeric code. It has to be a real JSON
    // true, so 1 or "true" is turned down, and the data has to be an object.
    if (okIt == decoded->end() || !okIt->is_boolean() || !okIt->get<bool>() || !data || !data->is_object())
        co_return std::nullopt;
    co_return DappExternalSubscription::fromJson(*data);
}
