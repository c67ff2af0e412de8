// Picture and voice bodies of message bubbles.
#include "app/chat/bubbles/bubble_bodies.h"

#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubble_services.h"
#include "app/chat/bubbles/bubbles_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/voice_meta.h"
#include "app/media/media_url_helper.h"
#include "app/media/voice_player_manager.h"
#include "app/ui/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

// ---- PictureBody ----

PictureBody::PictureBody(const BodyInputs &inputs, QWidget *parent)
    : PaintedBody(parent)
    , m_in(inputs)
    , m_picture(new BubblePicture(this))
{
    setObjectName(QStringLiteral("chat-image-thumb"));
    // Until a picture is decoded the body keeps the default box; onLoaded() gives it the real
    // size.
    setFixedSize(m_box);
    if (m_in.uploadFailed) {
        m_overlay = UploadOverlay::failure(this);
        connect(m_overlay, &UploadOverlay::retry, this, &PictureBody::retry);
    } else if (m_in.uploadProgress) {
        m_overlay = UploadOverlay::uploading(*m_in.uploadProgress, this);
    }
    // A running upload makes taps pointless, so the body is not tappable then. A failed one stays
    // tappable, because a tap anywhere on the picture retries, not just one on the overlay.
    setTappable(!m_in.uploading() || m_in.uploadFailed);
    connect(this, &PaintedBody::tapped, this, [this] {
        if (m_in.uploadFailed)
            emit retry();
        else if (!m_in.uploading())
            emit open();
    });
    // Connected before load(), so that a change reported during that call is not missed.
    connect(m_picture, &BubblePicture::changed, this, &PictureBody::onLoaded);
    const QString name = m_in.message.content;
    QStringList urls;
    // The order matters: BubblePicture tries the URLs from first to last, so the variant asked for
    // with the extra flag comes before the plain one. An empty name gives no URLs, which leaves
    // the local file as the only source.
    if (!name.isEmpty())
        urls << MediaUrlHelper::imageDownloadUrl(name, m_in.myUid, true) << MediaUrlHelper::imageDownloadUrl(name, m_in.myUid);
    m_picture->load(m_in.message.localPath.value_or(QString()), urls, BubblePaint::authHeaders(m_in.token));
    placeOverlay();
}

// Reacts to the two end states; while the picture is still loading, the box and the placeholder
// fill stay as they are.
void PictureBody::onLoaded()
{
    if (m_picture->state() == BubblePicture::State::Loaded) {
        m_failed = false;
        setPixelSize(m_picture->image().size());
    } else if (m_picture->state() == BubblePicture::State::Failed) {
        m_failed = true;
        // There are no pixels to derive a size from, so the "[Image]" placeholder gets a fixed
        // box, and the overlay has to be centred in it again.
        m_box = QSize(160, 120);
        setFixedSize(m_box);
        placeOverlay();
        refresh();
    }
}

// Turns the picture's pixel size into its display box. The overlay is placed at once, since a
// hidden widget gets its resize event only when it is shown.
void PictureBody::setPixelSize(QSize pixels)
{
    m_box = BubbleMetrics::pictureDisplaySize(pixels.width(), pixels.height());
    setFixedSize(m_box);
    placeOverlay();
    refresh();
}

void PictureBody::resizeEvent(QResizeEvent *event)
{
    PaintedBody::resizeEvent(event);
    placeOverlay();
}

// Centres the overlay, if there is one: in a box of 160 x 120 an overlay of 60 x 50 goes to (50,
// 35). It must run after each change of the box.
void PictureBody::placeOverlay()
{
    if (!m_overlay)
        return;
    const QSize hint = m_overlay->size();
    m_overlay->move((width() - hint.width()) / 2, (height() - hint.height()) / 2);
}

void PictureBody::paintContent(QPainter &p)
{
    // The clip rounds everything painted below alike: picture, placeholder fill and upload shade.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    if (m_picture->state() == BubblePicture::State::Loaded) {
        BubblePaint::drawImage(p, QRectF(rect()), m_picture->image(), false);
    } else if (m_failed) {
        // The placeholder: a picture icon over "[Image]".
        const QColor secondary = ThemeLook::color(&AppTheme::textSecondary);
        const QFont font = ChatStyle::Bubbles::kPictureFailed.font();
        const qreal textH = QFontMetricsF(font).height();
        // Centres icon, gap and text as one block. With a height of 120 and text 16 high, top is
        // (120 - 32 - 4 - 16) / 2 = 34, and the text starts 36 lower, at 70.
        const qreal top = (height() - 32 - 4 - textH) / 2;
        AppIcons::paintNamed(p, QRectF((width() - 32) / 2.0, top, 32, 32), QStringLiteral("image"), secondary);
        p.setFont(font);
        p.setPen(secondary);
        p.drawText(QRectF(0, top + 36, width(), textH), Qt::AlignCenter,
                   AppStrings::s(QStringLiteral("chat.preview.image")));
    } else {
        p.fillRect(rect(), QColor::fromRgba(BubbleColors::kPlaceholder));
    }
    // Painted last so that it dims whatever is underneath; the overlay itself stays bright because
    // child widgets paint after their parent.
    if (m_overlay)
        p.fillRect(rect(), QColor::fromRgba(ChatStyle::Bubbles::uploadShade()));
}

// ---- VoiceBody ----

VoiceBody::VoiceBody(const BodyInputs &inputs, QWidget *parent)
    : PaintedBody(parent)
    , m_in(inputs)
    , m_spinner(new AppSpinner(18, 2, inputs.outgoing() ? ColorRef(&AppTheme::textPrimary) : BubbleColors::accent(), this))
    , m_wave(new QVariantAnimation(this))
{
    const VoiceMeta meta = VoiceMeta::tryParse(m_in.message.content);
    m_fileName = meta.fileName;
    m_seconds = meta.seconds;
    m_spinner->hide();
    m_wave->setDuration(900);
    m_wave->setStartValue(0.0);
    m_wave->setEndValue(1.0);
    // Loops without end, from 0 to 1 every 900 ms, until follow() stops it.
    m_wave->setLoopCount(-1);
    connect(m_wave, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_waveT = v.toReal();
        refresh();
    });
    setTappable(true);
    connect(this, &PaintedBody::tapped, this, &VoiceBody::onTap);
    ThemeLook::follow(this, [this] { updateGeometry(); refresh(); });
    // Sets the first state only; the connection to the player is made in showEvent(), when the
    // body is in its window.
    follow();
}

// Looked up on every call instead of being stored, so the answer stays right after the body moves
// to another window.
VoicePlayerManager &VoiceBody::voicePlayer() const
{
    return BubbleServices::of(this).voicePlayer();
}

void VoiceBody::showEvent(QShowEvent *event)
{
    PaintedBody::showEvent(event);
    // The player is its window's: follow it once the body is in one (and
    // again when it moved to another window).
    VoicePlayerManager *player = &voicePlayer();
    // A body can be shown many times; returning here keeps the one connection instead of adding
    // another on each show.
    if (player == m_followed)
        return;
    disconnect(m_following);
    m_followed = player;
    m_following = connect(player, &VoicePlayerManager::changed, this, &VoiceBody::follow);
    // Catches up with what the player did before the connection existed.
    follow();
}

QSize VoiceBody::sizeHint() const
{
    // The line height is 18.9 at font scale 1, so the 20 px icon decides the height; at scale 1.2
    // it is 22.68, which rounds up to 23.
    const qreal line = 14 * 1.35 * ThemeLook::instance().fontScale();
    return {int(std::ceil(BubbleMetrics::voiceWidth(m_seconds))), int(std::ceil(std::max<qreal>(20, line)))};
}

// The player is shared by many bubbles, so its state counts for this one only when the current key
// is this message's fingerprint, the key that onTap() passes to toggle().
bool VoiceBody::isPlaying() const
{
    const VoicePlayerManager &voice = voicePlayer();
    return voice.currentKey() == m_in.message.fingerprint && voice.playing();
}

bool VoiceBody::isLoading() const
{
    const VoicePlayerManager &voice = voicePlayer();
    return voice.currentKey() == m_in.message.fingerprint && voice.loading();
}

bool VoiceBody::isFailed() const
{
    return voicePlayer().failedKey() == m_in.message.fingerprint;
}

// A failure takes precedence over the playing time.
QString VoiceBody::label() const
{
    if (isFailed())
        return AppStrings::s(QStringLiteral("bubble.loadFailed"));
    return BubbleMetrics::voiceLabel(isPlaying(), voicePlayer().positionMs(), m_seconds);
}

// Brings spinner and wave in line with the player. It runs on each change the player reports, also
// for other messages, and then the key tests put this body back to rest.
void VoiceBody::follow()
{
    const bool loading = isLoading();
    const bool playing = isPlaying();
    m_spinner->setVisible(loading);
    if (loading)
        m_spinner->move(0, (height() - 18) / 2);
    // Loading wins over playing: the spinner takes the place of the bars. With animations switched
    // off the wave is not started and the bars stand still.
    if (playing && !loading) {
        if (m_wave->state() != QAbstractAnimation::Running && ThemeLook::animationsEnabled())
            m_wave->start();
    } else {
        m_wave->stop();
        m_waveT = 0;
    }
    refresh();
}

void VoiceBody::onTap()
{
    // Content without a file name has nothing to play, so the tap is dropped.
    if (m_fileName.isEmpty())
        return;
    auto task = voicePlayer().toggle(
        m_fileName, m_in.message.fingerprint, m_in.message.localPath.value_or(QString()),
        MediaUrlHelper::voiceDownloadUrl(m_fileName, m_in.myUid));
    // The result is not needed here, as progress and failure come back through the player's
    // changed() signal and follow().
    QCoro::connect(std::move(task), this, [] {});
}

void VoiceBody::paintContent(QPainter &p)
{
    const QColor tint = m_in.outgoing() ? ThemeLook::color(&AppTheme::textPrimary) : ThemeLook::color(BubbleColors::accent());
    const QColor red = QColor::fromRgba(BubbleColors::kRed);
    const bool loading = isLoading();
    const bool playing = isPlaying();
    const bool failed = isFailed();
    const qreal mid = height() / 2.0;
    qreal x = 0;
    if (loading) {
        // Leaves room for the spinner, a child widget that paints itself.
        x = 18;
    } else if (playing) {
        // Three bars, 3 px wide with 1.5 px on each side.
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        for (int i = 0; i < 3; ++i) {
            const qreal h = BubbleMetrics::waveBarHeight(m_waveT, i);
            p.drawRoundedRect(QRectF(x + 1.5, mid - h / 2, 3, h), 1.5, 1.5);
            // Each bar takes 6 px, so the three end at 18, like the spinner. With the gap of 8 the
            // label then starts at 26, and at 28 after the 20 px icon.
            x += 6;
        }
    } else {
        AppIcons::paintNamed(p, QRectF(0, mid - 10, 20, 20), failed ? QStringLiteral("error") : QStringLiteral("play_arrow"),
                             failed ? red : tint);
        x = 20;
    }
    x += 8;
    const bool idle = !loading && !playing && !failed;
    // Only the idle state keeps 16 px at the right for the sound mark. At a width of 120 its label
    // runs from 28 to 104, so 76 px are left before it is elided.
    const qreal right = idle ? width() - 16 : width();
    const QFont font = ChatStyle::Bubbles::kVoiceLabel.font();
    p.setFont(font);
    p.setPen(failed ? red : ThemeLook::color(&AppTheme::textPrimary));
    // The lower bound of 0 keeps a very narrow body from asking for a negative width.
    p.drawText(QRectF(x, 0, std::max<qreal>(0, right - x), height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(label(), Qt::ElideRight, std::max<qreal>(0, right - x)));
    if (idle)
        AppIcons::paintNamed(p, QRectF(width() - 16, mid - 8, 16, 16), QStringLiteral("graphic_eq"), tint);
}
