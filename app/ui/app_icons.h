#pragma once

// Icons by the design's code points. The design numbers its Material icons
// after another font than Google's; icon_table.json maps each code point once
// to the Material icon name of the same meaning, and the icon is drawn by that
// name (a ligature) from Debian's Material Icons font
// (fonts-material-design-icons-iconfont).
//
// Main thread (fonts).

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/ui/theme_look.h"

class QPainter;

namespace AppIcons {

// The Material icon name of a design code point, "" when the table has none.
QString name(uint codePoint);
// Every code point of the table.
QList<uint> codePoints();

// The family of the icon font ("Material Icons"), loaded on first use.
QString fontFamily();
// The icon font at `pixelSize` (icons do not follow the text scale).
QFont font(qreal pixelSize);

// Draws the icon centred in `box` at the box's smaller side. `mirrored` flips
// it horizontally (icons that follow a right-to-left layout). An unknown code
// point draws nothing.
void paint(QPainter &painter, const QRectF &box, uint codePoint, const QColor &color, bool mirrored = false);
void paintNamed(QPainter &painter, const QRectF &box, const QString &name, const QColor &color,
                bool mirrored = false);

// The icon as a square picture of `size` logical pixels.
QPixmap pixmap(uint codePoint, int size, const QColor &color, qreal devicePixelRatio = 1.0);
// The same for a Material icon name.
QPixmap namedPixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 2.0);

} // namespace AppIcons

// A widget showing one icon at a fixed size, repainted with the theme: by the
// design's code point, or by Material icon name.
class AppIconView : public QWidget
{
    Q_OBJECT
public:
    AppIconView(uint codePoint, int size, ColorRef color, QWidget *parent = nullptr);
    AppIconView(QString name, int size, QColor color, QWidget *parent = nullptr);

    void setCodePoint(uint codePoint);
    // Shows the Material icon `name` in `color`.
    void setIcon(const QString &name, const QColor &color);
    uint codePoint() const { return m_codePoint; }
    void setColor(ColorRef color);
    void setMirrored(bool mirrored);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint m_codePoint;
    QString m_name; // drawn by name when set
    int m_size;
    ColorRef m_color;
    bool m_mirrored = false;
};
