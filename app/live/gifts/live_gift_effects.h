#pragma once

// Gift effects over a room: the controller takes the gift events of the room
// WebSocket; the overlay plays them one after another as a banner that slides
// in at the bottom left (with a combo counter) and a centre layer: the gift's
// animation video when the catalogue has one it can play, else a built-in
// glow. Repeats of the same gift by the same sender to the same receiver
// within 2.5 s of the first are merged into one entry with a growing count.
//
// Main thread. Durations are members so tests can shrink them.

#include "app/live/room/live_gift_event.h"
#include "app/live/gifts/live_gift_video.h"
#include "app/live/meeting/meeting_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class LiveImageStore;
class MediaCache;
class QVariantAnimation;

class LiveGiftEffectController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void add(const DesktopGiftEvent &event);
    // Takes the pending events, oldest first.
    QList<DesktopGiftEvent> take();
    int pendingCount() const { return int(m_pending.size()); }

signals:
    void added();

private:
    QList<DesktopGiftEvent> m_pending;
};

class LiveGiftEffectOverlay : public QWidget
{
    Q_OBJECT
public:
    struct Timing
    {
        int bannerInMs = 460;
        int bannerOutMs = 280;
        int comboMs = 380;
        int centreMs = 2400;
        int dismissMs = 2400;
        qint64 comboWindowMs = 2500;
        DesktopGiftVideoPlay::Timing video;
    };
    using Resolver = std::function<std::optional<DesktopCatalogGift>(const QString &giftId)>;

    LiveGiftEffectOverlay(LiveGiftEffectController *controller, Resolver resolver, QWidget *parent = nullptr);

    Timing timing;

    // Where gift videos come from: the media cache (the process's unless
    // set; null plays the URL as it is) and the player (the audio/video
    // module's unless set).
    void setVideoSource(MediaCache *cache, GiftVideoBackendFactory factory);

    const QList<DesktopGiftEvent> &queue() const { return m_queue; }
    const std::optional<DesktopGiftEvent> &bannerEvent() const { return m_banner; }
    const std::optional<DesktopGiftEvent> &centreEvent() const { return m_centre; }
    bool dismissing() const { return m_dismissing; }
    // The video of the centre layer while one plays.
    DesktopGiftVideoPlay *video() const { return m_video; }
    // The caption of the centre layer (premium gifts and gifts of 520 coins or more).
    bool isFullScreen(const DesktopGiftEvent &event) const;
    // The pictures an event shows: the sender's avatar (its own, else the
    // user's avatar URL) and the gift's cover ("" without one).
    static QString senderAvatarUrl(const DesktopGiftEvent &event);
    QString coverUrl(const DesktopGiftEvent &event) const;
    LiveImageStore *pictures() const { return m_pictures; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drain();
    void enqueue(const DesktopGiftEvent &event);
    void playNext();
    void armDismiss();
    void startVideo(const DesktopCatalogGift &gift, const DesktopGiftEvent &event);
    std::optional<DesktopCatalogGift> giftOf(const QString &giftId) const;
    bool inComboWindow(const DesktopGiftEvent &a, const DesktopGiftEvent &b) const;
    void paintBanner(QPainter &p, const DesktopGiftEvent &e);
    void paintCentre(QPainter &p, const DesktopGiftEvent &e);

    QPointer<LiveGiftEffectController> m_controller;
    Resolver m_resolver;
    QList<DesktopGiftEvent> m_queue;
    std::optional<DesktopGiftEvent> m_banner;
    std::optional<DesktopGiftEvent> m_centre;
    bool m_dismissing = false;
    bool m_still = false; // animations off: a still frame of the banner and the glow
    QTimer m_dismiss;
    QVariantAnimation *m_bannerDriver = nullptr;
    QVariantAnimation *m_comboDriver = nullptr;
    QVariantAnimation *m_centreDriver = nullptr;
    QPointer<DesktopGiftVideoPlay> m_video;
    QPointer<MediaCache> m_cache;
    bool m_cacheSet = false;
    GiftVideoBackendFactory m_videoFactory;
    LiveImageStore *m_pictures;
};
