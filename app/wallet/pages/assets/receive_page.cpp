/*
 * Builds the screen on which one account receives coins of one network, with a bar on top, a
 * scrolling column of two cards and a share button fixed below. The network and account are stored
 * first, and the card builders read them while creating the QR box, buttons and warning label as
 * members. The constructor connects those members afterwards, so the cards must exist before the
 * signals are wired. Both copy buttons put the address on the clipboard, and sharing does the same
 * before rendering the QR box to an image and passing it to a replaceable save callback.
 */
#include "app/wallet/pages/assets/receive_page.h"

#include "app/wallet/pages/assets/assets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_widgets.h"
#include "app/wallet/pages/assets/wallet_qr_view.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A function rather than a static colour, so the tone is looked up at each call.
QColor kPage() { return MobileTone::color(&MobileTone::fillMuted); }

// The QR code with the network icon in a white circle on its centre.
class QrWithIcon : public QWidget
{
public:
    // The badge is created after the code and so stacks above it, with the icon as the badge's
    // child. The box has a fixed size, which qrImage() relies on when it renders it.
    QrWithIcon(const AccountAddressData &account, const NetworkData &network, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(WalletStyle::Assets::kQr, WalletStyle::Assets::kQr);
        setObjectName(QStringLiteral("receive-qr"));
        m_qr = new WalletQrView(account.address, WalletStyle::Assets::kQr, this);
        m_qr->setObjectName(QStringLiteral("receive-qr-code"));
        m_badge = new QWidget(this);
        // Centres the badge: a 200 pixel code with a 40 pixel badge, for instance, would place it
        // at (200 - 40) / 2 = 80 on both axes. The icon gives up the border on both sides, so a
        // border of 4 would leave 32.
        const int badgeAt = (WalletStyle::Assets::kQr - WalletStyle::Assets::kQrBadge) / 2;
        const int icon = WalletStyle::Assets::kQrBadge - 2 * WalletStyle::Assets::kQrBadgeBorder;
        m_badge->setGeometry(badgeAt, badgeAt, WalletStyle::Assets::kQrBadge, WalletStyle::Assets::kQrBadge);
        // The badge is a plain QWidget, so its white circle is painted from eventFilter() instead
        // of a subclass.
        m_badge->installEventFilter(this);
        m_icon = new NetworkIconView(network.chainid, network.chainType, QString(), network.symbol, icon,
                                     network.coinLogo, m_badge);
        m_icon->move(WalletStyle::Assets::kQrBadgeBorder, WalletStyle::Assets::kQrBadgeBorder);
        // The mask is in the icon's own coordinates, hence the ellipse starts at 0, 0 although the
        // icon has been moved. It cuts off the square corners that would otherwise cover the ring.
        QPainterPath round;
        round.addEllipse(QRectF(0, 0, icon, icon));
        m_icon->setMask(QRegion(round.toFillPolygon().toPolygon()));
    }

protected:
    // Runs before the badge handles its own paint event, and the child icon is painted later, so
    // the circle ends up beneath it. The painter is closed at the end of the block, before the
    // event goes on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_badge && event->type() == QEvent::Paint) {
            QPainter p(m_badge);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(MobileTone::color(&MobileTone::surface));
            p.drawEllipse(QRectF(m_badge->rect()));
        }
        // Nothing is swallowed: the badge still receives each event, including the paint just
        // served.
        return false;
    }

private:
    WalletQrView *m_qr;
    QWidget *m_badge;
    NetworkIconView *m_icon;
};

// The parent may be null, as it is for the bar's button, which is handed to the bar right after
// creation.
QAbstractButton *copyButton(QWidget *parent, const char *name)
{
    auto *button = assetIconButton(QStringLiteral("content_copy"), WalletStyle::Assets::kCopyButton, WalletStyle::Assets::kCopyButtonIcon,
                                   &MobileTone::text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void saveWithDialog(QWidget *owner, const QImage &image, const QString &suggestedName)
{
    AppFileDialog::Request request;
    request.mode = AppFileDialog::Mode::Save;
    request.folder = AppFolders::pictures();
    request.suggestedName = suggestedName;
    request.filters = {QStringLiteral("PNG (*.png)")};
    request.defaultSuffix = QStringLiteral("png");
    // The image is captured by value because the callback may run after this function has
    // returned. An empty list of paths writes nothing.
    AppFileDialog::open(owner, request, [image](const QStringList &paths) {
        if (!paths.isEmpty())
            image.save(paths.first(), "PNG");
    });
}

} // namespace

// Both values are moved into members, so the body must read m_network and m_account, not the
// emptied parameters.
ReceivePage::ReceivePage(WalletHost *host, NetworkData network, AccountAddressData account, QWidget *parent)
    : QWidget(parent), m_host(host), m_network(std::move(network)), m_account(std::move(account))
{
    setObjectName(QStringLiteral("receive-page"));
    // The default way to save. It is a member so that it can be replaced, and shareAddress() skips
    // saving when it is empty.
    savePng = [this](const QImage &image, const QString &name) { saveWithDialog(this, image, name); };
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_barCopy = copyButton(nullptr, "receive-bar-copy");
    page->addWidget(new CommonAppBar(wt(u"transfer_in") + u' ' + m_network.symbol, {}, kPage(), {m_barCopy}));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, kPage());
    body->setPalette(pal);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(pal);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(WalletStyle::Assets::kReceiveMargins);
    column->setSpacing(0);

    column->addWidget(buildNetworkCard());
    column->addSpacing(WalletStyle::Assets::kCardsGap);
    column->addWidget(buildAddressCard());
    column->addStretch(1);
    // The body gets its layout before setWidget(), as QScrollArea requires for the content to
    // show, and the scroll area then owns it.
    scroll->setWidget(body);
    // The stretch of 1 gives spare height to the scroll area, so the share button stays at the
    // bottom and does not scroll.
    page->addWidget(scroll, 1);

    auto *share = walletPillButton(wt(u"save_and_share_address"), WalletStyle::Assets::kShare);
    share->setObjectName(QStringLiteral("receive-share"));
    auto *bottom = new QWidget(this);
    bottom->setAutoFillBackground(true);
    bottom->setPalette(pal);
    auto *bottomBox = new QVBoxLayout(bottom);
    bottomBox->setContentsMargins(WalletStyle::Assets::kShareMargins);
    bottomBox->addWidget(share);
    page->addWidget(bottom);

    connect(m_barCopy, &QAbstractButton::clicked, this, &ReceivePage::copyAddress);
    connect(m_cardCopy, &QAbstractButton::clicked, this, &ReceivePage::copyAddress);
    connect(m_more, &QAbstractButton::clicked, this, &ReceivePage::toggleMore);
    connect(share, &QAbstractButton::clicked, this, &ReceivePage::shareAddress);
    // Starting from true makes the toggle flip to false, which sets the text and the down arrow
    // and keeps the warning hidden. It needs m_more and m_warning from buildAddressCard().
    m_expanded = true;
    toggleMore();
}

// The network the address receives on.
QWidget *ReceivePage::buildNetworkCard()
{
    // Created without a parent; adding it to the column's layout gives it one.
    auto *networkCard = new AppCard(WalletStyle::Assets::kNetworkCard, nullptr);
    networkCard->setObjectName(QStringLiteral("receive-network"));
    auto *networkBox = new QVBoxLayout(networkCard);
    networkBox->setContentsMargins(WalletStyle::Assets::kNetworkCard.padding);
    networkBox->setSpacing(0);
    networkBox->addWidget(plainLabel(wt(u"network_name"), WalletStyle::Assets::kReceiveLabel, networkCard));
    networkBox->addSpacing(WalletStyle::Assets::kReceiveLabelGap);
    networkBox->addWidget(plainLabel(m_network.name, WalletStyle::Assets::kNetworkName, networkCard));
    networkBox->addSpacing(WalletStyle::Assets::kNetworkSymbolGap);
    networkBox->addWidget(plainLabel(m_network.symbol, WalletStyle::Assets::kReceiveLabel, networkCard));
    return networkCard;
}

// The code, the address with its copy button, "More" and the warning behind it.
QWidget *ReceivePage::buildAddressCard()
{
    auto *addressCard = new AppCard(WalletStyle::Assets::kAddressCard, nullptr);
    addressCard->setObjectName(QStringLiteral("receive-address-card"));
    auto *addressBox = new QVBoxLayout(addressCard);
    addressBox->setContentsMargins(WalletStyle::Assets::kAddressCard.padding);
    addressBox->setSpacing(0);
    // Kept as a member because qrImage() renders this same widget for the saved picture.
    m_qrBox = new QrWithIcon(m_account, m_network, addressCard);
    addressBox->addWidget(m_qrBox, 0, Qt::AlignHCenter);
    addressBox->addSpacing(WalletStyle::Assets::kAddressLabelGap);
    addressBox->addWidget(plainLabel(wt(u"receive_address"), WalletStyle::Assets::kReceiveLabel, addressCard));
    addressBox->addSpacing(WalletStyle::Assets::kReceiveLabelGap);
    auto *addressRow = new QHBoxLayout;
    auto *address = new HighlightedAddress(m_account.address, Qt::AlignLeft, WalletStyle::Assets::kReceiveAddress, addressCard);
    address->setObjectName(QStringLiteral("receive-address"));
    addressRow->addWidget(address, 1);
    m_cardCopy = copyButton(addressCard, "receive-card-copy");
    addressRow->addWidget(m_cardCopy, 0, Qt::AlignTop);
    addressBox->addLayout(addressRow);
    addressBox->addSpacing(WalletStyle::Assets::kAddressDividerGap);
    auto *divider = new AppCard({&MobileTone::divider, 0});
    divider->setFixedHeight(1);
    addressBox->addWidget(divider);

    m_more = new QPushButton(addressCard);
    m_more->setObjectName(QStringLiteral("receive-more"));
    m_more->setFixedHeight(WalletStyle::Assets::kMoreHeight);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setFlat(true);
    m_more->setIconSize(QSize(WalletStyle::Assets::kMoreChevron, WalletStyle::Assets::kMoreChevron));
    m_more->setFont(WalletStyle::Assets::kMoreText.font());
    // Right-to-left layout puts the chevron after the text instead of before it.
    m_more->setLayoutDirection(Qt::RightToLeft);
    m_more->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;background:transparent;}")
                              .arg(WalletStyle::Assets::kMoreText.ink().name()));
    addressBox->addWidget(m_more);
    m_warning = plainLabel(wt(u"address_warning_template"), WalletStyle::Assets::kReceiveLabel, addressCard);
    m_warning->setObjectName(QStringLiteral("receive-warning"));
    m_warning->setContentsMargins(WalletStyle::Assets::kWarningPadding);
    m_warning->hide();
    addressBox->addWidget(m_warning);
    return addressCard;
}

// Flips the state first, then derives the arrow and the warning's visibility from it, so the two
// cannot disagree.
void ReceivePage::toggleMore()
{
    m_expanded = !m_expanded;
    m_more->setText(wt(u"more"));
    m_more->setIcon(QIcon(AppIcons::namedPixmap(m_expanded ? QStringLiteral("keyboard_arrow_up")
                                                : QStringLiteral("keyboard_arrow_down"),
                                     WalletStyle::Assets::kMoreChevron, WalletStyle::Assets::kMoreText.ink())));
    m_warning->setVisible(m_expanded);
}

void ReceivePage::copyAddress()
{
    QGuiApplication::clipboard()->setText(m_account.address);
    // Without a host the address is still copied and only the toast is left out.
    if (m_host)
        m_host->toast().baseToast(wt(u"address_copied"));
}

void ReceivePage::shareAddress()
{
    // Copying comes first, so the address is on the clipboard even if the save dialog is
    // cancelled.
    copyAddress();
    if (savePng)
        savePng(qrImage(), m_network.symbol.toLower() + QStringLiteral("-") + m_account.address + QStringLiteral(".png"));
}

QImage ReceivePage::qrImage(qreal scale) const
{
    // The card's code with a white margin around it.
    const int margin = 16;
    // The logical side is 200 + 2 * 16 = 232, so a scale of 2 allocates 464 by 464 pixels. The 200
    // has to match the box's fixed size, kQr, for the margin to be even on all sides.
    QImage image(QSize(200 + 2 * margin, 200 + 2 * margin) * scale, QImage::Format_ARGB32);
    // With the ratio set, render() below can place the box in logical units and still fill the
    // larger image.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the box's own background, so the white fill stays. The badge's
    // circle is included, since rendering sends paint events that pass through the filter.
    m_qrBox->render(&image, QPoint(margin, margin), {}, QWidget::DrawChildren);
    return image;
}

void ReceivePage::paintEvent(QPaintEvent *)
{
    // Fills the whole page, so spots not covered by a child widget show the page colour.
    QPainter p(this);
    p.fillRect(rect(), kPage());
}

} // namespace qv::wallet
