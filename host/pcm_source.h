#pragma once

#include "app/media/multimedia_port.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Where recorded sound comes from: 8 kHz mono 16-bit little-endian samples,
// delivered on the thread that started the source (the UI thread).
class PcmSource
{
public:
    using Sink = std::function<void(const QByteArray &samples)>;

    virtual ~PcmSource() = default;

    // Whether the user lets the program record. Linux asks no permission of its
    // own; a source may still refuse (e.g. a sandbox).
    virtual bool permitted() { return true; }
    // Starts delivering samples to `sink`. Empty on success; otherwise the
    // system's error text, or an empty optional when there is no recorder to
    // start (no input device) and nothing further is known.
    struct StartError
    {
        QString systemError; // empty: none given
    };
    virtual std::optional<StartError> start(Sink sink) = 0;
    virtual void stop() = 0;
};

// Turns samples of any device format into 8 kHz mono 16-bit: channels are
// averaged, and the rate is brought down (or up) by averaging the input that
// falls into each output sample's span. Keeps state between chunks.
class PcmConverter
{
public:
    explicit PcmConverter(const qv::media::PcmFormat &from);
    bool isValid() const { return m_valid; }
    QByteArray convert(const QByteArray &chunk);

private:
    qv::media::PcmFormat m_from;
    bool m_valid = false;
    QByteArray m_partial; // bytes of an incomplete input frame
    double m_step = 1.0;  // input samples per output sample
    double m_pos = 0.0;   // position of the next output sample's span end, in input samples
    double m_sum = 0.0;
    int m_count = 0;
    double m_last = 0.0;
};

// The microphone through the audio/video module (loaded when recording first
// starts): the default input device in 8 kHz mono 16-bit when it offers that,
// else in its preferred format converted down.
class QtPcmSource : public PcmSource
{
public:
    QtPcmSource();
    ~QtPcmSource() override;

    std::optional<StartError> start(Sink sink) override;
    void stop() override;

private:
    void deliver(const QByteArray &raw);

    std::unique_ptr<qv::media::AudioInputPort> m_input;
    std::unique_ptr<PcmConverter> m_converter; // null: the device speaks 8 kHz mono 16-bit
    Sink m_sink;
};
