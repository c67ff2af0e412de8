#pragma once

// The devices and codecs of calls (PulseAudio, the V4L2 camera, openh264) live
// in the module lav_devices, loaded the first time createPulseAudioBackend(),
// createV4l2Source() or one of the openh264 makers is called, so that their
// libraries are not loaded at program start. The module is looked up beside
// the program (../lib/ and the program's own folder), then where the build put
// it; QV_LAV_DEVICES_MODULE names another file. When it cannot be loaded, the
// makers return stand-ins that fail to start, open or decode with the reason.
//
// Any thread.

#include "audio_backend.h"
#include "h264_codec.h"
#include "video_source.h"

#include <memory>
#include <string>

namespace lav {

// Raised whenever a member below or a class it makes changes.
inline constexpr int kDeviceFactoriesVersion = 1;

struct DeviceFactories
{
    int version = 0;
    std::unique_ptr<AudioBackend> (*audio)() = nullptr;
    std::unique_ptr<H264Encoder> (*encoder)() = nullptr;
    std::unique_ptr<H264Decoder> (*decoder)() = nullptr;
    std::unique_ptr<VideoSource> (*camera)() = nullptr;
};

// The loaded module's makers; null when it could not be loaded (`error` says why).
const DeviceFactories *deviceFactories(std::string *error = nullptr);

} // namespace lav

// The module's one entry point.
using LavDeviceFactoriesEntry = const lav::DeviceFactories *(*)();
#define LAV_DEVICE_FACTORIES_ENTRY "lav_device_factories"
