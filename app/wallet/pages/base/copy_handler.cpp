/*
 * Hands a text to the installed clipboard writer and then shows the given toast, both inside one
 * throttled step.
 */
#include "app/wallet/pages/base/copy_handler.h"

#include "platform/log.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/services/utils/throttle_util.h"

namespace qv::wallet {

void CopyHandler::copy(const QString &text, const QString &toast)
{
    // The key copy_data is the same for all texts, so copying a different text within the interval
    // is dropped as well.
    m_throttle.throttle(
        [&] {
            // Without a clipboard nothing was copied: no "copied" toast.
            if (!m_writeClipboard) {
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("copy failed"), QStringLiteral("no clipboard writer"));
                return;
            }
            m_writeClipboard(text);
            m_toast.baseToast(toast);
        },
        m_interval, QStringLiteral("copy_data"));
}

} // namespace qv::wallet
