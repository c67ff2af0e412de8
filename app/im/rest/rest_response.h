#pragma once

#include "app/core/json/json.h"

#include <QString>

#include <optional>

// The reply of one `rest_post` call.
//
// `error` is set when the call could not be completed (network failure, a body
// that is not a JSON object); `success` is then false and `returnValue` null.
// An HTTP status outside 200-299 is not an error of that kind: it gives an
// unsuccessful reply whose returnValue is the text "HTTP <status>: <body>".
struct RestResponse
{
    bool success = false;
    Json returnValue;           // null when absent
    std::optional<int> code;    // only when the reply's "code" is a JSON integer
    QString error;

    bool failed() const { return !error.isEmpty(); }

    // none stays none, a text as it is, any other value as its JSON text.
    std::optional<QString> returnValueAsString() const;

    // From the decoded reply object: "success" or "sucess" (spelt so) being
    // the boolean true counts as success.
    static RestResponse fromReply(const Json &reply);
    static RestResponse httpError(int status, const QByteArray &body);
    static RestResponse transportError(QString error);
};
