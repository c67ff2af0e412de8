#pragma once

// The close of a call window that has not bound its end of the window channel
// yet. A window binds only once it is set up (after restoring the signed-in user),
// while a busy reply, a cancel or an end may end its call before that; the
// controller ends the call at once and hands its end of the channel over. The
// close goes out as soon as the window binds; the end is dropped then, or when
// the window is gone without binding.
//
// UI thread only.

#include <QObject>
#include <QString>

#include <memory>

class CallWindowHost;
class WindowChannel;

class CallWindowCloser : public QObject
{
    Q_OBJECT
public:
    // `end` is the controller's end of the window's channel, without a handler.
    CallWindowCloser(std::unique_ptr<WindowChannel> end, CallWindowHost &windows, QString windowId, QString reason,
                     QObject *parent = nullptr);
    ~CallWindowCloser() override;
    Q_DISABLE_COPY(CallWindowCloser)

private:
    void deliver();
    void onWindowsChanged();

    std::unique_ptr<WindowChannel> m_end;
    CallWindowHost &m_windows;
    QString m_windowId;
    QString m_reason;
    bool m_done = false; // delivered or the window is gone; deleted on the next turn
};
