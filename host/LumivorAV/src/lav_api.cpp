/*
 * Forwards plain C-style calls to one process-wide P2pEngine, created by the first call that needs
 * it. The wrappers keep no state of their own: they turn null strings into empty ones, stop
 * negative lengths, pack the video figures into a descriptor and hand back the engine's result.
 */
#include "lav_api.h"

#include "p2p_engine.h"

namespace lav {

P2pEngine &defaultEngine()
{
    // A local static is initialised once even when several threads arrive together. It is
    // destroyed at normal program exit, so nothing that runs after that may call these functions.
    static P2pEngine engine;
    return engine;
}

} // namespace lav

using lav::defaultEngine;

void p2pInit(const char *srvIp, uint16_t srvPort, uint8_t isTcp, int timeout)
{
    defaultEngine().p2pInit(srvIp ? srvIp : "", srvPort, isTcp, timeout);
}
void p2pExit()
{
    defaultEngine().p2pExit();
}
int isTerminated()
{
    return defaultEngine().isTerminated();
}
int c2sLogin(long long account, const char *password)
{
    return defaultEngine().c2sLogin(account, password ? password : "");
}
int c2sLogout()
{
    return defaultEngine().c2sLogout();
}
int c2sGetAccount(long long toAccount, int type)
{
    return defaultEngine().c2sGetAccount(toAccount, type);
}
int c2cAccept(int reject, int type)
{
    return defaultEngine().c2cAccept(reject, type);
}
int c2cCancelRequest(long long from, long long to, int type)
{
    return defaultEngine().c2cCancelRequest(from, to, type);
}
int c2cClose(long long from, long long to, int type)
{
    return defaultEngine().c2cClose(from, to, type);
}
int c2cPeerAddressReady(long long account)
{
    return defaultEngine().c2cPeerAddressReady(account);
}
void p2pSetLocalIpAndPort(const char *ip)
{
    defaultEngine().p2pSetLocalIpAndPort(ip ? ip : "");
}
void lav_set_event_handler(lav_event_handler handler)
{
    // Wrapping a null pointer in the lambda below would give a callable that looks set but calls
    // through null; an empty function clears the handler instead.
    if (!handler) {
        defaultEngine().setEventHandler({});
        return;
    }
    // The lambda holds its own copy of the function pointer, so it stays valid after this call
    // returns.
    defaultEngine().setEventHandler([handler](int id, int64_t account, const uint8_t *data, size_t length) {
        handler(id, account, data, int(length));
    });
}
int c2cAudioFrame(const uint8_t *data, int len)
{
    // The sign is tested before the cast, since -1 as a size_t would become an enormous length.
    return len < 0 ? -1 : defaultEngine().c2cAudioFrame(data, size_t(len));
}
int playAudio(const uint8_t *data, int len)
{
    // A negative length yields 0 here, not the -1 of c2cAudioFrame.
    return len < 0 ? 0 : defaultEngine().playAudio(data, size_t(len));
}
int c2cVideoFrame(uint64_t frameId, uint16_t packNum, uint16_t packId, uint32_t frameLen, const uint8_t *data,
                  uint16_t packLen, uint16_t width, uint16_t height, uint16_t fps, uint16_t kbps, uint16_t reserved1,
                  uint16_t reserved2)
{
    // The braces fill the descriptor by position, so this order must follow its fields. packLen is
    // unsigned and needs no sign test.
    return defaultEngine().c2cVideoFrame(frameId, packNum, packId, frameLen, data, packLen,
                                         {width, height, fps, kbps, reserved1, reserved2});
}
int c2cVideoFrameEx(const uint8_t *data, int len, uint16_t width, uint16_t height, uint16_t fps, uint16_t kbps,
                    uint16_t reserved1, uint16_t reserved2)
{
    return len < 0 ? -1
                   : defaultEngine().c2cVideoFrameEx(data, size_t(len),
                                                     {width, height, fps, kbps, reserved1, reserved2});
}
void pause_video()
{
    defaultEngine().pauseVideo();
}
void resume_video()
{
    defaultEngine().resumeVideo();
}
int video_paused()
{
    return defaultEngine().videoPaused() ? 1 : 0;
}
audio_queue *lav_audio_recv_queue()
{
    // The caller gets the address of the engine's queue, not a copy, and must not free it.
    return &defaultEngine().audioQueue();
}
video_queue *lav_video_recv_queue()
{
    return &defaultEngine().videoQueue();
}
