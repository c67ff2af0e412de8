#include "host/pcm_source.h"

#include "host/voice_amr.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QtEndian>

#include <cmath>

namespace {

QAudioFormat voiceFormat()
{
    QAudioFormat format;
    format.setSampleRate(VoiceAmr::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// One sample of any supported format, scaled to the 16-bit range.
double sampleAt(const char *p, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8: return (double(quint8(*p)) - 128.0) * 256.0;
    case QAudioFormat::Int16: return double(qFromLittleEndian<qint16>(p));
    case QAudioFormat::Int32: return double(qFromLittleEndian<qint32>(p)) / 65536.0;
    case QAudioFormat::Float: {
        float f;
        memcpy(&f, p, sizeof f);
        return double(f) * 32767.0;
    }
    default: return 0.0;
    }
}

} // namespace

PcmConverter::PcmConverter(const QAudioFormat &from)
    : m_from(from)
{
    m_valid = from.isValid() && from.channelCount() > 0 && from.sampleRate() > 0
        && from.sampleFormat() != QAudioFormat::Unknown;
    if (m_valid)
        m_step = double(from.sampleRate()) / VoiceAmr::kSampleRate;
    m_pos = m_step;
}

QByteArray PcmConverter::convert(const QByteArray &chunk)
{
    QByteArray out;
    if (!m_valid)
        return out;
    const int channels = m_from.channelCount();
    const int bytesPerSample = m_from.bytesPerSample();
    const int frameBytes = channels * bytesPerSample;
    QByteArray data = m_partial + chunk;
    const qsizetype frames = data.size() / frameBytes;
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
            mono += sampleAt(p + c * bytesPerSample, m_from.sampleFormat());
        mono /= channels;
        if (m_step <= 1.0) {
            // Upsampling (a device slower than 8 kHz): repeat the sample.
            m_pos -= 1.0;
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
            m_pos += m_step;
        }
    }
    return out;
}

QtPcmSource::QtPcmSource() = default;

QtPcmSource::~QtPcmSource()
{
    stop();
}

std::optional<PcmSource::StartError> QtPcmSource::start(Sink sink)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return StartError{};
    QAudioFormat format = voiceFormat();
    m_converter.reset();
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
        m_converter = std::make_unique<PcmConverter>(format);
        if (!m_converter->isValid()) {
            m_converter.reset();
            return StartError{};
        }
    }
    m_sink = std::move(sink);
    m_source = std::make_unique<QAudioSource>(device, format);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        const QString error = QStringLiteral("audio input error %1").arg(int(m_source->error()));
        m_source.reset();
        m_sink = {};
        return StartError{m_io ? error : QString()};
    }
    QObject::connect(m_io, &QIODevice::readyRead, m_io, [this] { pull(); });
    return std::nullopt;
}

void QtPcmSource::stop()
{
    if (m_io)
        QObject::disconnect(m_io, nullptr, nullptr, nullptr);
    if (m_source) {
        m_source->stop();
        // Stop may come from inside the sink, i.e. inside the device's readyRead:
        // the source and its device go once that signal is done.
        m_source.release()->deleteLater();
    }
    m_io = nullptr;
    m_sink = {};
}

void QtPcmSource::pull()
{
    if (!m_io || !m_sink)
        return;
    const QByteArray raw = m_io->readAll();
    if (raw.isEmpty())
        return;
    const QByteArray samples = m_converter ? m_converter->convert(raw) : raw;
    if (samples.isEmpty())
        return;
    const Sink sink = m_sink; // the sink may stop this source
    sink(samples);
}
