/*
 * Builds the small painted controls of the asset views and the row that wraps them. The chip and
 * the node dot compute their width from the same style constants their painting uses, so a changed
 * inset has to be kept in step in both. The wrapping row has no QLayout: one placement routine
 * both measures and positions the children. It runs again on a resize and on a child's layout
 * request.
 */
#include "app/wallet/pages/assets/asset_widgets.h"

#include "app/wallet/pages/assets/assets_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace qv::wallet {

AppIconButton *assetIconButton(const QString &icon, int box, int iconSize, ColorRole color, QWidget *parent)
{
    // A null role falls back to the plain text tone, and the hover circle is made from the same
    // role, so icon and circle match.
    const ColorRole ink = color ? color : &MobileTone::text;
    auto *button = new AppIconButton(icon, iconSize, QSize(box, box), parent);
    button->setColor(ink);
    button->setHoverFill(withAlpha(ink, 0.10), -1);
    return button;
}

namespace {

AppTapArea::Style actionChipStyle()
{
    return WalletStyle::Assets::kChip;
}

} // namespace

AssetActionChip::AssetActionChip(QString icon, QString labelKey, QWidget *parent)
    : AppTapArea(actionChipStyle(), parent), m_icon(std::move(icon)), m_labelKey(std::move(labelKey))
{
    // The name takes the last part of the label key, so "assets.send" gives "chip-send". It reads
    // the member because the parameter was moved from in the initializer list.
    setObjectName(QStringLiteral("chip-") + m_labelKey.section(u'.', -1));
}

QString AssetActionChip::labelText() const
{
    return AppStrings::s(m_labelKey);
}

QSize AssetActionChip::sizeHint() const
{
    const QFontMetrics fm(WalletStyle::Assets::kChipLabel.font());
    // With the current constants this is 12 + 16 + 6 + label + 14. Painting insets the text by 10
    // on the right, which leaves the label 4 px of slack against clipping.
    return {WalletStyle::Assets::kChipIconLeft + WalletStyle::Assets::kChipIcon + WalletStyle::Assets::kChipIconGap + fm.horizontalAdvance(labelText()) + WalletStyle::Assets::kChipEnd,
            WalletStyle::Assets::kChipHeight};
}

void AssetActionChip::paintContent(QPainter &p)
{
    const QColor fg = WalletStyle::Assets::kChipLabel.ink();
    p.drawPixmap(WalletStyle::Assets::kChipIconLeft, (height() - WalletStyle::Assets::kChipIcon) / 2,
                 AppIcons::namedPixmap(m_icon, WalletStyle::Assets::kChipIcon, fg, devicePixelRatioF()));
    p.setPen(fg);
    p.setFont(WalletStyle::Assets::kChipLabel.font());
    p.drawText(rect().adjusted(WalletStyle::Assets::kChipIconLeft + WalletStyle::Assets::kChipIcon + WalletStyle::Assets::kChipIconGap, 0, -WalletStyle::Assets::kChipTextRight, 0),
               Qt::AlignLeft | Qt::AlignVCenter, labelText());
}

namespace {

AppTapArea::Style nodeDotStyle()
{
    return WalletStyle::Assets::kNode;
}

} // namespace

NodeDot::NodeDot(QWidget *parent) : AppTapArea(nodeDotStyle(), parent)
{
    setObjectName(QStringLiteral("dashboard-node"));
    setToolTip(AppStrings::s(QStringLiteral("assets.switchNode")));
    // The tooltip is a stored string, not looked up when shown, so it has to be set again on each
    // callback.
    ThemeLook::follow(this, [this] { setToolTip(AppStrings::s(QStringLiteral("assets.switchNode"))); });
}

void NodeDot::setState(QColor color, QString label)
{
    m_color = color;
    m_label = std::move(label);
    // The width depends on the label, so the parent must ask for the size again; update() alone
    // would repaint inside the old width.
    updateGeometry();
    update();
}

QSize NodeDot::sizeHint() const
{
    const QFontMetrics fm(WalletStyle::Assets::kNodeLabel.font());
    return {WalletStyle::Assets::kNodeInset + WalletStyle::Assets::kNodeDot + WalletStyle::Assets::kNodeGap + fm.horizontalAdvance(m_label) + WalletStyle::Assets::kNodeInset,
            WalletStyle::Assets::kNodeHeight};
}

void NodeDot::paintContent(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(WalletStyle::Assets::kNodeInset, (height() - WalletStyle::Assets::kNodeDot) / 2.0, WalletStyle::Assets::kNodeDot, WalletStyle::Assets::kNodeDot));
    p.setPen(WalletStyle::Assets::kNodeLabel.ink());
    p.setFont(WalletStyle::Assets::kNodeLabel.font());
    p.drawText(rect().adjusted(WalletStyle::Assets::kNodeInset + WalletStyle::Assets::kNodeDot + WalletStyle::Assets::kNodeGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               m_label);
}

WrapRow::WrapRow(int spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for heightForWidth, and wrapped lines would
    // get no room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapRow::addItem(QWidget *item)
{
    item->setParent(this);
    m_items.append(item);
    updateGeometry();
}

bool WrapRow::event(QEvent *event)
{
    // Qt posts this to a parent without a layout when a visible child's geometry changes, for
    // example after NodeDot::setState with a longer label.
    if (event->type() == QEvent::LayoutRequest) {
        place(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

// Returns the height needed at `width`, and moves the children only when `apply` is set. With
// spacing 8, width 200 and three 90 x 34 items, two fit on the first line (98 + 90 = 188), the
// third would end at 286 and wraps to y = 42, and the result is 76.
int WrapRow::place(int width, bool apply)
{
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget *item : m_items) {
        if (item->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // The x > 0 test keeps an item wider than the row on its current line, so it never leaves
        // an empty line above itself.
        if (x > 0 && x + hint.width() > width) {
            x = 0;
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(x, y, hint.width(), hint.height());
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

int WrapRow::heightForWidth(int width) const
{
    // The cast is sound because place() changes nothing when `apply` is false.
    return const_cast<WrapRow *>(this)->place(width, false);
}

QSize WrapRow::sizeHint() const
{
    int w = 0;
    for (QWidget *item : m_items)
        if (!item->isHidden())
            w += item->sizeHint().width() + m_spacing;
    // w still holds one trailing spacing: the width drops it, while the height is measured with
    // it, so all items fit on one line. Without visible children the width stays at 0.
    return {std::max(0, w - m_spacing), heightForWidth(std::max(1, w))};
}

QSize WrapRow::minimumSizeHint() const
{
    // A minimum width of 0 lets the parent narrow the row below its one-line width, which is what
    // makes it wrap.
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

} // namespace qv::wallet
