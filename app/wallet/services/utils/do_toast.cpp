/*
 * Shows a non-empty message when a toaster is set and ready, and logs the error if showing fails.
 */
#include "app/wallet/services/utils/do_toast.h"

#include "platform/log.h"

void DoToast::baseToast(const QString &message)
{
    if (message.isEmpty() || !m_toaster || !m_toaster->canShow())
        return;
    QString error;
    if (!m_toaster->showToast(message, kDuration, &error))
        qv::log::debugLine(u"[DoToast] snackbar skipped: ", error);
}
