#pragma once

// The body of a picture album: a fanned stack of cards (the front picture on
// top, up to two peeking out behind it) that a sideways drag sends to the back
// with an animation, or, once clicked, a grid of thumbnails whose cells open
// single pictures, with a "Collapse" chip. The front index and the expanded
// state are kept per message fingerprint in AlbumStateStore.

#include "app/chat/bubbles/bubble_bodies.h"
#include "app/core/models/image_album.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QEasingCurve;
class QVariantAnimation;

class AlbumBody : public QWidget
{
    Q_OBJECT
public:
    AlbumBody(const BodyInputs &inputs, QWidget *parent = nullptr);
    ~AlbumBody() override;

    int itemCount() const { return m_album ? int(m_album->items.size()) : 0; }
    bool isExpanded() const;
    int frontIndex() const;
    bool isAnimating() const { return m_animating; }
    qreal dragOffset() const { return m_offset; }
    qreal dragAngle() const { return m_angle; }
    QString badgeText() const;

    // Gestures of the fan (the mouse handlers use them; tests too).
    void expand();
    void collapse();
    void dragBy(qreal dx);
    void endDrag(qreal velocityX);

    QSize sizeHint() const override;

signals:
    void retry();
    void openIndex(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Card
    {
        int item = 0;
        qreal angle = 0;
        qreal shift = 0;
        qreal opacity = 1;
        qreal dim = 0;
        bool strongShadow = false;
        bool border = false;
        bool badge = false;
    };

    void rebuild();
    void buildGrid();
    bool blocked() const; // uploading or failed: no gestures
    BubblePicture *picture(int item);
    // A card with its shadow, border and badge, kCardMargin around it; kept
    // while its look stays the same.
    QPixmap cardPixmap(const Card &card);
    void paintCard(QPainter &p, const Card &card, int top);
    static constexpr int kCardMargin = 6;
    void paintFan(QPainter &p);
    void runPhase(int ms, const QEasingCurve &curve, std::function<void(qreal)> tick, std::function<void()> done);
    void snapBack();
    void sendToBack(int direction);

    BodyInputs m_in;
    std::optional<ImageAlbum> m_album;
    QStringList m_localPaths;
    QHash<int, BubblePicture *> m_pictures;
    QHash<QString, QPixmap> m_cardCache;
    QPixmap m_fanCache; // the still fan
    void invalidate();
    QWidget *m_grid = nullptr; // the expanded form, when shown
    UploadOverlay *m_fanOverlay = nullptr;

    // Animation state of this body.
    bool m_animating = false;
    qreal m_offset = 0;
    qreal m_angle = 0;
    qreal m_frontOpacity = 1;
    bool m_sendingToBack = false;
    qreal m_t = 0;
    qreal m_rearOpacity = 1;
    QVariantAnimation *m_controller = nullptr;

    // Pointer tracking.
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qreal m_velocity = 0;
};
