#pragma once

#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <memory>

namespace qv::wallet {

class Box;
class BoxEngine;

// Holds the box "track_event" of the analytics queue (or none in windows that
// may not use boxes). The queue itself builds on box().
class TrackEventManager
{
public:
    static constexpr QStringView kBoxName = u"track_event";

    // Registers all record adapters unless type id 0 already is, then opens the
    // box. Null (with `error`) when the box cannot be opened.
    static Result<std::unique_ptr<TrackEventManager>> init(BoxEngine &engine);
    static std::unique_ptr<TrackEventManager> disabled();

    Box *box() const { return m_box; }

private:
    explicit TrackEventManager(Box *box) : m_box(box) {}
    Box *m_box;
};

} // namespace qv::wallet
