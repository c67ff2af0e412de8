#include "app/media/multimedia_loader.h"

#include "app/core/modules/module_loader.h"
#include "app/media/multimedia_port.h"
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
    s.tried = true;
    const qv::LoadedModule module = qv::loadModule(
        "QV_MULTIMEDIA_MODULE", QStringLiteral(QV_MULTIMEDIA_MODULE_NAME), QStringLiteral(QV_MULTIMEDIA_MODULE_PATH),
        QV_MULTIMEDIA_ENTRY, [](QFunctionPointer entry) {
            MultimediaBackend *backend = reinterpret_cast<QvMultimediaBackendEntry>(entry)();
            return backend && backend->portVersion() == kMultimediaPortVersion;
        });
    if (module.entry) {
        s.backend = reinterpret_cast<QvMultimediaBackendEntry>(module.entry)();
        return s.backend;
    }
    s.error = module.error;
    qv::log::warning(qv::log::media(), u"", QStringLiteral("the audio/video module could not be loaded: ") + s.error);
    return nullptr;
}

bool MultimediaLoader::isLoaded()
{
    return state().backend != nullptr;
}

QString MultimediaLoader::errorString()
{
    return state().error;
}

} // namespace qv::media
