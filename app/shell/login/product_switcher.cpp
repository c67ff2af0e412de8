/*
 * Draws a two-option switch on one clickable widget and reports which option the user chose. A
 * click does not change the selection itself: activate() hands the chosen provider to the
 * callback, and the segment moves when setProvider() is called. That method changes m_provider at
 * once and lets the animation bring m_position after it. Painting, hit testing and hover share
 * optionRect() and the order in option(), so an index means the same option in each of them.
 */
#include "app/shell/login/product_switcher.h"

#include "app/shell/login/login_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/theme_look.h"
#include "app/shell/login/login_page_rules.h"
#include "app/shell/login/login_page_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

struct Option
{
    const QString &provider;
    const char *label;
    const char *caption;
    QRgb (*selected)();
};

const Option &option(int index)
{
    // The order matters: m_position, m_hovered and the keyboard choice in activate() take
    // "halvento" as 0 and "quorvex" as 1. `selected` is a function called while painting, so the
    // tone is read afresh each time.
    static const Option options[] = {
        {kProviderHalvento, "login.providerHalvento", "login.captionQvlife", &LoginTone::halventoSelected},
        {kProviderQuorvex, "login.providerQuorvex", "login.captionQuorvex", &LoginTone::accent},
    };
    return options[index];
}

} // namespace

// `provider` is moved from, so the start position reads m_provider, which must stay declared
// before m_position. Any provider but "quorvex" starts at 0.
ProductSwitcher::ProductSwitcher(QString provider, OnChanged onChanged, QWidget *parent)
    : AppTapArea(parent)
    , m_provider(std::move(provider))
    , m_onChanged(std::move(onChanged))
    , m_position(m_provider == kProviderQuorvex ? 1 : 0)
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("login-provider-switcher"));
    setAccessibleName(AppStrings::s(QStringLiteral("login.providerSwitcher")));
    setFixedHeight(ShellStyle::Login::kSwitcherHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, &ProductSwitcher::activate);
    m_slide->setDuration(320);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    m_slide->setEasingCurve(curve);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
    ThemeLook::follow(this, [this] {
        setAccessibleName(AppStrings::s(QStringLiteral("login.providerSwitcher")));
        update();
    });
}

void ProductSwitcher::setProvider(const QString &provider, bool animate)
{
    if (provider == m_provider)
        return;
    m_provider = provider;
    const qreal target = provider == kProviderQuorvex ? 1 : 0;
    m_slide->stop();
    if (animate && !m_reduceMotion) {
        // Starts from where the segment is now: a slide to 1 interrupted at 0.4 goes back from 0.4
        // instead of jumping.
        m_slide->setStartValue(m_position);
        m_slide->setEndValue(target);
        ThemeLook::animate(m_slide);
    } else {
        m_position = target;
    }
    update();
}

QRectF ProductSwitcher::optionRect(int index) const
{
    const qreal inner = width() - 8.0;
    // A 4-pixel margin all round and two equal halves: 400 by 84 gives x from 4 to 200 and from
    // 200 to 396, each 76 high.
    return QRectF(4 + index * inner / 2, 4, inner / 2, height() - 8.0);
}

QString ProductSwitcher::providerAt(const QPointF &point) const
{
    for (int i = 0; i < 2; ++i) {
        // The halves touch and QRectF::contains() counts the edge, so a point on the shared line
        // goes to index 0. The empty result stands for the outer margin.
        if (optionRect(i).contains(point))
            return option(i).provider;
    }
    return {};
}

void ProductSwitcher::mousePressEvent(QMouseEvent *event)
{
    // clicked() carries no position, so the press is kept for activate().
    m_pressAt = event->position();
    AppTapArea::mousePressEvent(event);
}

void ProductSwitcher::activate()
{
    // Taking the point out clears it, so one press serves one click at most. Without a point the
    // other option is chosen: with "quorvex" selected that is index 0.
    const std::optional<QPointF> at = std::exchange(m_pressAt, std::nullopt);
    const QString chosen = at ? providerAt(*at) : option(m_provider == kProviderQuorvex ? 0 : 1).provider;
    // A press in the margin gives an empty name and reports nothing; one on the option already
    // selected is still reported.
    if (!chosen.isEmpty() && m_onChanged)
        m_onChanged(chosen);
}

void ProductSwitcher::mouseMoveEvent(QMouseEvent *event)
{
    const QString at = providerAt(event->position());
    const int hovered = at.isEmpty() ? -1 : (at == kProviderQuorvex ? 1 : 0);
    setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints when the option under the pointer changes, not on each movement.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
    AppTapArea::mouseMoveEvent(event);
}

void ProductSwitcher::leaveEvent(QEvent *event)
{
    m_hovered = -1;
    update();
    AppTapArea::leaveEvent(event);
}

void ProductSwitcher::paintContent(QPainter &p)
{
    p.setPen(QPen(QColor::fromRgba(LoginTone::border()), 1));
    p.setBrush(QColor::fromRgba(LoginTone::segmentTrack()));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    QRectF segment = optionRect(0);
    // m_position counts in option widths: at 0.5 and a width of 400 the segment sits 98 pixels to
    // the right, halfway.
    segment.translate(m_position * segment.width(), 0);
    p.setBrush(QColor::fromRgba(LoginTone::raised()));
    p.drawRoundedRect(segment.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    for (int i = 0; i < 2; ++i) {
        const Option &o = option(i);
        const QRectF box = optionRect(i);
        const bool selected = o.provider == m_provider;
        // Drawn after the segment, which may still be sliding under this option, and before the
        // text so that it stays readable.
        if (m_hovered == i && !selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(LoginTone::hoverFill()));
            p.drawRoundedRect(box, 8, 8);
        }
        const QFont labelFont = ShellStyle::Login::kSwitcherLabel.font();
        const QFont captionFont = ShellStyle::Login::kSwitcherCaption.font();
        const qreal labelHeight = QFontMetricsF(labelFont).height();
        const qreal captionHeight = QFontMetricsF(captionFont).height();
        // Centres label, a gap of 4 and caption as one block: heights of 20 and 15 make 39, so in
        // a box centred at 42 the label starts at 22.5.
        const qreal top = box.center().y() - (labelHeight + 4 + captionHeight) / 2;
        const QRectF text = box.adjusted(12, 0, -12, 0);
        p.setFont(labelFont);
        p.setPen(selected ? QColor::fromRgba(o.selected()) : QColor::fromRgba(LoginTone::textMuted()));
        const QString label = QFontMetricsF(labelFont).elidedText(AppStrings::s(QString::fromLatin1(o.label)),
                                                                  Qt::ElideRight, text.width());
        p.drawText(QRectF(text.left(), top, text.width(), labelHeight), Qt::AlignCenter, label);
        p.setFont(captionFont);
        p.setPen(selected ? LoginLook::withAlpha(o.selected(), 0.78) : QColor::fromRgba(LoginTone::textMuted()));
        const QString caption = QFontMetricsF(captionFont).elidedText(AppStrings::s(QString::fromLatin1(o.caption)),
                                                                      Qt::ElideRight, text.width());
        p.drawText(QRectF(text.left(), top + labelHeight + 4, text.width(), captionHeight), Qt::AlignCenter, caption);
    }
}
