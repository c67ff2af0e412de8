#pragma once

#include "platform/engine.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// A method channel between two windows of the process (e.g. "quorvex/call/<id>"
// between the main window and a call window). Each window makes its own end with
// the channel's name; a call on one end reaches the other end's handler on a
// later turn of the event loop, never inside the call, with the values and
// answers of the engine's channels. Without another end (or without a handler
// there) the answer is "missing channel"; an end that must not lose a message to
// a window still setting up waits for `peerBound` first.
//
// UI thread only.
class WindowChannel : public QObject
{
    Q_OBJECT
public:
    explicit WindowChannel(QString name, QObject *parent = nullptr);
    ~WindowChannel() override;
    Q_DISABLE_COPY(WindowChannel)

    const QString &name() const { return m_name; }
    // Answers the other end's calls; a null handler removes it.
    void setMethodCallHandler(MethodHandler handler);
    bool hasHandler() const { return bool(m_handler); }
    // True when another end exists and answers calls.
    bool isPeerBound() const;

    void invokeMethod(const QString &method, const QVariant &arguments, MethodReply onResult);
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariant arguments = {});

signals:
    // Another end of this name took a handler: calls from here reach it now.
    void peerBound();

private:
    WindowChannel *peer() const;

    QString m_name;
    MethodHandler m_handler;
};
