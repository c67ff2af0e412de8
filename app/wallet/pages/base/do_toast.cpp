/*
 * Passes a message to the installed toaster for kDuration, and only logs it when the toaster
 * reports a failure.
 */
#include "app/wallet/pages/base/do_toast.h"

#include "platform/log.h"

namespace qv::wallet {

void DoToast::baseToast(const QString &message)
{
    if (message.isEmpty() || !m_toaster || !m_toaster->canShow())
        return;
    if (const Status shown = m_toaster->showToast(message, kDuration); !shown)
        qv::log::debugLine(qv::log::wallet(), u"[DoToast] snackbar skipped: ", shown.error());
}

} // namespace qv::wallet
