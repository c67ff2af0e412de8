#pragma once

// Watching the LiveKit line of a call: reconnecting shown while the room
// recovers, the call failed when the room stays lost or the peer stays gone
// past their grace times, and the peer's video track logged as it comes and
// goes.
//
// A part of its CallWindowModel, which owns it and whose state and timers it
// keeps. UI thread only.

#include <QtGlobal>

class CallWindowModel;

class CallLiveKitWatch
{
public:
    explicit CallLiveKitWatch(CallWindowModel &model) : m_model(model) {}
    Q_DISABLE_COPY(CallLiveKitWatch)

    void onReconnecting();
    void onReconnected();
    void onDisconnected();
    void onRemoteLeft();
    void onChanged();

private:
    CallWindowModel &m_model;
};
