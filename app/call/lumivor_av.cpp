/*
 * Turns call-control steps into requests on the engine's method channel and waits for each answer
 * in a coroutine. A step packs its arguments and goes through intCall() to invoke(), where a
 * PendingCall is settled by the host's answer or the time-out, whichever comes first. intCall()
 * folds the outcome into a LavReply, while startVideo() reads the result itself because it needs
 * two texture ids. In the other direction, ensureHandler() routes host calls through onHostCall(),
 * which emits them as signals. No step checks that an earlier one succeeded, so the order is up to
 * the caller.
 */
#include "app/call/lumivor_av.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <QCoroSignal>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace {

constexpr auto kLumivorAvTag = u"[LumivorAv] ";

// One channel call racing its time-out.
class PendingCall : public QObject
{
    Q_OBJECT
public:
    // The first outcome wins: an answer after the time-out, or the reverse, is dropped, so
    // finished() is emitted at most once. An empty result stands for the time-out.
    void finish(std::optional<MethodResult> result)
    {
        if (m_done)
            return;
        m_done = true;
        m_result = std::move(result);
        // The signal leaves from the event loop, not from inside this call. If the engine answered
        // while invoke() was still setting up, a direct emit would come before the co_await
        // listens, and the wait would not end.
        QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
    }
    std::optional<MethodResult> result() const { return m_result; }

signals:
    void finished();

private:
    bool m_done = false;
    std::optional<MethodResult> m_result;
};

QVariantMap peerArgs(const QString &toAccount, int type)
{
    QVariantMap args;
    args.insert(QStringLiteral("toAccount"), toAccount);
    args.insert(QStringLiteral("type"), type);
    return args;
}

} // namespace

LumivorAv::LumivorAv(Engine *engine, CallClock &clock, QObject *parent)
    : QObject(parent), m_engine(engine), m_clock(clock)
{
}

LumivorAv::~LumivorAv()
{
    // Only an object that installed the handler clears it, and an engine destroyed earlier is
    // skipped because m_engine is a QPointer.
    if (m_handlerInstalled && m_engine)
        m_engine->setApplicationHandler(QString::fromLatin1(kChannel), {});
}

// A success without a value reaches the default branch and counts as 0. So does a double, whatever
// its number: 3.0 gives 0, while the integer 3 gives 3.
int LumivorAv::mapValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return int(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? 0 : -1;
    default:
        return 0;
    }
}

QCoro::Task<std::optional<MethodResult>> LumivorAv::invoke(QString method, QVariant arguments)
{
    if (!m_engine)
        co_return MethodResult::missingChannel(QString::fromLatin1(kChannel));
    // The coroutine frame owns the pending call and the callbacks below hold only a weak pointer,
    // so an answer that arrives after this frame has ended finds null and does nothing.
    auto pending = std::make_unique<PendingCall>();
    QPointer<PendingCall> target(pending.get());
    m_engine->invokeMethod(QString::fromLatin1(kChannel), method, arguments, [target](MethodResult result) {
        if (target)
            target->finish(std::move(result));
    });
    const auto timer = m_clock.start(timeoutMs, pending.get(), [target] {
        if (target)
            target->finish(std::nullopt);
    });
    // After this wait only the coroutine's own locals are read, no member of this class.
    co_await qCoro(pending.get(), &PendingCall::finished);
    co_return pending->result();
}

QCoro::Task<LavReply> LumivorAv::intCall(QString method, QVariant arguments)
{
    const std::optional<MethodResult> result = co_await invoke(method, arguments);
    // A time-out gives code -1 with no error set, the same reply as a missing handler; only the
    // log line tells the two apart.
    if (!result) {
        qv::log::line(qv::log::call(), kLumivorAvTag, QStringLiteral("通道调用超时: ") + method);
        co_return LavReply();
    }
    switch (result->kind()) {
    case MethodResult::Kind::Success: {
        LavReply ok;
        ok.code = mapValue(result->value());
        co_return ok;
    }
    case MethodResult::Kind::NotImplemented:
    case MethodResult::Kind::MissingChannel:
        qv::log::line(qv::log::call(), kLumivorAvTag, QStringLiteral("通道不可用（非 macOS）: ") + method);
        co_return LavReply();
    case MethodResult::Kind::Error:
        break;
    }
    // The code keeps its default of -1 beside the host's error.
    LavReply failed;
    failed.error = LavError{result->errorCode(), result->errorMessage()};
    co_return failed;
}

QCoro::Task<LavReply> LumivorAv::configure(QString host)
{
    QVariantMap args;
    args.insert(QStringLiteral("host"), host);
    args.insert(QStringLiteral("port"), port);
    co_return co_await intCall(QStringLiteral("configure"), args);
}

QCoro::Task<LavReply> LumivorAv::login(QString account)
{
    QVariantMap args;
    args.insert(QStringLiteral("account"), account);
    co_return co_await intCall(QStringLiteral("login"), args);
}

QCoro::Task<LavReply> LumivorAv::request(QString toAccount, int type)
{
    co_return co_await intCall(QStringLiteral("request"), peerArgs(toAccount, type));
}

QCoro::Task<LavReply> LumivorAv::accept(QString toAccount, int type)
{
    co_return co_await intCall(QStringLiteral("accept"), peerArgs(toAccount, type));
}

QCoro::Task<LavReply> LumivorAv::reject(QString toAccount, int type)
{
    co_return co_await intCall(QStringLiteral("reject"), peerArgs(toAccount, type));
}

QCoro::Task<LavReply> LumivorAv::cancel(QString toAccount, int type)
{
    co_return co_await intCall(QStringLiteral("cancel"), peerArgs(toAccount, type));
}

QCoro::Task<LavReply> LumivorAv::close(QString toAccount, int type)
{
    co_return co_await intCall(QStringLiteral("close"), peerArgs(toAccount, type));
}

QCoro::Task<LavReply> LumivorAv::startAudio()
{
    co_return co_await intCall(QStringLiteral("startAudio"));
}

QCoro::Task<LavReply> LumivorAv::stopAudio()
{
    co_return co_await intCall(QStringLiteral("stopAudio"));
}

QCoro::Task<LavReply> LumivorAv::setMuted(bool muted)
{
    QVariantMap args;
    args.insert(QStringLiteral("muted"), muted);
    co_return co_await intCall(QStringLiteral("setMuted"), args);
}

QCoro::Task<LavReply> LumivorAv::setCameraOff(bool off)
{
    QVariantMap args;
    args.insert(QStringLiteral("off"), off);
    co_return co_await intCall(QStringLiteral("setCameraOff"), args);
}

QCoro::Task<LavReply> LumivorAv::stopVideo()
{
    co_return co_await intCall(QStringLiteral("stopVideo"));
}

QCoro::Task<LavReply> LumivorAv::shutdown()
{
    co_return co_await intCall(QStringLiteral("shutdown"));
}

QCoro::Task<LavVideoReply> LumivorAv::startVideo()
{
    const QVariant noArguments;
    const std::optional<MethodResult> result = co_await invoke(QStringLiteral("startVideo"), noArguments);
    if (!result)
        co_return LavVideoReply{-1, -1, LavError{QStringLiteral("timeout"), QStringLiteral("startVideo timed out")}};
    if (result->kind() == MethodResult::Kind::Error)
        co_return LavVideoReply{-1, -1, LavError{result->errorCode(), result->errorMessage()}};
    // This test has to follow the one for Error: an error is no success either, and here the
    // host's code and message would be replaced by no_handler.
    if (!result->isSuccess())
        co_return LavVideoReply{-1, -1, LavError{QStringLiteral("no_handler"), QStringLiteral("no media engine channel")}};
    if (result->value().typeId() != QMetaType::QVariantMap)
        co_return LavVideoReply{-1, -1, LavError{QStringLiteral("bad_reply"), QStringLiteral("startVideo reply is not a map")}};
    const QVariantMap map = result->value().toMap();
    bool okRemote = false;
    bool okLocal = false;
    const qint64 remote = map.value(QStringLiteral("remoteTextureId")).toLongLong(&okRemote);
    const qint64 local = map.value(QStringLiteral("localTextureId")).toLongLong(&okLocal);
    // A missing key yields an invalid variant whose conversion fails, so one absent id rejects the
    // whole reply. An id of 0 converts and is accepted.
    if (!okRemote || !okLocal)
        co_return LavVideoReply{-1, -1, LavError{QStringLiteral("bad_reply"), QStringLiteral("startVideo texture ids missing")}};
    co_return LavVideoReply{remote, local, std::nullopt};
}

void LumivorAv::ensureHandler()
{
    if (m_handlerInstalled || !m_engine)
        return;
    m_handlerInstalled = true;
    // The handler can be called after this object is gone, hence the weak pointer. The host gets
    // its success reply even then, and also for methods onHostCall() does not know.
    QPointer<LumivorAv> self(this);
    m_engine->setApplicationHandler(QString::fromLatin1(kChannel), [self](const MethodCall &call, MethodReply reply) {
        if (self)
            self->onHostCall(call);
        reply(MethodResult::success());
    });
}

void LumivorAv::onHostCall(const MethodCall &call)
{
    // Arguments that are not a map are read as an empty one: onEvent then still emits, with id 0
    // and no account, onAudioLevel emits 0, and onVideoSize emits nothing because its sizes must
    // be above 0.
    const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    if (call.method == u"onEvent") {
        LavEvent e;
        e.eventId = int(args.value(QStringLiteral("eventId")).toLongLong());
        bool ok = false;
        const qint64 account = args.value(QStringLiteral("fromAccount")).toLongLong(&ok);
        // The account stays empty when it is missing or not a number, which keeps that case
        // distinct from account 0.
        if (ok)
            e.fromAccount = account;
        emit event(e);
    } else if (call.method == u"onVideoSize") {
        const int w = int(args.value(QStringLiteral("width")).toLongLong());
        const int h = int(args.value(QStringLiteral("height")).toLongLong());
        if (w > 0 && h > 0)
            emit videoSize(w, h);
    } else if (call.method == u"onAudioLevel") {
        emit audioLevel(std::clamp(args.value(QStringLiteral("level")).toDouble(), 0.0, 1.0));
    }
}

#include "lumivor_av.moc"
