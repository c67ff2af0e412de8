#pragma once

// The left navigation rail: a 68-wide column on navRailBg with a 1-px right
// border; from the top a 48-high drag area, the header (the user's avatar),
// 20 of space, the entries (each followed by 8), a drag area filling the free
// height, the footer, 16 of space.

#include "app/ui/app_label.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QVariantAnimation;

struct NavRailItem
{
    uint icon = 0;
    uint activeIcon = 0; // shown when selected
    AppLabel::TextSource label;
    int badge = 0; // 0: none
};

// One entry: 58 wide, icon 24, 4 of space, label 11; background and colours
// by selection and hover (animated 120 ms); a red badge pill when badge > 0.
class NavRailEntry : public QWidget
{
    Q_OBJECT
public:
    NavRailEntry(NavRailItem item, QWidget *parent = nullptr);

    // "" for 0 (none), the number up to 99, "99+" above.
    static QString badgeText(int badge);

    void setItem(NavRailItem item);
    const NavRailItem &item() const { return m_item; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    // The badge pill as drawn (empty without a badge).
    QRectF badgeRect() const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF iconRect() const;
    void fadeTo(qreal target);

    NavRailItem m_item;
    bool m_selected = false;
    bool m_hovered = false;
    qreal m_wash = 0; // 0 none, 1 hover, 2 selected, animated between
    QVariantAnimation *m_fade;
};

class AppNavRail : public QWidget
{
    Q_OBJECT
public:
    using OnSelect = std::function<void(int)>;

    AppNavRail(QList<NavRailItem> items, int selectedIndex, OnSelect onSelect, QWidget *header = nullptr,
               QWidget *footer = nullptr, QWidget *parent = nullptr);

    void setItems(QList<NavRailItem> items);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    // Updates one entry's badge.
    void setBadge(int index, int badge);
    NavRailEntry *entry(int index) const { return m_entries.value(index); }
    int count() const { return int(m_entries.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild(QList<NavRailItem> items);

    QVBoxLayout *m_entryBox;
    QList<NavRailEntry *> m_entries;
    int m_selected;
    OnSelect m_onSelect;
};
