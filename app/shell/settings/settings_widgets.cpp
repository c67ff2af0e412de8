/*
 * Builds and paints the settings page's titled sections, cards, choice cards and theme previews. A
 * section only arranges widgets in layouts, while the cards look their colours up at paint time,
 * so a repaint is enough to show a changed theme. A choice card stores no selected state: it asks
 * the caller's function when it paints and passes the answer on to the caller's content painter.
 */
#include "app/shell/settings/settings_widgets.h"

#include "app/shell/settings/settings_style.h"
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
    using namespace ShellStyle::Settings;
    heading->setContentsMargins(kHeadingPadding);
    heading->setSpacing(kHeadingSpacing);
    heading->addWidget(new AppIconView(icon, kHeadingIcon, &AppTheme::textSecondary, this), 0, Qt::AlignVCenter);
    heading->addWidget(AppLabel::key(titleKey, kHeading, this), 1);
    column->addLayout(heading);
    auto *card = new SettingsCard(this);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(kSectionPadding);
    // The card's layout reparents the child to the card, so the section owns it from here on.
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
    // Half a pixel inward on each side puts the 1-pixel stroke on whole pixels: a widget 40 high
    // gives a box from 0.5 to 39.5, and with fullyRounded a radius of 19.5.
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
    // The height is fixed once, from m_contentHeight plus the vertical padding; only the width is
    // left to the layout.
    setFixedHeight(sizeHint().height());
    ThemeLook::follow(this, [this] { update(); });
}

QSize ChoiceCard::sizeHint() const
{
    const QMarginsF padding = ShellStyle::Settings::kChoicePadding;
    return {ShellStyle::Settings::kChoiceMinWidth, m_contentHeight + int(padding.top() + padding.bottom())};
}

void ChoiceCard::paintContent(QPainter &p)
{
    const bool selected = isSelected();
    QColor accent = QColor::fromRgba(AppTheme::accent());
    QColor fill;
    if (selected) {
        fill = accent;
        fill.setAlphaF(ShellStyle::Settings::kChoiceTint);
    } else {
        fill = QColor::fromRgba(hoverLevel() > 0.5 ? AppTheme::listRowHover() : AppTheme::pageGray());
    }
    using namespace ShellStyle::Settings;
    const qreal borderWidth = selected ? kChoiceChosenBorder : kChoiceBorder;
    // The pen is centred on the outline, so a 2-pixel border insets the box by 1 to stay inside
    // the widget. The content rectangle starts from the full rect instead, so content does not
    // shift when selection changes the border width.
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setPen(QPen(selected ? accent : QColor::fromRgba(AppTheme::cardBorder()), borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(box, kChoiceRadius, kChoiceRadius);
    if (m_content)
        m_content(p, QRectF(rect()).marginsRemoved(kChoicePadding), selected);
}

namespace {

void previewPane(QPainter &p, const QRectF &box, const ShellStyle::Settings::ThemePreview &colours)
{
    using namespace ShellStyle::Settings;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colours.background));
    p.drawRect(box);
    const QRectF inner = box.adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset);
    p.setBrush(QColor::fromRgba(colours.accent));
    const qreal barRadius = kPreviewBar.height() / 2;
    p.drawRoundedRect(QRectF(inner.topLeft(), kPreviewBar), barRadius, barRadius);
    QColor lineColor = QColor::fromRgba(colours.line);
    p.setBrush(lineColor);
    const qreal lineRadius = kPreviewLine / 2;
    const qreal firstLine = inner.top() + kPreviewBar.height() + kPreviewLine;
    p.drawRoundedRect(QRectF(inner.left(), firstLine, inner.width(), kPreviewLine), lineRadius, lineRadius);
    lineColor.setAlphaF(kPreviewShortAlpha);
    p.setBrush(lineColor);
    p.drawRoundedRect(QRectF(inner.left(), firstLine + kPreviewLine + kPreviewLineGap, kPreviewShortLine, kPreviewLine),
                      lineRadius, lineRadius);
    p.restore();
}

} // namespace

void paintThemePreview(QPainter &p, const QRectF &box, const QString &mode)
{
    p.save();
    QPainterPath clip;
    using namespace ShellStyle::Settings;
    // The panes are plain rectangles; the clip rounds the outer corners only, so the seam between
    // two halves stays straight.
    clip.addRoundedRect(box, kPreviewRadius, kPreviewRadius);
    p.setClipPath(clip);
    if (mode == u"light") {
        previewPane(p, box, kLightPreview);
    } else if (mode == u"dark") {
        previewPane(p, box, kDarkPreview);
    } else {
        // Any mode but the two names above shows both looks: a box 120 wide is light from 0 to 60
        // and dark from 60 to 120.
        const QRectF left(box.left(), box.top(), box.width() / 2, box.height());
        previewPane(p, left, kLightPreview);
        previewPane(p, left.translated(box.width() / 2, 0), kDarkPreview);
    }
    p.restore();
}
