#pragma once

// A single-line password field of the wallet: the kit's password field in the
// wallet's tones (hidden text, an eye button at the right that shows or hides
// this field alone) and, optionally, the password character filter applied to
// everything typed or pasted.

#include "app/ui/app_text_field.h"

namespace qv::wallet {

class PasswordField : public AppTextField
{
    Q_OBJECT
public:
    explicit PasswordField(bool filtered, QWidget *parent = nullptr);

    void toggleShown() { setTextShown(!isTextShown()); }

private:
    void applyFilter(const QString &typed);

    bool m_filtered;
};

} // namespace qv::wallet
