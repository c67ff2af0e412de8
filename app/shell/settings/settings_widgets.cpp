#include "app/shell/settings/settings_widgets.h"

#include "app/ui/app_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SettingsSection::SettingsSection(uint icon, const QString &titleKey, QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(4, 0, 0, 8);
    heading->setSpacing(4);
    heading->addWidget(new AppIconView(icon, 14, &AppTheme::textSecondary, this), 0, Qt::AlignVCenter);
    heading->addWidget(AppLabel::key(titleKey, TextLook{12, 600, &AppTheme::textSecondary, 0, 0.4}, this), 1);
    column->addLayout(heading);
    auto *card = new SettingsCard(this);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->addWidget(child);
    column->addWidget(card);
}

SettingsCard::SettingsCard(QWidget *parent)
    : QWidget(parent)
{
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = fullyRounded ? box.height() / 2 : radius;
    p.setPen(border ? QPen(ThemeLook::color(border), 1) : Qt::NoPen);
    p.setBrush(ThemeLook::color(background));
    p.drawRoundedRect(box, r, r);
}

ChoiceCard::ChoiceCard(std::function<bool()> selected, std::function<void()> onTap, int contentHeight,
                       Content content, QWidget *parent)
    : AppTapArea(parent)
    , m_selected(std::move(selected))
    , m_contentHeight(contentHeight)
    , m_content(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    setFixedHeight(sizeHint().height());
    ThemeLook::follow(this, [this] { update(); });
}

QSize ChoiceCard::sizeHint() const
{
    return {120, m_contentHeight + 24};
}

void ChoiceCard::paintContent(QPainter &p)
{
    const bool selected = isSelected();
    QColor accent = QColor::fromRgba(AppTheme::accent());
    QColor fill;
    if (selected) {
        fill = accent;
        fill.setAlphaF(0.10);
    } else {
        fill = QColor::fromRgba(hoverLevel() > 0.5 ? AppTheme::listRowHover() : AppTheme::pageGray());
    }
    const qreal borderWidth = selected ? 1.4 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setPen(QPen(selected ? accent : QColor::fromRgba(AppTheme::cardBorder()), borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    if (m_content)
        m_content(p, QRectF(rect()).adjusted(8, 12, -8, -12), selected);
}

namespace {

void previewPane(QPainter &p, const QRectF &box, QRgb accent, QRgb line, QRgb background)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(background));
    p.drawRect(box);
    const QRectF inner = box.adjusted(6, 6, -6, -6);
    p.setBrush(QColor::fromRgba(accent));
    p.drawRoundedRect(QRectF(inner.left(), inner.top(), 18, 3), 1.5, 1.5);
    QColor lineColor = QColor::fromRgba(line);
    p.setBrush(lineColor);
    p.drawRoundedRect(QRectF(inner.left(), inner.top() + 3 + 6, inner.width(), 6), 3, 3);
    lineColor.setAlphaF(0.7);
    p.setBrush(lineColor);
    p.drawRoundedRect(QRectF(inner.left(), inner.top() + 3 + 6 + 6 + 4, 28, 6), 3, 3);
    p.restore();
}

} // namespace

void paintThemePreview(QPainter &p, const QRectF &box, const QString &mode)
{
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, 4, 4);
    p.setClipPath(clip);
    if (mode == u"light") {
        previewPane(p, box, 0xFF007AFF, 0xFFE4E4E8, 0xFFF7F7F8);
    } else if (mode == u"dark") {
        previewPane(p, box, 0xFF7C3AED, 0xFF2A2A36, 0xFF16161F);
    } else {
        const QRectF left(box.left(), box.top(), box.width() / 2, box.height());
        previewPane(p, left, 0xFF007AFF, 0xFFE4E4E8, 0xFFF7F7F8);
        previewPane(p, left.translated(box.width() / 2, 0), 0xFF7C3AED, 0xFF2A2A36, 0xFF16161F);
    }
    p.restore();
}
