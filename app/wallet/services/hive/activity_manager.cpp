#include "app/wallet/services/hive/activity_manager.h"

#include "app/wallet/services/hive/box_engine.h"

std::unique_ptr<ActivityManager> ActivityManager::init(BoxEngine &engine, QString *error)
{
    Box *box = engine.openBox(kBoxName.toString(), error);
    if (!box)
        return nullptr;
    return std::unique_ptr<ActivityManager>(new ActivityManager(box));
}

std::unique_ptr<ActivityManager> ActivityManager::disabled()
{
    return std::unique_ptr<ActivityManager>(new ActivityManager(nullptr));
}
