/*
 * Runs the clipboard write and the toast after it as one throttled action under a fixed key,
 * whatever text is copied.
 */
#include "app/wallet/services/utils/copy_handler.h"

#include "app/wallet/services/utils/do_toast.h"
#include "app/wallet/services/utils/throttle_util.h"

void CopyHandler::copy(const QString &text, const QString &toast)
{
    m_throttle.throttle(
        [&] {
            if (m_writeClipboard)
                m_writeClipboard(text);
            m_toast.baseToast(toast);
        },
        m_interval, QStringLiteral("copy_data"));
}
