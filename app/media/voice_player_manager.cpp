/*
 * Plays one voice message at a time, identified by its key, and announces state changes through
 * notify(). toggle() pauses or resumes the current clip, or starts another: local file or fetch(),
 * then decoding to WAV, then the player. Starts and stop() raise m_generation, and a start that
 * finds it changed after its waits leaves the player alone. The manager can be deleted while a
 * coroutine is suspended, so a QPointer is checked after each co_await before members are used.
 */
#include "app/media/voice_player_manager.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/net/http_reply.h"
#include "app/media/media_cache.h"
#include "app/media/voice_recorder_channel.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace {

void voicePlayerManagerLogLine(const QString &text)
{
    qv::log::line(qv::log::media(), u"", text);
}

} // namespace

// Created on first use with qApp as parent, so the application object must exist by then and
// deletes the manager when it goes.
VoicePlayerManager &VoicePlayerManager::instance()
{
    static VoicePlayerManager *manager = new VoicePlayerManager(
        [] { return std::make_unique<QtVoicePlayer>(); }, MediaCache::instance().voiceCacheDir(), qApp);
    return *manager;
}

VoicePlayerManager::VoicePlayerManager(PlayerFactory makePlayer, QString voiceCacheDir, QObject *parent)
    : QObject(parent)
    , m_makePlayer(std::move(makePlayer))
    , m_cacheDir(QDir::cleanPath(std::move(voiceCacheDir)))
    , m_network(new QNetworkAccessManager(this))
{
}

VoicePlayerManager::~VoicePlayerManager() = default;

// Makes the player on first use and connects its signals once; they are what moves the state on
// after openAndPlay().
VoicePlayer &VoicePlayerManager::player()
{
    if (m_player)
        return *m_player;
    m_player = m_makePlayer();
    connect(m_player.get(), &VoicePlayer::errorText, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        // The player doesn't say which clip failed, so the error is charged to the current key.
        // toggle() then starts that clip afresh instead of resuming it.
        m_failedKey = m_currentKey;
        m_loading = false;
        m_playing = false;
        notify();
    });
    connect(m_player.get(), &VoicePlayer::completed, this, [this] {
        // The key stays current, and this flag makes the next toggle() of it start again from the
        // beginning.
        m_completed = true;
        m_playing = false;
        m_positionMs = 0;
        notify();
    });
    connect(m_player.get(), &VoicePlayer::positionChanged, this, [this](qint64 ms) {
        m_positionMs = ms;
        notify();
    });
    connect(m_player.get(), &VoicePlayer::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        // Loading ends when sound really starts, not when the file is handed over. A report of not
        // playing leaves it set, as the clip may still be opening.
        if (playing) {
            m_loading = false;
            m_completed = false;
        }
        notify();
    });
    return *m_player;
}

QString VoicePlayerManager::cachePathFor(const QString &fileName) const
{
    // Only the part after the last slash counts: "a/b/c.amr" and "c.amr" give the same path, and
    // "a/" leaves an empty name. An empty result means refused, which fetch() turns into an error.
    const QString name = fileName.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return {};
    // Named by a digest, not by the sender's name: no name a peer picks can
    // land on another clip or on its decoded "<name>.wav".
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex();
    return m_cacheDir + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".amr");
}

// The strings are taken by value because the coroutine outlives the call, and references to the
// caller's strings could dangle across a co_await.
QCoro::Task<void> VoicePlayerManager::toggle(QString fileName, QString key, QString localPath, QString url)
{
    VoicePlayer &p = player();
    if (m_currentKey == key && !m_completed && m_failedKey != key) {
        if (p.isPlaying())
            p.pause();
        else
            p.play();
        co_return;
    }

    const quint64 generation = ++m_generation;
    m_currentKey = key;
    m_failedKey.reset();
    m_loading = true;
    m_playing = false;
    m_positionMs = 0;
    m_completed = false;
    // Announced before the first wait, so the clip shows as loading while it is fetched and
    // decoded.
    notify();

    QPointer<VoicePlayerManager> self(this);
    QString error;
    QString source;
    if (!localPath.isEmpty() && QFileInfo(localPath).isFile()) {
        source = localPath;
    } else {
        const Fetched fetched = co_await fetch(fileName, url);
        if (!self)
            co_return;
        source = fetched.path;
        error = fetched.error;
    }
    QString wav;
    if (error.isEmpty()) {
        const VoiceRecorderChannel::Reply<QString> decoded = co_await VoiceRecorderChannel::decodeAmrToWav(source);
        if (!self)
            co_return;
        if (decoded.ok())
            wav = decoded.value;
        else
            error = VoiceRecorderChannel::describe(*decoded.failure);
    }
    if (error.isEmpty()) {
        // A later toggle or stop took over: this start never touches the player.
        if (generation != m_generation)
            co_return;
        p.openAndPlay(wav);
        co_return;
    }
    voicePlayerManagerLogLine(QStringLiteral("VoicePlayerManager open failed: ") + error);
    // The failure of an overtaken start is logged but not shown, as the state now belongs to
    // another clip.
    if (generation == m_generation && m_currentKey == key) {
        m_failedKey = key;
        m_loading = false;
        notify();
    }
}

void VoicePlayerManager::stop()
{
    if (!m_currentKey && !m_playing)
        return;
    // Raised even when nothing is sounding yet, so a start still downloading or decoding finds
    // itself overtaken.
    ++m_generation;
    if (m_player)
        m_player->stop();
    // Reset after the player has stopped, so whatever its signals wrote during stop() is
    // overwritten. m_failedKey is kept until the next start.
    m_currentKey.reset();
    m_playing = false;
    m_loading = false;
    m_positionMs = 0;
    m_completed = false;
    notify();
}

// Gives the path of the clip in the cache, or an error text; toggle() takes an empty error as
// success. Both are empty only when the manager was deleted during the download, which toggle()
// checks first.
QCoro::Task<VoicePlayerManager::Fetched> VoicePlayerManager::fetch(QString fileName, QString url)
{
    const QString target = cachePathFor(fileName);
    if (target.isEmpty())
        co_return Fetched{
            {}, AppStrings::f(QStringLiteral("media.voiceRefusedName"), {{QStringLiteral("name"), fileName}})};
    QDir().mkpath(m_cacheDir);
    const QFileInfo cached(target);
    // An empty file doesn't count as cached and is downloaded again.
    if (cached.isFile() && cached.size() > 0)
        co_return Fetched{target, {}};

    QNetworkRequest request(QUrl::fromEncoded(url.toUtf8()));
    // Qt's network cache is bypassed both ways, so the clip is kept only in m_cacheDir.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QPointer<VoicePlayerManager> self(this);
    request.setTransferTimeout(transferTimeoutMs);
    qv::http::ReplyPtr reply(m_network->get(request));
    // A voice message holds at most 60 s: a larger body is refused as it arrives.
    QNetworkReply *raw = reply.get();
    // Both numbers are checked because the total is -1 when the server doesn't announce a length;
    // then only the received count can stop the transfer.
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64 total) {
        if (received > kMaxVoiceBytes || total > kMaxVoiceBytes)
            raw->abort();
    });
    co_await qv::http::finished(raw);
    if (!self)
        co_return Fetched{};
    const int status = qv::http::statusOf(raw);
    // Qt reports an HTTP failure as a reply error too, so the status decides first. A 404 skips
    // this branch and is reported by its number below; a 200 whose body broke off is caught by the
    // error check after that.
    if (status == 0 && reply->error() != QNetworkReply::NoError)
        co_return Fetched{
            {}, AppStrings::f(QStringLiteral("media.voiceFailed"), {{QStringLiteral("error"), reply->errorString()}})};
    if (status != 200)
        co_return Fetched{{},
                          AppStrings::f(QStringLiteral("media.voiceFailedHttp"),
                                        {{QStringLiteral("status"), QString::number(status)}})};
    if (reply->error() != QNetworkReply::NoError)
        co_return Fetched{
            {}, AppStrings::f(QStringLiteral("media.voiceFailed"), {{QStringLiteral("error"), reply->errorString()}})};
    // One byte more than allowed is asked for, so a body of exactly kMaxVoiceBytes passes and a
    // longer one shows itself.
    const QByteArray body = reply->read(kMaxVoiceBytes + 1);
    if (body.size() > kMaxVoiceBytes)
        co_return Fetched{{}, AppStrings::s(QStringLiteral("media.voiceTooLong"))};
    if (!qv::http::bodyComplete(raw, body.size()))
        co_return Fetched{{}, AppStrings::s(QStringLiteral("media.voiceIncomplete"))};

    // Written beside the target and renamed, so a cut download is never taken for the clip.
    const QString tmp = target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    // The random part of the name keeps two downloads of the same clip from writing into one file.
    QFile file(tmp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        co_return Fetched{{}, file.errorString()};
    // The flush brings out a write error such as a full disk before the rename. The error text is
    // copied before close(), which can reset it.
    const bool written = file.write(body) == body.size() && file.flush();
    const QString fileError = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(tmp);
        co_return Fetched{{}, fileError};
    }
    // QFile::rename() doesn't replace an existing file, so an empty leftover or a copy finished by
    // a parallel download has to go first.
    QFile::remove(target);
    if (!QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        co_return Fetched{{}, QStringLiteral("cannot move the download to %1").arg(target)};
    }
    co_return Fetched{target, {}};
}
