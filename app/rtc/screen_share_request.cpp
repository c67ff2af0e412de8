/*
 * Asks the native side for a screen-share stream and turns its reply into either a stream or an
 * error text. getDisplayMedia() does the asking and hands each outcome to readReply(), which
 * checks from the outside in: reply, type, error, stream id.
 */
#include "app/rtc/screen_share_request.h"
#include "app/core/l10n/app_strings.h"

namespace ScreenShareRequest {

namespace {

QVariantList listOr(const QVariant &value)
{
    // A missing or wrongly typed track list counts as empty and doesn't fail the request.
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

DisplayMediaResult failure(const QString &text)
{
    return {std::nullopt, text};
}

} // namespace

DisplayMediaResult readReply(const std::optional<MethodResult> &reply)
{
    // This must come first: the lines below dereference `reply`.
    if (!reply || (reply->isSuccess() && reply->value().isNull()))
        return failure(QStringLiteral("getDisplayMedia return null, something wrong"));
    if (!reply->isSuccess()) {
        const QString message = reply->kind() == MethodResult::Kind::Error ? reply->errorMessage()
                                                                           : QStringLiteral("no handler");
        return failure(QStringLiteral("Unable to getDisplayMedia: ") + message);
    }
    if (reply->value().typeId() != QMetaType::QVariantMap)
        return failure(AppStrings::s(QStringLiteral("call.screenShare.badReply")));
    const QVariantMap map = reply->value().toMap();
    const QVariant error = map.value(QStringLiteral("error"));
    // Checked before the stream id, so a map with both an error and a streamId fails. An empty
    // error text counts as no error.
    if (!error.isNull() && !error.toString().isEmpty())
        return failure(AppStrings::f(QStringLiteral("call.screenShare.channelFailed"),
                                     {{QStringLiteral("error"), error.toString()}}));
    const QVariant id = map.value(QStringLiteral("streamId"));
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty())
        return failure(AppStrings::s(QStringLiteral("call.screenShare.noStream")));
    DisplayMediaStream stream;
    stream.streamId = id.toString();
    stream.audioTracks = listOr(map.value(QStringLiteral("audioTracks")));
    stream.videoTracks = listOr(map.value(QStringLiteral("videoTracks")));
    return {stream, QString()};
}

QCoro::Task<DisplayMediaResult> getDisplayMedia(Invoke invoke, QVariantMap constraints)
{
    // An empty std::function would throw when called; it is reported like a missing channel
    // instead.
    if (!invoke)
        co_return readReply(MethodResult::missingChannel(QStringLiteral("webrtc")));
    QVariantMap arguments;
    arguments.insert(QStringLiteral("constraints"), constraints);
    const std::optional<MethodResult> reply = co_await invoke(QStringLiteral("getDisplayMedia"), arguments);
    co_return readReply(reply);
}

} // namespace ScreenShareRequest
