/*
 * Records the microphone as 8 kHz mono 16-bit samples, converting them when the device delivers
 * another format. The audio input calls deliver() with raw chunks, which go through a converter,
 * if start() made one, and on to the sink. The converter keeps a split frame, its position and a
 * running sum between calls, so the chunks of one recording must pass through the same object in
 * order; start() makes a fresh one each time it is needed. An empty sink means stopped, and chunks
 * that arrive then are dropped.
 */
#include "host/pcm_source.h"

#include "app/media/multimedia_loader.h"
#include "host/voice_amr.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

using qv::media::PcmFormat;

namespace {

PcmFormat voiceFormat()
{
    return PcmFormat{VoiceAmr::kSampleRate, 1, PcmFormat::Sample::Int16};
}

// One sample of any supported format, scaled to the 16-bit range.
double sampleAt(const char *p, PcmFormat::Sample format)
{
    switch (format) {
    // Unsigned 8-bit sound is silent at 128: 0 becomes -32768 and 255 becomes 32512. The cast to
    // quint8 is needed because char may be signed.
    case PcmFormat::Sample::UInt8: return (double(quint8(*p)) - 128.0) * 256.0;
    case PcmFormat::Sample::Int16: return double(qFromLittleEndian<qint16>(p));
    case PcmFormat::Sample::Int32: return double(qFromLittleEndian<qint32>(p)) / 65536.0;
    case PcmFormat::Sample::Float: {
        float f;
        memcpy(&f, p, sizeof f);
        return double(f) * 32767.0;
    }
    case PcmFormat::Sample::Unknown: break;
    }
    return 0.0;
}

} // namespace

PcmConverter::PcmConverter(const PcmFormat &from)
    : m_from(from)
{
    m_valid = from.isValid();
    if (m_valid)
        m_step = double(from.sampleRate) / VoiceAmr::kSampleRate;
    m_pos = m_step;
}

QByteArray PcmConverter::convert(const QByteArray &chunk)
{
    QByteArray out;
    // An invalid format has to stop here, since frameBytes and m_step are divisors below.
    if (!m_valid)
        return out;
    const int channels = m_from.channels;
    const int bytesPerSample = m_from.bytesPerSample();
    const int frameBytes = channels * bytesPerSample;
    QByteArray data = m_partial + chunk;
    const qsizetype frames = data.size() / frameBytes;
    // The tail of a split frame waits for the next call: 10 bytes of 16-bit stereo are two frames
    // and 2 bytes kept.
    m_partial = data.mid(frames * frameBytes);
    out.reserve(qsizetype(double(frames) / m_step + 2) * 2);

    auto emitSample = [&out](double v) {
        const auto s = qint16(std::lround(std::clamp(v, -32768.0, 32767.0)));
        char le[2];
        qToLittleEndian<qint16>(s, le);
        out.append(le, 2);
    };
    for (qsizetype f = 0; f < frames; ++f) {
        const char *p = data.constData() + f * frameBytes;
        double mono = 0.0;
        for (int c = 0; c < channels; ++c)
            mono += sampleAt(p + c * bytesPerSample, m_from.sample);
        mono /= channels;
        if (m_step <= 1.0) {
            // Upsampling (a device slower than 8 kHz): repeat the sample.
            m_pos -= 1.0;
            // At 4 kHz the step is 0.5, so m_pos goes from -0.5 to 0 to 0.5 and the frame is
            // written twice.
            while (m_pos <= 0.0) {
                emitSample(mono);
                m_pos += m_step;
            }
            continue;
        }
        m_sum += mono;
        ++m_count;
        m_pos -= 1.0;
        if (m_pos <= 0.0) {
            emitSample(m_sum / m_count);
            m_sum = 0.0;
            m_count = 0;
            // Adding the step, not resetting to it, carries the remainder over. At 44.1 kHz (step
            // 5.5125) the first three output samples average 6, 6 and 5 frames.
            m_pos += m_step;
        }
    }
    return out;
}

QtPcmSource::QtPcmSource() = default;

QtPcmSource::~QtPcmSource()
{
    // The input's callback holds `this`, and the sink and converter are destroyed before m_input,
    // so the input is stopped first.
    stop();
}

std::optional<PcmSource::StartError> QtPcmSource::start(Sink sink)
{
    stop();
    if (!m_input) {
        qv::media::MultimediaBackend *backend = qv::media::MultimediaLoader::backend();
        if (!backend)
            return StartError{};
        m_input = backend->createAudioInput();
    }
    m_sink = std::move(sink);
    const qv::media::AudioInputPort::Started started =
        m_input->start(voiceFormat(), [this](const QByteArray &raw) { deliver(raw); });
    if (!started.ok) {
        m_sink = {};
        // The text may be empty, yet a returned StartError still means failure; only nullopt is
        // success.
        return StartError{started.noDevice ? QString() : started.error};
    }
    m_converter.reset();
    if (started.format != voiceFormat()) {
        m_converter = std::make_unique<PcmConverter>(started.format);
        if (!m_converter->isValid()) {
            m_converter.reset();
            m_input->stop();
            m_sink = {};
            return StartError{};
        }
    }
    return std::nullopt;
}

void QtPcmSource::stop()
{
    if (m_input)
        m_input->stop();
    m_sink = {};
}

void QtPcmSource::deliver(const QByteArray &raw)
{
    if (!m_sink)
        return;
    const QByteArray samples = m_converter ? m_converter->convert(raw) : raw;
    if (samples.isEmpty())
        return;
    const Sink sink = m_sink; // the sink may stop this source
    sink(samples);
}
