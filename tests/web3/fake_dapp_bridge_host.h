/*
 * Stands in for the user and the platform behind the bridge: each question is written to a list,
 * then answered from a public field. Tests set the answer fields before driving the bridge and
 * compare the lists afterwards. The coroutines never suspend, so an answer is ready as soon as the
 * call returns. Queued PINs and payment results take precedence over the fixed ones, which serve
 * again once a queue runs out.
 */
#pragma once

// A scripted host of the first-party bridge: the answers of the sheets and of
// the open platform are set beforehand, every question is recorded.

#include "app/web3/window/dapp_js_bridge.h"

#include <QStringList>

class FakeDappBridgeHost : public DappBridgeHost
{
public:
    std::optional<QString> token = QStringLiteral("jwt-1");
    bool walletFeatures = true;
    bool allow = true;
    std::optional<QString> pin = QStringLiteral("123456");
    DappApiOutcome<std::optional<Json>> grant{Json{{"code", "code-1"}}, std::nullopt};
    DappPaymentResult payment{true, QStringLiteral("o-1"), QStringLiteral("t-9"), std::nullopt};
    // Answers taken in turn before `pin` / `payment` (a retried PIN).
    QList<std::optional<QString>> pins;
    QList<DappPaymentResult> paymentResults;
    // Grows in step with `pinAsks`, so the same index in both lists describes the same dialog.
    QStringList refusals; // the refusal each PIN dialog said ("" for none)

    QList<QStringList> consents;
    QStringList pinAsks;   // "amount|currency|name|subject"
    QStringList grants;    // "clientId|challenge|redirect|scopes|state"
    QStringList payments;  // "amount|clientId|currency|orderId|pin|subject"
    QStringList notices;
    QStringList unknownOutcomes; // "dappName|orderId"

    std::optional<QString> quorToken() const override { return token; }
    bool walletFeaturesEnabled() const override { return walletFeatures; }
    // Adds one list per question, holding the scopes alone; the app's details are not recorded.
    QCoro::Task<bool> askConsent(DappInfo, QStringList scopes) override
    {
        consents << scopes;
        co_return allow;
    }
    QCoro::Task<DappApiOutcome<std::optional<Json>>> grantAuthorization(QString clientId, QString challenge,
                                                                        QString redirect, QStringList scopes,
                                                                        QString state) override
    {
        // Scopes are joined by spaces to stay one field, as in "c-1|ch|uri|read pay|s" for the
        // scopes read and pay.
        grants << QStringList{clientId, challenge, redirect, scopes.join(u' '), state}.join(u'|');
        // Copied into a local so that the co_return moves from the copy and `grant` can answer the
        // next call too.
        DappApiOutcome<std::optional<Json>> out = grant;
        co_return out;
    }
    QCoro::Task<std::optional<QString>> askPin(QString amount, QString currency, QString name, QString subject,
                                               QString refusal) override
    {
        pinAsks << QStringList{amount, currency, name, subject}.join(u'|');
        refusals << refusal;
        // With `pins` holding "111111" and "222222", the first two dialogs return those and the
        // third returns `pin`. A std::nullopt in the queue counts as an answer of its own and is
        // used up like the others.
        std::optional<QString> out = pins.isEmpty() ? pin : pins.takeFirst();
        co_return out;
    }
    QCoro::Task<DappPaymentResult> requestPayment(QString amount, QString clientId, QString currency, QString orderId,
                                                  QString pinText, QString subject) override
    {
        // The PIN is part of the record, so a test of a retry can tell which one each attempt
        // carried.
        payments << QStringList{amount, clientId, currency, orderId, pinText, subject}.join(u'|');
        DappPaymentResult out = paymentResults.isEmpty() ? payment : paymentResults.takeFirst();
        co_return out;
    }
    void notice(const QString &text) override { notices << text; }
    void paymentOutcomeUnknown(const QString &dappName, const QString &orderId) override
    {
        unknownOutcomes << dappName + u'|' + orderId;
    }
};
