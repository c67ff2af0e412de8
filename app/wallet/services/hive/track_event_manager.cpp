#include "app/wallet/services/hive/track_event_manager.h"

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/box_type_ids.h"

namespace qv::wallet {

Result<std::unique_ptr<TrackEventManager>> TrackEventManager::init(BoxEngine &engine)
{
    if (!engine.isRegistered(boxtype::TrackEventModel))
        engine.registerAllAdapters();
    const Result<Box *> box = engine.openBox(kBoxName.toString());
    if (!box)
        return fail(box.error());
    return std::unique_ptr<TrackEventManager>(new TrackEventManager(box.value()));
}

std::unique_ptr<TrackEventManager> TrackEventManager::disabled()
{
    return std::unique_ptr<TrackEventManager>(new TrackEventManager(nullptr));
}

} // namespace qv::wallet
