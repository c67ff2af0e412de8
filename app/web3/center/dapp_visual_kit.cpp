/*
 * Supplies the shared look of the DApp pages: the column rule, painted icon tiles, a loading
 * skeleton, a fade and the primary button. Both tile painters draw their background and then go
 * through the one glyph painter. The skeleton applies the column rule to its window's width, and
 * its height and its painting start from the same cell width, so layout and picture agree. Colours
 * are read from the theme while painting, so a repaint is enough to follow a palette change.
 */
#include "app/web3/center/dapp_visual_kit.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "app/ui/dapp_theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

int DappGridRules::columns(int windowWidth)
{
    using namespace Web3Style::Grid;
    // Integer division drops the remainder, so a further column appears only once its whole pitch
    // fits. The clamp also covers a width of 0, which gives kMinColumns.
    return std::clamp(windowWidth / kColumnPitch, kMinColumns, kMaxColumns);
}

QString DappGridRules::badgeText(int count)
{
    if (count <= 0)
        return {};
    // 99 is still written out; 100 is the first count shown as "99+".
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void DappPaint::glyph(QPainter &p, const QRectF &box, const QString &name, QRgb color)
{
    // fromRgba keeps the alpha byte, which QColor's plain QRgb constructor would ignore.
    AppIcons::paintNamed(p, box, name, QColor::fromRgba(color));
}

void DappPaint::placeholderIcon(QPainter &p, const QRectF &box, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(DappTheme::color(DappTheme::divider()), 1));
    p.setBrush(DappTheme::color(DappTheme::panel()));
    // The half-pixel inset centres the 1-px pen on whole pixels and keeps the stroke inside the
    // box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // A 40-px box gets a 20-px glyph that starts 10 px in from each side.
    const qreal g = box.width() / 2;
    glyph(p, QRectF(box.center().x() - g / 2, box.center().y() - g / 2, g, g), QStringLiteral("apps"),
          DappTheme::placeholderFg());
    p.restore();
}

void DappPaint::fallbackIcon(QPainter &p, const QRectF &box, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(DappTheme::color(DappTheme::iconFallbackBg()));
    // No inset here: without a pen the fill may use the whole box.
    p.drawRoundedRect(box, radius, radius);
    const qreal g = box.width() / 2;
    glyph(p, QRectF(box.center().x() - g / 2, box.center().y() - g / 2, g, g), QStringLiteral("apps"),
          DappTheme::iconFallbackFg());
    p.restore();
}

void DappPaint::softShadow(QPainter &p, const QRectF &card, qreal radius)
{
    using namespace Web3Style::CenterKit;
    paintCardShadow(p, card, radius, DappTheme::color(DappTheme::cardShadow()), kShadowBlur, kShadowDrop);
}

// --- skeleton ----------------------------------------------------------------------

DappResultsSkeleton::DappResultsSkeleton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dappResultsSkeleton"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ThemeLook::follow(this, [this] { update(); });
}

int DappResultsSkeleton::columns() const
{
    // The window's width decides, not this widget's, so a skeleton in a narrower panel keeps the
    // column count of a grid laid out by the same rule.
    const QWidget *w = window();
    return DappGridRules::columns(w ? w->width() : width());
}

qreal DappResultsSkeleton::cellWidth(int width) const
{
    const int cols = columns();
    // Gaps lie only between columns, so four columns have three of them.
    return (width - Web3Style::Skeleton::kGap * (cols - 1)) / cols;
}

int DappResultsSkeleton::heightForWidth(int width) const
{
    using namespace Web3Style::Skeleton;
    // A cell's height is its width divided by the aspect: 100 wide at 0.8 would be 125 high. The
    // sum is cut to whole pixels.
    return int(kRows * cellWidth(width) / Web3Style::Grid::kCellAspect + (kRows - 1) * kGap);
}

QSize DappResultsSkeleton::sizeHint() const
{
    return {440, heightForWidth(440)};
}

void DappResultsSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(DappTheme::color(DappTheme::skeleton()));
    using namespace Web3Style::Skeleton;
    const int cols = columns();
    const qreal cellW = cellWidth(width());
    const qreal cellH = cellW / Web3Style::Grid::kCellAspect;
    const qreal content = kIcon + kIconGap + kBar.height() + kBarGap + kShortBar.height();
    for (int i = 0; i < cols * kRows; ++i) {
        // The index runs row by row: with 4 columns, cell 5 lands in column 1 of row 1, both
        // counted from 0.
        const qreal x = (i % cols) * (cellW + kGap);
        const qreal y = (i / cols) * (cellH + kGap);
        const qreal cx = x + cellW / 2;
        // Centres the icon and bars in the cell; in a cell too short for them they start at its
        // top edge instead of above it.
        qreal top = y + std::max<qreal>(0, (cellH - content) / 2);
        p.drawRoundedRect(QRectF(cx - kIcon / 2, top, kIcon, kIcon), kIconRadius, kIconRadius);
        top += kIcon + kIconGap;
        p.drawRoundedRect(QRectF(QPointF(cx - kBar.width() / 2, top), kBar), kBar.height() / 2, kBar.height() / 2);
        top += kBar.height() + kBarGap;
        p.drawRoundedRect(QRectF(QPointF(cx - kShortBar.width() / 2, top), kShortBar), kShortBar.height() / 2,
                          kShortBar.height() / 2);
    }
}

// --- fade-in -----------------------------------------------------------------------

void DappFadeIn::apply(QWidget *widget, int ms)
{
    // With animations off no effect is installed, so the widget is simply visible.
    if (!widget || !ThemeLook::animationsEnabled())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Transparent at once, so the widget does not flash at full opacity before the timer fires.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    // The widget owns the effect and deletes it when another one is set, so the callbacks hold a
    // guarded pointer.
    QPointer<QGraphicsOpacityEffect> guard(effect);
    // After the first frame in which it is shown.
    QTimer::singleShot(0, widget, [guard, widget, ms] {
        if (!guard)
            return;
        auto *anim = new QPropertyAnimation(guard, "opacity", widget);
        anim->setDuration(ms);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(anim, &QAbstractAnimation::finished, widget, [widget, guard] {
            // Removes the effect once it has done its work, but only if it is still the one
            // installed here.
            if (guard && widget->graphicsEffect() == guard)
                widget->setGraphicsEffect(nullptr);
        });
        ThemeLook::animate(anim);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// --- primary button ----------------------------------------------------------------

AppButton *dappPrimaryButton(const QString &labelKey, int height, QWidget *parent)
{
    // The key is captured by value because the lookup may run after the caller's string is gone.
    auto *button = new AppButton(Web3Style::CenterKit::kPrimary, [labelKey] { return AppStrings::s(labelKey); },
                                 parent);
    button->setObjectName(QStringLiteral("gradientButton"));
    button->setMinimumExtent(QSize(0, height));
    button->setFixedHeight(height);
    return button;
}
