#pragma once

// Changing the line of a running or just-answered call: the caller following the
// callee's LiveKit answer, the switch button, a switch the peer asks for, and
// giving a failed switch up so both sides return to the line they had.
//
// A part of its call window's model, which owns it and hands it the window's
// shared data (its state and lines) and the model's steps. UI thread only.

#include <QString>

#include <qcoro/qcorotask.h>

struct CallWindowData;
class CallWindowSteps;

class CallLineSwitch
{
public:
    CallLineSwitch(CallWindowData &data, CallWindowSteps &steps) : m_data(data), m_steps(steps) {}
    Q_DISABLE_COPY(CallLineSwitch)

    // The peer says which line it is on ("mode" on the window channel).
    QCoro::Task<void> onPeerMode(QString mode);
    // The switch control: to the other line, telling the peer.
    QCoro::Task<void> switchLine();
    // The engine accepted the call on the line being switched to.
    QCoro::Task<void> completeSwitchToLumivorAv();
    // Gives a switch up: back to the line the call had, telling the peer when `tellPeer`.
    QCoro::Task<void> revertToOriginalMode(bool tellPeer);

private:
    QCoro::Task<void> applyPeerPickedLiveKit();
    QCoro::Task<void> performSwitch(QString target);
    QCoro::Task<void> startLumivorAvMedia();
    bool lavRequesterIsMe() const;
    void sendSwitchMode(const QString &mode);

    CallWindowData &m_data;
    CallWindowSteps &m_steps;
};
