/*
 * Loads the audio/video module on demand and keeps the outcome, backend or error text, in one
 * process-wide state. backend() makes the single attempt, createPlayer() goes through it, and
 * isLoaded() and errorString() only read what it left.
 */
#include "app/media/multimedia_loader.h"

#include "app/core/modules/module_loader.h"
#include "platform/log.h"

namespace qv::media {

namespace {

struct LoadState
{
    bool tried = false;
    MultimediaBackend *backend = nullptr;
    QString error;
};

LoadState &state()
{
    static LoadState s;
    return s;
}

} // namespace

MultimediaBackend *MultimediaLoader::backend()
{
    LoadState &s = state();
    if (s.tried)
        return s.backend;
    // Set before loading, so a failure is final for this process: later calls return null at once
    // and don't log again.
    s.tried = true;
    s.backend = qv::loadBackendModule<MultimediaBackend>("QV_MULTIMEDIA_MODULE", QStringLiteral(QV_MULTIMEDIA_MODULE_NAME),
                                                         QStringLiteral(QV_MULTIMEDIA_MODULE_PATH), QV_MULTIMEDIA_ENTRY,
                                                         kMultimediaPortVersion, s.error);
    if (s.backend)
        return s.backend;
    qv::log::warning(qv::log::media(), u"", QStringLiteral("the audio/video module could not be loaded: ") + s.error);
    return nullptr;
}

bool MultimediaLoader::isLoaded()
{
    // Never starts a load, so it is false both before the first attempt and after a failed one.
    return state().backend != nullptr;
}

QString MultimediaLoader::errorString()
{
    return state().error;
}

std::unique_ptr<MediaPlayerPort> MultimediaLoader::createPlayer(MediaPlayerEvents events, bool pictures)
{
    MultimediaBackend *loaded = backend();
    return loaded ? loaded->createPlayer(std::move(events), pictures) : nullptr;
}

// Only useful after createPlayer() returned null, since the reason is empty until then.
QString MultimediaLoader::noPlayerText()
{
    return QStringLiteral("no media player: ") + errorString();
}

} // namespace qv::media
