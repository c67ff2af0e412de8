#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// AMR-NB voice files (single-channel storage format: "#!AMR\n", then frames of
// one header byte and the speech bits) and the 8 kHz mono 16-bit PCM they carry.
// Pure functions: safe to call from any thread.
namespace VoiceAmr {

constexpr int kSampleRate = 8000;
constexpr int kSamplesPerFrame = 160;  // 20 ms
constexpr int kFrameMs = 20;
constexpr int kMaxSamples = 60 * kSampleRate; // the longest recording: 60 s
constexpr int kWavHeaderBytes = 44;
// The largest AMR file of 60 s: the magic and 3000 frames of 32 bytes (12.2 kbit/s).
constexpr qsizetype kMaxFileBytes = 6 + qsizetype(kMaxSamples / kSamplesPerFrame) * 32;

// A failure of the recorder or the coder: domain "VoiceRecorder", a code and
// its message.
struct Error
{
    int code = 0;
    QString message;

    static QString domain() { return QStringLiteral("VoiceRecorder"); }
    static Error of(int code);
};

enum ErrorCode {
    MicPermission = 1,  // "麦克风权限未授予"
    RecorderInit = 2,   // "录音初始化失败"
    TooShort = 3,       // "录音时间太短"
    EmptyRecording = 4, // "录音文件为空"
    EncodeFailed = 5,   // "AMR 编码失败"
    EmptyVoice = 10,    // "语音文件为空"
    DecodeFailed = 11,  // "AMR 解码失败"
    WavWriteFailed = 12 // "WAV 写入失败"
};

QByteArray magic(); // "#!AMR\n"

// Bytes after the header byte of a frame of type `ft` (0..8); none for 9..15.
std::optional<int> frameSize(int ft);
// The frame type of a frame's header byte.
inline int frameType(unsigned char header) { return (header >> 3) & 15; }

// Where the samples of a recording file start: after the edit count of the
// "data" chunk of a CAF file whose chunks are exactly "desc", "free", "data";
// 0 for anything else (the whole file is taken as samples).
qsizetype cafSampleOffset(const QByteArray &data);

// Encodes little-endian 16-bit samples to a complete AMR file in mode 12.2
// kbit/s, DTX off. Trailing samples short of a whole frame are dropped.
struct Encoded
{
    QByteArray file; // magic + frames; empty when no frame was encoded
    int frames = 0;
};
Encoded encode(const QByteArray &pcm);

// "<frames × 20>_<md5 of the file, lower-case hex>.amr".
QString fileNameFor(int frames, const QByteArray &file);

// Decodes an AMR file to 16-bit samples (little-endian). A file without the
// magic gives nothing. Decoding ends at a frame type without a size (9..14) or
// a frame cut short by the end of the file, or after kMaxSamples (60 s); a
// NO_DATA frame (type 15) gives 20 ms of silence and decoding goes on.
QByteArray decode(const QByteArray &amr);

// A 44-byte RIFF/WAVE header for 8 kHz mono 16-bit PCM, then the samples.
QByteArray wavFromPcm16Mono8k(const QByteArray &pcm);

// The whole stop: encodes `pcm`, names the file and writes it atomically
// (mode 0600) into `folder` (created when missing). Gives the file's full path,
// or Error 5.
struct Saved
{
    QString path;
    QString fileName;
    int frames = 0;
    std::optional<Error> error;
};
Saved encodeToFolder(const QByteArray &pcm, const QString &folder);

// The whole decode: "<amrPath>.wav", reused when it already holds more than a
// header, else decoded and written atomically. Errors 10, 11, 12.
struct Decoded
{
    QString wavPath;
    std::optional<Error> error;
};
Decoded decodeToWav(const QString &amrPath);

} // namespace VoiceAmr
