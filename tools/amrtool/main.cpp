// amrtool: check voice message files by ear.
//   amrtool encode IN.wav OUT_DIR   -> OUT_DIR/<ms>_<md5>.amr (any PCM WAV, brought to 8 kHz mono)
//   amrtool decode IN.amr           -> IN.amr.wav (8 kHz mono 16-bit)
#include "host/pcm_source.h"
#include "host/voice_amr.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <limits>

namespace {

// Both bounds are inclusive. At the lower one, 4000 Hz, going to 8 kHz doubles the number of
// samples; at the upper one, 384000 Hz, 48 samples become one.
constexpr int kMinSampleRate = 4000;
constexpr int kMaxSampleRate = 384000;

constexpr const char *kUsage = "usage: amrtool encode IN.wav OUT_DIR\n       amrtool decode IN.amr\n";

// Exit code 2 marks a wrong command line, so a script can tell it from the 1 that fail() gives for
// a file that could not be handled.
int usage()
{
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

// Returns the exit code so that callers can report and leave in one statement; main passes it on
// unchanged.
int fail(const QString &text)
{
    std::fprintf(stderr, "amrtool: %s\n", qPrintable(text));
    return 1;
}

// The samples of a PCM WAV file and their format; an error text when it is none.
struct Wav
{
    qv::media::PcmFormat format;
    QByteArray data;
    // Empty on success. Check it before using format or data, which may be partly filled when it
    // is set.
    QString error;
};

// Walks the chunks in file order and stops at the first data chunk, so fmt has to come before it.
// Chunks with other names are skipped.
Wav readWav(const QByteArray &file)
{
    Wav wav;
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") {
        wav.error = QStringLiteral("not a RIFF/WAVE file");
        return wav;
    }
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const qsizetype body = at + 8;
        // The declared size may reach past the end of the file, so the chunk is cut to what is
        // there: in a file of 1000 bytes, a body at 44 that claims 5000 yields 956.
        const qsizetype end = std::min<qsizetype>(file.size(), body + qsizetype(size));
        // The last field read is the two bytes at offset 14, hence the minimum of 16.
        if (id == "fmt " && end - body >= 16) {
            const char *f = file.constData() + body;
            const quint16 tag = qFromLittleEndian<quint16>(f);
            const quint16 channels = qFromLittleEndian<quint16>(f + 2);
            const quint32 rate = qFromLittleEndian<quint32>(f + 4);
            const quint16 bits = qFromLittleEndian<quint16>(f + 14);
            using Sample = qv::media::PcmFormat::Sample;
            wav.format.channels = channels;
            // Without the clamp a rate above the int range would turn negative. The clamped value
            // is still refused by the range check in encode().
            wav.format.sampleRate = int(std::min<quint32>(rate, quint32(std::numeric_limits<int>::max())));
            // Tag 1 is integer PCM and tag 3 is floating point. Other tags, the extensible
            // format's 0xFFFE among them, end in the error below.
            if (tag == 1 && bits == 8)
                wav.format.sample = Sample::UInt8;
            else if (tag == 1 && bits == 16)
                wav.format.sample = Sample::Int16;
            else if (tag == 1 && bits == 32)
                wav.format.sample = Sample::Int32;
            else if (tag == 3 && bits == 32)
                wav.format.sample = Sample::Float;
            else {
                wav.error = QStringLiteral("unsupported WAV encoding (tag %1, %2 bits)").arg(tag).arg(bits);
                return wav;
            }
            haveFormat = true;
        } else if (id == "data") {
            wav.data = file.mid(body, end - body);
            break;
        }
        // Chunks start on even offsets, so one of 5 bytes is followed by a padding byte and
        // advances by 6. The declared size is used here, which takes a cut-off chunk past the end
        // and stops the loop.
        at = body + qsizetype(size) + (size & 1);
    }
    if (!haveFormat || !wav.format.isValid())
        wav.error = QStringLiteral("no usable fmt chunk");
    return wav;
}

int encode(const QString &in, const QString &outDir)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return fail(in + QStringLiteral(": ") + file.errorString());
    const Wav wav = readWav(file.readAll());
    if (!wav.error.isEmpty())
        return fail(in + QStringLiteral(": ") + wav.error);
    QByteArray pcm = wav.data;
    const qv::media::PcmFormat &f = wav.format;
    // Rates far from 8 kHz are no recording: a rate of a few Hz would be
    // stretched thousands of times on its way to 8 kHz.
    if (f.sampleRate < kMinSampleRate || f.sampleRate > kMaxSampleRate)
        return fail(in + QStringLiteral(": sample rate %1 Hz outside %2 to %3 Hz")
                             .arg(f.sampleRate)
                             .arg(kMinSampleRate)
                             .arg(kMaxSampleRate));
    // Samples already in the encoder's format go through untouched.
    if (f.sampleRate != VoiceAmr::kSampleRate || f.channels != 1 || f.sample != qv::media::PcmFormat::Sample::Int16) {
        PcmConverter converter(f);
        pcm = converter.convert(pcm);
    }
    // Two bytes per sample; a longer recording loses its tail instead of being refused.
    pcm = pcm.left(qsizetype(VoiceAmr::kMaxSamples) * 2);
    const VoiceAmr::Saved saved = VoiceAmr::encodeToFolder(pcm, outDir);
    if (saved.error)
        return fail(QStringLiteral("error %1: %2").arg(saved.error->code).arg(saved.error->message));
    std::printf("%s\t%d frames\t%d ms\n", qPrintable(saved.path), saved.frames, saved.frames * VoiceAmr::kFrameMs);
    return 0;
}

int decode(const QString &in)
{
    const VoiceAmr::Decoded decoded = VoiceAmr::decodeToWav(in);
    if (decoded.error)
        return fail(QStringLiteral("error %1: %2").arg(decoded.error->code).arg(decoded.error->message));
    std::printf("%s\n", qPrintable(decoded.wavPath));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The program name is already dropped, so the counts cover the command word and its operands.
    if (args.size() == 3 && args[0] == u"encode")
        return encode(args[1], args[2]);
    if (args.size() == 2 && args[0] == u"decode")
        return decode(args[1]);
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        std::printf("%s", kUsage);
        return 0;
    }
    return usage();
}
