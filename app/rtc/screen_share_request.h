#pragma once

// The screen-share stream request of the WebRTC layer ("getDisplayMedia"), with
// stricter checks of the native reply: a stream needs a non-empty "streamId",
// and a reply that carries an "error" fails even when it has one.

#include "platform/engine.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct DisplayMediaStream
{
    QString streamId;
    QString ownerTag = QStringLiteral("local");
    QVariantList audioTracks;
    QVariantList videoTracks;
};

// A stream, or the error text of the failure.
struct DisplayMediaResult
{
    std::optional<DisplayMediaStream> stream;
    QString error;
};

namespace ScreenShareRequest {

// The native reply of "getDisplayMedia" read as a stream or an error; `reply`
// none means that no reply came.
DisplayMediaResult readReply(const std::optional<MethodResult> &reply);

// Invokes "getDisplayMedia" with {"constraints": constraints} through `invoke`.
using Invoke = std::function<QCoro::Task<std::optional<MethodResult>>(QString method, QVariant arguments)>;
QCoro::Task<DisplayMediaResult> getDisplayMedia(Invoke invoke, QVariantMap constraints);

} // namespace ScreenShareRequest
