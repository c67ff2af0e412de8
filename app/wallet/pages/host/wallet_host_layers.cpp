/*
 * Adapts the wallet's toast and loading interfaces to the app's snack bar and overlay. Both hold
 * guarded pointers, so a call after the widget is gone returns an error or does nothing.
 */
#include "app/wallet/pages/host/wallet_host_layers.h"

#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_snack_bar.h"
#include "app/wallet/pages/widgets/wallet_text.h"

namespace qv::wallet {

Status WalletToasts::showToast(const QString &message, std::chrono::milliseconds duration)
{
    if (!m_area)
        return fail(QStringLiteral("no page to show the toast on"));
    // The duration is passed as whole milliseconds: two seconds become 2000.
    AppSnackBar::toast(m_area, message, int(duration.count()));
    return {};
}

WalletLoading::WalletLoading(QWidget *area) : m_overlay(new AppLoadingOverlay(area))
{
    m_overlay->setText([] { return wt(u"loading"); });
}

void WalletLoading::show(Style style)
{
    if (m_overlay)
        m_overlay->begin(style == Style::text ? AppLoadingOverlay::Kind::Text : AppLoadingOverlay::Kind::Indicator);
}

// Needs the same style as the matching show(), since begin and end are told the kind.
void WalletLoading::hide(Style style)
{
    if (m_overlay)
        m_overlay->end(style == Style::text ? AppLoadingOverlay::Kind::Text : AppLoadingOverlay::Kind::Indicator);
}

} // namespace qv::wallet
