/*
 * Translates between the body structs and their wire packets. An encoder first calls begin, which
 * clears the buffer and writes the header, then fills the body through a Writer; a decoder first
 * calls accept, which checks the lengths, then reads through a Reader. Writer and Reader do no
 * bounds checks of their own, so that order is what keeps their accesses inside the buffer.
 * Packets with the same layout share one helper behind thin public functions. No decoder compares
 * header.cmd with an expected command, so the caller must pick the matching one. Nothing is kept
 * between calls.
 */
#include "lav_packet.h"

#include <algorithm>
#include <cstring>

namespace lav {
namespace {

// Writes fields at fixed offsets of a zero-filled packet.
class Writer
{
public:
    explicit Writer(Out out) : m_out(out) {}
    // High byte first: 0x1234 is stored as 12 34. Bytes are written one by one, so the result does
    // not depend on the host's byte order and `at` needs no alignment.
    void u16(size_t at, uint16_t v)
    {
        m_out[at] = uint8_t(v >> 8);
        m_out[at + 1] = uint8_t(v);
    }
    // Low byte first: 0x1234 is stored as 34 12. Only the call `type` and `result` fields go
    // through this, and mixing it up with u16 swaps their bytes.
    void u16le(size_t at, uint16_t v)
    {
        m_out[at] = uint8_t(v);
        m_out[at + 1] = uint8_t(v >> 8);
    }
    void u32(size_t at, uint32_t v)
    {
        // The shift falls from 24 to 0 in steps of 8, so byte 0 receives the top eight bits.
        for (int i = 0; i < 4; ++i)
            m_out[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    void u64(size_t at, uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_out[at + i] = uint8_t(v >> (56 - 8 * i));
    }
    void i64(size_t at, int64_t v) { u64(at, uint64_t(v)); }
    // NUL-padded text: at most width - 1 characters.
    void text(size_t at, size_t width, const std::string &s)
    {
        // The last byte of the field is never written and keeps the zero from begin, which
        // terminates the text. With width 16, a 20-character string is cut to 15 without an error.
        // A width of 0 would wrap around, so it must be at least 1.
        const size_t n = std::min(s.size(), width - 1);
        std::memcpy(m_out.data() + at, s.data(), n);
    }
    void bytes(size_t at, In data)
    {
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes. The caller has already counted data.size() into the packet size passed to begin.
        if (!data.empty())
            std::memcpy(m_out.data() + at, data.data(), data.size());
    }
    // One record takes 44 bytes: account 8, ip 16, port 2, localIp 16, localPort 2. Reader::record
    // uses the same offsets, so the two must change together.
    void record(size_t at, const AddressRecord &r)
    {
        i64(at, r.account);
        text(at + 8, kIpField, r.ip);
        u16(at + 24, r.port);
        text(at + 26, kIpField, r.localIp);
        u16(at + 42, r.localPort);
    }
    // Six 16-bit fields, 12 bytes in all. At offset 24 they end at 36, where frameId or the
    // VideoFrameEx payload begins.
    void media(size_t at, const MediaDescriptor &d)
    {
        u16(at, d.width);
        u16(at + 2, d.height);
        u16(at + 4, d.fps);
        u16(at + 6, d.kbps);
        u16(at + 8, d.reserved1);
        u16(at + 10, d.reserved2);
    }

private:
    Out m_out;
};

// Mirror of Writer for received bytes. It only views the input, so the underlying buffer must
// outlive it, but text is returned as an owned copy.
class Reader
{
public:
    explicit Reader(In in) : m_in(in) {}
    uint16_t u16(size_t at) const { return uint16_t(m_in[at] << 8 | m_in[at + 1]); }
    uint16_t u16le(size_t at) const { return uint16_t(m_in[at] | m_in[at + 1] << 8); }
    uint32_t u32(size_t at) const
    {
        // Each step moves the earlier bytes up by eight bits: 00 00 01 02 gives 1, then 1 << 8 | 2
        // = 258.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | m_in[at + i];
        return v;
    }
    uint64_t u64(size_t at) const
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | m_in[at + i];
        return v;
    }
    int64_t i64(size_t at) const { return int64_t(u64(at)); }
    std::string text(size_t at, size_t width) const
    {
        const auto *p = reinterpret_cast<const char *>(m_in.data() + at);
        // strnlen stops at the first NUL or at the field's end, so a field without a terminator is
        // still read within its width. Such a 16-byte field yields 16 characters, one more than
        // Writer::text would store.
        return std::string(p, strnlen(p, width));
    }
    AddressRecord record(size_t at) const
    {
        AddressRecord r;
        r.account = i64(at);
        r.ip = text(at + 8, kIpField);
        r.port = u16(at + 24);
        r.localIp = text(at + 26, kIpField);
        r.localPort = u16(at + 42);
        return r;
    }
    MediaDescriptor media(size_t at) const
    {
        // The braces fill MediaDescriptor in declaration order, so reordering its members would
        // silently change which wire field lands where.
        return {u16(at), u16(at + 2), u16(at + 4), u16(at + 6), u16(at + 8), u16(at + 10)};
    }

private:
    In m_in;
};

// Zero-fills `out` and writes the header; false when the packet does not fit.
bool begin(Out out, size_t packetSize, uint16_t command, uint16_t seq, uint16_t status, size_t &outLen)
{
    // Clearing comes first because Writer skips gaps and text padding and relies on them being
    // zero. It covers the whole buffer, even when the size check then fails, so a payload to be
    // encoded must not lie inside `out`.
    if (!out.empty())
        std::memset(out.data(), 0, out.size());
    // The header's length field has 16 bits: 65535 still fits, while 65536 would be stored as 0.
    // On failure outLen keeps whatever value the caller had in it.
    if (out.size() < packetSize || packetSize > 0xFFFF)
        return false;
    Writer w(out);
    w.u16(0, uint16_t(packetSize));
    w.u16(2, command);
    w.u16(4, seq);
    w.u16(6, status);
    outLen = packetSize;
    return true;
}

// Checks the received bytes against the packet's fixed size and its own `len`.
bool accept(In in, size_t fixedSize, PacketHeader &header)
{
    // A header of zeros is what the caller sees when too few bytes arrived. If only the length
    // check below fails, the header holds the values as received.
    header = {};
    if (in.size() < fixedSize)
        return false;
    // The result can be ignored because every fixed size passed in is at least the 8 header bytes,
    // which the check above has covered.
    decodeHeader(in, header);
    // Bytes beyond header.len are tolerated and ignored. With a fixed size of 34, a 40-byte input
    // whose len is 36 passes, but a len of 33 or 41 does not.
    return header.len >= fixedSize && header.len <= in.size();
}

// Copies the payload (len - fixed) into `payload`.
bool takePayload(In in, const PacketHeader &header, size_t fixedSize, Out payload, size_t &payloadLen)
{
    // Needs a successful accept first: it guarantees len >= fixedSize, so the subtraction cannot
    // wrap, and len <= in.size(), so the copy stays inside the input. An audio packet with len 184
    // and fixed size 24 carries 160 bytes.
    const size_t n = header.len - fixedSize;
    if (n > payload.size())
        return false;
    if (n)
        std::memcpy(payload.data(), in.data() + fixedSize, n);
    payloadLen = n;
    return true;
}

int encodeAddressRsp(uint16_t command, uint16_t seq, uint16_t status, const AddressRspBody &body, Out out,
                     size_t &outLen)
{
    if (!begin(out, size::AddressRsp, command, seq, status, outLen))
        return -1;
    // The record starts right after the header and ends at 8 + 44 = 52, which is size::AddressRsp.
    Writer(out).record(8, body.self);
    return 0;
}

int decodeAddressRsp(In in, PacketHeader &header, AddressRspBody &body)
{
    // Resetting the body before the check means a rejected packet leaves no values from an earlier
    // decode behind.
    body = {};
    if (!accept(in, size::AddressRsp, header))
        return -1;
    body.self = Reader(in).record(8);
    return 0;
}

int encodeHoleLookup(uint16_t command, uint16_t seq, uint16_t status, const HoleLookupBody &body, Out out,
                     size_t &outLen)
{
    if (!begin(out, size::HoleLookup, command, seq, status, outLen))
        return -1;
    Writer w(out);
    w.record(8, body.first);
    // The second record follows the first directly: 8 + 44 = 52, and 52 + 44 = 96 is
    // size::HoleLookup.
    w.record(52, body.second);
    return 0;
}

int decodeHoleLookup(In in, PacketHeader &header, HoleLookupBody &body)
{
    body = {};
    if (!accept(in, size::HoleLookup, header))
        return -1;
    Reader r(in);
    body.first = r.record(8);
    body.second = r.record(52);
    return 0;
}

int encodeHoleLike(uint16_t command, uint16_t seq, uint16_t status, const HoleBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::Hole, command, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    return 0;
}

int decodeHoleLike(In in, PacketHeader &header, HoleBody &body)
{
    body = {};
    if (!accept(in, size::Hole, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    return 0;
}

// The fixed size selects the layout: with size::RequestRsp the two bytes at 26 are read as
// `result`, with size::Call `result` stays 0. Passing the wrong size would either reject a 26-byte
// packet or lose the result.
int decodeCall(In in, PacketHeader &header, CallBody &body, size_t fixedSize)
{
    body = {};
    if (!accept(in, fixedSize, header))
        return -1;
    Reader r(in);
    body.type = r.u16le(8);
    body.from = r.i64(10);
    body.to = r.i64(18);
    if (fixedSize == size::RequestRsp)
        body.result = r.u16le(26);
    return 0;
}

// Writes the body only, so begin must already have run on the same buffer. Offsets 8 to 51 match
// an AddressRecord placed at 8, and toAccount follows at 52.
void writeC2CHeartBeat(Writer &w, const C2CHeartBeatBody &body)
{
    w.i64(8, body.account);
    w.text(16, kIpField, body.ip);
    w.u16(32, body.port);
    w.text(34, kIpField, body.localIp);
    w.u16(50, body.localPort);
    w.i64(52, body.toAccount);
}

int decodeC2CHeartBeatLike(In in, PacketHeader &header, C2CHeartBeatBody &body)
{
    body = {};
    if (!accept(in, size::C2CHeartBeat, header))
        return -1;
    Reader r(in);
    body.account = r.i64(8);
    body.ip = r.text(16, kIpField);
    body.port = r.u16(32);
    body.localIp = r.text(34, kIpField);
    body.localPort = r.u16(50);
    body.toAccount = r.i64(52);
    return 0;
}

} // namespace

// Usable alone to find out which command arrived before choosing a decoder. It does not judge
// `len`; accept does that against the packet's fixed size.
int decodeHeader(In in, PacketHeader &header)
{
    header = {};
    if (in.size() < kHeaderSize)
        return -1;
    Reader r(in);
    header.len = r.u16(0);
    header.cmd = r.u16(2);
    header.seq = r.u16(4);
    header.status = r.u16(6);
    return 0;
}

// The body ends at 34: account 8 to 15, localIp 16 to 31, localPort 32 to 33.
int encodeHeartBeat(uint16_t seq, uint16_t status, const HeartBeatBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::HeartBeat, cmd::HeartBeat, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.account);
    w.text(16, kIpField, body.localIp);
    w.u16(32, body.localPort);
    return 0;
}

int decodeHeartBeat(In in, PacketHeader &header, HeartBeatBody &body)
{
    body = {};
    if (!accept(in, size::HeartBeat, header))
        return -1;
    Reader r(in);
    body.account = r.i64(8);
    body.localIp = r.text(16, kIpField);
    body.localPort = r.u16(32);
    return 0;
}

int encodeLogin(uint16_t seq, uint16_t status, const LoginBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::Login, cmd::Login, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.account);
    w.text(16, kPasswordField, body.password);
    // The password field covers 16 to 79, so the address starts at 80 and the port at 96, which
    // gives the fixed size of 98.
    w.text(80, kIpField, body.localIp);
    w.u16(96, body.localPort);
    return 0;
}

int decodeLogin(In in, PacketHeader &header, LoginBody &body)
{
    body = {};
    if (!accept(in, size::Login, header))
        return -1;
    Reader r(in);
    body.account = r.i64(8);
    body.password = r.text(16, kPasswordField);
    body.localIp = r.text(80, kIpField);
    body.localPort = r.u16(96);
    return 0;
}

int encodeLogout(uint16_t seq, uint16_t status, const LogoutBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::Logout, cmd::Logout, seq, status, outLen))
        return -1;
    Writer(out).i64(8, body.account);
    return 0;
}

int decodeLogout(In in, PacketHeader &header, LogoutBody &body)
{
    body = {};
    if (!accept(in, size::Logout, header))
        return -1;
    body.account = Reader(in).i64(8);
    return 0;
}

// The first 34 bytes are laid out as in a HeartBeat, and toAccount is appended at 34.
int encodeC2SHole(uint16_t seq, uint16_t status, const C2SHoleBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::C2SHole, cmd::C2SHole, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.account);
    w.text(16, kIpField, body.localIp);
    w.u16(32, body.localPort);
    w.i64(34, body.toAccount);
    return 0;
}

int decodeC2SHole(In in, PacketHeader &header, C2SHoleBody &body)
{
    body = {};
    if (!accept(in, size::C2SHole, header))
        return -1;
    Reader r(in);
    body.account = r.i64(8);
    body.localIp = r.text(16, kIpField);
    body.localPort = r.u16(32);
    body.toAccount = r.i64(34);
    return 0;
}

int encodeHeartBeatRsp(uint16_t seq, uint16_t status, const AddressRspBody &body, Out out, size_t &outLen)
{
    return encodeAddressRsp(cmd::HeartBeatRsp, seq, status, body, out, outLen);
}
int encodeLoginRsp(uint16_t seq, uint16_t status, const AddressRspBody &body, Out out, size_t &outLen)
{
    return encodeAddressRsp(cmd::LoginRsp, seq, status, body, out, outLen);
}
int decodeHeartBeatRsp(In in, PacketHeader &header, AddressRspBody &body)
{
    return decodeAddressRsp(in, header, body);
}
int decodeLoginRsp(In in, PacketHeader &header, AddressRspBody &body)
{
    return decodeAddressRsp(in, header, body);
}
int encodeC2SHoleRsp(uint16_t seq, uint16_t status, const HoleLookupBody &body, Out out, size_t &outLen)
{
    return encodeHoleLookup(cmd::C2SHoleRsp, seq, status, body, out, outLen);
}
int encodeC2SHoleNotify(uint16_t seq, uint16_t status, const HoleLookupBody &body, Out out, size_t &outLen)
{
    return encodeHoleLookup(cmd::C2SHoleNotify, seq, status, body, out, outLen);
}
int decodeC2SHoleRsp(In in, PacketHeader &header, HoleLookupBody &body)
{
    return decodeHoleLookup(in, header, body);
}
int decodeC2SHoleNotify(In in, PacketHeader &header, HoleLookupBody &body)
{
    return decodeHoleLookup(in, header, body);
}

int encodeHole(uint16_t seq, uint16_t status, const HoleBody &body, Out out, size_t &outLen)
{
    return encodeHoleLike(cmd::Hole, seq, status, body, out, outLen);
}
int decodeHole(In in, PacketHeader &header, HoleBody &body)
{
    return decodeHoleLike(in, header, body);
}
int encodeHoleRsp(uint16_t seq, uint16_t status, const HoleBody &body, Out out, size_t &outLen)
{
    return encodeHoleLike(cmd::HoleRsp, seq, status, body, out, outLen);
}
int decodeHoleRsp(In in, PacketHeader &header, HoleBody &body)
{
    return decodeHoleLike(in, header, body);
}

// The command decides the size: RequestRsp takes 28 bytes, any other value takes 26 and
// body.result is not sent. The command is not checked against the call family, so the caller must
// pass one that uses this layout.
int encodeCall(uint16_t command, uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen)
{
    const bool rsp = command == cmd::RequestRsp;
    if (!begin(out, rsp ? size::RequestRsp : size::Call, command, seq, status, outLen))
        return -1;
    Writer w(out);
    w.u16le(8, body.type);
    w.i64(10, body.from);
    w.i64(18, body.to);
    if (rsp)
        w.u16le(26, body.result);
    return 0;
}

int encodeRequest(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen)
{
    return encodeCall(cmd::Request, seq, status, body, out, outLen);
}
int decodeRequest(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::Call);
}
int encodeRequestRsp(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen)
{
    return encodeCall(cmd::RequestRsp, seq, status, body, out, outLen);
}
int decodeRequestRsp(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::RequestRsp);
}
int encodeCancelRequest(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen)
{
    return encodeCall(cmd::CancelRequest, seq, status, body, out, outLen);
}
int decodeCancelRequest(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::Call);
}
int encodeClose(uint16_t seq, uint16_t status, const CallBody &body, Out out, size_t &outLen)
{
    return encodeCall(cmd::Close, seq, status, body, out, outLen);
}
int decodeClose(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::Call);
}
int decodePause(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::Call);
}
int decodeResume(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::Call);
}
int decodeSwitch(In in, PacketHeader &header, CallBody &body)
{
    return decodeCall(in, header, body, size::Call);
}

// The slice follows the 58 fixed bytes, so the largest packet is 58 + 1400 = 1458 bytes. An
// oversized slice fails before begin runs and leaves `out` untouched. packLen, frameLen and crc
// are sent as the caller set them; nothing here derives them from the slice.
int encodeVideoFrame(uint16_t seq, uint16_t status, const VideoFrameBody &body, In slice, Out out, size_t &outLen)
{
    if (slice.size() > kMaxVideoSlice || !begin(out, size::VideoFrame + slice.size(), cmd::VideoFrame, seq, status,
                                                 outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    w.media(24, body.desc);
    w.u64(36, body.frameId);
    w.u32(44, body.frameLen);
    w.u16(48, body.packNum);
    w.u16(50, body.packId);
    w.u16(52, body.packLen);
    w.u32(54, body.crc);
    w.bytes(size::VideoFrame, slice);
    return 0;
}

int decodeVideoFrame(In in, PacketHeader &header, VideoFrameBody &body, Out payload, size_t &payloadLen)
{
    body = {};
    payloadLen = 0;
    if (!accept(in, size::VideoFrame, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    body.desc = r.media(24);
    body.frameId = r.u64(36);
    body.frameLen = r.u32(44);
    body.packNum = r.u16(48);
    body.packId = r.u16(50);
    body.packLen = r.u16(52);
    body.crc = r.u32(54);
    // If the payload does not fit, the call fails although header and body are already filled in,
    // while payloadLen remains 0. Callers must go by the return value.
    return takePayload(in, header, size::VideoFrame, payload, payloadLen) ? 0 : -1;
}

int encodeVideoFrameEx(uint16_t seq, uint16_t status, const VideoFrameExBody &body, In frame, Out out,
                       size_t &outLen)
{
    // The limit makes the largest packet exactly kMaxPacket: 36 + 8156 = 8192.
    if (frame.size() > kMaxVideoFrameEx
        || !begin(out, size::VideoFrameEx + frame.size(), cmd::VideoFrameEx, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    w.media(24, body.desc);
    w.bytes(size::VideoFrameEx, frame);
    return 0;
}

int decodeVideoFrameEx(In in, PacketHeader &header, VideoFrameExBody &body, Out payload, size_t &payloadLen)
{
    body = {};
    payloadLen = 0;
    if (!accept(in, size::VideoFrameEx, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    body.desc = r.media(24);
    return takePayload(in, header, size::VideoFrameEx, payload, payloadLen) ? 0 : -1;
}

int encodeAudioFrame(uint16_t seq, uint16_t status, const PeerMediaBody &body, In frame, Out out, size_t &outLen)
{
    // Audio has no limit of its own; the size of `out` and the 16-bit length bound it, so at most
    // 65535 - 24 = 65511 payload bytes are possible.
    if (!begin(out, size::AudioFrame + frame.size(), cmd::AudioFrame, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    w.bytes(size::AudioFrame, frame);
    return 0;
}

int decodeAudioFrame(In in, PacketHeader &header, PeerMediaBody &body, Out payload, size_t &payloadLen)
{
    body = {};
    payloadLen = 0;
    if (!accept(in, size::AudioFrame, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    return takePayload(in, header, size::AudioFrame, payload, payloadLen) ? 0 : -1;
}

int encodeText(uint16_t seq, uint16_t status, const TextBody &body, In text, Out out, size_t &outLen)
{
    // As with audio, only `out` and the length field limit the text, here to 65535 - 28 = 65507
    // bytes. The payload is copied as raw bytes without a terminator, so its end is known only
    // from the header's length.
    if (!begin(out, size::Text + text.size(), cmd::Text, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    w.u32(24, body.unused);
    w.bytes(size::Text, text);
    return 0;
}

int decodeText(In in, PacketHeader &header, TextBody &body, Out payload, size_t &payloadLen)
{
    body = {};
    payloadLen = 0;
    if (!accept(in, size::Text, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    body.unused = r.u32(24);
    return takePayload(in, header, size::Text, payload, payloadLen) ? 0 : -1;
}

int encodeFileBlock(uint16_t seq, uint16_t status, const FileBlockBody &body, In block, Out out, size_t &outLen)
{
    if (block.size() > kMaxFileBlock
        || !begin(out, size::FileBlock + block.size(), cmd::FileBlock, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    w.u32(24, body.len);
    w.u32(28, body.blocks);
    w.u32(32, body.bid);
    // `bid` ends at 36, so bytes 36 and 37 stay zero from begin and the decoder skips them. The
    // name fills 38 to 101 and the block starts at 102.
    w.text(38, 64, body.name);
    w.bytes(size::FileBlock, block);
    return 0;
}

int decodeFileBlock(In in, PacketHeader &header, FileBlockBody &body, Out payload, size_t &payloadLen)
{
    body = {};
    payloadLen = 0;
    if (!accept(in, size::FileBlock, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    body.len = r.u32(24);
    body.blocks = r.u32(28);
    body.bid = r.u32(32);
    body.name = r.text(38, 64);
    return takePayload(in, header, size::FileBlock, payload, payloadLen) ? 0 : -1;
}

int encodeFileBlockRsp(uint16_t seq, uint16_t status, const FileBlockRspBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::FileBlockRsp, cmd::FileBlockRsp, seq, status, outLen))
        return -1;
    Writer w(out);
    w.i64(8, body.from);
    w.i64(16, body.to);
    // `bid` ends at 26, and the last two of the 28 bytes remain zero.
    w.u16(24, body.bid);
    return 0;
}

int decodeFileBlockRsp(In in, PacketHeader &header, FileBlockRspBody &body)
{
    body = {};
    if (!accept(in, size::FileBlockRsp, header))
        return -1;
    Reader r(in);
    body.from = r.i64(8);
    body.to = r.i64(16);
    body.bid = r.u16(24);
    return 0;
}

int encodeC2CHeartBeat(uint16_t seq, uint16_t status, const C2CHeartBeatBody &body, Out out, size_t &outLen)
{
    if (!begin(out, size::C2CHeartBeat, cmd::C2CHeartBeat, seq, status, outLen))
        return -1;
    Writer w(out);
    writeC2CHeartBeat(w, body);
    return 0;
}

int encodeC2CHeartBeatRsp(uint16_t seq, uint16_t status, const C2CHeartBeatBody &body, Out out, size_t &outLen)
{
    // The reply has the same size and layout as the request and differs only in its command code.
    if (!begin(out, size::C2CHeartBeat, cmd::C2CHeartBeatRsp, seq, status, outLen))
        return -1;
    Writer w(out);
    writeC2CHeartBeat(w, body);
    return 0;
}

int decodeC2CHeartBeat(In in, PacketHeader &header, C2CHeartBeatBody &body)
{
    return decodeC2CHeartBeatLike(in, header, body);
}
int decodeC2CHeartBeatRsp(In in, PacketHeader &header, C2CHeartBeatBody &body)
{
    return decodeC2CHeartBeatLike(in, header, body);
}

} // namespace lav
