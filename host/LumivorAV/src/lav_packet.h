#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The engine's binary packet format: an 8-byte header (len, cmd, seq, status,
// all big-endian) followed by a fixed body and, for some packets, a payload.
// Integers are big-endian except the call `type` of the request family and the
// `result` of RequestRsp (little-endian). IP addresses are 16-byte fields of
// NUL-padded dotted-quad text.
//
// Encoders: zero-fill `out`, fail (-1) when it is smaller than the packet, else
// write header and body and set `outLen` to the packet size (0 on success).
// Decoders: zero their outputs, fail (-1) when fewer bytes arrived than the
// packet's fixed size, when the header's `len` is below the fixed size or above
// the bytes received, or when the payload does not fit the given buffer.

namespace lav {

constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxPacket = 8192;
constexpr size_t kIpField = 16;
constexpr size_t kPasswordField = 64;
constexpr size_t kMaxVideoSlice = 1400;
constexpr size_t kMaxVideoFrameEx = kMaxPacket - 36; // 8156
constexpr size_t kMaxFileBlock = 4096;
constexpr uint16_t kStatusNotLoggedIn = 4;

namespace cmd {
constexpr uint16_t HeartBeat = 0x0001;
constexpr uint16_t Login = 0x0002;
constexpr uint16_t Logout = 0x0003;
constexpr uint16_t C2SHole = 0x0004;
constexpr uint16_t HeartBeatRsp = 0x1001;
constexpr uint16_t LoginRsp = 0x1002;
constexpr uint16_t C2SHoleRsp = 0x1004;
constexpr uint16_t C2SHoleNotify = 0x1005;
constexpr uint16_t Hole = 0x0101;
constexpr uint16_t HoleRsp = 0x1101;
constexpr uint16_t Request = 0x0102;
constexpr uint16_t RequestRsp = 0x1102;
constexpr uint16_t CancelRequest = 0x0104;
constexpr uint16_t Close = 0x0105;
constexpr uint16_t Pause = 0x0106;
constexpr uint16_t Resume = 0x0107;
constexpr uint16_t Switch = 0x010F;
constexpr uint16_t VideoFrame = 0x0108;
constexpr uint16_t VideoFrameEx = 0x0110;
constexpr uint16_t AudioFrame = 0x0109;
constexpr uint16_t Text = 0x010A;
constexpr uint16_t FileBlock = 0x010B;
constexpr uint16_t FileBlockRsp = 0x110C;
constexpr uint16_t C2CHeartBeat = 0x010D;
constexpr uint16_t C2CHeartBeatRsp = 0x110D;
} // namespace cmd

// Fixed sizes (bytes, header included).
namespace size {
constexpr size_t HeartBeat = 34;
constexpr size_t Login = 98;
constexpr size_t Logout = 16;
constexpr size_t C2SHole = 42;
constexpr size_t AddressRsp = 52;  // HeartBeatRsp, LoginRsp
constexpr size_t HoleLookup = 96;  // C2SHoleRsp, C2SHoleNotify
constexpr size_t Hole = 24;        // Hole, HoleRsp
constexpr size_t Call = 26;        // Request, CancelRequest, Close, Pause, Resume, Switch
constexpr size_t RequestRsp = 28;
constexpr size_t VideoFrame = 58;
constexpr size_t VideoFrameEx = 36;
constexpr size_t AudioFrame = 24;
constexpr size_t Text = 28;
constexpr size_t FileBlock = 102;
constexpr size_t FileBlockRsp = 28;
constexpr size_t C2CHeartBeat = 60;
} // namespace size

struct PacketHeader
{
    uint16_t len = 0;
    uint16_t cmd = 0;
    uint16_t seq = 0;
    uint16_t status = 0;
};

// Reads the header of any packet; -1 below 8 bytes.
int decodeHeader(std::span<const uint8_t> in, PacketHeader &header);

struct AddressRecord
{
    int64_t account = 0;
    std::string ip;        // public address as the server saw it
    uint16_t port = 0;
    std::string localIp;   // address the client reported
    uint16_t localPort = 0;
};

struct LoginBody
{
    int64_t account = 0;
    std::string password; // at most 63 characters are written
    std::string localIp;
    uint16_t localPort = 0;
};

struct HeartBeatBody
{
    int64_t account = 0;
    std::string localIp;
    uint16_t localPort = 0;
};

struct LogoutBody
{
    int64_t account = 0;
};

struct C2SHoleBody
{
    int64_t account = 0;
    std::string localIp;
    uint16_t localPort = 0;
    int64_t toAccount = 0;
};

// HeartBeatRsp and LoginRsp: the client's own address record.
struct AddressRspBody
{
    AddressRecord self;
};

// C2SHoleRsp (asker, looked-up) and C2SHoleNotify (caller, receiver).
struct HoleLookupBody
{
    AddressRecord first;
    AddressRecord second;
};

// Hole and HoleRsp.
struct HoleBody
{
    int64_t from = 0;
    int64_t to = 0;
};

// Request, CancelRequest, Close, Pause, Resume, Switch; RequestRsp adds `result`.
struct CallBody
{
    uint16_t type = 0; // 1 voice, 2 video, 3 file session
    int64_t from = 0;
    int64_t to = 0;
    uint16_t result = 0; // RequestRsp only: 0 accept
};

struct MediaDescriptor
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t fps = 0;
    uint16_t kbps = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
};

struct VideoFrameBody
{
    int64_t from = 0;
    int64_t to = 0;
    MediaDescriptor desc;
    uint64_t frameId = 0;
    uint32_t frameLen = 0;
    uint16_t packNum = 0;
    uint16_t packId = 0;
    uint16_t packLen = 0;
    uint32_t crc = 0;
};

struct VideoFrameExBody
{
    int64_t from = 0;
    int64_t to = 0;
    MediaDescriptor desc;
};

// AudioFrame.
struct PeerMediaBody
{
    int64_t from = 0;
    int64_t to = 0;
};

struct TextBody
{
    int64_t from = 0;
    int64_t to = 0;
    uint32_t unused = 0;
};

struct FileBlockBody
{
    int64_t from = 0;
    int64_t to = 0;
    uint32_t len = 0;    // whole file
    uint32_t blocks = 0;
    uint32_t bid = 0;
    std::string name;    // at most 63 characters are written
};

struct FileBlockRspBody
{
    int64_t from = 0;
    int64_t to = 0;
    uint16_t bid = 0;
};

// C2CHeartBeat and C2CHeartBeatRsp.
struct C2CHeartBeatBody
{
    int64_t account = 0;
    std::string ip;
    uint16_t port = 0;
    std::string localIp;
    uint16_t localPort = 0;
    int64_t toAccount = 0;
};

using Out = std::span<uint8_t>;
using In = std::span<const uint8_t>;

int encodeHeartBeat(uint16_t seq, uint16_t status, const HeartBeatBody &body, Out out, size_t &outLen);
int encodeLogin(uint16_t seq, uint16_t status, const LoginBody &body, Out out, size_t &outLen);
int encodeLogout(uint16_t seq, uint16_t status, const LogoutBody &body, Out out, size_t &outLen);
int encodeC2SHole(uint16_t seq, uint16_t status, const C2SHoleBody &body, Out out, size_t &outLen);
int decodeHeartBeatRsp(In in, PacketHeader &header, AddressRspBody &body);
int decodeLoginRsp(In in, PacketHeader &header, AddressRspBody &body);
int decodeC2SHoleRsp(In in, PacketHeader &header, HoleLookupBody &body);
int decodeC2SHoleNotify(In in, PacketHeader &header, HoleLookupBody &body);

int encodeHole(uint16_t seq, uint16_t status, const HoleBody &body, Out out, size_t &outLen);
int decodeHole(In in, PacketHeader &header, HoleBody &body);
int encodeHoleRsp(uint16_t seq, uint16_t status, const HoleBody &body, Out out, size_t &outLen);
int decodeHoleRsp(In in, PacketHeader &header, HoleBody &body);

int encodeRequest(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen);
int decodeRequest(In in, PacketHeader &header, CallBody &body);
int encodeRequestRsp(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen);
int decodeRequestRsp(In in, PacketHeader &header, CallBody &body);
int encodeCancelRequest(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen);
int decodeCancelRequest(In in, PacketHeader &header, CallBody &body);
int encodeClose(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen);
int decodeClose(In in, PacketHeader &header, CallBody &body);
int decodePause(In in, PacketHeader &header, CallBody &body);
int decodeResume(In in, PacketHeader &header, CallBody &body);
int decodeSwitch(In in, PacketHeader &header, CallBody &body);

int encodeVideoFrame(uint16_t seq, uint16_t status, const VideoFrameBody &body, In slice, Out out, size_t &outLen);
int decodeVideoFrame(In in, PacketHeader &header, VideoFrameBody &body, Out payload, size_t &payloadLen);
int encodeVideoFrameEx(uint16_t seq, uint16_t status, const VideoFrameExBody &body, In frame, Out out,
                       size_t &outLen);
int decodeVideoFrameEx(In in, PacketHeader &header, VideoFrameExBody &body, Out payload, size_t &payloadLen);
int encodeAudioFrame(uint16_t seq, uint16_t status, const PeerMediaBody &body, In frame, Out out, size_t &outLen);
int decodeAudioFrame(In in, PacketHeader &header, PeerMediaBody &body, Out payload, size_t &payloadLen);
int decodeText(In in, PacketHeader &header, TextBody &body, Out payload, size_t &payloadLen);
int encodeFileBlock(uint16_t seq, uint16_t status, const FileBlockBody &body, In block, Out out, size_t &outLen);
int decodeFileBlock(In in, PacketHeader &header, FileBlockBody &body, Out payload, size_t &payloadLen);
int encodeFileBlockRsp(uint16_t seq, uint16_t status, const FileBlockRspBody &body, Out out, size_t &outLen);
int decodeFileBlockRsp(In in, PacketHeader &header, FileBlockRspBody &body);
int decodeC2CHeartBeat(In in, PacketHeader &header, C2CHeartBeatBody &body);
int encodeC2CHeartBeatRsp(uint16_t seq, uint16_t status, const C2CHeartBeatBody &body, Out out, size_t &outLen);
int decodeC2CHeartBeatRsp(In in, PacketHeader &header, C2CHeartBeatBody &body);

// Encoders used by the fake media server and tests (the engine only receives these).
int encodeHeartBeatRsp(uint16_t seq, uint16_t status, const AddressRspBody &body, Out out, size_t &outLen);
int encodeLoginRsp(uint16_t seq, uint16_t status, const AddressRspBody &body, Out out, size_t &outLen);
int encodeC2SHoleRsp(uint16_t seq, uint16_t status, const HoleLookupBody &body, Out out, size_t &outLen);
int encodeC2SHoleNotify(uint16_t seq, uint16_t status, const HoleLookupBody &body, Out out, size_t &outLen);
int encodeCall(uint16_t command, uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen);
int encodeText(uint16_t seq, uint16_t status, const TextBody &body, In text, Out out, size_t &outLen);
int encodeC2CHeartBeat(uint16_t seq, uint16_t status, const C2CHeartBeatBody &body, Out out, size_t &outLen);
// Decoders used by the fake media server (the engine only sends these).
int decodeLogin(In in, PacketHeader &header, LoginBody &body);
int decodeHeartBeat(In in, PacketHeader &header, HeartBeatBody &body);
int decodeLogout(In in, PacketHeader &header, LogoutBody &body);
int decodeC2SHole(In in, PacketHeader &header, C2SHoleBody &body);

} // namespace lav
