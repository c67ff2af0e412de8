/*
 * Lays out and paints the wallet pages' app bar. The buttons are child widgets in a row, while the
 * title is painted straight onto the bar, so it stays centred whatever stands at either side. The
 * background is settled once at construction and decides the back arrow's colour; a theme change
 * only triggers a repaint.
 */
#include "app/wallet/pages/widgets/common_app_bar.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace qv::wallet {

namespace {

// The back arrow, 18 px in a 52 x 56 box, in the colour that reads on the
// bar's background.
AppIconButton *makeBackButton(const CommonAppBar *bar, QWidget *parent)
{
    auto *button = new AppIconButton(QStringLiteral("arrow_back_ios"), WalletStyle::Widgets::kBackIcon,
                                     WalletStyle::Widgets::kBackButton, parent);
    button->setColor(fixedColor(bar->backIconColor().rgba())); // the bar keeps its background
    button->setObjectName(QStringLiteral("wallet-app-bar-back"));
    return button;
}

} // namespace

CommonAppBar::CommonAppBar(QString title, std::function<void()> onBack, QColor background, QList<QWidget *> actions,
                           QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_background(background.isValid() ? background : MobileTone::color(&MobileTone::fill))
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("wallet-app-bar"));
    setFixedHeight(WalletStyle::Widgets::kBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(WalletStyle::Widgets::kBarMargins);
    row->setSpacing(0);
    // This reads m_background through backIconColor(), so the background must already be set, as
    // the initialiser list ensures.
    m_back = makeBackButton(this, this);
    row->addWidget(m_back);
    row->addStretch(1);
    // Adding an action to the row makes it the bar's child, so the bar then owns it.
    for (QWidget *a : actions)
        row->addWidget(a);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // A given back action replaces closing altogether: it must close the page itself if that
        // is wanted.
        if (m_onBack)
            m_onBack();
        else
            closeWalletRoute(this);
    });
    ThemeLook::follow(this, [this] { update(); });
}

bool CommonAppBar::isLightColor(const QColor &color)
{
    // Undoes the sRGB gamma before weighting the channels. Mid grey #808080 is 0.502 per channel,
    // about 0.216 once linear, so it counts as dark.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    return l > 0.5;
}

void CommonAppBar::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void CommonAppBar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void CommonAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const TextLook &look = WalletStyle::Widgets::kBarTitle;
    const int inset = WalletStyle::Widgets::kBarTitleInset;
    p.setPen(look.ink());
    p.setFont(look.font());
    // Equal insets on both sides keep the title centred; a longer one is elided to that same
    // width.
    p.drawText(rect().adjusted(inset, 0, -inset, 0), Qt::AlignCenter,
               p.fontMetrics().elidedText(m_title, Qt::ElideRight, width() - 2 * inset));
}

} // namespace qv::wallet
