#pragma once

#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/utils/debouncer.h"
#include "app/wallet/services/utils/throttle_util.h"

#include <memory>

namespace qv::wallet {

// The wallet's small shared facilities of one window engine: its event bus,
// throttle and debounce timers, and the string table its services use outside
// any page (none until the UI installs one). What the user is told on screen
// (toasts, the copy and offline notices) belongs to the wallet's pages.
// The window's wallet container owns one; nothing here is a process static.
class WalletKit
{
public:
    WalletKit();
    ~WalletKit();
    Q_DISABLE_COPY(WalletKit)

    EventBus &eventBus() { return *m_eventBus; }
    ThrottleUtil &throttle() { return *m_throttle; }
    Debouncer &debouncer() { return *m_debouncer; }

    // The string table for code outside a page; null when none is installed.
    const AppLocalizations *l10n() const { return m_l10n.get(); }
    void setL10n(std::shared_ptr<const AppLocalizations> table) { m_l10n = std::move(table); }

private:
    const std::unique_ptr<EventBus> m_eventBus;
    const std::unique_ptr<ThrottleUtil> m_throttle;
    const std::unique_ptr<Debouncer> m_debouncer;
    std::shared_ptr<const AppLocalizations> m_l10n;
};

} // namespace qv::wallet
