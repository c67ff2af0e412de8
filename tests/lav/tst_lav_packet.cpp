/*
 * Pins down the wire layout of the packets. The golden tests compare encoders and decoders with
 * hex text spelled field by field, so a mistake shared by an encoder and its decoder would still
 * show. A packet starts with an eight-byte header of len, cmd, seq and status, where len counts
 * the whole packet, header included. Numbers are big-endian except for the call type and the
 * result, which go low byte first. The later tests cover size limits, cut text and a len that does
 * not fit the bytes received. Encoders and decoders return 0 on success and -1 on refusal.
 */
#include "lav_packet.h"
#include "testutil/test_main.h"

#include <QTest>

#include <functional>
#include <vector>

namespace tst_lav_packet {

using namespace lav;

namespace {

// Hex helpers that spell the wire layout field by field.
QByteArray u16(uint16_t v) { return QByteArray::number(v, 16).rightJustified(4, '0'); }
// Swaps the two bytes and prints the result big-endian: 1 becomes 0x0100 and is written 0100.
QByteArray le16(uint16_t v) { return u16(uint16_t((v & 0xFF) << 8 | v >> 8)); }
QByteArray u32(uint32_t v) { return QByteArray::number(v, 16).rightJustified(8, '0'); }
QByteArray u64(uint64_t v) { return QByteArray::number(qulonglong(v), 16).rightJustified(16, '0'); }
// A fixed-width text field, with width in bytes and two hex digits per byte: abc in 64 bytes is
// 616263 and 122 zeros. Longer text is not cut here, so it has to fit.
QByteArray text(const char *s, int width) { return QByteArray(s).toHex().leftJustified(width * 2, '0'); }
QByteArray ip(const char *s) { return text(s, 16); }
// The caller states len; it is not computed from the body. That lets lyingLengthRefused build
// packets whose len is wrong.
QByteArray header(uint16_t len, uint16_t command, uint16_t seq, uint16_t status = 0)
{
    return u16(len) + u16(command) + u16(seq) + u16(status);
}
// An address record takes 8 + 16 + 2 + 16 + 2 = 44 bytes, so a reply with one record is 52 bytes
// long with its header.
QByteArray record(int64_t account, const char *pub, uint16_t port, const char *local, uint16_t localPort)
{
    return u64(uint64_t(account)) + ip(pub) + u16(port) + ip(local) + u16(localPort);
}

// The size of the result follows the hex text and not the len field inside it, so the two can
// disagree.
std::vector<uint8_t> bytes(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

QByteArray hexOf(const uint8_t *data, size_t len)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(len)).toHex();
}

using Encoder = std::function<int(Out, size_t &)>;

} // namespace

class TstLavPacket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeGolden_data();
    void encodeGolden();
    void decodeGolden();
    void headerRules();
    void sizeLimits();
    void lyingLengthRefused_data();
    void lyingLengthRefused();
};

void TstLavPacket::encodeGolden_data()
{
    QTest::addColumn<QByteArray>("expected");
    // A row carries its encoder as a function, so the same test body can run packets whose body
    // types differ.
    QTest::addColumn<Encoder>("encode");

    const std::vector<uint8_t> slice = {0xAA, 0xBB, 0xCC};
    // The encoder arguments are seq, status, body, output buffer and the length written. The
    // stated len is the sum of the fields: 8 + 8 + 16 + 2 = 34.
    QTest::newRow("HeartBeat") << header(34, 0x0001, 7) + u64(1001) + ip("10.0.0.5") + u16(9901)
                               << Encoder([](Out o, size_t &n) { return encodeHeartBeat(7, 0, {1001, "10.0.0.5", 9901}, o, n); });
    // The password field is 64 bytes wide however short the text is: 8 + 8 + 64 + 16 + 2 = 98.
    QTest::newRow("Login") << header(98, 0x0002, 1) + u64(1001) + text("abc", 64) + ip("10.0.0.5") + u16(9901)
                           << Encoder([](Out o, size_t &n) {
                                  return encodeLogin(1, 0, {1001, "abc", "10.0.0.5", 9901}, o, n);
                              });
    QTest::newRow("Logout") << header(16, 0x0003, 2) + u64(1001)
                            << Encoder([](Out o, size_t &n) { return encodeLogout(2, 0, {1001}, o, n); });
    QTest::newRow("C2SHole") << header(42, 0x0004, 3) + u64(1001) + ip("10.0.0.5") + u16(9901) + u64(2002)
                             << Encoder([](Out o, size_t &n) {
                                    return encodeC2SHole(3, 0, {1001, "10.0.0.5", 9901, 2002}, o, n);
                                });
    QTest::newRow("Hole") << header(24, 0x0101, 9) + u64(1001) + u64(2002)
                          << Encoder([](Out o, size_t &n) { return encodeHole(9, 0, {1001, 2002}, o, n); });
    QTest::newRow("HoleRsp") << header(24, 0x1101, 9) + u64(2002) + u64(1001)
                             << Encoder([](Out o, size_t &n) { return encodeHoleRsp(9, 0, {2002, 1001}, o, n); });
    // The call type of the request family is little-endian: video (2) is 02 00.
    QTest::newRow("Request video") << header(26, 0x0102, 1) + "0200" + u64(1001) + u64(2002)
                                   << Encoder([](Out o, size_t &n) { return encodeRequest(1, 0, {2, 1001, 2002}, o, n); });
    // The result comes last and is low byte first like the type, so 1 is 01 00. The sum is 8 + 2 +
    // 8 + 8 + 2 = 28.
    QTest::newRow("RequestRsp reject") << header(28, 0x1102, 4) + le16(1) + u64(2002) + u64(1001) + "0100"
                                       << Encoder([](Out o, size_t &n) {
                                              return encodeRequestRsp(4, 0, {1, 2002, 1001, 1}, o, n);
                                          });
    QTest::newRow("CancelRequest") << header(26, 0x0104, 5) + le16(1) + u64(1001) + u64(2002)
                                   << Encoder([](Out o, size_t &n) {
                                          return encodeCancelRequest(5, 0, {1, 1001, 2002}, o, n);
                                      });
    QTest::newRow("Close") << header(26, 0x0105, 6) + le16(2) + u64(1001) + u64(2002)
                           << Encoder([](Out o, size_t &n) { return encodeClose(6, 0, {2, 1001, 2002}, o, n); });
    // The fixed part is 58 bytes: header 8, accounts 16, six description fields 12, frame id 8,
    // then 4 + 2 + 2 + 2 and the crc with 4. Three slice bytes make 61. The crc is written as the
    // caller gave it and is not computed from the slice.
    QTest::newRow("VideoFrame") << header(61, 0x0108, 8) + u64(1001) + u64(2002) + u16(640) + u16(480) + u16(15)
                                       + u16(800) + u16(0) + u16(0) + u64(77) + u32(3000) + u16(3) + u16(2) + u16(3)
                                       + u32(0x12345678) + "aabbcc"
                                << Encoder([slice](Out o, size_t &n) {
                                       VideoFrameBody b {1001, 2002, {640, 480, 15, 800, 0, 0}, 77, 3000, 3, 2, 3,
                                                         0x12345678};
                                       return encodeVideoFrame(8, 0, b, slice, o, n);
                                   });
    // This form has no frame id, slice fields or crc. The slice follows the description directly:
    // 8 + 16 + 12 + 3 = 39.
    QTest::newRow("VideoFrameEx") << header(39, 0x0110, 0) + u64(1001) + u64(2002) + u16(640) + u16(480) + u16(15)
                                         + u16(800) + u16(0) + u16(0) + "aabbcc"
                                  << Encoder([slice](Out o, size_t &n) {
                                         return encodeVideoFrameEx(0, 0, {1001, 2002, {640, 480, 15, 800, 0, 0}},
                                                                   slice, o, n);
                                     });
    QTest::newRow("AudioFrame") << header(27, 0x0109, 3) + u64(1001) + u64(2002) + "aabbcc"
                                << Encoder([slice](Out o, size_t &n) {
                                       return encodeAudioFrame(3, 0, {1001, 2002}, slice, o, n);
                                   });
    // The zero u16 in front of the name has no value in the body given to the encoder. The fixed
    // part is 102 bytes, and the payload of three makes 105.
    QTest::newRow("FileBlock") << header(105, 0x010B, 4) + u64(1001) + u64(2002) + u32(5000) + u32(2) + u32(1)
                                      + u16(0) + text("a.txt", 64) + "aabbcc"
                               << Encoder([slice](Out o, size_t &n) {
                                      return encodeFileBlock(4, 0, {1001, 2002, 5000, 2, 1, "a.txt"}, slice, o, n);
                                  });
    // The command cannot be derived from the block's: other replies here add 0x1000 to the
    // request, but FileBlock is 0x010B and its reply 0x110C.
    QTest::newRow("FileBlockRsp") << header(28, 0x110C, 5) + u64(2002) + u64(1001) + u16(1) + "0000"
                                  << Encoder([](Out o, size_t &n) {
                                         return encodeFileBlockRsp(5, 0, {2002, 1001, 1}, o, n);
                                     });
    QTest::newRow("C2CHeartBeatRsp") << header(60, 0x110D, 6) + u64(1001) + ip("1.2.3.4") + u16(5000)
                                            + ip("10.0.0.5") + u16(9901) + u64(2002)
                                     << Encoder([](Out o, size_t &n) {
                                            return encodeC2CHeartBeatRsp(
                                                6, 0, {1001, "1.2.3.4", 5000, "10.0.0.5", 9901, 2002}, o, n);
                                        });
}

void TstLavPacket::encodeGolden()
{
    QFETCH(QByteArray, expected);
    QFETCH(Encoder, encode);
    // Filled with 0xEE so that the check for zeros behind the packet proves that the encoder
    // cleared the rest.
    std::vector<uint8_t> buf(kMaxPacket, 0xEE);
    size_t len = 0;
    QCOMPARE(encode(buf, len), 0);
    QCOMPARE(hexOf(buf.data(), len), expected);
    // The rest of the buffer is zero-filled.
    QVERIFY(std::all_of(buf.begin() + long(len), buf.end(), [](uint8_t b) { return b == 0; }));
    // One byte short of the packet's size: refused.
    std::vector<uint8_t> small(len - 1);
    size_t smallLen = 0;
    QCOMPARE(encode(small, smallLen), -1);
}

void TstLavPacket::decodeGolden()
{
    PacketHeader h;
    // LoginRsp / HeartBeatRsp: the client's own address record.
    {
        const auto in = bytes(header(52, 0x1002, 3) + record(1001, "1.2.3.4", 5000, "10.0.0.5", 9901));
        AddressRspBody b;
        QCOMPARE(decodeLoginRsp(in, h, b), 0);
        QCOMPARE(h.cmd, cmd::LoginRsp);
        QCOMPARE(h.seq, 3);
        QCOMPARE(b.self.account, 1001);
        QCOMPARE(b.self.ip, std::string("1.2.3.4"));
        QCOMPARE(b.self.port, 5000);
        QCOMPARE(b.self.localIp, std::string("10.0.0.5"));
        QCOMPARE(b.self.localPort, 9901);
        // The same bytes, with the login reply's command, decode here as well. The decoder does
        // not compare cmd, so a caller has to choose the decoder by command first.
        QCOMPARE(decodeHeartBeatRsp(in, h, b), 0);
    }
    // C2SHoleRsp: 95 bytes fail; 100 bytes (len 100) decode and the last 4 are ignored.
    {
        const QByteArray body = record(1001, "1.2.3.4", 5000, "10.0.0.5", 9901)
                                + record(2002, "5.6.7.8", 6000, "10.0.0.6", 9902);
        auto in = bytes(header(100, 0x1004, 1) + body + "deadbeef");
        HoleLookupBody b;
        QCOMPARE(decodeC2SHoleRsp(in, h, b), 0);
        QCOMPARE(b.first.account, 1001);
        QCOMPARE(b.second.account, 2002);
        QCOMPARE(b.second.ip, std::string("5.6.7.8"));
        QCOMPARE(b.second.localPort, 9902);
        auto shortIn = bytes(header(95, 0x1004, 1) + body);
        // The header and two records take 8 + 2 * 44 = 96 bytes, so this cuts off the last byte of
        // the second record. The len field says 95 too, which means that the size is refused and
        // not a mismatch.
        shortIn.resize(95);
        QCOMPARE(decodeC2SHoleRsp(shortIn, h, b), -1);
        QCOMPARE(b.first.account, 0); // outputs zeroed
        QCOMPARE(decodeC2SHoleNotify(in, h, b), 0);
    }
    // Pause / Resume / Switch and RequestRsp: little-endian type and result.
    {
        const auto in = bytes(header(26, 0x0106, 2) + "0200" + u64(2002) + u64(1001));
        CallBody b;
        QCOMPARE(decodePause(in, h, b), 0);
        QCOMPARE(b.type, 2);
        QCOMPARE(b.from, 2002);
        QCOMPARE(b.to, 1001);
        // Pause, Resume and Switch share one layout, so the bytes of a Pause packet do for the
        // three decoders.
        QCOMPARE(decodeResume(in, h, b), 0);
        QCOMPARE(decodeSwitch(in, h, b), 0);
        const auto rsp = bytes(header(28, 0x1102, 2) + "0100" + u64(2002) + u64(1001) + "0000");
        QCOMPARE(decodeRequestRsp(rsp, h, b), 0);
        QCOMPARE(b.type, 1);
        QCOMPARE(b.result, 0);
    }
    // Text: payload is len - 28; the u32 at 24 is carried but not used.
    {
        const auto in = bytes(header(30, 0x010A, 2) + u64(2002) + u64(1001) + u32(9) + "6869");
        TextBody b;
        uint8_t out[16];
        size_t n = 0;
        QCOMPARE(decodeText(in, h, b, out, n), 0);
        // Taken from len, 30 - 28 = 2, although the u32 in the packet says 9.
        QCOMPARE(n, size_t(2));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 2), QByteArray("hi"));
        // A payload larger than the receiver's buffer fails.
        QCOMPARE(decodeText(in, h, b, Out(out, 1), n), -1);
    }
    // C2CHeartBeat and the media decoders.
    {
        const auto in = bytes(header(60, 0x010D, 1) + u64(2002) + ip("5.6.7.8") + u16(6000) + ip("10.0.0.6")
                              + u16(9902) + u64(1001));
        C2CHeartBeatBody b;
        QCOMPARE(decodeC2CHeartBeat(in, h, b), 0);
        QCOMPARE(b.account, 2002);
        QCOMPARE(b.localIp, std::string("10.0.0.6"));
        QCOMPARE(b.toAccount, 1001);
        const auto vf = bytes(header(60, 0x0108, 4) + u64(2002) + u64(1001) + u16(640) + u16(480) + u16(15) + u16(800)
                              + u16(0) + u16(0) + u64(0x0102030405060708ULL) + u32(2) + u16(1) + u16(0) + u16(2)
                              + u32(0xCAFEBABE) + "0102");
        VideoFrameBody v;
        uint8_t out[kMaxPacket];
        size_t n = 0;
        QCOMPARE(decodeVideoFrame(vf, h, v, out, n), 0);
        // Eight different bytes make a swapped or shifted byte visible.
        QCOMPARE(v.frameId, 0x0102030405060708ULL);
        QCOMPARE(v.desc.width, 640);
        QCOMPARE(v.desc.kbps, 800);
        QCOMPARE(v.packLen, 2);
        // An arbitrary value, and the decode still returned 0: the crc is handed on as received,
        // and comparing it with the payload is left to the caller.
        QCOMPARE(v.crc, 0xCAFEBABEu);
        QCOMPARE(n, size_t(2));
        const auto fb = bytes(header(104, 0x010B, 4) + u64(2002) + u64(1001) + u32(5000) + u32(2) + u32(1) + u16(0)
                              + text("a.txt", 64) + "0102");
        FileBlockBody f;
        QCOMPARE(decodeFileBlock(fb, h, f, out, n), 0);
        QCOMPARE(f.name, std::string("a.txt"));
        QCOMPARE(f.bid, 1u);
        QCOMPARE(n, size_t(2));
        FileBlockRspBody fr;
        QCOMPARE(decodeFileBlockRsp(bytes(header(28, 0x110C, 5) + u64(2002) + u64(1001) + u16(1) + "0000"), h, fr), 0);
        // The block number is two bytes wide in the reply but four in FileBlock.
        QCOMPARE(fr.bid, 1);
    }
}

void TstLavPacket::headerRules()
{
    // seq 1 sits at offsets 4-5 as 00 01; status 4 at 6-7.
    uint8_t buf[64];
    size_t len = sizeof buf;
    QCOMPARE(encodeRequest(1, 4, {2, 1, 2}, buf, len), 0);
    QCOMPARE(buf[4], 0x00);
    QCOMPARE(buf[5], 0x01);
    QCOMPARE(buf[7], 0x04);
    // The type follows the header with its low byte first, the reverse of seq above.
    QCOMPARE(buf[8], 0x02);
    QCOMPARE(buf[9], 0x00);
    PacketHeader h;
    QCOMPARE(decodeHeader(std::span<const uint8_t>(buf, 7), h), -1);
    // Eight bytes are enough although len inside says 26. decodeHeader does not hold len against
    // the bytes it was given; the body decoders do that.
    QCOMPARE(decodeHeader(std::span<const uint8_t>(buf, 8), h), 0);
    QCOMPARE(h.status, 4);
    // IP text longer than 15 characters is cut; the field stays NUL-terminated.
    QCOMPARE(encodeHole(1, 0, {1, 2}, buf, len), 0);
    uint8_t hb[64];
    QCOMPARE(encodeHeartBeat(1, 0, {1, "1234567890123456789", 1}, hb, len), 0);
    // The address starts after the header and the account, at 8 + 8 = 16, so its last byte is at
    // 31. Of the 19 characters given, 15 are kept and this byte stays 0.
    QCOMPARE(hb[16 + 15], 0);
    HeartBeatBody back;
    QCOMPARE(decodeHeartBeat(std::span<const uint8_t>(hb, len), h, back), 0);
    QCOMPARE(back.localIp, std::string("123456789012345"));
}

void TstLavPacket::sizeLimits()
{
    std::vector<uint8_t> buf(kMaxPacket);
    size_t len = 0;
    // A 1400-byte slice makes a 1458-byte VideoFrame; 1401 bytes are never built.
    std::vector<uint8_t> slice(1401, 7);
    QCOMPARE(encodeVideoFrame(1, 0, {}, std::span<const uint8_t>(slice.data(), 1400), buf, len), 0);
    QCOMPARE(len, size_t(1458));
    // The buffer has room for far more, so it is the slice size itself that is refused.
    QCOMPARE(encodeVideoFrame(1, 0, {}, slice, buf, len), -1);
    // VideoFrameEx carries at most 8156 bytes: the packet stays within 8192.
    std::vector<uint8_t> frame(8157, 1);
    // The fixed part is 8 + 16 + 12 = 36 bytes, and 36 + 8156 = 8192.
    QCOMPARE(encodeVideoFrameEx(0, 0, {}, std::span<const uint8_t>(frame.data(), 8156), buf, len), 0);
    QCOMPARE(len, size_t(8192));
    QCOMPARE(encodeVideoFrameEx(0, 0, {}, frame, buf, len), -1);
    // The login password field holds at most 63 characters.
    const std::string longPassword(80, 'p');
    QCOMPARE(encodeLogin(1, 0, {1, longPassword, "", 0}, buf, len), 0);
    // The password field covers bytes 16 to 79. Text of 80 characters is cut without an error, and
    // the last byte stays 0.
    QCOMPARE(buf[16 + 63], 0);
}

void TstLavPacket::lyingLengthRefused_data()
{
    QTest::addColumn<QByteArray>("packet");
    const QByteArray hole = u64(2002) + u64(1001);
    // The packet has 8 + 16 = 24 bytes, but len claims 40. Trusting it would mean reading past the
    // end.
    QTest::newRow("len above bytes received") << header(40, 0x0101, 1) + hole;
    // All 24 bytes are there, but a len of 20 leaves no room for both accounts, so the decoder
    // must not go by the byte count alone.
    QTest::newRow("len below fixed size") << header(20, 0x0101, 1) + hole;
    // 46 hex digits are 23 bytes, one fewer than the correct len of 24.
    QTest::newRow("short datagram") << (header(24, 0x0101, 1) + hole).left(46);
}

void TstLavPacket::lyingLengthRefused()
{
    QFETCH(QByteArray, packet);
    const auto in = bytes(packet);
    PacketHeader h;
    HoleBody b;
    QCOMPARE(decodeHole(in, h, b), -1);
    // An audio frame whose len claims more payload than arrived is refused too.
    const auto audio = bytes(header(264, 0x0109, 1) + u64(2002) + u64(1001) + "0102");
    PeerMediaBody pb;
    uint8_t out[kMaxPacket];
    size_t n = 0;
    QCOMPARE(decodeAudioFrame(audio, h, pb, out, n), -1);
}

QV_TEST_GUILESS_MAIN(TstLavPacket)

} // namespace tst_lav_packet

#include "tst_lav_packet.moc"
