#pragma once

#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <memory>

namespace qv::wallet {

class Box;
class BoxEngine;

// Keeps the box "activity_calendar" of the former activity area open; it offers
// nothing beyond that.
class ActivityManager
{
public:
    static constexpr QStringView kBoxName = u"activity_calendar";

    static Result<std::unique_ptr<ActivityManager>> init(BoxEngine &engine);
    static std::unique_ptr<ActivityManager> disabled();

    Box *box() const { return m_box; }

private:
    explicit ActivityManager(Box *box) : m_box(box) {}
    Box *m_box;
};

} // namespace qv::wallet
