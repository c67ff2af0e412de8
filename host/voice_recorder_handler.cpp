/*
 * Turns method calls from the main window's engine into recorder calls, and the recorder's
 * callbacks into replies. The constructor installs one closure that branches on the method name:
 * start, stop and a well-formed decodeAmrToWav answer from the recorder's callback, the other
 * branches before the closure returns. The closure captures the recorder but not this object, and
 * the destructor takes it off the channel.
 */
#include "host/voice_recorder_handler.h"

#include "host/voice_recorder.h"
#include "platform/engine.h"
#include "platform/window_context.h"

#include <QVariantMap>

namespace {

MethodResult failure(const QString &code, const VoiceRecorder::Error &error)
{
    return MethodResult::error(code, error.message);
}

} // namespace

VoiceRecorderHandler::VoiceRecorderHandler(WindowContext &mainWindow, VoiceRecorder &recorder, QObject *parent)
    : QObject(parent), m_main(&mainWindow), m_recorder(&recorder)
{
    // The closure is stored in the engine and can be called after the recorder is destroyed. The
    // weak pointer is null by then, and the call is answered as not implemented.
    QPointer<VoiceRecorder> rec(&recorder);
    mainWindow.engine()->setMethodCallHandler(channelName(), [rec](const MethodCall &call, MethodReply reply) {
        if (!rec) {
            reply(MethodResult::notImplemented());
            return;
        }
        const QString &m = call.method;
        if (m == u"start") {
            rec->start([reply](std::optional<VoiceRecorder::Error> error) {
                reply(error ? failure(QStringLiteral("voice_start"), *error) : MethodResult::success());
            });
        } else if (m == u"stop") {
            rec->stop([reply](std::optional<VoiceRecorder::Recording> r, std::optional<VoiceRecorder::Error> error) {
                // A callback with neither a recording nor an error counts as a failure too;
                // value_or() then supplies a default Error, so the caller still gets "voice_stop".
                if (error || !r) {
                    reply(failure(QStringLiteral("voice_stop"), error.value_or(VoiceRecorder::Error{})));
                    return;
                }
                reply(MethodResult::success(QVariantMap{{QStringLiteral("path"), r->path},
                                                        {QStringLiteral("fileName"), r->fileName},
                                                        {QStringLiteral("durationMs"), r->durationMs}}));
            });
        } else if (m == u"cancel") {
            rec->cancel();
            reply(MethodResult::success());
        } else if (m == u"isRecording") {
            reply(MethodResult::success(rec->isRecording()));
        } else if (m == u"level") {
            reply(MethodResult::success(rec->currentLevel()));
        } else if (m == u"decodeAmrToWav") {
            // The path is the whole argument, not an entry of a map; a null or a number is refused
            // here and never reaches the recorder.
            if (call.arguments.typeId() != QMetaType::QString) {
                reply(MethodResult::error(QStringLiteral("voice_decode"), QStringLiteral("缺 path 参数")));
                return;
            }
            rec->decodeAmrToWav(call.arguments.toString(), [reply](QString wav, std::optional<VoiceRecorder::Error> error) {
                reply(error ? failure(QStringLiteral("voice_decode"), *error) : MethodResult::success(wav));
            });
        } else {
            reply(MethodResult::notImplemented());
        }
    });
}

VoiceRecorderHandler::~VoiceRecorderHandler()
{
    // m_main is null if the window context was destroyed first, and then there is nothing to
    // unregister.
    if (m_main && m_main->engine())
        m_main->engine()->setMethodCallHandler(channelName(), nullptr);
}
