#pragma once

// The text button under the login page's main column that switches between
// the QR card ("Use email instead") and the e-mail form ("Use QR code instead").

#include "app/shell/login/login_page_widgets.h"

#include <functional>

class LoginModeLink : public LoginPressable
{
public:
    using OnChanged = std::function<void(bool qrMode)>;

    LoginModeLink(bool qrMode, OnChanged onChanged, QWidget *parent = nullptr);

    void setQrMode(bool qrMode);
    bool qrMode() const { return m_qrMode; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &p) override;

private:
    bool m_qrMode;
    OnChanged m_onChanged;
};
