// One datagram of the media engine's protocol through every decoder the
// engine and the fake media server use, and an audio payload through the
// ADPCM decoder.

#include "fuzz_target.h"

#include "host/LumivorAV/src/lav_adpcm.h"
#include "host/LumivorAV/src/lav_packet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Decodes the header once, then hands the same input and header to each body decoder in turn,
// whatever type the header names and even if it was refused. Each decoder so also meets packets
// meant for another. Results are dropped except the audio frame's, whose payload goes on to the
// sample decoder.
QV_FUZZ_TARGET(lav_packets)
{
    using namespace lav;
    const In in(data, size);
    PacketHeader h;
    (void)decodeHeader(in, h);
    AddressRspBody address;
    (void)decodeHeartBeatRsp(in, h, address);
    (void)decodeLoginRsp(in, h, address);
    HoleLookupBody lookup;
    (void)decodeC2SHoleRsp(in, h, lookup);
    (void)decodeC2SHoleNotify(in, h, lookup);
    HoleBody hole;
    (void)decodeHole(in, h, hole);
    (void)decodeHoleRsp(in, h, hole);
    CallBody call;
    (void)decodeRequest(in, h, call);
    (void)decodeRequestRsp(in, h, call);
    (void)decodeCancelRequest(in, h, call);
    (void)decodeClose(in, h, call);
    (void)decodePause(in, h, call);
    (void)decodeResume(in, h, call);
    (void)decodeSwitch(in, h, call);
    FileBlockRspBody blockRsp;
    (void)decodeFileBlockRsp(in, h, blockRsp);
    C2CHeartBeatBody beat;
    (void)decodeC2CHeartBeat(in, h, beat);
    (void)decodeC2CHeartBeatRsp(in, h, beat);
    LoginBody login;
    (void)decodeLogin(in, h, login);
    HeartBeatBody heartBeat;
    (void)decodeHeartBeat(in, h, heartBeat);
    LogoutBody logout;
    (void)decodeLogout(in, h, logout);
    C2SHoleBody c2sHole;
    (void)decodeC2SHole(in, h, c2sHole);

    // Shared by the payload decoders below and kept between inputs, so bytes past the current n
    // may be left from an earlier packet.
    static std::array<uint8_t, kMaxPacket> payload;
    size_t n = 0;
    VideoFrameBody video;
    (void)decodeVideoFrame(in, h, video, payload, n);
    VideoFrameExBody videoEx;
    (void)decodeVideoFrameEx(in, h, videoEx, payload, n);
    TextBody text;
    (void)decodeText(in, h, text, payload, n);
    FileBlockBody block;
    (void)decodeFileBlock(in, h, block, payload, n);
    PeerMediaBody audio;
    if (decodeAudioFrame(in, h, audio, payload, n) == 0 && n <= payload.size()) {
        // Each byte gives two samples: 160 bytes become 320, and a payload of kMaxPacket bytes
        // just fills the array.
        static std::array<int16_t, 2 * kMaxPacket> samples;
        // Zeroed for each input, so the samples do not depend on earlier runs.
        adpcm_state state{};
        adpcm_decoder(payload.data(), samples.data(), n * 2, &state);
    }
    return 0;
}
