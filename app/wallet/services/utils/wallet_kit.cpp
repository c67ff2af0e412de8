/*
 * Creates the event bus, throttle and debouncer up front, so their accessors can dereference
 * without a check.
 */
#include "app/wallet/services/utils/wallet_kit.h"

namespace qv::wallet {

WalletKit::WalletKit()
    : m_eventBus(std::make_unique<EventBus>())
    , m_throttle(std::make_unique<ThrottleUtil>())
    , m_debouncer(std::make_unique<Debouncer>())
{
}

WalletKit::~WalletKit() = default;

} // namespace qv::wallet
