/*
 * Opens one named box through the engine and keeps the borrowed pointer, passing an open failure
 * on as an error; a disabled manager holds a null box instead.
 */
#include "app/wallet/services/hive/activity_manager.h"

#include "app/wallet/services/hive/box_engine.h"

namespace qv::wallet {

Result<std::unique_ptr<ActivityManager>> ActivityManager::init(BoxEngine &engine)
{
    const Result<Box *> box = engine.openBox(kBoxName.toString());
    if (!box)
        return fail(box.error());
    return std::unique_ptr<ActivityManager>(new ActivityManager(box.value()));
}

std::unique_ptr<ActivityManager> ActivityManager::disabled()
{
    return std::unique_ptr<ActivityManager>(new ActivityManager(nullptr));
}

} // namespace qv::wallet
