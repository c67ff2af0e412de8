#pragma once

// The popup menu and the popup surface (the card the menu, the emoji panel and
// the @-member panel sit on).

#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

struct AppPopupItem
{
    QString key;   // returned when chosen
    QString label; // shown as given
    uint icon = 0; // design code point, 0 for none
    bool danger = false;
    QString iconName; // a Material icon by name, used when `icon` is 0
};

// Soft shadow under a rounded card: `blur` pixels wide, moved `dy` down.
void paintCardShadow(QPainter &painter, const QRectF &card, qreal radius, QColor color, qreal blur, qreal dy);

// The popup card: white / #1C1C1C, a 1-px border (#E6E6E6 light, cardBorder
// dark), radius 6 with the content clipped, two soft shadows. At most 320
// wide (or the given width) and `maxHeight` high. The widget is larger than
// the card by its shadow margins (contentsMargins()).
class AppPopupSurface : public QWidget
{
    Q_OBJECT
public:
    AppPopupSurface(QWidget *child, int width = 0, int maxHeight = 0, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // The card inside the widget.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
};

// The menu card of showAppPopupMenu: rows of 32 high, 136..220 wide.
class AppPopupMenu : public QWidget
{
    Q_OBJECT
public:
    // Null when `items` is empty (nothing is shown).
    static AppPopupMenu *open(QWidget *context, QPoint globalPosition, QList<AppPopupItem> items);

    AppPopupMenu(QList<AppPopupItem> items, QWidget *parent = nullptr);

    const QList<AppPopupItem> &items() const { return m_items; }
    // The row of item `index` in this widget's coordinates.
    QRect itemRect(int index) const;
    // The label of item `index` as drawn: whole when the card has room for it.
    QString shownLabel(int index) const;
    AppOverlay *overlay() const { return m_overlay; }
    void choose(int index);

    QSize sizeHint() const override;

signals:
    // The chosen key, or "" with chosen == false when dismissed.
    void finished(bool chosen, const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void end(bool chosen, const QString &key);
    int rowAt(QPoint pos) const;
    QRect textRect(int index) const;

    QList<AppPopupItem> m_items;
    QPointer<AppOverlay> m_overlay;
    int m_hover = -1;
    bool m_done = false;
};

// The chosen item's key, or none (no items, dismissed).
QCoro::Task<std::optional<QString>> showAppPopupMenu(QWidget *context, QPoint globalPosition,
                                                     QList<AppPopupItem> items);

// Whether `windowPoint` (in the coordinates of the window of `context`) lies
// inside the widget named `key` of that window; false when it is not shown.
bool popupContainsGlobal(QWidget *context, const QString &key, QPoint windowPoint);
