#pragma once

// A rounded card (fill, optional 1-px border or a border of a two-colour
// gradient from the top left to the bottom right) painted behind its layout, and
// a plain-text label in a given colour, the pieces the wallet-style pages are
// built from. A card's look is data (AppCard::Style: colour roles read when
// painting), so it follows the theme as ThemeFill does; a card may also take
// colours computed by its page.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

class QLabel;

class AppCard : public QWidget
{
    Q_OBJECT
public:
    struct Style
    {
        ColorRef fill = &AppTheme::cardBg; // none: no fill
        qreal radius = 0;
        ColorRef border;  // none: no outline (1 px)
        QMargins padding; // around the content (setContent)
    };

    explicit AppCard(Style style, QWidget *parent = nullptr);
    AppCard(QColor fill, qreal radius, QColor border = QColor(), QWidget *parent = nullptr);
    const Style &cardStyle() const { return m_style; }
    void setBorder(QColor border);
    // A `width` border of a gradient from `from` (top left) to `to` (bottom
    // right) in place of the plain one; the fill's radius is less the width.
    void setGradientBorder(QColor from, QColor to, qreal width);
    // `child` in a layout of its own, `padding` around it.
    void setContent(QWidget *child, const QMargins &padding);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QColor m_gradientFrom;
    QColor m_gradientTo;
    qreal m_gradientWidth = 0;
};

// A label showing `text` as plain text in `color`, at `size` / `weight`.
QLabel *plainLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent = nullptr,
                   bool wrap = true);
