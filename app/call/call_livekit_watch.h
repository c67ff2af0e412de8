#pragma once

// Watching the LiveKit line of a call: reconnecting shown while the room
// recovers, the call failed when the room stays lost or the peer stays gone
// past their grace times, and the peer's video track logged as it comes and
// goes.
//
// A part of its call window's model, which owns it and hands it the window's
// shared data (its state and timers) and the model's steps. UI thread only.

#include <QtGlobal>

struct CallWindowData;
class CallWindowSteps;

class CallLiveKitWatch
{
public:
    CallLiveKitWatch(CallWindowData &data, CallWindowSteps &steps) : m_data(data), m_steps(steps) {}
    Q_DISABLE_COPY(CallLiveKitWatch)

    void onReconnecting();
    void onReconnected();
    void onDisconnected();
    void onRemoteLeft();
    void onChanged();

private:
    CallWindowData &m_data;
    CallWindowSteps &m_steps;
};
