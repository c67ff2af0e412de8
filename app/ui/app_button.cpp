#include "app/ui/app_button.h"

#include "app/ui/app_icons.h"

#include <QPainter>

AppButton::AppButton(Kind kind, AppLabel::TextSource label, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_label(std::move(label))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_foreground = kind == Kind::Filled ? fixedColor(0xFFFFFFFF) : ColorRef(&AppTheme::textButtonFg);
    m_background = &AppTheme::filledButtonBg;
    // The widget's font is the label's (tools that read the widget see what is painted).
    setFont(ThemeLook::font(m_textSize, m_weight));
    ThemeLook::follow(this, [this] {
        setFont(ThemeLook::font(m_textSize, m_weight));
        updateGeometry();
        update();
    });
}

void AppButton::setForeground(ColorRef color)
{
    m_foreground = std::move(color);
    update();
}

void AppButton::setBackground(ColorRef color)
{
    m_background = std::move(color);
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
    m_weight = weight;
    setFont(ThemeLook::font(m_textSize, m_weight));
    updateGeometry();
    update();
}

void AppButton::setTextSize(qreal size)
{
    m_textSize = size;
    setFont(ThemeLook::font(m_textSize, m_weight));
    updateGeometry();
    update();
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

QSize AppButton::sizeHint() const
{
    const QFontMetrics fm(ThemeLook::font(m_textSize, m_weight));
    int w = fm.horizontalAdvance(labelText()) + 2 * m_padding;
    if (m_icon || m_busy)
        w += m_iconSize + 8;
    return {std::max(w, m_minimum.width()), std::max(fm.height() + 16, m_minimum.height())};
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
    if (!isEnabled())
        p.setOpacity(m_kind == Kind::Filled ? 0.45 : 0.6);
    const QColor fg = ThemeLook::color(m_foreground);
    const QRectF box = rect();
    if (m_kind == Kind::Filled) {
        p.setPen(Qt::NoPen);
        QColor bg = ThemeLook::color(m_background);
        if (m_hovered && isEnabled())
            bg = bg.lighter(108);
        p.setBrush(bg);
        p.drawRoundedRect(box, 8, 8);
    } else if ((m_hovered || isDown()) && isEnabled()) {
        QColor wash = fg;
        wash.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(box, 8, 8);
    }
    const QFont font = ThemeLook::font(m_textSize, m_weight);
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
    p.drawText(QRectF(x, 0, textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}
