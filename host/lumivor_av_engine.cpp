#include "host/lumivor_av_engine.h"

#include "lav_api.h"
#include "lav_log.h"
#include "lav_log_route.h"
#include "p2p_engine.h"
#include "platform/app_config.h"
#include "platform/engine.h"
#include "platform/window_context.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariantMap>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>

namespace {

constexpr const char *kPasswordKey = "lav.password";
constexpr const char *kFallbackKey = "lav.server_fallback";
// An address of the documentation range: obviously no media server until configured.
constexpr const char *kDefaultFallback = "192.0.2.1";

std::mutex g_currentMutex;
QPointer<LumivorAvEngine> g_currentEngine;

bool isDottedIpv4(const std::string &text)
{
    in_addr addr {};
    return !text.empty() && inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

bool isProxyFakeIp(const std::string &text)
{
    return text.rfind("198.18.", 0) == 0 || text.rfind("198.19.", 0) == 0;
}

int64_t readAccount(const QVariantMap &args, const char *key)
{
    bool ok = false;
    const qint64 v = args.value(QLatin1String(key)).toString().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

void LumivorAvEngine::registerWithWindow(WindowContext &window)
{
    AppConfig::instance().registerDefault(QString::fromLatin1(kPasswordKey), QString::fromLatin1(lav::kDefaultLoginPassword));
    AppConfig::instance().registerDefault(QString::fromLatin1(kFallbackKey), QString::fromLatin1(kDefaultFallback));
    window.set<LumivorAvEngine>(std::make_unique<LumivorAvEngine>(window.engine(), Options {}));
}

LumivorAvEngine::LumivorAvEngine(Engine *engine, Options options, QObject *parent)
    : QObject(parent), m_engine(engine), m_options(std::move(options))
{
    lav::routeLogToProgramLog();
    m_core = m_options.core ? m_options.core : &lav::defaultEngine();
    if (!m_options.audioBackend)
        m_options.audioBackend = lav::createPulseAudioBackend;
    if (!m_options.video.source)
        m_options.video.source = lav::createV4l2Source;
    if (!m_options.video.encoder)
        m_options.video.encoder = lav::createOpenH264Encoder;
    if (!m_options.video.decoder)
        m_options.video.decoder = lav::createOpenH264Decoder;
    if (!m_options.interfaces)
        m_options.interfaces = systemInterfaces;
    if (!m_options.resolve)
        m_options.resolve = lookUpIpv4;
    m_audio = std::make_unique<lav::LavAudioPipeline>(*m_core, m_options.audioBackend);
    QPointer<LumivorAvEngine> self(this);
    m_audio->onLevel = [self, this](float level) {
        postToUi([self, this, level] {
            if (self && m_audio->active() && m_chatType == 1)
                sendToApplication(QStringLiteral("onAudioLevel"), {{QStringLiteral("level"), double(level)}});
        });
    };
    if (m_engine)
        m_engine->setMethodCallHandler(QString::fromLatin1(kChannel),
                                       [this](const MethodCall &call, MethodReply reply) { handleCall(call, reply); });
}

LumivorAvEngine::~LumivorAvEngine()
{
    if (m_engine)
        m_engine->setMethodCallHandler(QString::fromLatin1(kChannel), {});
    // A window that closes while its call's media still run (the window was closed
    // without "shutdown") stops them here, so the next call window finds the core idle.
    if (m_workQueue)
        m_workQueue->sync([this] {
            if (m_coreInited)
                shutdownOnWorkQueue();
        });
    m_workQueue.reset(); // ends the queue: nothing of this bridge runs any more
    m_video.reset();
    m_audio.reset();
    std::lock_guard lock(g_currentMutex);
    if (g_currentEngine == this)
        g_currentEngine = nullptr;
}

LumivorAvEngine *LumivorAvEngine::current()
{
    std::lock_guard lock(g_currentMutex);
    return g_currentEngine.data();
}

// --- threads -------------------------------------------------------------------------------

// The task goes through our own lock rather than inside Qt's queued call: Qt's
// event queue orders the hand-off as well, but in code the thread checker
// (make tsan) cannot see, so a level report or an answer made on another
// thread would show up there as a race.
void LumivorAvEngine::postToUi(std::function<void()> task)
{
    {
        std::lock_guard lock(m_uiTasksMutex);
        m_uiTasks.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(this, [this] { runOneUiTask(); }, Qt::QueuedConnection);
}

void LumivorAvEngine::runOneUiTask()
{
    std::function<void()> task;
    {
        std::lock_guard lock(m_uiTasksMutex);
        if (m_uiTasks.empty())
            return;
        task = std::move(m_uiTasks.front());
        m_uiTasks.pop_front();
    }
    task();
}

void LumivorAvEngine::runAsync(std::function<MethodResult()> work, std::function<void(MethodResult)> reply)
{
    if (!m_workQueue)
        m_workQueue = std::make_unique<lav::SerialQueue>("com.kw.lumivor_av.work");
    QPointer<LumivorAvEngine> self(this);
    m_workQueue->async([self, this, work = std::move(work), reply = std::move(reply)] {
        MethodResult result = work();
        if (!self)
            return;
        postToUi([result, reply] { reply(result); });
    });
}

void LumivorAvEngine::sendToApplication(const QString &method, const QVariantMap &arguments)
{
    if (m_engine)
        m_engine->invokeApplicationMethod(QString::fromLatin1(kChannel), method, arguments);
}

void LumivorAvEngine::eventTrampoline(int eventId, int64_t account)
{
    if (eventId == lav::event::VideoRelayTimeout || eventId == lav::event::VideoRelayConnected)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [eventId, account] {
            LumivorAvEngine *engine = current();
            if (!engine)
                return; // no bridge is current: the event is dropped
            engine->sendToApplication(QStringLiteral("onEvent"), {{QStringLiteral("eventId"), eventId},
                                                                   {QStringLiteral("fromAccount"), qint64(account)}});
        },
        Qt::QueuedConnection);
}

// --- channel -------------------------------------------------------------------------------

void LumivorAvEngine::handleCall(const MethodCall &call, std::function<void(MethodResult)> reply)
{
    const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    const QString &m = call.method;

    if (m == u"configure") {
        const std::string host = args.value(QStringLiteral("host")).typeId() == QMetaType::QString
                                     ? args.value(QStringLiteral("host")).toString().toStdString()
                                     : std::string();
        const auto port = uint16_t(args.value(QStringLiteral("port")).toLongLong());
        const std::string fallback = AppConfig::instance().text(QString::fromLatin1(kFallbackKey)).toStdString();
        runAsync([this, host, port, fallback] {
            configureHost(host, port, fallback.empty() ? std::string(kDefaultFallback) : fallback);
            return MethodResult::success(0);
        }, reply);
    } else if (m == u"login") {
        m_myAccount = readAccount(args, "account");
        m_core->setEventHandler([](int id, int64_t account, const uint8_t *, size_t) { eventTrampoline(id, account); });
        {
            std::lock_guard lock(g_currentMutex);
            g_currentEngine = this;
        }
        QString password = AppConfig::instance().text(QString::fromLatin1(kPasswordKey));
        if (password.isEmpty())
            password = QString::fromLatin1(lav::kDefaultLoginPassword);
        const int64_t account = m_myAccount;
        runAsync([this, account, pw = password.toStdString()] { return MethodResult::success(m_core->c2sLogin(account, pw)); },
                 reply);
    } else if (m == u"request") {
        m_chatType = args.value(QStringLiteral("type")).toInt();
        const int64_t to = readAccount(args, "toAccount");
        const int type = m_chatType;
        runAsync([this, to, type] { return MethodResult::success(m_core->c2sGetAccount(to, type)); }, reply);
    } else if (m == u"accept") {
        m_chatType = args.value(QStringLiteral("type")).toInt();
        beginAccept(readAccount(args, "toAccount"), m_chatType, reply);
    } else if (m == u"reject") {
        m_chatType = args.value(QStringLiteral("type")).toInt();
        const int type = m_chatType;
        runAsync([this, type] {
            cancelPendingAcceptOnWorkQueue();
            return MethodResult::success(m_core->c2cAccept(1, type));
        }, reply);
    } else if (m == u"cancel" || m == u"close") {
        const bool close = m == u"close";
        const int64_t to = readAccount(args, "toAccount");
        const int64_t me = m_myAccount;
        const int type = m_chatType;
        runAsync([this, close, me, to, type] {
            cancelPendingAcceptOnWorkQueue();
            return MethodResult::success(close ? m_core->c2cClose(me, to, type) : m_core->c2cCancelRequest(me, to, type));
        }, reply);
    } else if (m == u"startAudio") {
        // Linux has no per-application microphone permission: it is always granted; a
        // microphone that cannot be opened fails with "audio_start".
        runAsync([this] {
            std::string error;
            if (m_audio->startAudio(error))
                return MethodResult::success(true);
            return MethodResult::error(QStringLiteral("audio_start"), QString::fromStdString(error));
        }, reply);
    } else if (m == u"stopAudio") {
        runAsync([this] {
            m_audio->stopAudio();
            return MethodResult::success(true);
        }, reply);
    } else if (m == u"setMuted") {
        m_audio->setMuted(args.value(QStringLiteral("muted")).toBool());
        reply(MethodResult::success(true));
    } else if (m == u"startVideo") {
        if (!m_video)
            m_video = std::make_unique<lav::LumivorAvVideo>(*m_core, m_options.video);
        if (!m_engine) {
            reply(MethodResult::error(QStringLiteral("no_engine"), QStringLiteral("窗口 controller 已释放")));
            return;
        }
        QPointer<LumivorAvEngine> self(this);
        m_video->onRemoteSize = [self, this](int w, int h) {
            postToUi([self, this, w, h] {
                if (self)
                    sendToApplication(QStringLiteral("onVideoSize"), {{QStringLiteral("width"), w}, {QStringLiteral("height"), h}});
            });
        };
        m_video->startWithTextures(
            &m_engine->textures(),
            [self, this, reply](qint64 remote, qint64 local) {
                postToUi([reply, remote, local] {
                    reply(MethodResult::success(QVariantMap {{QStringLiteral("remoteTextureId"), remote},
                                                             {QStringLiteral("localTextureId"), local}}));
                });
            },
            [self, this, reply](const std::string &message) {
                postToUi([reply, message] {
                    reply(MethodResult::error(QStringLiteral("video_start"), QString::fromStdString(message)));
                });
            });
    } else if (m == u"stopVideo") {
        if (m_video)
            m_video->stop();
        reply(MethodResult::success(true));
    } else if (m == u"setCameraOff") {
        if (m_video)
            m_video->setCameraOff(args.value(QStringLiteral("off")).toBool());
        reply(MethodResult::success(true));
    } else if (m == u"logout") {
        runAsync([this] {
            m_core->c2sLogout();
            return MethodResult::success(true);
        }, reply);
    } else if (m == u"shutdown") {
        runAsync([this] {
            shutdownOnWorkQueue();
            return MethodResult::success(true);
        }, reply);
    } else {
        reply(MethodResult::notImplemented());
    }
}

// --- configure -----------------------------------------------------------------------------

std::string LumivorAvEngine::lookUpIpv4(const std::string &host)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo *res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return text;
}

std::string LumivorAvEngine::resolveServer(const std::string &host,
                                           const std::function<std::string(const std::string &)> &resolve,
                                           const std::string &fallback)
{
    std::string resolved;
    if (isDottedIpv4(host))
        resolved = host;
    else if (!host.empty() && resolve)
        resolved = resolve(host);
    if (!isDottedIpv4(resolved) || isProxyFakeIp(resolved)) {
        lav_system_log("[LumivorAV][mac] 无效/代理 fake-IP %s，改用真实服务器 %s",
                       resolved.empty() ? host.c_str() : resolved.c_str(), fallback.c_str());
        return fallback;
    }
    return resolved;
}

std::vector<LumivorAvEngine::Interface> LumivorAvEngine::systemInterfaces()
{
    std::vector<Interface> out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr, text, sizeof text);
        out.push_back({i->ifa_name ? i->ifa_name : "", (i->ifa_flags & IFF_LOOPBACK) != 0, text});
    }
    freeifaddrs(list);
    return out;
}

std::string LumivorAvEngine::localIpString(const std::vector<Interface> &interfaces)
{
    std::string first;
    for (const auto &i : interfaces) {
        if (i.loopback || i.ipv4.empty() || isProxyFakeIp(i.ipv4) || i.ipv4.rfind("169.254.", 0) == 0)
            continue;
        if (i.name == "en0")
            return i.ipv4;
        if (first.empty())
            first = i.ipv4;
    }
    return first.empty() ? std::string("127.0.0.1") : first;
}

void LumivorAvEngine::configureHost(const std::string &host, uint16_t port, const std::string &fallback)
{
    if (m_coreInited)
        return;
    const std::string resolved = resolveServer(host, m_options.resolve, fallback);
    lav_log_write("I", "[LumivorAV][mac] configure host=%s resolved=%s port=%d", host.c_str(), resolved.c_str(), port);
    audio_queue_init(&m_core->audioQueue(), 10, 240);
    video_queue_init(&m_core->videoQueue(), 10, 1 << 20);
    m_core->p2pInit(resolved, port, 0, m_options.coreTimeoutSeconds);
    m_core->p2pSetLocalIpAndPort(localIpString(m_options.interfaces()));
    m_coreInited = true;
}

// --- pending accept (work queue) -------------------------------------------------------------

void LumivorAvEngine::beginAccept(int64_t toAccount, int type, std::function<void(MethodResult)> reply)
{
    if (!m_workQueue)
        m_workQueue = std::make_unique<lav::SerialQueue>("com.kw.lumivor_av.work");
    m_workQueue->async([this, toAccount, type, reply = std::move(reply)] {
        cancelPendingAcceptOnWorkQueue();
        const uint64_t generation = ++m_acceptGeneration;
        m_acceptPending = true;
        m_pendingAcceptResult = reply;
        if (!m_core->c2cPeerAddressReady(toAccount)) {
            const int ret = m_core->c2sGetAccount(toAccount, type);
            if (ret != 0) {
                finishPendingAccept(ret, generation);
                return;
            }
        }
        m_workQueue->after(std::chrono::milliseconds(m_options.acceptFirstPollMs),
                           [this, toAccount, type, generation] { pollPendingAccept(toAccount, type, 0, generation); });
    });
}

void LumivorAvEngine::pollPendingAccept(int64_t toAccount, int type, int attempt, uint64_t generation)
{
    if (!m_acceptPending || generation != m_acceptGeneration)
        return;
    if (m_core->c2cPeerAddressReady(toAccount)) {
        const int ret = m_core->c2cAccept(0, type);
        lav_log_write("I", "[LumivorAV][mac] accept after peer address ready, toAccount:%lld, ret:%d",
                      static_cast<long long>(toAccount), ret);
        finishPendingAccept(ret, generation);
        return;
    }
    if (attempt < m_options.acceptMaxAttempts) {
        m_workQueue->after(std::chrono::milliseconds(m_options.acceptPollMs), [this, toAccount, type, attempt, generation] {
            pollPendingAccept(toAccount, type, attempt + 1, generation);
        });
        return;
    }
    lav_log_write("I", "[LumivorAV][mac] accept peer address timeout, toAccount:%lld", static_cast<long long>(toAccount));
    finishPendingAccept(-1, generation);
}

void LumivorAvEngine::finishPendingAccept(int code, uint64_t generation)
{
    if (!m_acceptPending || generation != m_acceptGeneration)
        return;
    m_acceptPending = false;
    auto reply = std::move(m_pendingAcceptResult);
    m_pendingAcceptResult = nullptr;
    postToUi([reply, code] { reply(MethodResult::success(code)); });
}

void LumivorAvEngine::cancelPendingAcceptOnWorkQueue()
{
    if (!m_acceptPending)
        return;
    m_acceptPending = false;
    ++m_acceptGeneration;
    auto reply = std::move(m_pendingAcceptResult);
    m_pendingAcceptResult = nullptr;
    postToUi([reply] { reply(MethodResult::success(-4)); });
}

void LumivorAvEngine::shutdownOnWorkQueue()
{
    cancelPendingAcceptOnWorkQueue();
    if (m_video)
        m_video->stop();
    m_audio->stopAudio();
    m_core->c2sLogout();
    if (m_coreInited) {
        m_core->p2pExit();
        m_coreInited = false;
    }
    std::lock_guard lock(g_currentMutex);
    if (g_currentEngine == this)
        g_currentEngine = nullptr;
}
