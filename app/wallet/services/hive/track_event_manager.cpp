#include "app/wallet/services/hive/track_event_manager.h"

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/box_type_ids.h"

std::unique_ptr<TrackEventManager> TrackEventManager::init(BoxEngine &engine, QString *error)
{
    if (!engine.isRegistered(boxtype::TrackEventModel))
        engine.registerAllAdapters();
    Box *box = engine.openBox(kBoxName.toString(), error);
    if (!box)
        return nullptr;
    return std::unique_ptr<TrackEventManager>(new TrackEventManager(box));
}

std::unique_ptr<TrackEventManager> TrackEventManager::disabled()
{
    return std::unique_ptr<TrackEventManager>(new TrackEventManager(nullptr));
}
