#pragma once

// The shared visuals of the DApp pages: the grid column rule, the results
// skeleton, the fade-in, the primary button's look and the painted placeholder
// tiles. Each reads DappTheme when it paints.
//
// Main thread.

#include "app/ui/app_button.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace DappGridRules {

// floor(window width / 110), clamped to 4..12.
int columns(int windowWidth);
// "" for none, the count up to 99, else "99+".
QString badgeText(int count);

} // namespace DappGridRules

namespace DappPaint {

// A rounded tile (panel colour, 1-px divider border) with an app glyph of
// half its size in the placeholder colour.
void placeholderIcon(QPainter &p, const QRectF &box, qreal radius = 14);
// The icon-fallback tile with an app glyph.
void fallbackIcon(QPainter &p, const QRectF &box, qreal radius = 14);
// One Material icon by name.
void glyph(QPainter &p, const QRectF &box, const QString &name, QRgb color);
// The card shadow: black 4 %, 4 down, blur 12.
void softShadow(QPainter &p, const QRectF &card, qreal radius);

} // namespace DappPaint

// Two rows of skeleton cells in the catalogue grid's columns (the window
// width decides), spacing 4, cell aspect 0.84: a 52 square (radius 14), a
// 48 x 10 bar and a 36 x 8 bar.
class DappResultsSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit DappResultsSkeleton(QWidget *parent = nullptr);
    int columns() const;
    int cellCount() const { return columns() * 2; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace DappFadeIn {

// Fades `widget` in from 0 to 1 over `ms` (ease out) once it is first shown;
// later rebuilds of its content do not replay it.
void apply(QWidget *widget, int ms = 240);

} // namespace DappFadeIn

// The primary action of the Web3 screens: the violet fill of the DApp palette
// (its own hover and pressed fills; disabled, the idle fill at half opacity),
// radius 8, 15 / 600, `height` high, the label from the string table.
AppButton *dappPrimaryButton(const QString &labelKey, int height, QWidget *parent = nullptr);
