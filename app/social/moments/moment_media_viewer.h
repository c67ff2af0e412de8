#pragma once

// The picture viewer of a post: over the window (24 inset), the picture of the
// current index contained, zoomed with the wheel up to 4 times and dragged
// when zoomed; previous and next chevrons at the edges where there is one, a
// close button in the corner. Deletes itself when closed.
//
// Main thread.

#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppOverlay;
class MomentImages;

class MomentMediaViewer : public QWidget
{
    Q_OBJECT
public:
    static MomentMediaViewer *open(QWidget *context, QStringList urls, int index, MomentImages &images);

    int index() const { return m_index; }
    void showIndex(int index);
    qreal scale() const { return m_scale; }
    void close();
    // The chevrons and close button (tests).
    QRect previousRect() const;
    QRect nextRect() const;
    QRect closeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MomentMediaViewer(QStringList urls, int index, MomentImages &images, QWidget *parent);
    void place();

    QStringList m_urls;
    int m_index;
    QPointer<MomentImages> m_images;
    QPointer<AppOverlay> m_overlay;
    qreal m_scale = 1;
    QPointF m_offset;
    QPointF m_dragFrom;
    bool m_dragging = false;
};
