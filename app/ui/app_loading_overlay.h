#pragma once

// A blocking loading layer over an area (the wallet's nested app): a dim
// veil, and in its centre a dark rounded card with a spinner and, for runs
// with text, a line of text under it. Runs are counted per kind: overlapping
// or nested runs show one overlay, which goes when the last of them ends.
//
// Main thread.

#include "app/ui/app_label.h"

#include <QWidget>

class AppSpinner;

class AppLoadingOverlay : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Text, Indicator };

    // Covers `area` (and follows its size) from now on.
    explicit AppLoadingOverlay(QWidget *area);

    // The text of runs with text (read when painting).
    void setText(AppLabel::TextSource text) { m_textSource = std::move(text); }

    // The veil's upper corners rounded with `radius`, for an area painted so
    // (a sheet rounded at the top only): the veil covers it edge to edge and
    // nothing beside it.
    void setTopCornerRadius(qreal radius);

    void begin(Kind kind);
    void end(Kind kind);

    // Active runs (both kinds).
    int activeRuns() const { return m_text + m_indicator; }
    bool isShowing() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect cardRect() const;
    void sync();

    int m_text = 0;
    int m_indicator = 0;
    qreal m_topRadius = 0;
    AppLabel::TextSource m_textSource;
    AppSpinner *m_spinner;
};
