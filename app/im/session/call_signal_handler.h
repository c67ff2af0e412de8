#pragma once

// The call controller as the messenger sees it: IM call signals go to it and
// the phone's answers of a ringing call are reported to it. The call feature
// implements it; until a window has one, NullCallSignalHandler logs and drops.

#include <QString>

class CallSignalHandler
{
public:
    virtual ~CallSignalHandler() = default;
    // One IM call signal (typeu 14, 17-20, 31-35, 60 or 61) with its body and
    // sender; the caller does not wait for it.
    virtual void handleSignal(const QString &content, const QString &fromUid, int typeu) = 0;
    // The user's phone answered (62) or declined (34, 20) a call from `peerUid`.
    virtual void handledOnOtherDevice(const QString &peerUid, int typeu) = 0;
};

class NullCallSignalHandler : public CallSignalHandler
{
public:
    void handleSignal(const QString &content, const QString &fromUid, int typeu) override;
    void handledOnOtherDevice(const QString &peerUid, int typeu) override;
};
