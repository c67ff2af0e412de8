#include "app/wallet/pages/widgets/manage_util.h"

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QLineEdit>
#include <QPalette>

namespace qv::wallet {

void manageToast(const QWidget *context, const QString &text, WalletHost *host)
{
    if (!host)
        host = WalletHost::of(context);
    if (host && host->kit())
        host->kit()->toast().baseToast(text);
}

QLineEdit *manageTextField(const QString &hint, int height, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setFont(ThemeLook::font(15, 400));
    field->setFixedHeight(height);
    field->setTextMargins(12, 0, 12, 0);
    field->setFrame(false);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, MobileTone::color(&MobileTone::fill));
    pal.setColor(QPalette::Text, MobileTone::color(&MobileTone::text));
    pal.setColor(QPalette::PlaceholderText, MobileTone::color(&MobileTone::muted));
    field->setPalette(pal);
    return field;
}

} // namespace qv::wallet

#include "app/wallet/pages/widgets/wallet_text.h"

namespace qv::wallet {

QString mt(const char *key)
{
    return wt(QString::fromLatin1(key));
}

} // namespace qv::wallet
