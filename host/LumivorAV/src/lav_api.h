#pragma once

#include "lav_packet.h"
#include "lav_queues.h"

#include <cstddef>
#include <cstdint>

namespace lav {
class P2pEngine;
// The process-wide engine behind the functions below (created on first use).
P2pEngine &defaultEngine();
// The media server's shared login password when no setting names another one.
inline constexpr const char *kDefaultLoginPassword = "lav";
} // namespace lav

// The engine's C-style operations over the process-wide default instance.
void p2pInit(const char *srvIp, uint16_t srvPort, uint8_t isTcp, int timeout);
void p2pExit();
int isTerminated();
int c2sLogin(long long account, const char *password);
int c2sLogout();
int c2sGetAccount(long long toAccount, int type);
int c2cAccept(int reject, int type);
int c2cCancelRequest(long long from, long long to, int type);
int c2cClose(long long from, long long to, int type);
int c2cPeerAddressReady(long long account);
void p2pSetLocalIpAndPort(const char *ip);

typedef void (*lav_event_handler)(int eventId, long long account, const void *data, int length);
void lav_set_event_handler(lav_event_handler handler);

int c2cAudioFrame(const uint8_t *data, int len);
int playAudio(const uint8_t *data, int len);
int c2cVideoFrame(uint64_t frameId, uint16_t packNum, uint16_t packId, uint32_t frameLen, const uint8_t *data,
                  uint16_t packLen, uint16_t width, uint16_t height, uint16_t fps, uint16_t kbps, uint16_t reserved1,
                  uint16_t reserved2);
int c2cVideoFrameEx(const uint8_t *data, int len, uint16_t width, uint16_t height, uint16_t fps, uint16_t kbps,
                    uint16_t reserved1, uint16_t reserved2);
void pause_video();
void resume_video();
int video_paused();
audio_queue *lav_audio_recv_queue();
video_queue *lav_video_recv_queue();
