// Times AMR-NB coding of the longest voice message (60 s, 3000 frames): the
// encode and file write a stop runs in the background, and the decode to WAV
// a playback asks for. Run by hand:
//   build/bin/bench_voice_amr [rounds]   (default 5)

#include "host/voice_amr.h"
#include "testutil/program_usage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>

// Builds one synthetic two-tone recording, then in each round encodes it to a file in a temporary
// folder and decodes that file to WAV, adding up the two times separately. The decode works on the
// path that the encode returned, so the order within a round is fixed. A failed step ends the run
// with exit code 1 before a mean is printed.
const char *const kUsage =
    "usage: bench_voice_amr [ROUNDS]\n"
    "Times AMR-NB encoding and decoding of a 60 s voice message (ROUNDS: default 5).\n";

int main(int argc, char *argv[])
{
    qv::program::benchArguments(argc, argv, kUsage, 1);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QByteArray pcm(qsizetype(VoiceAmr::kMaxSamples) * 2, '\0');
    for (int i = 0; i < VoiceAmr::kMaxSamples; ++i) {
        const double v = 6000 * std::sin(2 * M_PI * 300.0 * i / 8000) + 2000 * std::sin(2 * M_PI * 1700.0 * i / 8000);
        // The two amplitudes add up to at most 8000, so the rounded sum fits a qint16. Sample i
        // takes bytes 2 * i and 2 * i + 1.
        qToLittleEndian<qint16>(qint16(std::lround(v)), pcm.data() + 2 * i);
    }
    QTemporaryDir dir;
    qint64 encodeMs = 0;
    qint64 decodeMs = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        const VoiceAmr::Saved saved = VoiceAmr::encodeToFolder(pcm, dir.path());
        encodeMs += t.elapsed();
        if (saved.error || saved.frames != 3000) {
            std::fprintf(stderr, "encode failed\n");
            return 1;
        }
        // Done before the timer restarts, so the removal is not timed and no WAV from an earlier
        // round lies at that path.
        QFile::remove(saved.path + QStringLiteral(".wav"));
        t.restart();
        const VoiceAmr::Decoded decoded = VoiceAmr::decodeToWav(saved.path);
        decodeMs += t.elapsed();
        if (decoded.error) {
            std::fprintf(stderr, "decode failed\n");
            return 1;
        }
    }
    std::printf("60 s voice message, %d rounds: encode + write %.1f ms, decode + write WAV %.1f ms (mean)\n", rounds,
                double(encodeMs) / rounds, double(decodeMs) / rounds);
    return 0;
}
