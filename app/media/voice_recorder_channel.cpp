/*
 * Turns each recorder operation into one method call on the main window's engine and reads the
 * answer into typed values. An operation awaits call(), lets failureOf() split success from
 * failure, and reads the answer's value on success. The readers take a value of an unexpected type
 * as empty or zero, so an odd answer does not become a failure. Nothing is kept between calls.
 */
#include "app/media/voice_recorder_channel.h"

#include "platform/window_manager.h"

#include <QVariantMap>

#include <cmath>
#include <limits>

namespace {

// Checks the stored type instead of asking whether the value converts, so a bool or a text such as
// "12" does not count as a number.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QString textOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

int intOf(const QVariant &v)
{
    // 1234.9 becomes 1234, and 3e9 is held at 2147483647. NaN and infinity give 0, because
    // converting them, or a double out of range, to int is undefined.
    if (!isNumber(v))
        return 0;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d))
        return 0;
    return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

VoiceRecorderChannel::Failure failureOf(const MethodResult &r)
{
    // An empty optional means success, which is what Reply::ok() tests.
    if (r.isSuccess())
        return std::nullopt;
    return r;
}

} // namespace

QCoro::Task<MethodResult> VoiceRecorderChannel::call(QString method, QVariant arguments)
{
    // Looked up again for each call, so no pointer to a window outlives it here. A missing
    // manager, window or engine ends the call before anything is sent.
    WindowManager *windows = WindowManager::instance();
    WindowContext *main = windows ? windows->mainWindow() : nullptr;
    if (!main || !main->engine())
        co_return MethodResult::missingChannel(channelName());
    const QString channel = channelName();
    MethodResult result = co_await main->engine()->invokeMethod(channel, std::move(method), std::move(arguments));
    co_return result;
}

QString VoiceRecorderChannel::describe(const MethodResult &failure)
{
    switch (failure.kind()) {
    case MethodResult::Kind::Success:
        return {};
    case MethodResult::Kind::NotImplemented:
        return QStringLiteral("not implemented");
    case MethodResult::Kind::MissingChannel:
        return failure.errorMessage();
    case MethodResult::Kind::Error:
        break;
    }
    // Code "busy" with message "in use" reads "busy: in use"; without a message it is just "busy".
    return failure.errorMessage().isEmpty() ? failure.errorCode()
                                            : failure.errorCode() + QStringLiteral(": ") + failure.errorMessage();
}

VoiceRecordResult VoiceRecorderChannel::readRecordResult(const QVariant &value)
{
    // Anything but a map gives empty texts and a duration of 0.
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = value.toMap();
    return VoiceRecordResult{textOf(map.value(QStringLiteral("path"))), textOf(map.value(QStringLiteral("fileName"))),
                             intOf(map.value(QStringLiteral("durationMs")))};
}

double VoiceRecorderChannel::readLevel(const QVariant &value)
{
    return isNumber(value) ? value.toDouble() : 0.0;
}

QCoro::Task<VoiceRecorderChannel::Failure> VoiceRecorderChannel::start()
{
    const QString method = QStringLiteral("start");
    const MethodResult r = co_await call(method);
    co_return failureOf(r);
}

QCoro::Task<VoiceRecorderChannel::Reply<VoiceRecordResult>> VoiceRecorderChannel::stop()
{
    const QString method = QStringLiteral("stop");
    const MethodResult r = co_await call(method);
    Reply<VoiceRecordResult> reply;
    reply.failure = failureOf(r);
    // On failure the value stays default-constructed, so ok() has to be checked before a value is
    // used.
    if (reply.ok())
        reply.value = readRecordResult(r.value());
    co_return reply;
}

QCoro::Task<VoiceRecorderChannel::Reply<double>> VoiceRecorderChannel::level()
{
    const QString method = QStringLiteral("level");
    const MethodResult r = co_await call(method);
    Reply<double> reply;
    reply.failure = failureOf(r);
    if (reply.ok())
        reply.value = readLevel(r.value());
    co_return reply;
}

QCoro::Task<VoiceRecorderChannel::Failure> VoiceRecorderChannel::cancel()
{
    const QString method = QStringLiteral("cancel");
    const MethodResult r = co_await call(method);
    co_return failureOf(r);
}

QCoro::Task<VoiceRecorderChannel::Reply<QString>> VoiceRecorderChannel::decodeAmrToWav(QString path)
{
    const QString method = QStringLiteral("decodeAmrToWav");
    // The path travels as the bare argument, not inside a map.
    const MethodResult r = co_await call(method, path);
    Reply<QString> reply;
    reply.failure = failureOf(r);
    if (reply.ok())
        reply.value = textOf(r.value());
    // A successful answer that is not text still has ok() true with an empty value, so callers
    // need to check for both.
    co_return reply;
}
