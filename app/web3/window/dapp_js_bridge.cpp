/*
 * Turns the JSON requests a DApp page posts into consent, grant and payment steps of its host, and
 * sends the results back as scripts run in the page. A request passes through handleArguments and
 * handleMessage to the handler of its method. The auth and payment handlers are coroutines that
 * hold a weak pointer to the bridge and test it after each wait, because the window may close
 * while a sheet is open. Results leave through answer, which drops them once the page is inactive.
 * The host half keeps its widget and API weakly and turns a missing one into a refusal.
 */
#include "app/web3/window/dapp_js_bridge.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/web3/center/dapp_payment_sheet.h"
#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/pkce_util.h"
#include "app/webview/web_view.h"
#include "platform/log.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

void say(const QString &text)
{
    qv::log::line(qv::log::web3(), u"[DappJsBridge] ", text);
}

QString listText(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The text form of a request value: texts as they are, other values as JSON.
QString valueText(const Json *value)
{
    // A missing key and a JSON null both give the empty text, so callers need one isEmpty test for
    // the two. The number 7 gives "7", and an object gives its JSON text.
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return qv::json::qstr(value->get<std::string>());
    return qv::json::dumpText(*value);
}

} // namespace

// --- the window's host -------------------------------------------------------------

WindowDappBridgeHost::WindowDappBridgeHost(QWidget *context, DappApi *api, std::function<bool()> walletFeaturesEnabled)
    : m_context(context), m_api(api), m_walletFeatures(std::move(walletFeaturesEnabled))
{
}

std::optional<QString> WindowDappBridgeHost::quorToken() const
{
    // The API is held weakly: once it is gone the user counts as signed out, and the handlers
    // answer user_not_logged_in.
    return m_api ? m_api->quorToken() : std::nullopt;
}

bool WindowDappBridgeHost::walletFeaturesEnabled() const
{
    // Without a callback wallet features are off, so a payment request ends with
    // provider_not_supported.
    return m_walletFeatures ? m_walletFeatures() : false;
}

QCoro::Task<bool> WindowDappBridgeHost::askConsent(DappInfo dapp, QStringList scopes)
{
    // With the window's widget gone nobody can be asked, so this counts as declined and the page
    // gets access_denied.
    if (!m_context)
        co_return false;
    const bool allowed = co_await DappAuthSheet::show(m_context, dapp, scopes);
    co_return allowed;
}

QCoro::Task<DappApiOutcome<std::optional<Json>>> WindowDappBridgeHost::grantAuthorization(QString clientId,
                                                                                          QString codeChallenge,
                                                                                          QString redirectUri,
                                                                                          QStringList scopes,
                                                                                          QString state)
{
    if (!m_api)
        co_return DappApiOutcome<std::optional<Json>>::failed(QStringLiteral("grant_failed"));
    auto outcome = co_await m_api->grantAuthorization(clientId, codeChallenge, redirectUri, scopes, state);
    co_return outcome;
}

QCoro::Task<std::optional<QString>> WindowDappBridgeHost::askPin(QString amount, QString currency, QString dappName,
                                                                 QString subject, QString refusal)
{
    // None reads as a closed dialog, which ends the loop in handlePayment.
    if (!m_context)
        co_return std::nullopt;
    auto pin = co_await DappPaymentSheet::show(m_context, amount, currency, dappName, subject, refusal);
    co_return pin;
}

QCoro::Task<DappPaymentResult> WindowDappBridgeHost::requestPayment(QString amount, QString clientId, QString currency,
                                                                    QString orderId, QString pin, QString subject)
{
    if (!m_api)
        co_return DappPaymentResult::failure(QStringLiteral("payment_failed"));
    DappPaymentResult result = co_await m_api->requestDappPayment(amount, clientId, currency, orderId, pin, subject);
    co_return result;
}

void WindowDappBridgeHost::paymentOutcomeUnknown(const QString &dappName, const QString &orderId)
{
    // The caller has already queued the page's answer, so without a widget only the dialog is
    // lost, not the answer.
    if (!m_context)
        return;
    AppConfirmOptions options;
    options.dialogKey = QStringLiteral("dappPaymentUnknown");
    options.confirmKey = QStringLiteral("dappPaymentUnknownOk");
    options.confirmLabel = AppStrings::s(QStringLiteral("dapp.paymentUnknownOk"));
    const QString message = AppStrings::f(QStringLiteral("dapp.paymentUnknownBody"),
                                          {{QStringLiteral("order"), orderId}, {QStringLiteral("dapp"), dappName}});
    AppConfirmDialog *dialog =
        AppConfirmDialog::open(m_context, AppStrings::s(QStringLiteral("dapp.paymentUnknownTitle")), message, options);
    // One answer only: the person has read it.
    if (dialog && dialog->cancelButton())
        dialog->cancelButton()->hide();
}

void WindowDappBridgeHost::notice(const QString &text)
{
    if (m_context)
        AppSnackBar::show(m_context, text, 2000);
}

// --- the bridge --------------------------------------------------------------------

DappJsBridge::DappJsBridge(DappInfo dapp, DappBridgeHost *host, std::function<void(const QString &)> evaluate,
                           std::function<void()> close, QObject *parent)
    : QObject(parent), m_dapp(std::move(dapp)), m_host(host), m_evaluate(std::move(evaluate)), m_close(std::move(close))
{
}

QString DappJsBridge::origin() const
{
    // A missing home URL, an invalid one and one without a host (about:blank, for example) all
    // give "", which attachTo takes as a reason not to register.
    const QUrl home(m_dapp.homeUrl.value_or(QString()).trimmed());
    if (!home.isValid() || home.host().isEmpty())
        return QString();
    return qv::webview::pageOriginOf(home);
}

void DappJsBridge::attachTo(qv::webview::WebView *view)
{
    if (!view)
        return;
    const QString bound = origin();
    if (bound.isEmpty())
        return; // no origin of its own: nothing may reach the bridge
    // The view keeps the handler and may outlive the bridge, hence the weak pointer.
    QPointer<DappJsBridge> self(this);
    view->handlers().add(
        QString::fromLatin1(kHandlerName),
        [self](const qv::webview::WebHandlerCall &call, const qv::webview::WebHandlerReply &reply) {
            if (self)
                self->handleArguments(call.argsJson);
            // The direct reply is null for any request. The real result comes later through
            // answerScript and is matched by its id.
            reply(QStringLiteral("null"));
        },
        bound);
}

void DappJsBridge::handleArguments(const QString &argsJson)
{
    // The text is decoded twice: here as the argument list, then its first element, itself JSON
    // text, in handleMessage. The emptiness test must stay before front(), which is undefined on
    // an empty array.
    const std::optional<Json> args = qv::json::parse(argsJson);
    if (!args || !args->is_array() || args->empty() || !args->front().is_string())
        return;
    handleMessage(qv::json::qstr(args->front().get<std::string>()));
}

void DappJsBridge::handleMessage(const QString &text)
{
    if (text.isEmpty())
        return;
    const std::optional<Json> decoded = qv::json::parse(text);
    // A broken payload is only logged: without an object there is no id to answer to.
    if (!decoded || !decoded->is_object()) {
        say(QStringLiteral("bad payload: not a JSON object / ") + text);
        return;
    }
    const Json &msg = *decoded;
    const Json *idValue = qv::json::find(msg, {"id"});
    // The id is carried as text, so a page that sends the number 7 gets the string "7" back.
    const QString id = valueText(idValue);
    const QString method = valueText(qv::json::find(msg, {"method"}));
    const Json *paramsValue = qv::json::find(msg, {"params"});
    // Params that are absent or not an object become an empty object, so the handlers can look up
    // keys without testing the type again.
    const Json params = paramsValue && paramsValue->is_object() ? *paramsValue : Json::object();
    // Read only for the log line, which tells whether a token exists and not its value. The
    // handlers fetch the token again for themselves.
    const std::optional<QString> token = m_host ? m_host->quorToken() : std::nullopt;
    say(QStringLiteral("<= method=%1 id=%2 params=%3 host=%4 hasToken=%5")
            .arg(method, id, qv::json::dumpText(params), m_dapp.clientId,
                 token && !token->isEmpty() ? QStringLiteral("true") : QStringLiteral("false")));

    // The auth and payment tasks are not awaited: each runs to its first wait and then control
    // returns here, so requests can overlap and only the id tells their answers apart. Both take
    // id and params by value, since the locals here are gone when they resume.
    if (method == u"auth") {
        handleAuth(id, params);
    } else if (method == u"payment") {
        handlePayment(id, params);
    } else if (method == u"close") {
        handleClose(id);
    } else if (method == u"getEnv" || method == u"theme") {
        answer(id, env(), std::nullopt);
    } else {
        // An unknown method is answered with an error, so a page waiting on that id is not left
        // without a result.
        answer(id, std::nullopt, QStringLiteral("unsupported method: ") + method);
    }
}

Json DappJsBridge::env()
{
    // Constants: the page is told the same platform, theme and language whatever the app's own
    // settings are.
    Json e = Json::object();
    e["platform"] = "macos";
    e["appName"] = "Qv.Vuru";
    e["theme"] = "light";
    e["language"] = "zh-CN";
    return e;
}

QString DappJsBridge::answerScript(const QString &id, const std::optional<Json> &data, const std::optional<QString> &err)
{
    // Each part is inserted as JSON, so quotes and line breaks in an id or error are escaped and
    // stay inside their literal. Id 7 with the error access_denied ends in ("7", null,
    // "access_denied"). The three values go into one arg call, which replaces in a single pass, so
    // a "%2" inside an id is left as it is.
    const QString idJson = qv::json::dumpText(Json(qv::json::utf8(id)));
    const QString dataJson = data ? qv::json::dumpText(*data) : QStringLiteral("null");
    const QString errJson = err ? qv::json::dumpText(Json(qv::json::utf8(*err))) : QStringLiteral("null");
    return QStringLiteral("window.quorvex && window.quorvex.__onNativeResult(%1, %2, %3);").arg(idJson, dataJson, errJson);
}

QString DappJsBridge::shimScript()
{
    // The first test makes a second injection harmless. qvWebView is looked up when a message is
    // posted, not when the shim runs, so the shim may come first; a message posted before
    // qvWebView exists is dropped.
    return QStringLiteral(
        "(function(){if(window._quorvexNative)return;"
        "window._quorvexNative={postMessage:function(msg){"
        "if(window.qvWebView)window.qvWebView.callHandler('_quorvexNative',msg);}};})();");
}

QStringList DappJsBridge::parseScopes(const Json *value)
{
    QStringList out;
    if (!value || value->is_null())
        return out;
    if (value->is_string()) {
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        // Leading or trailing separators leave empty pieces, which are skipped: " profile, email"
        // gives profile and email. Duplicates stay.
        for (const QString &piece : qv::json::qstr(value->get<std::string>()).split(separators))
            if (!piece.isEmpty())
                out << piece;
        return out;
    }
    if (value->is_array()) {
        for (const Json &element : *value)
            if (!element.is_null())
                out << valueText(&element);
    }
    // A number, a boolean or an object gives an empty list, which handleAuth replaces by its
    // default scope.
    return out;
}

void DappJsBridge::answer(const QString &id, std::optional<Json> data, std::optional<QString> err)
{
    QString keys;
    // For an object only the key names are logged, which keeps the code and verifier of an auth
    // result out of this line.
    if (data && data->is_object()) {
        QStringList names;
        for (auto it = data->begin(); it != data->end(); ++it)
            names << qv::json::qstr(it.key());
        keys = listText(names);
    } else {
        keys = data ? qv::json::dumpText(*data) : QStringLiteral("null");
    }
    say(QStringLiteral("=> id=%1 err=%2 dataKeys=%3").arg(id, err.value_or(QStringLiteral("null")), keys));
    // A request without an id is logged but gets no answer.
    if (id.isEmpty())
        return;
    // Built before the timer, because id is a reference that may be dead when the timer fires. The
    // active flag is tested inside the timer instead, so a page that went away in between gets
    // nothing.
    const QString script = answerScript(id, data, err);
    QPointer<DappJsBridge> self(this);
    QTimer::singleShot(0, this, [self, script] {
        if (!self || !self->m_active || !self->m_evaluate)
            return;
        self->m_evaluate(script);
    });
}

void DappJsBridge::handleClose(const QString &id)
{
    // The order rests on the two delays: the answer is queued with 0 ms, the close with 16 ms.
    // Both timers have the bridge as context and die with it. The close does not look at the
    // active flag.
    answer(id, Json::object(), std::nullopt);
    // After the answer went out and the next frame was drawn.
    QPointer<DappJsBridge> self(this);
    QTimer::singleShot(16, this, [self] {
        if (self && self->m_close)
            self->m_close();
    });
}

void DappJsBridge::toast(const QString &text)
{
    if (m_active && m_host)
        m_host->notice(text);
}

QCoro::Task<void> DappJsBridge::handleAuth(QString id, Json params)
{
    QPointer<DappJsBridge> self(this);
    const std::optional<QString> token = m_host ? m_host->quorToken() : std::nullopt;
    if (!token || token->isEmpty()) {
        say(QStringLiteral("auth 失败：Quorvex 未登录（quorToken 为空）"));
        answer(id, std::nullopt, QStringLiteral("user_not_logged_in"));
        toast(AppStrings::s(QStringLiteral("dapp.loginFirst")));
        co_return;
    }
    QStringList requested = parseScopes(qv::json::find(params, {"scope"}));
    // An absent, empty or unusable scope asks for the basic one.
    if (requested.isEmpty())
        requested = {QStringLiteral("profile")};
    const QStringList whitelist = m_dapp.scopes;
    QStringList granted;
    // An empty whitelist sets no limit. Otherwise a request is narrowed, not refused, while one
    // scope remains: profile and email against a whitelist of profile gives profile. The sheet
    // shows the narrowed list and the answer's scope names it.
    if (whitelist.isEmpty()) {
        granted = requested;
    } else {
        for (const QString &s : requested)
            if (whitelist.contains(s))
                granted << s;
    }
    say(QStringLiteral("auth scope 请求=%1 白名单=%2 交集=%3").arg(listText(requested), listText(whitelist), listText(granted)));
    if (granted.isEmpty()) {
        say(QStringLiteral("auth 失败：scope 不在 DApp 白名单内"));
        answer(id, std::nullopt, QStringLiteral("invalid_scope: not whitelisted for this DApp"));
        co_return;
    }

    // The host is borrowed, not owned, and has to live as long as the bridge. The record is copied
    // so that the consent and the grant work on the same data.
    DappBridgeHost *host = m_host;
    const DappInfo dapp = m_dapp;
    const bool allowed = co_await host->askConsent(dapp, granted);
    // Until this test passes no member may be touched, since the bridge may have been deleted
    // during the wait.
    if (!self)
        co_return;
    say(QStringLiteral("auth 用户授权 sheet 结果 allowed=%1").arg(allowed ? QStringLiteral("true") : QStringLiteral("false")));
    if (!allowed) {
        answer(id, std::nullopt, QStringLiteral("access_denied"));
        co_return;
    }

    // PKCE: the verifier is made anew for each grant and goes only to the page, while the grant
    // request carries its hash. Whoever redeems the code must show the matching verifier.
    const QString verifier = PkceUtil::generateCodeVerifier();
    const QString challenge = PkceUtil::s256Challenge(verifier);
    const QString state = PkceUtil::randomState();
    // The order of choice is redirectUri, redirect_uri, then the DApp's home URL. Trimming comes
    // last, so it applies to whichever was picked.
    QString redirect = valueText(qv::json::find(params, {"redirectUri"}));
    if (redirect.isEmpty())
        redirect = valueText(qv::json::find(params, {"redirect_uri"}));
    if (redirect.isEmpty())
        redirect = dapp.homeUrl.value_or(QString());
    redirect = redirect.trimmed();
    say(QStringLiteral("auth grant 请求 clientId=%1 redirectUri=%2 scopes=%3").arg(dapp.clientId, redirect, listText(granted)));

    const DappApiOutcome<std::optional<Json>> outcome =
        co_await host->grantAuthorization(dapp.clientId, challenge, redirect, granted, state);
    if (!self)
        co_return;
    if (!outcome.ok()) {
        say(QStringLiteral("auth grant 异常(DappApiException): code=") + outcome.error->code());
        answer(id, std::nullopt, outcome.error->code());
        co_return;
    }
    // A successful outcome may carry no value; it becomes a JSON null here, yields no code and
    // ends as grant_failed.
    const Json result = outcome.value.value_or(Json());
    const QString code = result.is_object() ? valueText(qv::json::find(result, {"code"})) : QString();
    if (code.isEmpty()) {
        say(QStringLiteral("auth 失败：grant 未返回 code，grant=") +
            (outcome.value ? qv::json::dumpText(*outcome.value) : QStringLiteral("null")));
        answer(id, std::nullopt, QStringLiteral("grant_failed"));
        co_return;
    }
    say(QStringLiteral("auth 成功，回传 code(len=%1) + verifier").arg(code.size()));
    Json data = Json::object();
    data["code"] = qv::json::utf8(code);
    data["code_verifier"] = qv::json::utf8(verifier);
    // The trimmed address that went into the grant, under both spellings. OAuth wants the same one
    // again when the code is exchanged.
    data["redirect_uri"] = qv::json::utf8(redirect);
    data["redirectUri"] = qv::json::utf8(redirect);
    data["state"] = qv::json::utf8(state);
    data["scope"] = qv::json::utf8(granted.join(QLatin1Char(' ')));
    answer(id, data, std::nullopt);
}

QCoro::Task<void> DappJsBridge::handlePayment(QString id, Json params)
{
    QPointer<DappJsBridge> self(this);
    DappBridgeHost *host = m_host;
    // Tested before the token, so an account without wallet features hears of that and not of
    // signing in.
    if (!host || !host->walletFeaturesEnabled()) {
        answer(id, std::nullopt, QStringLiteral("provider_not_supported"));
        toast(AppStrings::s(QStringLiteral("dapp.accountUnsupported")));
        co_return;
    }
    const std::optional<QString> token = host->quorToken();
    if (!token || token->isEmpty()) {
        answer(id, std::nullopt, QStringLiteral("user_not_logged_in"));
        toast(AppStrings::s(QStringLiteral("dapp.loginFirst")));
        co_return;
    }
    const QString orderId = valueText(qv::json::find(params, {"order_id"}));
    if (orderId.isEmpty()) {
        answer(id, std::nullopt, QStringLiteral("missing_order_id"));
        co_return;
    }
    const QString amount = valueText(qv::json::find(params, {"amount"}));
    QString currency = valueText(qv::json::find(params, {"currency"}));
    // The text alone cannot tell a missing value from an empty one, so the key is looked up again:
    // only an absent or null currency becomes USDT, while an empty text stays empty. The subject
    // below follows the same rule with the DApp's name.
    if (!qv::json::find(params, {"currency"}) || qv::json::find(params, {"currency"})->is_null())
        currency = QStringLiteral("USDT");
    QString subject = valueText(qv::json::find(params, {"subject"}));
    if (!qv::json::find(params, {"subject"}) || qv::json::find(params, {"subject"})->is_null())
        subject = m_dapp.name;
    const DappInfo dapp = m_dapp;

    // A PIN the server refuses (nothing paid) is said in the dialog, which
    // asks again; closing it then answers with that refusal.
    QString refusal;
    DappPaymentResult result;
    // A refused first PIN with the message M opens the dialog again showing M. Closing it then
    // answers M; closing the very first dialog answers payment_cancelled.
    while (true) {
        const std::optional<QString> pin = co_await host->askPin(amount, currency, dapp.name, subject, refusal);
        if (!self)
            co_return;
        if (!pin || pin->isEmpty()) {
            answer(id, std::nullopt, refusal.isEmpty() ? QStringLiteral("payment_cancelled") : refusal);
            co_return;
        }
        result = co_await host->requestPayment(amount, dapp.clientId, currency, orderId, *pin, subject);
        if (!self)
            co_return;
        // Only a result marked refused leads to another try. Any other failure leaves the loop, so
        // the order is not sent again from here.
        if (result.ok || !result.refused)
            break;
        refusal = result.message.value_or(QString());
        // A refusal without a text would reopen the dialog with no reason shown, so it ends the
        // loop and is answered below.
        if (refusal.isEmpty())
            break;
    }
    // Tested before ok, so that an open outcome is not reported as a plain payment_failed.
    if (result.unknown) {
        // Never an error that invites paying again: the page and the user are
        // told to check the order.
        answer(id, std::nullopt, QStringLiteral("payment_unknown"));
        if (m_active && m_host)
            m_host->paymentOutcomeUnknown(dapp.name, orderId);
        co_return;
    }
    if (!result.ok) {
        const QString message = result.message.value_or(QString());
        answer(id, std::nullopt, message.isEmpty() ? QStringLiteral("payment_failed") : message);
        co_return;
    }
    Json data = Json::object();
    // The server's order id wins when it has one; otherwise the page gets back the id it sent. The
    // trade_no key is present in either case, null when there is no number.
    data["order_id"] = qv::json::utf8(result.orderId && !result.orderId->isEmpty() ? *result.orderId : orderId);
    data["trade_no"] = result.tradeNo ? Json(qv::json::utf8(*result.tradeNo)) : Json(nullptr);
    data["status"] = "SUCCESS";
    answer(id, data, std::nullopt);
}
