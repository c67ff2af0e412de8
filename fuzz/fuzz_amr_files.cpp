// One voice file: an AMR file decoded to samples and to a WAV (at most the
// 60 s a voice message holds), and a recording's CAF container.

#include "fuzz_input.h"

#include "host/voice_amr.h"

QV_FUZZ_TARGET(amr_files)
{
    const QByteArray file = qv::fuzz::bytes(data, size);
    (void)VoiceAmr::cafSampleOffset(file);
    const QByteArray pcm = VoiceAmr::decode(file);
    if (pcm.size() > qsizetype(VoiceAmr::kMaxSamples) * 2)
        __builtin_trap();
    if (!pcm.isEmpty())
        (void)VoiceAmr::wavFromPcm16Mono8k(pcm);
    // Another file with this one's frames after the magic.
    (void)VoiceAmr::decode(VoiceAmr::magic() + file);
    return 0;
}
