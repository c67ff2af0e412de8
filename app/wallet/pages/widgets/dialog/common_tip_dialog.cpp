/*
 * Builds the wallet's yes/no dialog and waits for its answer. The constructor stacks title,
 * content and either the caller's footer or a Cancel and Confirm pair; the buttons close the
 * route, and the value they close it with travels back to show() as a QVariant. show() takes over
 * the footer in either outcome, so a caller must not delete it afterwards.
 */
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::wallet {

CommonTipDialog::CommonTipDialog(QString content, QString title, QWidget *footer, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-tip-dialog"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Widgets::kTipMargins);
    box->setSpacing(0);
    QString shownTitle = title;
    if (shownTitle.isEmpty()) {
        shownTitle = wt(u"tips");
        // Getting the key itself back counts as having no translation, and the app's own string is
        // used instead.
        if (shownTitle == QLatin1String("tips"))
            shownTitle = AppStrings::s(QStringLiteral("walletPages.tipTitle"));
    }
    auto *titleLabel = new QLabel(shownTitle, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setObjectName(QStringLiteral("tip-title"));
    titleLabel->setFont(WalletStyle::Widgets::kTipTitle.font());
    titleLabel->setStyleSheet(QString());
    QPalette pal = titleLabel->palette();
    pal.setColor(QPalette::WindowText, WalletStyle::Widgets::kTipTitle.ink());
    titleLabel->setPalette(pal);
    titleLabel->setAlignment(Qt::AlignCenter);
    box->addWidget(titleLabel);
    box->addSpacing(WalletStyle::Widgets::kTipTitleGap);
    auto *text = new QLabel(content, this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("tip-content"));
    text->setWordWrap(true);
    text->setFont(WalletStyle::Widgets::kTipText.font());
    // The title's palette is reused, with just the text colour replaced.
    pal.setColor(QPalette::WindowText, WalletStyle::Widgets::kTipText.ink());
    text->setPalette(pal);
    box->addWidget(text);
    box->addSpacing(WalletStyle::Widgets::kTipActionsGap);
    // With a footer, cancelButton() and confirmButton() stay null, and the footer's own controls
    // have to close the route; show() then gives true only if they close it with a bool true.
    if (footer) {
        box->addWidget(footer);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(WalletStyle::Widgets::kTipActionsSpacing);
        auto *cancel = walletPillButton(wt(u"cancel"), WalletStyle::kPromptCancel, this);
        cancel->setObjectName(QStringLiteral("tip-cancel"));
        auto *confirm = walletPillButton(wt(u"confirm_button"), WalletStyle::kPromptConfirm, this);
        confirm->setObjectName(QStringLiteral("tip-confirm"));
        row->addWidget(cancel, 1);
        row->addWidget(confirm, 1);
        box->addLayout(row);
        m_cancel = cancel;
        m_confirm = confirm;
        connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
        connect(confirm, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this, true); });
    }
}

int CommonTipDialog::heightForWidth(int width) const
{
    // The total height includes the margins and grows as the wrapped content gets narrower; 200
    // stands in when no layout is set.
    return layout() ? layout()->totalHeightForWidth(width) : 200;
}

void CommonTipDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::surface));
    p.drawRoundedRect(rect(), WalletStyle::Widgets::kTipRadius, WalletStyle::Widgets::kTipRadius);
}

QCoro::Task<bool> CommonTipDialog::show(QWidget *context, QString content, QString title, QWidget *footer)
{
    if (!walletNavigatorFor(context)) {
        // No dialog will be made to adopt the footer, so it is deleted here or it would leak.
        delete footer;
        co_return false;
    }
    WalletDialogOptions options;
    options.dismissible = false;
    const QVariant answer = co_await showWalletDialog(context, new CommonTipDialog(content, title, footer), options);
    // The type is tested first because toBool() alone would also turn a non-empty string such as
    // "yes" into true.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace qv::wallet
