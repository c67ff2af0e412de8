/*
 * Draws the newest picture that the room holds for one track. The view keeps no picture itself:
 * frameAvailable() merely schedules a repaint, and paintEvent() fetches the frame.
 */
#include "app/rtc/rtc_video_view.h"

#include <QPainter>

RtcVideoView::RtcVideoView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void RtcVideoView::setTrack(RtcRoom *room, const QString &trackId)
{
    if (m_room == room && m_trackId == trackId)
        return;
    // Without this, a view moved to another room would go on repainting for the old one.
    disconnect(m_frames);
    m_room = room;
    m_trackId = trackId;
    if (room)
        m_frames = connect(room, &RtcRoom::frameAvailable, this, [this](const QString &id) {
            if (id == m_trackId)
                update();
        });
    update();
}

void RtcVideoView::setMirrored(bool mirrored)
{
    m_mirrored = mirrored;
    update();
}

void RtcVideoView::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

bool RtcVideoView::hasPicture() const
{
    return m_room && !m_trackId.isEmpty() && !m_room->latestFrame(m_trackId).isNull();
}

void RtcVideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.alpha() > 0)
        p.fillRect(rect(), m_background);
    if (!m_room || m_trackId.isEmpty())
        return;
    const QImage frame = m_room->latestFrame(m_trackId);
    if (frame.isNull())
        return;
    QSizeF size = frame.size();
    // A 1280x720 frame in a 400x400 view becomes 400x225, with its top at 87.5.
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_mirrored) {
        // After the flip, x is drawn at width - x, so the target is reflected too and lands in the
        // same place.
        p.translate(width(), 0);
        p.scale(-1, 1);
        p.drawImage(QRectF(width() - target.right(), target.top(), target.width(), target.height()), frame);
    } else {
        p.drawImage(target, frame);
    }
}
