/*
 * Shows one line of clickable text naming the sign-in mode a click would lead to. A click hands
 * the opposite mode to the callback and leaves the flag alone. The owner answers through
 * setQrMode(), which changes the flag, size and text together.
 */
#include "app/shell/login/login_mode_link.h"

#include "app/shell/login/login_style.h"
#include "app/core/l10n/app_strings.h"

#include <QPainter>

LoginModeLink::LoginModeLink(bool qrMode, OnChanged onChanged, QWidget *parent)
    : LoginPressable(parent)
    , m_qrMode(qrMode)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("login-mode-link"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &LoginPressable::clicked, this, [this] {
        if (m_onChanged)
            m_onChanged(!m_qrMode);
    });
    ThemeLook::follow(this, [this] {
        updateGeometry();
        update();
    });
}

void LoginModeLink::setQrMode(bool qrMode)
{
    if (qrMode == m_qrMode)
        return;
    m_qrMode = qrMode;
    // The two labels differ in width and the size policy is Fixed, so the layout has to ask for
    // the hint again.
    updateGeometry();
    update();
}

QString LoginModeLink::label() const
{
    return AppStrings::s(m_qrMode ? QStringLiteral("md.useEmail") : QStringLiteral("md.useQr"));
}

QSize LoginModeLink::sizeHint() const
{
    const QFontMetricsF metrics(ShellStyle::Login::kModeLink.font());
    // Rounding up avoids clipping: a text 100.3 wide gives 101 + 24 = 125, 12 spare on each side.
    return {int(std::ceil(metrics.horizontalAdvance(label()))) + 24, int(std::ceil(metrics.height())) + 16};
}

void LoginModeLink::paintContent(QPainter &p)
{
    if (hovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(LoginTone::hoverFill()));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setFont(ShellStyle::Login::kModeLink.font());
    p.setPen(QColor::fromRgba(LoginTone::textMuted()));
    p.drawText(QRectF(rect()), Qt::AlignCenter, label());
}
