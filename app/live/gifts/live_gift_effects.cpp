/*
 * Plays gift events one after another over a room. The controller buffers events and signals; the
 * overlay drains them into enqueue(), which merges repeats into the shown banner or the queue's
 * tail, and playNext() starts the first waiting one. Each event fills two slots, m_banner and
 * m_centre, which end separately: the banner by the dismiss timer and its slide out, the centre by
 * its animation or the video's end. Whichever ends last lets the next event start. Painting only
 * reads the slots and the animations' current values.
 */
#include "app/live/gifts/live_gift_effects.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/common/live_avatar.h"
#include "app/live/gifts/gifts_style.h"
#include "app/media/media_cache.h"
#include "app/ui/app_icons.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"
#include "platform/log.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr auto kTag = u"【GiftEffect】";

QVariantAnimation *driver(QObject *parent)
{
    auto *a = new QVariantAnimation(parent);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    return a;
}

qreal valueOf(const QVariantAnimation *a)
{
    return a->currentValue().toReal();
}

} // namespace

void LiveGiftEffectController::add(const DesktopGiftEvent &event)
{
    // Without an overlay connected the events simply pile up here, and the next overlay collects
    // them in its constructor.
    m_pending.append(event);
    emit added();
}

QList<DesktopGiftEvent> LiveGiftEffectController::take()
{
    // The list is emptied in the same step as it is handed over, so an event is delivered to one
    // caller only.
    return std::exchange(m_pending, {});
}

LiveGiftEffectOverlay::LiveGiftEffectOverlay(LiveGiftEffectController *controller, Resolver resolver, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_resolver(std::move(resolver)), m_pictures(new LiveImageStore(this))
{
    connect(m_pictures, &LiveImageStore::arrived, this, qOverload<>(&QWidget::update));
    setObjectName(QStringLiteral("gift-effect-overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    m_dismiss.setSingleShot(true);
    m_bannerDriver = driver(this);
    m_comboDriver = driver(this);
    m_centreDriver = driver(this);
    for (QVariantAnimation *a : {m_bannerDriver, m_comboDriver, m_centreDriver})
        connect(a, &QVariantAnimation::valueChanged, this, [this]() { update(); });
    connect(&m_dismiss, &QTimer::timeout, this, [this]() {
        if (!m_banner)
            return;
        // Set before the slide out starts, so that the finished handler and enqueue() can tell a
        // leaving banner from one that is coming in.
        m_dismissing = true;
        m_bannerDriver->setDuration(timing.bannerOutMs);
        m_bannerDriver->setDirection(QAbstractAnimation::Backward);
        m_bannerDriver->start();
    });
    connect(m_bannerDriver, &QVariantAnimation::finished, this, [this]() {
        // The same animation also finishes after sliding in, and then the banner must stay; only a
        // backward run that is still dismissing clears the slot.
        if (m_bannerDriver->direction() == QAbstractAnimation::Backward && m_dismissing) {
            m_dismissing = false;
            m_banner.reset();
            update();
            playNext();
        }
    });
    connect(m_centreDriver, &QVariantAnimation::finished, this, [this]() {
        m_centre.reset();
        update();
        playNext();
    });
    if (parent) {
        // The overlay is not in a layout, so it watches its parent to cover it after each resize.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    if (controller)
        connect(controller, &LiveGiftEffectController::added, this, &LiveGiftEffectOverlay::drain);
    // Last, because events that were already waiting may start playing right here and need the
    // animations and connections made above.
    drain();
}

bool LiveGiftEffectOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void LiveGiftEffectOverlay::drain()
{
    if (!m_controller)
        return;
    for (const DesktopGiftEvent &e : m_controller->take())
        enqueue(e);
}

bool LiveGiftEffectOverlay::inComboWindow(const DesktopGiftEvent &a, const DesktopGiftEvent &b) const
{
    // The distance is absolute, so an event that arrives out of order still counts, and a gap of
    // exactly comboWindowMs is inside the window.
    return std::llabs(a.ts - b.ts) <= timing.comboWindowMs;
}

std::optional<DesktopCatalogGift> LiveGiftEffectOverlay::giftOf(const QString &giftId) const
{
    // The resolver is asked first and the catalogue cache only when it is unset or finds nothing.
    // The result can still be empty, and callers then fall back to an icon and the event's own
    // data.
    if (m_resolver) {
        if (auto g = m_resolver(giftId))
            return g;
    }
    return DesktopGiftCatalogCache::byId(giftId);
}

QString LiveGiftEffectOverlay::senderAvatarUrl(const DesktopGiftEvent &event)
{
    return LiveAvatar::urlOf(event.avatar, event.userId);
}

QString LiveGiftEffectOverlay::coverUrl(const DesktopGiftEvent &event) const
{
    const auto gift = giftOf(event.giftId);
    return gift ? gift->coverUrl : QString();
}

bool LiveGiftEffectOverlay::isFullScreen(const DesktopGiftEvent &event) const
{
    const auto gift = giftOf(event.giftId);
    if (gift && gift->isPremium)
        return true;
    // The event's own cost decides for gifts that are unknown or not premium: 519 gives false, 520
    // true. paintCentre() uses the answer only to add the caption; the burst is painted either
    // way.
    return event.coinCost >= 520;
}

void LiveGiftEffectOverlay::enqueue(const DesktopGiftEvent &event)
{
    // A repeat of the shown gift goes into its banner and skips the queue. The centre slot has its
    // own copy of the event, so the burst neither restarts nor changes its count.
    if (m_banner && m_banner->sameComboKey(event) && inComboWindow(*m_banner, event)) {
        if (m_dismissing) {
            m_dismissing = false;
            m_bannerDriver->setDuration(timing.bannerInMs);
            m_bannerDriver->setDirection(QAbstractAnimation::Forward);
            // The slide out is still running at this point, and start() does nothing on a running
            // animation; the change of direction turns the banner round where it is instead of
            // sending it in again from the left.
            m_bannerDriver->start();
        }
        m_banner = m_banner->withMoreCount(event.count);
        m_comboDriver->stop();
        m_comboDriver->setDuration(timing.comboMs);
        m_comboDriver->start();
        armDismiss();
        update();
        return;
    }
    // Only the tail is compared, which keeps the order of arrival: gifts A, B, A stay three
    // entries, while A, B, B become two.
    if (!m_queue.isEmpty() && m_queue.last().sameComboKey(event) && inComboWindow(m_queue.last(), event)) {
        m_queue.last() = m_queue.last().withMoreCount(event.count);
        return;
    }
    m_queue.append(event);
    playNext();
}

void LiveGiftEffectOverlay::playNext()
{
    // Both slots must be free. The handlers of both call this method, so the first to end returns
    // here and the second starts the next event.
    if (m_banner || m_centre || m_queue.isEmpty()) {
        if (!m_queue.isEmpty())
            qv::log::debugLine(qv::log::live(), kTag, QStringLiteral("事件滞留未播: current=%1 fs=%2 mounted=true queue=%3")
                                         .arg(m_banner ? "true" : "false", m_centre ? "true" : "false")
                                         .arg(m_queue.size()));
        return;
    }
    const DesktopGiftEvent e = m_queue.takeFirst();
    const auto gift = giftOf(e.giftId);
    const bool video = gift && gift->canPlayAsVideo();
    qv::log::debugLine(qv::log::live(), kTag, QStringLiteral("播放横幅 gift=%1 x%2 from=%3 video=%4 url=%5")
                                 .arg(e.giftId)
                                 .arg(e.count)
                                 .arg(e.userId, video ? "true" : "false", gift ? gift->animationUrl : QString()));
    // Both slots are filled before startVideo(), whose done handler compares its gift with
    // m_centre and relies on m_banner to hold back the next event.
    m_banner = e;
    m_centre = e;
    if (video)
        startVideo(*gift, e);
    if (!ThemeLook::animationsEnabled()) {
        // A still frame: the banner in place and the glow half way.
        m_still = true;
        m_bannerDriver->setCurrentTime(m_bannerDriver->duration());
        update();
        return;
    }
    // The count's pop also runs for a fresh banner, so an event that starts with a count above 1
    // shrinks into place as well.
    m_comboDriver->stop();
    m_comboDriver->setDuration(timing.comboMs);
    m_comboDriver->start();
    m_bannerDriver->stop();
    // A previous slide out leaves the animation pointing backward, so the direction is set anew;
    // on a stopped animation this also moves its time to the start.
    m_bannerDriver->setDirection(QAbstractAnimation::Forward);
    m_bannerDriver->setDuration(timing.bannerInMs);
    m_bannerDriver->start();
    // With a video the centre slot is released by the player's done signal, so the burst's
    // animation must not run and clear it earlier.
    if (!video) {
        m_centreDriver->stop();
        m_centreDriver->setDuration(timing.centreMs);
        m_centreDriver->start();
    }
    armDismiss();
    update();
}

void LiveGiftEffectOverlay::setVideoSource(MediaCache *cache, GiftVideoBackendFactory factory)
{
    m_cache = cache;
    // Records that a source was chosen, so that a null cache is passed on as null and not replaced
    // by the shared instance. It counts for videos started after this call.
    m_cacheSet = true;
    m_videoFactory = std::move(factory);
}

void LiveGiftEffectOverlay::startVideo(const DesktopCatalogGift &gift, const DesktopGiftEvent &event)
{
    if (m_video)
        m_video->deleteLater();
    MediaCache *cache = m_cacheSet ? m_cache.data() : &MediaCache::instance();
    auto *player = new DesktopGiftVideoPlay(gift, cache, m_videoFactory, this);
    player->setObjectName(QStringLiteral("gift-vid-") + event.giftId + QLatin1Char('-') + QString::number(event.ts));
    player->timing = timing.video;
    m_video = player;
    connect(player, &DesktopGiftVideoPlay::frameChanged, this, qOverload<>(&QWidget::update));
    // The gift id and time are copied because m_centre may hold another event when the player
    // reports. A late signal then removes its own player but leaves the newer event alone.
    connect(player, &DesktopGiftVideoPlay::done, this, [this, player, giftId = event.giftId, ts = event.ts]() {
        player->deleteLater();
        if (m_video == player)
            m_video = nullptr;
        if (!m_centre || m_centre->giftId != giftId || m_centre->ts != ts)
            return;
        m_centre.reset();
        update();
        playNext();
    });
    // Started last, so that a player which is done at once still reaches the handler.
    player->start();
}

void LiveGiftEffectOverlay::armDismiss()
{
    // Starting a running timer restarts it, so each merged repeat gives the banner the full
    // dismissMs again.
    m_dismiss.start(timing.dismissMs);
}

void LiveGiftEffectOverlay::paintEvent(QPaintEvent *)
{
    if (!m_banner && !m_centre)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre is painted first, so the banner stays readable on top of its scrim or video.
    if (m_centre)
        paintCentre(p, *m_centre);
    if (m_banner)
        paintBanner(p, *m_banner);
}

void LiveGiftEffectOverlay::paintCentre(QPainter &p, const DesktopGiftEvent &e)
{
    if (m_video) {
        m_video->paint(p, rect());
        return;
    }
    const qreal t = m_still ? 0.45 : valueOf(m_centreDriver);
    // Maps the part of t between a and b to 0..1 and holds the ends outside it. At t = 0.85 the
    // exit segment 0.7..1.0 gives 0.5, which the quadratic curve turns into 0.25, for an opacity
    // of 0.75.
    const auto segment = [](qreal t, qreal a, qreal b) { return std::clamp((t - a) / (b - a), 0.0, 1.0); };
    QEasingCurve back(QEasingCurve::OutBack);
    // This curve runs past 1 before it settles, so the gift grows slightly too large and rises
    // slightly too high before coming to rest.
    const qreal enter = back.valueForProgress(segment(t, 0, 0.35));
    const qreal exit = QEasingCurve(QEasingCurve::InQuad).valueForProgress(segment(t, 0.7, 1.0));
    const qreal fade = 1 - exit;
    p.save();
    p.setOpacity(fade);
    p.fillRect(rect(), QColor::fromRgba(RoomTone::effectScrim()));
    const QPointF c = QRectF(rect()).center();
    // Three full pulses over one run, with the radius swinging between 110.5 and 149.5 around 130.
    const qreal glow = LiveStyle::Gifts::kGlowRadius * (1 + 0.15 * std::sin(6 * M_PI * t));
    QRadialGradient g(c, glow);
    g.setColorAt(0, QColor::fromRgba(RoomTone::giftGlow()));
    g.setColorAt(1, QColor::fromRgba(RoomTone::giftGlowEnd()));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, glow, glow);
    for (int i = 0; i < 5; ++i) {
        const qreal angle = 2 * M_PI * i / 5;
        // The five sparks sit 72 degrees apart and move out from 40 to 130 px, following the
        // entrance curve.
        const qreal r = LiveStyle::Gifts::kSparkStart + LiveStyle::Gifts::kSparkTravel * enter;
        p.setBrush(QColor::fromRgba(RoomTone::giftSpark()));
        p.drawEllipse(c + QPointF(std::cos(angle) * r, std::sin(angle) * r), LiveStyle::Gifts::kSparkRadius, LiveStyle::Gifts::kSparkRadius);
    }
    // The gift's picture (contained), else the gift icon, rising and growing.
    const QImage cover = m_pictures->image(coverUrl(e));
    // A picture grows from 25.6 to 128 px while it rises 120 px to the centre. If it arrives in
    // mid-run, the icon is replaced on the repaint that the store's signal asks for.
    const qreal size = (cover.isNull() ? LiveStyle::Gifts::kBurstIcon : LiveStyle::Gifts::kBurstCover) * (0.2 + 0.8 * enter);
    const QRectF icon(c.x() - size / 2, c.y() - size / 2 + (1 - enter) * LiveStyle::Gifts::kBurstRise, size, size);
    if (cover.isNull())
        AppIcons::paintNamed(p, icon, QStringLiteral("card_giftcard"), QColor::fromRgba(RoomTone::gold()));
    else
        LivePicture::paint(p, icon, cover, 0, true);
    if (isFullScreen(e)) {
        QString caption = AppStrings::f(QStringLiteral("live.giftSentBy"), {{QStringLiteral("sender"), e.senderLabel()},
                                                                            {QStringLiteral("gift"), e.giftLabel()}});
        if (e.count > 1)
            caption += QStringLiteral(" x") + QString::number(e.count);
        p.setFont(LiveStyle::Gifts::kCaption.font());
        p.setPen(LiveStyle::Gifts::kCaption.ink());
        p.drawText(QRectF(0, icon.bottom() + LiveStyle::Gifts::kCaptionGap, width(), LiveStyle::Gifts::kCaptionHeight), Qt::AlignHCenter,
                   caption);
    }
    p.restore();
}

void LiveGiftEffectOverlay::paintBanner(QPainter &p, const DesktopGiftEvent &e)
{
    const qreal t = m_still ? 1.0 : valueOf(m_bannerDriver);
    const qreal w = LiveStyle::Gifts::kBanner.width();
    const qreal h = LiveStyle::Gifts::kBanner.height();
    // At t = 0 the banner's left edge is at 12 - 420 = -408, which puts its 300 px wholly outside
    // the overlay; at t = 1 it rests at 12.
    const qreal x = LiveStyle::Gifts::kBannerLeft - (1 - t) * 1.4 * w;
    const QRectF box(x, height() - LiveStyle::Gifts::kBannerBottom - h, w, h);
    QPainterPath pill;
    pill.addRoundedRect(box, h / 2, h / 2);
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, QColor::fromRgba(RoomTone::giftBannerStart()));
    fill.setColorAt(1, QColor::fromRgba(RoomTone::giftBannerEnd()));
    p.fillPath(pill, fill);
    p.setPen(QPen(QColor::fromRgba(RoomTone::giftBannerEdge()), 1));
    p.drawPath(pill);
    const qreal inset = LiveStyle::Gifts::kBannerAvatarInset;
    // One inset serves both directions: 10 + 36 + 10 fills the height of 56, so the avatar is
    // centred vertically.
    const QRectF avatar(box.left() + inset, box.top() + inset, LiveStyle::Gifts::kBannerAvatar, LiveStyle::Gifts::kBannerAvatar);
    const QImage face = m_pictures->image(senderAvatarUrl(e));
    if (face.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(RoomTone::giftAvatar()));
        p.drawEllipse(avatar);
        const qreal person = LiveStyle::Gifts::kBannerPersonInset;
        AppIcons::paintNamed(p, avatar.adjusted(person, person, -person, -person), QStringLiteral("person"),
                             QColor::fromRgba(RoomTone::onStage()));
    } else {
        LivePicture::paint(p, avatar, face, -1);
    }
    const qreal textLeft = avatar.right() + LiveStyle::Gifts::kBannerTextGap;
    // Both lines are cut to this width: they run from 54 to 204 px inside the banner, and the
    // picture begins at 211.
    const qreal textWidth = LiveStyle::Gifts::kBannerTextWidth;
    p.setPen(LiveStyle::Gifts::kBannerSender.ink());
    p.setFont(LiveStyle::Gifts::kBannerSender.font());
    p.drawText(QRectF(textLeft, box.top() + LiveStyle::Gifts::kBannerSenderTop, textWidth, LiveStyle::Gifts::kBannerSenderHeight),
               Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(e.senderLabel(), Qt::ElideRight, int(textWidth)));
    const QString subtitle =
        e.receiverNickname.isEmpty()
            ? AppStrings::f(QStringLiteral("live.giftSent"), {{QStringLiteral("name"), e.giftLabel()}})
            : AppStrings::f(QStringLiteral("live.giftSentTo"),
                            {{QStringLiteral("name"), e.receiverNickname}, {QStringLiteral("gift"), e.giftLabel()}});
    p.setFont(LiveStyle::Gifts::kBannerSubtitle.font());
    p.setPen(LiveStyle::Gifts::kBannerSubtitle.ink());
    p.drawText(QRectF(textLeft, box.top() + LiveStyle::Gifts::kBannerSubtitleTop, textWidth, LiveStyle::Gifts::kBannerSubtitleHeight),
               Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(subtitle, Qt::ElideRight, int(textWidth)));
    // The gift's picture, else the gift icon, centred in the banner's height.
    const QImage cover = m_pictures->image(coverUrl(e));
    if (cover.isNull()) {
        const qreal icon = LiveStyle::Gifts::kBannerIcon;
        AppIcons::paintNamed(p, QRectF(box.right() - LiveStyle::Gifts::kBannerIconRight, box.top() + (h - icon) / 2, icon, icon),
                             QStringLiteral("card_giftcard"), QColor::fromRgba(RoomTone::giftBannerIcon()));
    } else {
        const qreal side = LiveStyle::Gifts::kBannerCover;
        LivePicture::paint(p, QRectF(box.right() - LiveStyle::Gifts::kBannerCoverRight, box.top() + (h - side) / 2, side, side), cover,
                           0, true);
    }
    if (e.count > 1) {
        // Shrinks from 1.5 to 1 while the combo animation runs. The origin is moved to the count's
        // centre first, so that it scales in place.
        const qreal scale = m_still ? 1.0 : 1.5 - 0.5 * valueOf(m_comboDriver);
        p.save();
        p.translate(box.right() - LiveStyle::Gifts::kComboRight, box.center().y());
        p.scale(scale, scale);
        p.setFont(LiveStyle::Gifts::kCombo.font());
        p.setPen(LiveStyle::Gifts::kCombo.ink());
        const QSizeF combo = LiveStyle::Gifts::kComboBox;
        p.drawText(QRectF(QPointF(-combo.width() / 2, -combo.height() / 2), combo), Qt::AlignCenter,
                   QStringLiteral("x") + QString::number(e.count));
        p.restore();
    }
}
