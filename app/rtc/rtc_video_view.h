#pragma once

// Paints one video track of an RtcRoom, scaled to fit (contain), centred on the
// given background; mirrored when asked (the local front camera). Repaints on
// each new picture of its track.

#include "app/rtc/rtc_room.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class RtcVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit RtcVideoView(QWidget *parent = nullptr);

    // `room` may be null and `trackId` empty: the view then shows only its background.
    void setTrack(RtcRoom *room, const QString &trackId);
    void setMirrored(bool mirrored);
    void setBackground(const QColor &color);
    const QString &trackId() const { return m_trackId; }
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RtcRoom> m_room;
    QString m_trackId;
    bool m_mirrored = false;
    QColor m_background = Qt::transparent;
    QMetaObject::Connection m_frames;
};
