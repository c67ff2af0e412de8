#pragma once

// The call window's end of the window channel "quorvex/call/<callId>" to the
// main window: calls from the main window go to one handler; the window's own
// reports are sent without waiting, or waited for up to a limit.
//
// UI thread only.

#include "app/call/call_clock.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class WindowChannel;
struct MethodCall;
class MethodResult;

class CallWindowLink
{
public:
    CallWindowLink(QString callId, CallClock &clock);
    ~CallWindowLink();

    // Opens the channel; every call from the main window goes to `onCall`
    // (and is answered with success).
    void bind(std::function<void(const MethodCall &)> onCall);
    bool isBound() const { return m_channel != nullptr; }
    // Calls the main window and waits for its answer, however long it takes.
    QCoro::Task<MethodResult> call(QString method);
    // Sends without waiting for the answer.
    void send(const QString &method, const QVariantMap &args = {});
    // The main window's answer, or none when it did not answer within `ms`.
    QCoro::Task<std::optional<MethodResult>> sendAndWait(QString method, QVariantMap args, int ms);

private:
    QString m_callId;
    CallClock &m_clock;
    std::unique_ptr<WindowChannel> m_channel;
};
