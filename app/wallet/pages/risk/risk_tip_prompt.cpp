/*
 * Shows the address check's risk warning as a tip dialog and returns its answer. The prompt holds
 * guarded pointers, so a context or host destroyed earlier reads as null.
 */
#include "app/wallet/pages/risk/risk_tip_prompt.h"

#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/wallet_style.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace qv::wallet {

RiskTipPrompt::RiskTipPrompt(QWidget *context, WalletHost *host) : m_context(context), m_host(host) {}

QCoro::Task<bool> RiskTipPrompt::show(QString text, QString title, std::optional<TipFooter> footer)
{
    // Falls back to the host's navigator once the context widget is gone. With no navigator at all
    // the answer is false, and this is settled before the footer is built, so no unparented widget
    // is left behind.
    QWidget *at = m_context ? m_context.data() : walletNavigatorFor(nullptr, m_host);
    if (!walletNavigatorFor(at, m_host))
        co_return false;
    QWidget *footerWidget = nullptr;
    if (footer) {
        footerWidget = new QWidget;
        auto *row = new QHBoxLayout(footerWidget);
        row->setContentsMargins(0, 0, 0, 0);
        auto *button = walletPillButton(footer->buttonText, WalletStyle::kPromptConfirm, footerWidget);
        button->setObjectName(QStringLiteral("risk-tip-footer"));
        button->setMinimumWidth(WalletStyle::kPromptActionMinWidth);
        // The footer's one button closes the dialog with false, so pressing it is not consent.
        QObject::connect(button, &QAbstractButton::clicked, button, [button] { closeWalletRoute(button, false); });
        row->addWidget(button, 0, Qt::AlignHCenter);
    }
    co_return co_await qv::wallet::CommonTipDialog::show(at, text, title, footerWidget);
}

} // namespace qv::wallet
