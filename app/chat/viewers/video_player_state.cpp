/*
 * Holds what the video page shows and passes its input on to the backend. Play state, position,
 * volume and rate travel in a loop: a control calls the backend, whose signal then updates the
 * mirror and emits changed(), so the controls do not set those mirrors themselves. start() opens
 * the media and arms the hide timer, and later input re-arms it through pokeControls().
 */
#include "app/chat/viewers/video_player_state.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

VideoPlayerState::VideoPlayerState(std::unique_ptr<VideoPlayerBackend> backend, Fetch fetch,
                                       SetFullScreen setFullScreen, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_fetch(std::move(fetch))
    , m_setFullScreen(std::move(setFullScreen))
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this]() {
        // A timeout while paused leaves the bars visible and does not re-arm the timer; the next
        // poke does.
        if (m_playing && m_controlsVisible) {
            m_controlsVisible = false;
            emit changed();
        }
    });
    auto *b = m_backend.get();
    connect(b, &VideoPlayerBackend::playingChanged, this, [this](bool v) { m_playing = v; emit changed(); });
    connect(b, &VideoPlayerBackend::bufferingChanged, this, [this](bool v) { m_buffering = v; emit changed(); });
    connect(b, &VideoPlayerBackend::positionChanged, this, [this](qint64 v) { m_position = v; emit changed(); });
    connect(b, &VideoPlayerBackend::durationChanged, this, [this](qint64 v) { m_duration = v; emit changed(); });
    connect(b, &VideoPlayerBackend::volumeChanged, this, [this](double v) { m_volume = v; emit changed(); });
    connect(b, &VideoPlayerBackend::rateChanged, this, [this](double v) { m_rate = v; emit changed(); });
    connect(b, &VideoPlayerBackend::errorText, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        m_error = text;
        emit changed();
    });
}

VideoPlayerState::~VideoPlayerState()
{
    m_hideTimer.stop();
    // The backend's streams die with it; leave full screen with the page.
    if (m_backend)
        disconnect(m_backend.get(), nullptr, this, nullptr);
    // Destroyed only after the disconnect, so signals sent during its teardown cannot reach the
    // lambdas of this half-destroyed object.
    m_backend.reset();
    if (m_fullscreen && m_setFullScreen)
        m_setFullScreen(false);
}

void VideoPlayerState::start()
{
    // The task is not awaited: it runs to its first suspension, so the hide timer starts even
    // while the file is still being fetched.
    openMedia();
    scheduleHide();
}

QCoro::Task<> VideoPlayerState::openMedia()
{
    m_error.reset();
    m_buffering = true;
    emit changed();
    // Marks this opening as the latest. If a second call starts during the first one's fetch, the
    // first resumes with 1 against a member of 2 and stops.
    const quint64 generation = ++m_openGeneration;
    QPointer<VideoPlayerState> guard(this);
    // Named rather than awaited as a temporary, for the g++ 12 reason given at signalOrGone().
    QCoro::Task<MediaFileResult> fetching = m_fetch();
    MediaFileResult file = co_await fetching;
    // The guard comes first: this object may have been deleted during the wait, and then
    // m_openGeneration must not be read.
    if (!guard || generation != m_openGeneration)
        co_return;
    if (!file.ok()) {
        m_error = file.error.isEmpty() ? QStringLiteral("file not found") : file.error;
        emit changed();
        co_return;
    }
    m_backend->open(file.path);
}

void VideoPlayerState::scheduleHide()
{
    // Starting a running timer restarts it, so the delay counts from the last poke.
    m_hideTimer.start(hideDelayMs);
}

void VideoPlayerState::pokeControls()
{
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        emit changed();
    }
    scheduleHide();
}

void VideoPlayerState::togglePlay()
{
    m_backend->playOrPause();
    pokeControls();
}

void VideoPlayerState::toggleFullscreen()
{
    const bool v = !m_fullscreen;
    if (m_setFullScreen)
        m_setFullScreen(v);
    m_fullscreen = v;
    emit changed();
}

void VideoPlayerState::dragSeek(double fraction)
{
    // Only the bar moves during a drag; the player is left alone until endSeek().
    m_dragValue = std::clamp(fraction, 0.0, 1.0);
    emit changed();
}

void VideoPlayerState::endSeek(double fraction)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    // 0.25 of a 60000 ms video seeks to 15000; with no known length the target is 0.
    m_backend->seek(std::llround(f * double(m_duration)));
    // From here seekValue() follows the player's position again.
    m_dragValue.reset();
    emit changed();
    pokeControls();
}

void VideoPlayerState::changeVolume(double fraction)
{
    // The backend expects 0..100, so 0.4 is sent as 40.
    m_backend->setVolume(std::clamp(fraction, 0.0, 1.0) * 100.0);
    pokeControls();
}

void VideoPlayerState::chooseRate(double rate)
{
    m_backend->setRate(rate);
    pokeControls();
}

bool VideoPlayerState::handleKey(int key)
{
    if (key == Qt::Key_Space) {
        togglePlay();
        return true;
    }
    // In full screen the first Escape only leaves it; the next one asks to close.
    if (key == Qt::Key_Escape) {
        if (m_fullscreen)
            toggleFullscreen();
        else
            emit closeRequested();
        return true;
    }
    return false;
}

double VideoPlayerState::seekValue() const
{
    if (m_dragValue)
        return std::clamp(*m_dragValue, 0.0, 1.0);
    // The length is 0 until the player reports one, and dividing by it must be avoided.
    if (m_duration <= 0)
        return 0.0;
    return std::clamp(double(m_position) / double(m_duration), 0.0, 1.0);
}

QString VideoPlayerState::timeText() const
{
    return formatTime(m_position) + QStringLiteral(" / ") + formatTime(std::max<qint64>(0, m_duration));
}

QString VideoPlayerState::formatTime(qint64 ms)
{
    // Parts of a second are cut off, not rounded: 65999 ms is 01:05. Hours appear only when
    // needed, so 3725000 ms is 1:02:05.
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    const qint64 h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QString::number(h) + ':' + two(m) + ':' + two(sec);
    return two(m) + ':' + two(sec);
}

QString VideoPlayerState::rateText(double rate)
{
    // The 'g' format drops trailing zeros, so 2.0 comes out as "2" and needs the ".0" put back.
    QString text = QString::number(rate, 'g', 6);
    if (!text.contains('.'))
        text += QStringLiteral(".0");
    return text + 'x';
}
