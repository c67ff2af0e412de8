#pragma once

// The drag area of the frameless windows: pressing and dragging it moves the
// window through the window manager (QWindow::startSystemMove).

#include <QWidget>

class DragArea : public QWidget
{
    Q_OBJECT
public:
    // `child` (may be null: an empty area) fills the drag area.
    explicit DragArea(QWidget *child = nullptr, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // Whether the last press asked the window manager to move the window.
    bool moveStarted() const { return m_moveStarted; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_child;
    bool m_moveStarted = false;
};

namespace WindowChrome {
// `child` inside a drag area (child may be null for an empty one).
DragArea *dragArea(QWidget *child = nullptr);
} // namespace WindowChrome
