#pragma once

// Small painted pieces of the asset views: a round icon button (the kit's), the dashboard's action chip and node indicator, and a row of
// widgets that wraps to the next line when it runs out of width.

#include "app/ui/app_icon_button.h"
#include "app/ui/app_tap_area.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace qv::wallet {

// A Material icon button (size x size box, icon inside) on a hover circle of
// the icon colour at 10 %; `color` returns the icon colour when painting.
AppIconButton *assetIconButton(const QString &icon, int box, int iconSize, ColorRole color, QWidget *parent = nullptr);

// An action chip of the dashboard: icon and label on a rounded fill whose
// hover colour fades in 160 ms.
class AssetActionChip : public AppTapArea
{
    Q_OBJECT
public:
    AssetActionChip(QString icon, QString labelKey, QWidget *parent = nullptr);
    QString labelText() const;
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString m_icon;
    QString m_labelKey;
};

// The dashboard's node indicator: an 8 x 8 dot and a 12-px label on a pill
// that shows the row hover under the pointer.
class NodeDot : public AppTapArea
{
    Q_OBJECT
public:
    explicit NodeDot(QWidget *parent = nullptr);
    void setState(QColor color, QString label);
    QColor dotColor() const { return m_color; }
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QColor m_color;
    QString m_label;
};

// Children in rows of `spacing`, wrapping at the widget's width; hidden
// children take no space.
class WrapRow : public QWidget
{
    Q_OBJECT
public:
    explicit WrapRow(int spacing, QWidget *parent = nullptr);
    void addItem(QWidget *item);
    // Places the children again (after one was shown or hidden).
    void relayout()
    {
        place(width(), true);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int place(int width, bool apply);
    int m_spacing;
    QList<QWidget *> m_items;
};

} // namespace qv::wallet
