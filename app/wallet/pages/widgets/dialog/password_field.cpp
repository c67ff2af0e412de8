/*
 * Gives the kit's text field the wallet's password look and, when asked, strips characters that
 * PasswordRules does not allow after each user edit.
 */
#include "app/wallet/pages/widgets/dialog/password_field.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/widgets/dialog/password_rules.h"

namespace qv::wallet {

namespace {

AppTextFieldLook passwordLook()
{
    AppTextFieldLook look;
    look.height = WalletStyle::Widgets::kPasswordFieldHeight;
    look.padding = WalletStyle::Widgets::kFieldPadding;
    look.fontSize = WalletStyle::Widgets::kFieldText;
    look.fill = &MobileTone::page;
    look.border = {};
    look.focusBorder = &MobileTone::accent;
    look.errorBorder = &MobileTone::danger;
    look.error = &MobileTone::danger;
    look.text = &MobileTone::text;
    look.hint = &MobileTone::hint;
    look.iconColor = &MobileTone::hint;
    look.errorLine = true;
    return look;
}

} // namespace

PasswordField::PasswordField(bool filtered, QWidget *parent) : AppTextField(passwordLook(), parent), m_filtered(filtered)
{
    setPassword(true);
    // textEdited is not emitted by setText(), so the correction made in applyFilter() does not
    // call it again.
    if (m_filtered)
        connect(this, &QLineEdit::textEdited, this, &PasswordField::applyFilter);
}

void PasswordField::applyFilter(const QString &typed)
{
    const QString kept = PasswordRules::filter(typed);
    if (kept == typed)
        return;
    // Taken before setText(), which moves the cursor to the end. Typing a space into "abc" after
    // "ab" gives "ab c" with the cursor at 3; one character is dropped, so it returns to 2.
    const int cursor = cursorPosition() - int(typed.size() - kept.size());
    setText(kept);
    setCursorPosition(std::max(0, cursor));
}

} // namespace qv::wallet
