#pragma once

// Framed boxes of the wallet's desktop pages:
// - GlassContainer: radius 14, a fill colour, a 1-px border, padding 12, 12, 12, 8.
// - GradientBorderCard: a 1.2-px border of a two-colour gradient (top left to
//   bottom right) around a radius-12.8 box of the fill colour with padding 24.
// - TitleBackgroundScaffold: a page with a decorative header, laid over the
//   top of the body (overlay) or above it.

#include <QColor>
#include <QWidget>

namespace qv::wallet {

class GlassContainer : public QWidget
{
    Q_OBJECT
public:
    GlassContainer(QWidget *child, QColor fill, QColor border, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
};

class GradientBorderCard : public QWidget
{
    Q_OBJECT
public:
    GradientBorderCard(QWidget *child, QColor fill, QColor from, QColor to, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_from;
    QColor m_to;
};

class TitleBackgroundScaffold : public QWidget
{
    Q_OBJECT
public:
    TitleBackgroundScaffold(QWidget *body, QColor background, QWidget *header, bool overlay,
                            QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    QWidget *header() const { return m_header; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_body;
    QWidget *m_header;
    QColor m_background;
    bool m_overlay;
};

} // namespace qv::wallet
