#include "app/ui/app_button.h"

#include "app/ui/app_icons.h"

#include <QPainter>

namespace {

AppButton::Style kindStyle(AppButton::Kind kind)
{
    AppButton::Style style;
    if (kind == AppButton::Kind::Filled) {
        style.fill = &AppTheme::filledButtonBg;
        style.foreground = fixedColor(0xFFFFFFFF);
    } else {
        style.foreground = &AppTheme::textButtonFg;
    }
    return style;
}

} // namespace

AppButton::AppButton(Kind kind, AppLabel::TextSource label, QWidget *parent)
    : AppButton(kindStyle(kind), std::move(label), parent)
{
}

AppButton::AppButton(Style style, AppLabel::TextSource label, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
    , m_label(std::move(label))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The widget's font is the label's (tools that read the widget see what is painted).
    setFont(ThemeLook::font(m_style.textSize, m_style.weight));
    ThemeLook::follow(this, [this] { restyle(); });
}

void AppButton::restyle()
{
    setFont(ThemeLook::font(m_style.textSize, m_style.weight));
    updateGeometry();
    update();
}

void AppButton::setStyle(Style style)
{
    m_style = std::move(style);
    restyle();
}

void AppButton::setForeground(ColorRef color)
{
    m_style.foreground = std::move(color);
    update();
}

void AppButton::setBackground(ColorRef color)
{
    m_style.fill = std::move(color);
    update();
}

void AppButton::setDisabledBackground(ColorRef color)
{
    m_style.disabledFill = std::move(color);
    update();
}

void AppButton::setBorder(ColorRef color)
{
    m_style.border = std::move(color);
    update();
}

void AppButton::setIcon(uint codePoint, int size)
{
    m_icon = codePoint;
    m_iconSize = size;
    updateGeometry();
    update();
}

void AppButton::setTextWeight(int weight)
{
    m_style.weight = weight;
    restyle();
}

void AppButton::setTextSize(qreal size)
{
    m_style.textSize = size;
    restyle();
}

void AppButton::setMinimumExtent(QSize size)
{
    m_minimum = size;
    updateGeometry();
}

void AppButton::setHorizontalPadding(int padding)
{
    m_padding = padding;
    updateGeometry();
}

void AppButton::setLabel(AppLabel::TextSource label)
{
    m_label = std::move(label);
    updateGeometry();
    update();
}

void AppButton::setBusy(bool busy)
{
    m_busy = busy;
    updateGeometry();
    update();
}

QString AppButton::labelText() const
{
    return m_label ? m_label() : QString();
}

QRect AppButton::boxRect() const
{
    return rect().marginsRemoved(m_style.margins);
}

QSize AppButton::sizeHint() const
{
    const QFontMetrics fm(ThemeLook::font(m_style.textSize, m_style.weight));
    int w = fm.horizontalAdvance(labelText()) + 2 * m_padding;
    if (m_icon || m_busy)
        w += m_iconSize + 8;
    const QMargins &m = m_style.margins;
    return {std::max(w, m_minimum.width()) + m.left() + m.right(),
            std::max(fm.height() + 16, m_minimum.height()) + m.top() + m.bottom()};
}

void AppButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool filled = bool(m_style.fill);
    const bool enabled = isEnabled();
    if (!enabled && !m_style.disabledFill)
        p.setOpacity(filled ? 0.45 : 0.6);
    const QColor fg = ThemeLook::color(m_style.foreground);
    const QRectF box = boxRect();
    const qreal radius = std::min(m_style.radius, std::min(box.width(), box.height()) / 2);
    const QRectF outline = m_style.border ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box;
    p.setPen(m_style.border ? QPen(ThemeLook::color(m_style.border), 1) : QPen(Qt::NoPen));
    if (filled || !enabled) {
        QColor bg = !enabled && m_style.disabledFill ? ThemeLook::color(m_style.disabledFill)
                    : filled                         ? ThemeLook::color(m_style.fill)
                                                     : QColor(Qt::transparent);
        if (enabled && isDown())
            bg = bg.darker(108);
        else if (enabled && m_hovered)
            bg = bg.lighter(108);
        p.setBrush(bg);
        p.drawRoundedRect(outline, radius, radius);
    } else {
        QColor wash = fg;
        wash.setAlphaF((m_hovered || isDown()) ? (isDown() ? 0.12 : 0.08) : 0.0);
        p.setBrush(wash);
        p.drawRoundedRect(outline, radius, radius);
    }
    const QFont font = ThemeLook::font(m_style.textSize, m_style.weight);
    const QFontMetrics fm(font);
    const QString text = labelText();
    const int textWidth = fm.horizontalAdvance(text);
    const bool lead = m_icon || m_busy;
    const int content = textWidth + (lead ? m_iconSize + 8 : 0);
    qreal x = box.center().x() - content / 2.0;
    if (lead) {
        const QRectF iconBox(x, box.center().y() - m_iconSize / 2.0, m_iconSize, m_iconSize);
        if (m_busy) {
            QPen pen(fg, 2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawArc(iconBox.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
        } else {
            AppIcons::paint(p, iconBox, m_icon, fg);
        }
        x += m_iconSize + 8;
    }
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}
