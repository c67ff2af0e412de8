#pragma once

// The shared visuals of the DApp pages: the grid column rule, the results
// skeleton, the fade-in, the primary button's look and the painted placeholder
// tiles. Each reads DappTheme when it paints.
//
// Main thread.

#include "app/ui/app_button.h"
#include "app/web3/center/center_style.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace DappGridRules {

// One column per so many pixels of the window's width, within bounds (Web3Style::Grid).
int columns(int windowWidth);
// "" for none, the count up to 99, else "99+".
QString badgeText(int count);

} // namespace DappGridRules

namespace DappPaint {

// A rounded tile (panel colour, 1-px divider border) with an app glyph of
// half its size in the placeholder colour.
void placeholderIcon(QPainter &p, const QRectF &box, qreal radius = Web3Style::CenterKit::kIconRadius);
// The icon-fallback tile with an app glyph.
void fallbackIcon(QPainter &p, const QRectF &box, qreal radius = Web3Style::CenterKit::kIconRadius);
// One Material icon by name.
void glyph(QPainter &p, const QRectF &box, const QString &name, QRgb color);
// The card shadow: the palette's shadow colour, a little below the card, blurred.
void softShadow(QPainter &p, const QRectF &card, qreal radius);

} // namespace DappPaint

// Rows of skeleton cells in the catalogue grid's columns (the window width
// decides) and cell aspect: an icon's square over a long and a short bar
// (Web3Style::Skeleton).
class DappResultsSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit DappResultsSkeleton(QWidget *parent = nullptr);
    int columns() const;
    int cellCount() const { return columns() * Web3Style::Skeleton::kRows; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal cellWidth(int width) const;
};

namespace DappFadeIn {

// Fades `widget` in from 0 to 1 over `ms` (ease out) once it is first shown;
// later rebuilds of its content do not replay it.
void apply(QWidget *widget, int ms = 240);

} // namespace DappFadeIn

// The primary action of the Web3 screens: the violet fill of the DApp palette
// (its own hover and pressed fills; disabled, the idle fill faded;
// Web3Style::CenterKit::kPrimary), `height` high, the label from the string table.
AppButton *dappPrimaryButton(const QString &labelKey, int height, QWidget *parent = nullptr);
