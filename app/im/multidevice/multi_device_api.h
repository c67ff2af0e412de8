#pragma once

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class RestClient;

// The companion sign-in's calls on the REST envelope (job and action -1).
class MultiDeviceApi
{
public:
    // `rest` must outlive every call.
    explicit MultiDeviceApi(RestClient &rest) : m_rest(rest) {}

    // Posts `body` (as JSON text) to `processorId`. Answers the reply's
    // returnValue decoded as a JSON object; none for an unsuccessful reply,
    // anything that is not an object, or a failed call. `token` as in
    // RestClient::post (none: the client's token and hooks).
    QCoro::Task<std::optional<Json>> call(int processorId, Json body, std::optional<QString> token = std::nullopt);

    // A QR code for the phone to scan (1022), sent without a user token.
    QCoro::Task<std::optional<Json>> createQr(QString name, QString pk);
    // Asks the phone side for a credential of `provider` (1027); the text of
    // the answer's "code", or none.
    QCoro::Task<std::optional<QString>> requestCredential(QString provider);

private:
    RestClient &m_rest;
};
