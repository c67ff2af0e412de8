#include "app/web3/center/dapp_visual_kit.h"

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

// --- gradient button ---------------------------------------------------------------

GradientButton::GradientButton(QString label, QWidget *parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_spinner(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("gradientButton"));
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_spin = v.toReal();
        update();
    });
    ThemeLook::follow(this, [this] { update(); });
    sync();
}

void GradientButton::setIconName(const QString &name)
{
    m_icon = name;
    update();
}

void GradientButton::setLoading(bool loading)
{
    m_loading = loading;
    sync();
}

void GradientButton::setButtonHeight(int height)
{
    m_height = height;
    updateGeometry();
}

void GradientButton::setActionAvailable(bool available)
{
    m_available = available;
    sync();
}

void GradientButton::sync()
{
    setEnabled(isActive());
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_loading && ThemeLook::animationsEnabled())
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

QRgb GradientButton::currentFill() const
{
    if (!isActive())
        return DappTheme::buttonIdle();
    if (isDown())
        return DappTheme::buttonPressed();
    if (m_hovered)
        return DappTheme::buttonHover();
    return DappTheme::buttonFill();
}

QSize GradientButton::sizeHint() const
{
    const QFontMetrics fm(ThemeLook::font(15, 600));
    return {fm.horizontalAdvance(m_label) + 32 + (m_icon.isEmpty() && !m_loading ? 0 : 26), m_height};
}

void GradientButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GradientButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(currentFill()));
    p.drawRoundedRect(rect(), 8, 8);
    const QFont font = ThemeLook::font(15, 600);
    const QFontMetrics fm(font);
    const bool lead = m_loading || !m_icon.isEmpty();
    const int leadW = lead ? 18 + 8 : 0;
    const QString text = fm.elidedText(m_label, Qt::ElideRight, std::max(0, width() - 32 - leadW));
    const int total = leadW + fm.horizontalAdvance(text);
    qreal x = (width() - total) / 2.0;
    const qreal cy = height() / 2.0;
    if (m_loading) {
        AppSpinner::paintRing(p, QRectF(x + 1, cy - 8, 16, 16), m_spin - 180, DappTheme::color(DappTheme::onFill()), 2);
    } else if (!m_icon.isEmpty()) {
        DappPaint::glyph(p, QRectF(x, cy - 9, 18, 18), m_icon, DappTheme::onFill());
    }
    x += leadW;
    p.setFont(font);
    p.setPen(DappTheme::color(DappTheme::onFill()));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}
