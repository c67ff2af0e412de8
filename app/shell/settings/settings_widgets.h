#pragma once

// The building blocks of the settings page.

#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

// A titled section: a heading (icon and title) over a full-width card holding
// `child`. Looks: settings_style.h.
class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    SettingsSection(uint icon, const QString &titleKey, QWidget *child, QWidget *parent = nullptr);
};

// A rounded card of the settings page (surface with a hairline cardBorder, or
// the given colours and radius), laid out with a box layout inside.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsCard(QWidget *parent = nullptr);
    ColorRef background = &AppTheme::surface;
    ColorRef border = &AppTheme::cardBorder;
    qreal radius = 12;
    bool fullyRounded = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A selectable card: a tint of the accent with a stronger accent border when
// selected, listRowHover when hovered, else pageGray with a hairline
// cardBorder; hand pointer; a click calls onTap. The content is painted by
// `content` into the rectangle inside its padding.
class ChoiceCard : public AppTapArea
{
    Q_OBJECT
    // Whether it shows as chosen (assistive tools and the flow tests read it).
    Q_PROPERTY(bool checked READ isSelected)
public:
    using Content = std::function<void(QPainter &, const QRectF &, bool selected)>;

    ChoiceCard(std::function<bool()> selected, std::function<void()> onTap, int contentHeight, Content content,
               QWidget *parent = nullptr);

    bool isSelected() const { return m_selected && m_selected(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void paintContent(QPainter &p) override;

private:
    std::function<bool()> m_selected;
    int m_contentHeight;
    Content m_content;
};

// The preview pane of a theme choice.
void paintThemePreview(QPainter &p, const QRectF &box, const QString &mode);
