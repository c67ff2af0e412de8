/*
 * Shows wallet toasts and builds the wallet pages' text field looks. A toast needs a WalletHost,
 * given by the caller or found from the context widget, and showNotice hands the one it resolved
 * on to manageToast so it isn't looked up twice. The boxless look starts from walletFieldLook, so
 * a colour changed there reaches both.
 */
#include "app/wallet/pages/widgets/manage_util.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/services/utils/wallet_kit.h"


namespace qv::wallet {

void manageToast(const QWidget *context, const QString &text, WalletHost *host)
{
    // Without a host from either source the text is dropped silently.
    if (!host)
        host = WalletHost::of(context);
    if (host)
        host->toast().baseToast(text);
}

void showNotice(const QWidget *context, const Notice &notice, WalletHost *host)
{
    if (!notice)
        return;
    if (!host)
        host = WalletHost::of(context);
    // The kit is needed here, unlike in manageToast, because its l10n turns the notice into text.
    if (host && host->kit())
        manageToast(context, noticeText(notice, host->kit()->l10n()), host);
}

AppTextFieldLook walletFieldLook(int height)
{
    AppTextFieldLook look;
    look.height = height;
    look.padding = WalletStyle::Widgets::kFieldPadding;
    look.fontSize = WalletStyle::Widgets::kFieldText;
    look.fill = &MobileTone::fill;
    look.border = {};
    look.focusBorder = &MobileTone::accent;
    look.errorBorder = &MobileTone::danger;
    look.error = &MobileTone::danger;
    look.text = &MobileTone::text;
    look.hint = &MobileTone::muted;
    look.iconColor = &MobileTone::hint;
    return look;
}

AppTextFieldLook boxlessFieldLook()
{
    AppTextFieldLook look = walletFieldLook(WalletStyle::Widgets::kBoxlessFieldHeight);
    look.fill = {};
    look.focusBorder = {};
    look.padding = 0;
    look.fontSize = WalletStyle::Widgets::kBoxlessFieldText;
    return look;
}

AppTextField *manageTextField(const QString &hint, int height, QWidget *parent)
{
    auto *field = new AppTextField(walletFieldLook(height), parent);
    field->setPlaceholderText(hint);
    return field;
}

} // namespace qv::wallet

#include "app/wallet/pages/widgets/wallet_text.h"

namespace qv::wallet {

QString mt(const char *key)
{
    // Bytes above 0x7F are read as Latin-1, so keys should stay plain ASCII.
    return wt(QString::fromLatin1(key));
}

} // namespace qv::wallet
