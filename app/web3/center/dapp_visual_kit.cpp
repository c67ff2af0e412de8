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
    return std::clamp(windowWidth / 110, 4, 12);
}

QString DappGridRules::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void DappPaint::glyph(QPainter &p, const QRectF &box, const QString &name, QRgb color)
{
    AppIcons::paintNamed(p, box, name, QColor::fromRgba(color));
}

void DappPaint::placeholderIcon(QPainter &p, const QRectF &box, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(DappTheme::color(DappTheme::divider()), 1));
    p.setBrush(DappTheme::color(DappTheme::panel()));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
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
    p.drawRoundedRect(box, radius, radius);
    const qreal g = box.width() / 2;
    glyph(p, QRectF(box.center().x() - g / 2, box.center().y() - g / 2, g, g), QStringLiteral("apps"),
          DappTheme::iconFallbackFg());
    p.restore();
}

void DappPaint::softShadow(QPainter &p, const QRectF &card, qreal radius)
{
    paintCardShadow(p, card, radius, DappTheme::color(DappTheme::cardShadow()), 12, 4);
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
    const QWidget *w = window();
    return DappGridRules::columns(w ? w->width() : width());
}

int DappResultsSkeleton::heightForWidth(int width) const
{
    const int cols = columns();
    const qreal cell = (width - 4.0 * (cols - 1)) / cols;
    return int(2 * cell / 0.84 + 4);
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
    const int cols = columns();
    const qreal cellW = (width() - 4.0 * (cols - 1)) / cols;
    const qreal cellH = cellW / 0.84;
    for (int i = 0; i < cols * 2; ++i) {
        const qreal x = (i % cols) * (cellW + 4);
        const qreal y = (i / cols) * (cellH + 4);
        const qreal cx = x + cellW / 2;
        qreal top = y + std::max<qreal>(0, (cellH - 52 - 8 - 10 - 4 - 8) / 2);
        p.drawRoundedRect(QRectF(cx - 26, top, 52, 52), 14, 14);
        top += 52 + 8;
        p.drawRoundedRect(QRectF(cx - 24, top, 48, 10), 5, 5);
        top += 10 + 4;
        p.drawRoundedRect(QRectF(cx - 18, top, 36, 8), 4, 4);
    }
}

// --- fade-in -----------------------------------------------------------------------

void DappFadeIn::apply(QWidget *widget, int ms)
{
    if (!widget || !ThemeLook::animationsEnabled())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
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
    AppButton::Style style;
    style.fill = &DappTheme::buttonFill;
    style.hoverFill = &DappTheme::buttonHover;
    style.pressedFill = &DappTheme::buttonPressed;
    style.disabledFill = &DappTheme::buttonIdle;
    style.disabledOpacity = 0.5;
    style.foreground = &DappTheme::onFill;
    style.radius = 8;
    style.textSize = 15;
    style.weight = 600;
    auto *button = new AppButton(style, [labelKey] { return AppStrings::s(labelKey); }, parent);
    button->setObjectName(QStringLiteral("gradientButton"));
    button->setMinimumExtent(QSize(0, height));
    button->setFixedHeight(height);
    return button;
}
