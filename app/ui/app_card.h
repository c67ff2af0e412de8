#pragma once

// A rounded card (fill, optional 1-px border) painted behind its layout, and
// a plain-text label in a given colour, the pieces the wallet-style pages are
// built from. The colours are the caller's (from the mobile tones).
//
// Main thread.

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

class AppCard : public QWidget
{
    Q_OBJECT
public:
    AppCard(QColor fill, qreal radius, QColor border = QColor(), QWidget *parent = nullptr);
    void setBorder(QColor border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
};

// A label showing `text` as plain text in `color`, at `size` / `weight`.
QLabel *plainLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent = nullptr,
                   bool wrap = true);
