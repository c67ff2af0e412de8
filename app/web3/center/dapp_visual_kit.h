#pragma once

// The shared visuals of the DApp pages: the grid column rule, the results
// skeleton, the fade-in, the gradient button and the painted placeholder
// tiles. Each reads DappTheme when it paints.
//
// Main thread.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;
class QVariantAnimation;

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

// The primary action of the Web3 screens: violet fill (#7C3AED, hover
// #6D28D9, pressed #5B21B6, disabled #1E1E2A at half opacity), radius 8,
// an optional icon or a busy ring before the label.
class GradientButton : public QAbstractButton
{
    Q_OBJECT
public:
    GradientButton(QString label, QWidget *parent = nullptr);
    void setIconName(const QString &name);
    void setLoading(bool loading);
    bool loading() const { return m_loading; }
    void setButtonHeight(int height);
    // Enabled = an action is connected (setActionAvailable) and not loading.
    void setActionAvailable(bool available);
    bool isActive() const { return m_available && !m_loading; }
    QRgb currentFill() const;
    qreal currentOpacity() const { return isActive() ? 1.0 : 0.5; }
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void sync();

    QString m_label;
    QString m_icon;
    bool m_loading = false;
    bool m_available = true;
    bool m_hovered = false;
    int m_height = 44;
    qreal m_spin = 0;
    QVariantAnimation *m_spinner;
};
