#include "app/wallet/pages/widgets/dialog/password_field.h"

#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/widgets/dialog/password_rules.h"

#include <QAction>
#include <QPainter>

namespace qv::wallet {

PasswordField::PasswordField(bool filtered, QWidget *parent) : QLineEdit(parent), m_filtered(filtered)
{
    setEchoMode(QLineEdit::Password);
    setFont(ThemeLook::font(15));
    setMinimumHeight(44);
    setTextMargins(12, 0, 4, 0);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, MobileTone::color(&MobileTone::page));
    pal.setColor(QPalette::Text, MobileTone::color(&MobileTone::text));
    pal.setColor(QPalette::PlaceholderText, MobileTone::color(&MobileTone::hint));
    setPalette(pal);
    setFrame(false);
    m_eye = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("password-eye"));
    connect(m_eye, &QAction::triggered, this, &PasswordField::toggleShown);
    if (m_filtered)
        connect(this, &QLineEdit::textEdited, this, &PasswordField::applyFilter);
    refreshEye();
}

void PasswordField::toggleShown()
{
    setEchoMode(isTextShown() ? QLineEdit::Password : QLineEdit::Normal);
    refreshEye();
}

void PasswordField::refreshEye()
{
    // "eyes_on" while hidden, "eyse_off" while shown.
    const QString icon = isTextShown() ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintNamed(p, QRectF(0, 0, 40, 40), icon, MobileTone::color(&MobileTone::hint));
    p.end();
    pm.setDevicePixelRatio(2);
    m_eye->setIcon(QIcon(pm));
}

void PasswordField::applyFilter(const QString &typed)
{
    const QString kept = PasswordRules::filter(typed);
    if (kept == typed)
        return;
    const int cursor = cursorPosition() - int(typed.size() - kept.size());
    setText(kept);
    setCursorPosition(std::max(0, cursor));
}

} // namespace qv::wallet
