#pragma once

// The animation video of a gift, played once in the centre layer of the gift
// effects. The file is fetched through the media cache (kind "gifts", the
// extension hinted from the URL); when that fails the URL itself is played.
// An 8 s watchdog ends a video that never reports anything; once the player
// knows the duration, the watchdog is moved to duration + 2 s. A decoding
// error, the end of the video or the watchdog ends it; done() is emitted
// exactly once.
//
// The player is a small interface so tests can stand in for the real one.
//
// Main thread.

#include "app/live/meeting/meeting_records.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

class MediaCache;
class QPainter;

// What the gift video needs of a media player: open a source (playback starts
// by itself), a volume, and what it reports.
class GiftVideoBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void open(const QUrl &source) = 0;
    virtual void setVolume(int percent) = 0;

signals:
    void durationKnown(qint64 ms);
    void errorText(const QString &text);
    void completed();
    void frame(const QImage &image);
};

using GiftVideoBackendFactory = std::function<GiftVideoBackend *(QObject *parent)>;

// The audio/video module's player, whose pictures are painted by the effect
// layer; the module is loaded when the first gift video opens.
GiftVideoBackend *createQtGiftVideoBackend(QObject *parent);

class DesktopGiftVideoPlay : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int watchdogMs = 8000;
        int graceMs = 2000; // after the known duration
    };

    // `cache` null: the URL is played as it is. `factory` empty: the audio/video module's player.
    DesktopGiftVideoPlay(DesktopCatalogGift gift, MediaCache *cache, GiftVideoBackendFactory factory,
                         QObject *parent = nullptr);
    ~DesktopGiftVideoPlay() override;

    Timing timing;

    // Arms the watchdog and opens the video.
    void start();

    // The extension to cache the file under: the first of mp4, webm, mov, m4v
    // and pag that the lower-cased URL contains; "mp4" when none does.
    static QString extHint(const QString &url);

    // The picture to show for a decoded `frame`: an alpha video's two halves
    // (picture left, coverage right) made into one picture with transparency;
    // a frame that has transparency of its own as it is; any other frame (an
    // effect drawn on a dark ground) with its edges faded out, to be screened
    // onto the room (`screened` set), so that no hard rectangle shows.
    static QImage composedFrame(const QImage &frame, DesktopGiftAnimFormat format, bool *screened = nullptr);
    // Where a frame of `frame` size goes in `area`: centred, at its own size,
    // shrunk (keeping its shape) only when it does not fit.
    static QRectF frameBox(QSizeF frame, const QRectF &area);

    const DesktopCatalogGift &gift() const { return m_gift; }
    bool isFinished() const { return m_finished; }
    // The player exists (the veil is drawn from then on).
    bool hasPlayer() const { return m_backend != nullptr; }
    // What was opened: the cached file or the URL; empty before that.
    const QUrl &openedSource() const { return m_source; }
    const QImage &currentFrame() const { return m_frame; }
    bool watchdogActive() const { return m_watchdog.isActive(); }
    int watchdogInterval() const { return m_watchdog.interval(); }

    // A veil at 35 % black with the latest picture centred, scaled to fit.
    void paint(QPainter &p, const QRectF &area) const;

signals:
    void done();
    void frameChanged();

private:
    QCoro::Task<void> open();
    void finish();
    void dropBackend();

    DesktopCatalogGift m_gift;
    QPointer<MediaCache> m_cache;
    GiftVideoBackendFactory m_factory;
    GiftVideoBackend *m_backend = nullptr;
    QTimer m_watchdog;
    QUrl m_source;
    QImage m_frame;
    bool m_screened = false; // m_frame is screened onto the room
    bool m_started = false;
    bool m_finished = false;
};
