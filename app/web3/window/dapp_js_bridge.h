#pragma once

// The first-party bridge of a DApp window: the page posts JSON requests
// through window._quorvexNative.postMessage(text) (the handler
// "_quorvexNative") and gets its answers through
// window.quorvex.__onNativeResult(id, data, err). Methods: "auth" (consent
// sheet, then the OAuth grant with PKCE), "payment" (PIN dialog, then the
// payment), "close", "getEnv" / "theme".
//
// The handler is bound to the DApp's own origin (its home URL's): a page of
// another origin loaded in the same window reaches nothing.
//
// One per DApp window page. Main thread.

#include "app/core/json/json.h"
#include "app/core/models/dapp_info.h"
#include "app/web3/dapp/dapp_records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DappApi;
class QWidget;

namespace qv::webview {
class WebView;
}

// What the bridge needs of its window: credentials, the two sheets, the open
// platform and notices. The window's form is WindowDappBridgeHost; tests
// script one.
class DappBridgeHost
{
public:
    virtual ~DappBridgeHost() = default;

    // The open-platform token; none when absent or empty.
    virtual std::optional<QString> quorToken() const = 0;
    // The user signed in with the product's own account provider.
    virtual bool walletFeaturesEnabled() const = 0;
    // The consent sheet: true only when the user allowed.
    virtual QCoro::Task<bool> askConsent(DappInfo dapp, QStringList scopes) = 0;
    virtual QCoro::Task<DappApiOutcome<std::optional<Json>>> grantAuthorization(QString clientId, QString codeChallenge,
                                                                                QString redirectUri, QStringList scopes,
                                                                                QString state) = 0;
    // The PIN dialog: the PIN, or none when it was closed. `refusal`: why the
    // last PIN was refused, said in the dialog for another try.
    virtual QCoro::Task<std::optional<QString>> askPin(QString amount, QString currency, QString dappName,
                                                       QString subject, QString refusal) = 0;
    virtual QCoro::Task<DappPaymentResult> requestPayment(QString amount, QString clientId, QString currency,
                                                          QString orderId, QString pin, QString subject) = 0;
    // A short notice over the page (2 s).
    virtual void notice(const QString &text) = 0;
    // A payment of `orderId` went out and its result is not known: says so
    // until the person closes it, with how to check before paying again.
    virtual void paymentOutcomeUnknown(const QString &dappName, const QString &orderId) = 0;
};

// The window's host: DappApi, the consent and PIN sheets over `context`.
class WindowDappBridgeHost : public DappBridgeHost
{
public:
    WindowDappBridgeHost(QWidget *context, DappApi *api, std::function<bool()> walletFeaturesEnabled);
    void setContext(QWidget *context) { m_context = context; }

    std::optional<QString> quorToken() const override;
    bool walletFeaturesEnabled() const override;
    QCoro::Task<bool> askConsent(DappInfo dapp, QStringList scopes) override;
    QCoro::Task<DappApiOutcome<std::optional<Json>>> grantAuthorization(QString clientId, QString codeChallenge,
                                                                        QString redirectUri, QStringList scopes,
                                                                        QString state) override;
    QCoro::Task<std::optional<QString>> askPin(QString amount, QString currency, QString dappName,
                                               QString subject, QString refusal) override;
    QCoro::Task<DappPaymentResult> requestPayment(QString amount, QString clientId, QString currency, QString orderId,
                                                  QString pin, QString subject) override;
    void paymentOutcomeUnknown(const QString &dappName, const QString &orderId) override;
    void notice(const QString &text) override;

private:
    QPointer<QWidget> m_context;
    QPointer<DappApi> m_api;
    std::function<bool()> m_walletFeatures;
};

class DappJsBridge : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kHandlerName = "_quorvexNative";

    // `evaluate` runs an answer script in the page (it does nothing once the
    // page's view is gone); `close` closes the DApp window.
    DappJsBridge(DappInfo dapp, DappBridgeHost *host, std::function<void(const QString &script)> evaluate,
                 std::function<void()> close, QObject *parent = nullptr);

    // Registers the handler on `view`, bound to the DApp's own origin.
    void attachTo(qv::webview::WebView *view);
    // The page's first handler argument (JSON text of the argument list's first
    // element when it is a text; anything else is ignored).
    void handleArguments(const QString &argsJson);
    // One request text.
    void handleMessage(const QString &text);
    // The page went away: answers still pending are dropped.
    void markInactive() { m_active = false; }
    bool isActive() const { return m_active; }

    // The origin the handler is bound to ("" when the home URL has none).
    QString origin() const;

    // "window.quorvex && window.quorvex.__onNativeResult(<id>, <data>, <err>);"
    static QString answerScript(const QString &id, const std::optional<Json> &data, const std::optional<QString> &err);
    static Json env();
    // Blanks and commas split a text; a list gives its non-null elements as text.
    static QStringList parseScopes(const Json *value);
    // The page-side shim injected at document start.
    static QString shimScript();

private:
    void answer(const QString &id, std::optional<Json> data, std::optional<QString> err);
    QCoro::Task<void> handleAuth(QString id, Json params);
    QCoro::Task<void> handlePayment(QString id, Json params);
    void handleClose(const QString &id);
    void toast(const QString &text);

    DappInfo m_dapp;
    DappBridgeHost *m_host;
    std::function<void(const QString &)> m_evaluate;
    std::function<void()> m_close;
    bool m_active = true;
};
