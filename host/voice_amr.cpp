/*
 * Converts voice between raw PCM, AMR-NB files and WAV files with the opencore-amrnb coder.
 * encodeToFolder() and decodeToWav() are the complete jobs: they chain the in-memory steps with
 * the file access. Those steps report failure by an empty result or a frame count of zero, and the
 * two jobs turn that into an Error. No state is shared between calls, as encode() and decode()
 * create a coder of their own each time.
 */
#include "host/voice_amr.h"

#include "platform/private_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <array>
#include <memory>

namespace VoiceAmr {

namespace {

// Speech bytes after the header byte, by frame type (3GPP TS 26.101).
constexpr std::array<int, 9> kSizes = {12, 13, 15, 17, 19, 20, 26, 31, 5};
// Lies outside kSizes, so decode() has to test for it before frameSize(), whose empty answer would
// end the decoding.
constexpr int kNoData = 15;

// The coder's state is a bare void pointer, which unique_ptr cannot delete by itself; this
// releases it on every way out of encode().
struct EncoderDeleter
{
    void operator()(void *s) const { Encoder_Interface_exit(s); }
};
struct DecoderDeleter
{
    void operator()(void *s) const { Decoder_Interface_exit(s); }
};

// Reads 8 bytes at any alignment and checks no bounds: the caller must have made sure that at + 8
// lies within the data.
qint64 readBigEndian64(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<qint64>(data.constData() + at);
}

} // namespace

// An unknown code is kept, with an empty message.
Error Error::of(int code)
{
    switch (code) {
    case MicPermission: return {code, QStringLiteral("麦克风权限未授予")};
    case RecorderInit: return {code, QStringLiteral("录音初始化失败")};
    case TooShort: return {code, QStringLiteral("录音时间太短")};
    case EmptyRecording: return {code, QStringLiteral("录音文件为空")};
    case EncodeFailed: return {code, QStringLiteral("AMR 编码失败")};
    case EmptyVoice: return {code, QStringLiteral("语音文件为空")};
    case DecodeFailed: return {code, QStringLiteral("AMR 解码失败")};
    case WavWriteFailed: return {code, QStringLiteral("WAV 写入失败")};
    default: return {code, QString()};
    }
}

QByteArray magic()
{
    return QByteArrayLiteral("#!AMR\n");
}

// Type 7 (12.2 kbit/s) gives 31, so with its header byte such a frame takes 32 bytes in the file.
std::optional<int> frameSize(int ft)
{
    if (ft < 0 || ft >= int(kSizes.size()))
        return std::nullopt;
    return kSizes[size_t(ft)];
}

// Walks the chunks from byte 8, past the file header. With a "desc" of 32 bytes and a "free" of 4,
// the chunk headers start at 8, 52 and 68; the data body starts at 80 and the samples at 84.
qsizetype cafSampleOffset(const QByteArray &data)
{
    constexpr qsizetype kHeader = 12; // 4-byte type, 8-byte big-endian size
    const qsizetype n = data.size();
    if (n < 12 || !data.startsWith("caff") || 8 + kHeader > n)
        return 0;
    static const char *const kOrder[] = {"desc", "free", "data"};
    qsizetype at = 8;
    for (int i = 0; i < 3; ++i) {
        if (at + kHeader > n || data.mid(at, 4) != kOrder[i])
            return 0;
        const qint64 size = readBigEndian64(data, at + 4);
        if (size <= 0)
            return 0;
        const qsizetype body = at + kHeader;
        // The data chunk's size is not compared with the length of the file, so the offset may lie
        // up to 4 bytes past the end when the file stops right after the chunk header.
        if (i == 2)
            return body + 4; // after the data chunk's edit count
        // The next header must end within the data (checked at the loop's top);
        // a size that overflows the walk counts as a deviation.
        if (size > n - body)
            return 0;
        at = body + qsizetype(size);
    }
    return 0;
}

// Works in whole frames of 160 samples: 8100 samples give 50 frames and the last 100 are dropped.
// Fewer than 160 samples give zero frames and an empty file, the same result as a coder that could
// not be created.
Encoded encode(const QByteArray &pcm)
{
    Encoded out;
    const qsizetype samples = pcm.size() / 2;
    std::unique_ptr<void, EncoderDeleter> encoder(Encoder_Interface_init(0));
    if (!encoder)
        return out;
    QByteArray file = magic();
    file.reserve(file.size() + (samples / kSamplesPerFrame) * 32);
    std::array<short, kSamplesPerFrame> speech{};
    std::array<unsigned char, 32> buffer{};
    for (qsizetype k = 0; (k + 1) * kSamplesPerFrame <= samples; ++k) {
        const char *src = pcm.constData() + k * kSamplesPerFrame * 2;
        // The input is a byte stream, so samples are assembled one by one; this holds on any byte
        // order and alignment.
        for (int i = 0; i < kSamplesPerFrame; ++i)
            speech[size_t(i)] = qFromLittleEndian<qint16>(src + 2 * i);
        const int written = Encoder_Interface_Encode(encoder.get(), MR122, speech.data(), buffer.data(), 0);
        // A failed frame ends the encoding but keeps those before it; the count covers just the
        // frames in the file, so the duration derived from it stays right.
        if (written <= 0)
            break;
        file.append(reinterpret_cast<const char *>(buffer.data()), qMin<int>(written, int(buffer.size())));
        ++out.frames;
    }
    if (out.frames > 0)
        out.file = std::move(file);
    return out;
}

// 75 frames give "1500_", then 32 hex digits and ".amr". The name depends on the content alone, so
// equal recordings share one name.
QString fileNameFor(int frames, const QByteArray &file)
{
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex();
    return QString::number(qint64(frames) * kFrameMs) + QLatin1Char('_') + QString::fromLatin1(digest)
        + QStringLiteral(".amr");
}

QByteArray decode(const QByteArray &amr)
{
    QByteArray pcm;
    const QByteArray head = magic();
    // A file of nothing but the magic is turned away too; decodeToWav() then reports DecodeFailed.
    if (amr.size() < head.size() + 1 || !amr.startsWith(head))
        return pcm;
    std::unique_ptr<void, DecoderDeleter> decoder(Decoder_Interface_init());
    if (!decoder)
        return pcm;
    const auto *bytes = reinterpret_cast<const unsigned char *>(amr.constData());
    const qsizetype n = amr.size();
    std::array<short, kSamplesPerFrame> speech{};
    qsizetype p = head.size();
    // At most the 60 s a voice message holds: a file of one-byte frames would
    // otherwise grow 320 times into memory.
    const qsizetype maxBytes = qsizetype(kMaxSamples) * 2;
    // The limit is 960 000 bytes and each pass adds 320, so a long file stops exactly after 3000
    // frames.
    while (p < n && pcm.size() < maxBytes) {
        // A header byte of 0x3C gives type 7: shifted right by 3 it is 7, and the mask changes
        // nothing.
        const int ft = frameType(bytes[p]);
        if (ft == kNoData) {
            // Nothing was sent for this frame: 20 ms of silence, and on.
            pcm.append(QByteArray(kSamplesPerFrame * 2, '\0'));
            p += 1;
            continue;
        }
        const std::optional<int> size = frameSize(ft);
        if (!size)
            break;
        const qsizetype whole = *size + 1;
        // The decoder is given no length and goes by the header byte, so a frame cut short must be
        // caught here or it would read past the buffer. What was decoded so far is still returned.
        if (p + whole > n)
            break;
        Decoder_Interface_Decode(decoder.get(), bytes + p, speech.data(), 0);
        const qsizetype at = pcm.size();
        pcm.resize(at + kSamplesPerFrame * 2);
        for (int i = 0; i < kSamplesPerFrame; ++i)
            qToLittleEndian<qint16>(speech[size_t(i)], pcm.data() + at + 2 * i);
        p += whole;
    }
    return pcm;
}

QByteArray wavFromPcm16Mono8k(const QByteArray &pcm)
{
    QByteArray out(kWavHeaderBytes, '\0');
    char *h = out.data();
    auto put32 = [h](int at, quint32 v) { qToLittleEndian<quint32>(v, h + at); };
    auto put16 = [h](int at, quint16 v) { qToLittleEndian<quint16>(v, h + at); };
    const auto bytes = quint32(pcm.size());
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: one second of sound, 16 000 bytes,
    // gives 16 036 here and 16 000 in the data chunk.
    put32(4, bytes + 36);
    memcpy(h + 8, "WAVE", 4);
    memcpy(h + 12, "fmt ", 4);
    // The format chunk is 16 bytes long: PCM, one channel, 8000 samples and 16 000 bytes a second,
    // 2 bytes per sample, 16 bits.
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kSampleRate);
    put32(28, kSampleRate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(h + 36, "data", 4);
    put32(40, bytes);
    out.append(pcm);
    return out;
}

// A coder failure, too few samples and a failed write all come back as EncodeFailed. Path, name
// and frame count are set only on success.
Saved encodeToFolder(const QByteArray &pcm, const QString &folder)
{
    Saved saved;
    QDir().mkpath(folder); // a failure shows when the file is written
    const Encoded encoded = encode(pcm);
    if (encoded.frames == 0) {
        saved.error = Error::of(EncodeFailed);
        return saved;
    }
    const QString name = fileNameFor(encoded.frames, encoded.file);
    const QString path = QDir(folder).absoluteFilePath(name);
    if (!qv::writePrivateFile(path, encoded.file)) {
        saved.error = Error::of(EncodeFailed);
        return saved;
    }
    saved.path = path;
    saved.fileName = name;
    saved.frames = encoded.frames;
    return saved;
}

Decoded decodeToWav(const QString &amrPath)
{
    Decoded result;
    const QString wav = amrPath + QStringLiteral(".wav");
    const QFileInfo existing(wav);
    // Decided before the AMR file is opened, so an existing WAV is used even when its source is
    // gone. One that holds just a header is made again.
    if (existing.isFile() && existing.size() > kWavHeaderBytes) {
        result.wavPath = wav;
        return result;
    }
    QFile file(amrPath);
    QByteArray amr;
    // A file that cannot be opened leaves amr empty and so reports EmptyVoice, like a file without
    // content.
    if (file.open(QIODevice::ReadOnly))
        amr = file.read(kMaxFileBytes); // a longer file holds nothing more that is played
    if (amr.isEmpty()) {
        result.error = Error::of(EmptyVoice);
        return result;
    }
    const QByteArray pcm = decode(amr);
    if (pcm.isEmpty()) {
        result.error = Error::of(DecodeFailed);
        return result;
    }
    // The samples fill at least one frame of 320 bytes here, so the WAV written is longer than its
    // header and passes the reuse check next time.
    if (!qv::writePrivateFile(wav, wavFromPcm16Mono8k(pcm))) {
        result.error = Error::of(WavWriteFailed);
        return result;
    }
    result.wavPath = wav;
    return result;
}

} // namespace VoiceAmr
