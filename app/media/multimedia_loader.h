#pragma once

// Loads the audio/video module the first time something plays, records or
// opens the camera. Until then no library of Qt Multimedia is mapped into the
// process; the program's start never comes here.
//
// The module is looked up beside the program (../lib/ and the program's own
// folder), then where the build put it. QV_MULTIMEDIA_MODULE names another file.
//
// Main thread.

#include "app/media/multimedia_port.h"

#include <QString>

#include <memory>

namespace qv::media {

class MultimediaLoader
{
public:
    // The loaded module; null when it could not be loaded (the reason is
    // logged once and kept in errorString()).
    static MultimediaBackend *backend();
    // True once backend() has loaded the module.
    static bool isLoaded();
    static QString errorString();

    // A player of the module, loading it first; null when it could not be
    // loaded (noPlayerText() then says why).
    static std::unique_ptr<MediaPlayerPort> createPlayer(MediaPlayerEvents events, bool pictures);
    static QString noPlayerText();
};

} // namespace qv::media
