/*
 * Plays one gift's animation video and turns its decoded frames into pictures that can be laid
 * over a room. start() arms a watchdog and runs the open() coroutine, which makes a backend, waits
 * for the cached file and hands the file or the original URL to the backend. The backend's signals
 * drive the rest: a duration moves the watchdog, a frame passes through composedFrame() into
 * m_frame for paint(), and an error or the end leads to finish(). finish() lets only its first
 * call emit done(), and the backend stays until dropBackend(), so the last picture can still be
 * painted after the end.
 */
#include "app/live/gifts/live_gift_video.h"

#include "app/media/media_cache.h"
#include "app/media/multimedia_loader.h"
#include "app/media/multimedia_port.h"
#include "app/ui/page_tones.h"
#include "platform/log.h"

#include <QPainter>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr auto kLiveGiftVideoTag = u"【GiftEffect】";

// The audio/video module's player with pictures; the module is loaded when the
// first gift video plays. Without it the first open reports an error.
class QtGiftVideoBackend : public GiftVideoBackend
{
public:
    using GiftVideoBackend::GiftVideoBackend;

    void open(const QUrl &source) override
    {
        qv::media::MediaPlayerEvents events;
        events.frame = [this](const QImage &image) { emit frame(image); };
        events.durationChanged = [this](qint64 ms) { emit durationKnown(ms); };
        events.statusChanged = [this](qv::media::MediaStatus s) {
            if (s == qv::media::MediaStatus::EndOfMedia) {
                emit completed();
            } else if (s == qv::media::MediaStatus::Invalid) {
                // m_player is still null if the status arrives while createPlayer() is running,
                // hence the check. The fallback text matters because the play object ignores an
                // empty error text and would then wait for the watchdog.
                const QString text = m_player ? m_player->errorString() : QString();
                emit errorText(text.isEmpty() ? QStringLiteral("invalid media") : text);
            }
        };
        events.error = [this](int code, const QString &text) {
            emit errorText(text.isEmpty() ? QStringLiteral("media error %1").arg(code) : text);
        };
        m_player = qv::media::MultimediaLoader::createPlayer(std::move(events), true);
        if (!m_player) {
            const QString text = qv::media::MultimediaLoader::noPlayerText();
            // Queued, so the error is delivered from the event loop after open() has returned and
            // the caller has finished its own steps, such as setting the volume.
            QMetaObject::invokeMethod(this, [this, text] { emit errorText(text); }, Qt::QueuedConnection);
            return;
        }
        // Applies whatever setVolume() stored before the player existed.
        m_player->setVolume(m_volume);
        m_player->setSource(source);
        m_player->play();
    }
    void setVolume(int percent) override
    {
        // Percent becomes a factor from 0 to 1: 80 gives 0.8, 150 gives 1.0. It is kept in
        // m_volume so that a player created later starts with it.
        m_volume = std::clamp(percent / 100.0, 0.0, 1.0);
        if (m_player)
            m_player->setVolume(m_volume);
    }

private:
    // Owned here, so the player goes away together with the object its callbacks capture.
    std::unique_ptr<qv::media::MediaPlayerPort> m_player;
    double m_volume = 1.0;
};

} // namespace

GiftVideoBackend *createQtGiftVideoBackend(QObject *parent)
{
    return new QtGiftVideoBackend(parent);
}

DesktopGiftVideoPlay::DesktopGiftVideoPlay(DesktopCatalogGift gift, MediaCache *cache, GiftVideoBackendFactory factory,
                                           QObject *parent)
    : QObject(parent), m_gift(std::move(gift)), m_cache(cache), m_factory(std::move(factory))
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &DesktopGiftVideoPlay::finish);
}

// Ends the play without emitting done(); only finish() does that.
DesktopGiftVideoPlay::~DesktopGiftVideoPlay()
{
    m_watchdog.stop();
    dropBackend();
}

QString DesktopGiftVideoPlay::extHint(const QString &url)
{
    const QString lower = url.toLower();
    // The order of this list decides, not the position in the URL. Searching the whole text also
    // finds an extension that is followed by a query.
    for (const char *ext : {".mp4", ".webm", ".mov", ".m4v", ".pag"}) {
        if (lower.contains(QLatin1String(ext)))
            return QString::fromLatin1(ext + 1);
    }
    return QStringLiteral("mp4");
}

void DesktopGiftVideoPlay::start()
{
    // A play runs once; later calls change nothing, even after it has finished.
    if (m_started)
        return;
    m_started = true;
    // The timing is read here and in the duration handler, so a change to the watchdog time must
    // be made before start().
    m_watchdog.start(timing.watchdogMs);
    open();
}

QCoro::Task<void> DesktopGiftVideoPlay::open()
{
    // The object can be destroyed while the coroutine waits for the cache, so this guard must be
    // tested after the wait before any member is touched.
    QPointer<DesktopGiftVideoPlay> self(this);
    m_backend = m_factory ? m_factory(this) : createQtGiftVideoBackend(this);
    if (!m_backend) {
        qv::log::line(qv::log::live(), kLiveGiftVideoTag, QStringLiteral("礼物视频打开失败: no media player"));
        finish();
        co_return;
    }
    connect(m_backend, &GiftVideoBackend::durationKnown, this, [this](qint64 ms) {
        // Restarts the timer from the moment the duration is reported: 5000 ms with the default
        // grace gives 7000 ms from now. The sum is made in 64 bits and capped, since QTimer takes
        // an int. Zero or negative durations leave the first watchdog running.
        if (ms > 0 && !m_finished)
            m_watchdog.start(int(std::min<qint64>(ms + timing.graceMs, std::numeric_limits<int>::max())));
    });
    connect(m_backend, &GiftVideoBackend::errorText, this, [this](const QString &text) {
        if (text.isEmpty() || m_finished)
            return;
        qv::log::line(qv::log::live(), kLiveGiftVideoTag, QStringLiteral("礼物视频解码失败: ") + text);
        finish();
    });
    connect(m_backend, &GiftVideoBackend::completed, this, &DesktopGiftVideoPlay::finish);
    connect(m_backend, &GiftVideoBackend::frame, this, [this](const QImage &image) {
        m_frame = composedFrame(image, m_gift.animFormat, &m_screened);
        emit frameChanged();
    });
    if (m_finished) {
        dropBackend();
        co_return;
    }
    // The backend exists now, so a repaint shows the veil while the file is still being fetched.
    emit frameChanged();

    const QString url = m_gift.animationUrl;
    QUrl source(url);
    if (m_cache) {
        const MediaFileResult file = co_await m_cache->ensure(url, extHint(url), QStringLiteral("gifts"));
        if (!self)
            co_return;
        if (file.ok())
            source = QUrl::fromLocalFile(file.path);
        else
            qv::log::line(qv::log::live(), kLiveGiftVideoTag, QStringLiteral("礼物缓存失败，改播原 URL: ") + file.error);
    }
    // The watchdog may have ended the play during the fetch; a video that arrives too late must
    // not start.
    if (m_finished) {
        dropBackend();
        co_return;
    }
    if (!source.isValid() || source.isEmpty()) {
        qv::log::line(qv::log::live(), kLiveGiftVideoTag, QStringLiteral("礼物视频打开失败: ") + url);
        finish();
        co_return;
    }
    m_source = source;
    m_backend->open(source);
    m_backend->setVolume(80);
}

void DesktopGiftVideoPlay::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_watchdog.stop();
    emit done();
}

void DesktopGiftVideoPlay::dropBackend()
{
    if (!m_backend)
        return;
    // The member is cleared first, so hasPlayer() and paint() see no player at once. Disconnecting
    // stops late signals, and deleteLater() allows for a backend that is still in the middle of a
    // call.
    GiftVideoBackend *backend = std::exchange(m_backend, nullptr);
    backend->disconnect(this);
    backend->deleteLater();
}

QImage DesktopGiftVideoPlay::composedFrame(const QImage &frame, DesktopGiftAnimFormat format, bool *screened)
{
    if (screened)
        *screened = false;
    if (frame.isNull() || frame.hasAlphaChannel())
        return frame;
    // An alpha video packs the picture in its left half and its coverage, as
    // grey, in the right half: one picture with real transparency comes out.
    if (format == DesktopGiftAnimFormat::OldAlpha && frame.width() >= 2) {
        // A 1280 pixel wide frame gives a 640 pixel wide picture; pixel x takes its coverage from
        // x + 640. With an odd width the last column is unused.
        const int w = frame.width() / 2;
        const int h = frame.height();
        const QImage packed = frame.convertToFormat(QImage::Format_RGB32);
        QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(packed.constScanLine(y));
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int a = qGray(in[w + x]);
                const QRgb c = in[x];
                // The output format is premultiplied, so each colour is scaled by its coverage:
                // red 200 at coverage 128 is stored as 100.
                line[x] = qRgba(qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255, a);
            }
        }
        return out;
    }
    // No transparency at all: the edges fade out over an eighth of the
    // picture's smaller side.
    static QImage mask;
    // The mask is shared by all plays and rebuilt only when the frame size changes, as frames of
    // one video normally have the same size.
    if (mask.size() != frame.size()) {
        mask = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
        const int feather = std::max(1, std::min(frame.width(), frame.height()) / 8);
        for (int y = 0; y < mask.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(mask.scanLine(y));
            const int dy = std::min(y, mask.height() - 1 - y);
            for (int x = 0; x < mask.width(); ++x) {
                // Distance to the nearest edge. For an 800 x 400 frame the feather is 50, so a
                // pixel 10 from the edge gets alpha 51, the outermost pixels get 0, and those 50
                // or more inside stay opaque.
                const int d = std::min({dy, x, mask.width() - 1 - x});
                const int a = d >= feather ? 255 : 255 * d / feather;
                line[x] = qRgba(0, 0, 0, a);
            }
        }
    }
    QImage out = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // Keeps the picture's colours and multiplies its alpha by the mask's.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    p.end();
    if (screened)
        *screened = true;
    return out;
}

QRectF DesktopGiftVideoPlay::frameBox(QSizeF frame, const QRectF &area)
{
    // Never blown up past its own size: a small effect stays a small effect
    // in the middle, it does not become a wall over the seats and the chat.
    if (frame.width() > area.width() || frame.height() > area.height())
        frame.scale(area.size(), Qt::KeepAspectRatio);
    // A 1000 x 500 frame in a 500 x 500 area shrinks to 500 x 250 and starts 125 below the area's
    // top.
    return QRectF(area.center() - QPointF(frame.width() / 2, frame.height() / 2), frame);
}

void DesktopGiftVideoPlay::paint(QPainter &p, const QRectF &area) const
{
    if (!m_backend)
        return;
    p.fillRect(area, QColor::fromRgba(RoomTone::giftVideoScrim()));
    if (m_frame.isNull())
        return;
    const QImage &picture = m_frame;
    const QRectF box = frameBox(picture.size(), area);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture without transparency is an effect drawn on a dark ground:
    // screened onto the room, its ground leaves the seats and the chat showing.
    if (m_screened)
        p.setCompositionMode(QPainter::CompositionMode_Screen);
    p.drawImage(box, picture);
    p.restore();
}
