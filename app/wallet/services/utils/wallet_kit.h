#pragma once

#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/utils/copy_handler.h"
#include "app/wallet/services/utils/debouncer.h"
#include "app/wallet/services/utils/do_toast.h"
#include "app/wallet/services/utils/network_util.h"
#include "app/wallet/services/utils/throttle_util.h"

#include <memory>

namespace qv::wallet {

// The wallet's small shared facilities of one window engine: its event bus,
// throttle and debounce timers, toasts, copy and offline notice, and the string
// table its services use outside any page (none until the UI installs one).
// The window's wallet container owns one; nothing here is a process static.
class WalletKit
{
public:
    explicit WalletKit(CopyHandler::ClipboardWriter writeClipboard = {});
    ~WalletKit();
    Q_DISABLE_COPY(WalletKit)

    EventBus &eventBus() { return *m_eventBus; }
    ThrottleUtil &throttle() { return *m_throttle; }
    Debouncer &debouncer() { return *m_debouncer; }
    DoToast &toast() { return m_toast; }
    CopyHandler &copyHandler() { return m_copyHandler; }
    NetworkUtil &networkUtil() { return m_networkUtil; }

    // The string table for code outside a page; null when none is installed.
    const AppLocalizations *l10n() const { return m_l10n.get(); }
    void setL10n(std::shared_ptr<const AppLocalizations> table) { m_l10n = std::move(table); }

private:
    const std::unique_ptr<EventBus> m_eventBus;
    const std::unique_ptr<ThrottleUtil> m_throttle;
    const std::unique_ptr<Debouncer> m_debouncer;
    DoToast m_toast;
    CopyHandler m_copyHandler; // uses m_throttle and m_toast
    NetworkUtil m_networkUtil; // uses m_throttle and m_toast
    std::shared_ptr<const AppLocalizations> m_l10n;
};

} // namespace qv::wallet
