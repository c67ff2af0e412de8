/*
 * Resolves the device module on the first request and hands out audio, codec and camera objects
 * made by its factories. The outcome, either the factories or an error text, stays in one
 * function-local static, so a failed load is not tried again. The makers ask for the factories
 * and, when these are null, return a local substitute whose calls fail, so the caller learns of
 * the failure on starting, opening, encoding or decoding.
 */
#include "lav_devices.h"

#include "app/core/modules/module_loader.h"

#include <QString>

namespace lav {

namespace {

struct Loaded
{
    // Null after a failed load; error then holds the reason and is otherwise empty.
    const DeviceFactories *factories = nullptr;
    std::string error;
};

const Loaded &loaded()
{
    // Made once, by whichever thread asks first.
    static const Loaded state = [] {
        Loaded out;
        const qv::LoadedModule module = qv::loadModule(
            "QV_LAV_DEVICES_MODULE", QStringLiteral(LAV_DEVICES_MODULE_NAME), QStringLiteral(LAV_DEVICES_MODULE_PATH),
            LAV_DEVICE_FACTORIES_ENTRY, [](QFunctionPointer entry) {
                // Answers false for a version other than kDeviceFactoriesVersion or for a null
                // maker, because the makers below call through these pointers without testing
                // them.
                const DeviceFactories *f = reinterpret_cast<LavDeviceFactoriesEntry>(entry)();
                return f && f->version == kDeviceFactoriesVersion && f->audio && f->encoder && f->decoder && f->camera;
            });
        // The check passes back only a bool, so the entry point is called again for the pointer
        // itself.
        if (module.entry)
            out.factories = reinterpret_cast<LavDeviceFactoriesEntry>(module.entry)();
        else
            out.error = "the device module could not be loaded: " + module.error.toStdString();
        return out;
    }();
    return state;
}

// Stand-ins while the module is missing: each fails with the reason.
class MissingAudioBackend : public AudioBackend
{
public:
    InputFormat inputFormat() override { return {}; }
    bool start(Tap, std::string &error) override
    {
        error = loaded().error;
        return false;
    }
    void stop() override {}
    void schedule(const float *, size_t) override {}
};

class MissingEncoder : public H264Encoder
{
public:
    bool open(const EncoderSettings &, std::string &error) override
    {
        error = loaded().error;
        return false;
    }
    bool encode(const I420Frame &, int64_t, bool, std::vector<uint8_t> &out, bool &keyFrame) override
    {
        // A caller that reuses its buffer must not find an earlier frame's bytes in it.
        out.clear();
        keyFrame = false;
        return false;
    }
};

class MissingDecoder : public H264Decoder
{
public:
    bool decode(const uint8_t *, size_t, I420Frame &) override { return false; }
};

class MissingCamera : public VideoSource
{
public:
    bool start(FrameCallback, std::string &error) override
    {
        error = loaded().error;
        return false;
    }
    void stop() override {}
    std::string name() const override { return "no camera"; }
};

} // namespace

const DeviceFactories *deviceFactories(std::string *error)
{
    const Loaded &state = loaded();
    // On success the caller's string keeps whatever it held.
    if (!state.factories && error)
        *error = state.error;
    return state.factories;
}

std::unique_ptr<AudioBackend> createPulseAudioBackend()
{
    const DeviceFactories *f = deviceFactories();
    return f ? f->audio() : std::make_unique<MissingAudioBackend>();
}

std::unique_ptr<H264Encoder> createOpenH264Encoder()
{
    const DeviceFactories *f = deviceFactories();
    return f ? f->encoder() : std::make_unique<MissingEncoder>();
}

std::unique_ptr<H264Decoder> createOpenH264Decoder()
{
    const DeviceFactories *f = deviceFactories();
    return f ? f->decoder() : std::make_unique<MissingDecoder>();
}

std::unique_ptr<VideoSource> createV4l2Source()
{
    const DeviceFactories *f = deviceFactories();
    return f ? f->camera() : std::make_unique<MissingCamera>();
}

} // namespace lav
