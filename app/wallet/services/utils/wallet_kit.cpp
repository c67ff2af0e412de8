#include "app/wallet/services/utils/wallet_kit.h"

namespace qv::wallet {

WalletKit::WalletKit(CopyHandler::ClipboardWriter writeClipboard)
    : m_eventBus(std::make_unique<EventBus>())
    , m_throttle(std::make_unique<ThrottleUtil>())
    , m_debouncer(std::make_unique<Debouncer>())
    , m_copyHandler(*m_throttle, m_toast, std::move(writeClipboard))
    , m_networkUtil(*m_throttle, m_toast)
{
}

WalletKit::~WalletKit() = default;

} // namespace qv::wallet
