// Companion-device mode: the QR login, the credential relayed by the phone and
// its renewal, the packets the phone mirrors to this computer, the history
// roaming of a companion login and its kick-out reasons.
#include "app/im/session/companion_device_service.h"
#include "app/core/models/local_time.h"
#include "app/im/session/im_link_service.h"

#include "app/im/account/auth_provider_gate.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/revoked_meta.h"
#include "app/im/account/jwt_util.h"
#include "app/im/im_client.h"
#include "app/im/multidevice/multi_device_api.h"
#include "app/im/multidevice/pc_credential_crypto.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/revoke_service.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/im/session/wire_string.h"
#include "platform/log.h"
#include "platform/secure_storage.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <exception>

#if defined(Q_OS_UNIX)
#include <sys/utsname.h>
#endif

namespace {

const QString kDelegatedFlag = QStringLiteral("pc_delegated_credential");
// The private key of the last confirmed QR code; kept in secure storage.
const QString kDeviceKey = QStringLiteral("pc_device_private_key");
const QString kRoamSincePrefix = QStringLiteral("pc_roam_since:");
const auto kTag = u"[多端] ";
constexpr int kMaxSyncFingerprints = 1000;
constexpr qint64 kRoamFirstWindowMs = 259'200'000; // 3 days
constexpr qint64 kRoamOverlapMs = 60'000;
constexpr int kRoamMaxPages = 60;
constexpr int kQrCreate = 1022;
constexpr int kQrPoll = 1023;
constexpr int kRoamPage = 1028;
constexpr qint64 kQrMaxLifetimeSeconds = 3600;

std::optional<QString> validProvider(const std::optional<QString> &id)
{
    if (id && (*id == AuthProviderGate::kQuorvex || *id == AuthProviderGate::kHalvento))
        return id;
    return std::nullopt;
}

// A number or a numeric text; anything else gives `fallback`.
std::optional<qint64> numberOf(const Json &object, std::string_view key)
{
    const Json *value = qv::json::find(object, {key});
    if (!value)
        return std::nullopt;
    return qv::json::toOptInt(*value);
}

void readQuote(ChatMessage &m, const Json &record)
{
    m.quoteFp = wireString(record, "quote_fp");
    m.quoteSenderUid = wireString(record, "quote_sender_uid");
    m.quoteSenderNick = wireString(record, "quote_sender_nick");
    m.quoteContent = wireString(record, "quote_content");
    m.quoteStatus = int(numberOf(record, "quote_status").value_or(0));
    m.quoteType = int(numberOf(record, "quote_type").value_or(0));
}

QString operatingSystemName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_UNIX)
    struct utsname names {};
    if (uname(&names) == 0 && names.sysname[0] != '\0')
        return QString::fromLocal8Bit(names.sysname);
    return QSysInfo::kernelType();
#else
    return QSysInfo::kernelType();
#endif
}

} // namespace

CompanionDeviceService::CompanionDeviceService(ServiceCommons &commons, SignInState &signIn, ImLinkService &link,
                                               ConversationService &conversations, RevokeService &revokes,
                                               QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_link(link),
      m_conversations(conversations),
      m_revokes(revokes),
      m_prefs(commons.environment().prefs)
{
    m_delegatedCredentialTimer.setSingleShot(false);
    connect(&m_delegatedCredentialTimer, &QTimer::timeout, this, [this]() { renewDelegatedCredentialIfNeeded(); });
    connect(&link, &ImLinkService::kickedOut, this, &CompanionDeviceService::onKickOutInfo);
    connect(&link, &ImLinkService::reloginFailed, this, &CompanionDeviceService::onReloginFailed);
}

const SessionEnvironment &CompanionDeviceService::env() const
{
    return m_commons.environment();
}

// --- delegated credential -------------------------------------------------------------

bool CompanionDeviceService::isDelegatedCredential() const
{
    return m_prefs.getBool(kDelegatedFlag, false);
}

void CompanionDeviceService::clearDelegatedFlag()
{
    m_prefs.remove(kDelegatedFlag);
}

void CompanionDeviceService::startDelegatedCredentialTimer()
{
    m_delegatedCredentialTimer.stop();
    m_delegatedCredentialTimer.start(delegatedCredentialIntervalMs);
    renewDelegatedCredentialIfNeeded();
}

void CompanionDeviceService::stopDelegatedCredentialTimer()
{
    m_delegatedCredentialTimer.stop();
}

QCoro::Task<void> CompanionDeviceService::renewDelegatedCredentialIfNeeded()
{
    if (!m_link.online() || !env().im || !env().im->pcMode() || !isDelegatedCredential())
        co_return;
    const std::optional<QString> provider = env().gate->currentProvider();
    if (!provider)
        co_return;
    const std::optional<QString> token = env().gate->currentAuthToken();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(m_commons.nowMs());
    if (token && !token->isEmpty() && !JwtUtil::needsRefresh(*token, std::chrono::hours(2), at))
        co_return;
    QPointer<CompanionDeviceService> guard(this);
    MultiDeviceApi md(m_commons.restClient());
    const QString asked = *provider;
    const std::optional<QString> code = co_await md.requestCredential(asked);
    if (!guard)
        co_return;
    qv::log::line(qv::log::im(), kTag, QStringLiteral("请求手机续期外部凭据 provider=%1 code=%2").arg(asked, code.value_or(QString())));
}

QCoro::Task<void> CompanionDeviceService::onCredentialRelay(QString content)
{
    QPointer<CompanionDeviceService> guard(this);
    try {
        const std::optional<Json> body = qv::json::parseObject(content);
        if (!body)
            co_return;
        const QString act = qv::json::text(*body, {"act"});
        if (act != QStringLiteral("cred")) {
            qv::log::line(qv::log::im(), kTag, QStringLiteral("手机未提供外部凭据 act=%1 reason=%2")
                                    .arg(act, qv::json::text(*body, {"reason"})));
            co_return;
        }
        const QString cipher = qv::json::text(*body, {"cipher"});
        if (cipher.isEmpty() || !env().secrets)
            co_return;
        const SecureStorage::Result key = co_await env().secrets->read(kDeviceKey);
        if (!guard || !key.ok() || key.value.isEmpty())
            co_return;
        const std::optional<Json> credential = PcCredentialCrypto::decrypt(key.value, cipher);
        const std::optional<QString> provider =
            credential ? validProvider(qv::json::optText(*credential, {"provider"})) : std::nullopt;
        const QString token = credential ? qv::json::text(*credential, {"accessToken"}) : QString();
        if (!provider || token.isEmpty()) {
            qv::log::line(qv::log::im(), kTag, QStringLiteral("外部凭据解密失败或字段缺失"));
            co_return;
        }
        const std::optional<QString> current = env().gate->currentProvider();
        if (current && *current != *provider) {
            qv::log::line(qv::log::im(), kTag, QStringLiteral("外部凭据体系不一致（当前 %1，收到 %2），丢弃").arg(*current, *provider));
            co_return;
        }
        const QString chosen = *provider;
        co_await env().gate->applyLoginSuccess(token, chosen, std::nullopt);
        if (!guard)
            co_return;
        m_prefs.setBool(kDelegatedFlag, true);
        qv::log::line(qv::log::im(), kTag, QStringLiteral("已收到手机转来的外部凭据 provider=%1 tokenLen=%2").arg(chosen).arg(token.size()));
        Q_EMIT credentialRelayed();
        m_commons.notify();
    } catch (const std::exception &) {
        // A relay that cannot be read is dropped.
    }
}

// --- QR login -----------------------------------------------------------------------

QString CompanionDeviceService::pcDeviceName()
{
    QString name = QStringLiteral("Qv.Vuru Desktop · ") + operatingSystemName();
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty())
        name += QStringLiteral(" · ") + host;
    return name;
}

void CompanionDeviceService::setQrState(const QString &state)
{
    m_qrState = state;
    announceQr();
}

void CompanionDeviceService::announceQr()
{
    Q_EMIT qrChanged();
}

void CompanionDeviceService::stopQrLogin()
{
    ++m_qrGeneration;
}

void CompanionDeviceService::qrLoginEnded(int generation, bool signedIn)
{
    if (!signedIn && generation == m_qrGeneration)
        setQrState(QStringLiteral("error"));
    if (std::shared_ptr<SharedFlight> flight = std::exchange(m_qrSignIn, nullptr))
        flight->finish(signedIn);
}

QCoro::Task<void> CompanionDeviceService::startQrLogin()
{
    QPointer<CompanionDeviceService> guard(this);
    const int generation = ++m_qrGeneration;
    const auto stale = [&]() { return !guard || generation != m_qrGeneration; };
    m_qrState = QStringLiteral("loading");
    m_qrPayload.reset();
    m_qrScannedNickname.reset();
    announceQr();

    const std::optional<PcCredentialCrypto::KeyPair> keys = PcCredentialCrypto::generateKeyPair();
    if (!keys) {
        setQrState(QStringLiteral("error"));
        co_return;
    }
    MultiDeviceApi md(m_commons.restClient());
    const QString deviceName = pcDeviceName();
    const QString publicKey = keys->publicKeyBase64;
    const std::optional<Json> created = co_await md.createQr(deviceName, publicKey);
    if (stale())
        co_return;
    const QString code = created ? qv::json::text(*created, {"code"}) : QString();
    if (code != QStringLiteral("ok")) {
        setQrState(code == QStringLiteral("disabled") || code == QStringLiteral("rate") ? code
                                                                                           : QStringLiteral("error"));
        co_return;
    }
    const QString qid = qv::json::text(*created, {"qid"});
    const QString ps = qv::json::text(*created, {"ps"});
    // The code's lifetime in seconds, as the server says, within an hour.
    const qint64 exp = std::clamp<qint64>(numberOf(*created, "exp").value_or(120), 0, kQrMaxLifetimeSeconds);
    const qint64 deadline = m_commons.nowMs() + (exp + 5) * 1000;
    m_qrPayload = qv::json::text(*created, {"qr"});
    setQrState(QStringLiteral("waiting"));

    std::optional<QString> known;
    QElapsedTimer sincePoll;
    for (;;) {
        if (stale())
            co_return;
        // Polls are at least a moment apart, even when the server answers at once.
        if (sincePoll.isValid() && sincePoll.elapsed() < qrMinPollIntervalMs) {
            const std::chrono::milliseconds pause(qrMinPollIntervalMs - sincePoll.elapsed());
            co_await QCoro::sleepFor(pause);
            if (stale())
                co_return;
        }
        sincePoll.start();
        Json body = Json::object();
        body["qid"] = qv::json::utf8(qid);
        body["ps"] = qv::json::utf8(ps);
        if (known)
            body["known"] = qv::json::utf8(*known);
        const QString noToken;
        const std::optional<Json> reply = co_await md.call(kQrPoll, body, noToken);
        if (stale())
            co_return;
        if (!reply) {
            if (m_commons.nowMs() > deadline) {
                setQrState(QStringLiteral("expired"));
                co_return;
            }
            const std::chrono::milliseconds retry(qrRetryMs);
            co_await QCoro::sleepFor(retry);
            continue;
        }
        if (qv::json::text(*reply, {"code"}) != QStringLiteral("ok")) {
            setQrState(QStringLiteral("expired"));
            co_return;
        }
        const QString status = qv::json::text(*reply, {"status"});
        if (status == QStringLiteral("confirmed")) {
            setQrState(QStringLiteral("loggingIn"));
            const Json confirmed = *reply;
            const QString privateKey = keys->privateKeyBase64;
            const std::optional<Json> authed = co_await acceptQrConfirmation(confirmed, privateKey);
            if (stale())
                co_return;
            if (!authed) {
                setQrState(QStringLiteral("error"));
                co_return;
            }
            // SessionLifecycle signs in (qrLoginEnded()); the QR login ends
            // with that sign-in.
            auto signedIn = std::make_shared<SharedFlight>();
            m_qrSignIn = signedIn;
            Q_EMIT qrLoginConfirmed(*authed, generation);
            co_await SharedFlight::wait(signedIn);
            co_return;
        }
        if (status != known) {
            m_qrState = status;
            if (status == QStringLiteral("scanned"))
                m_qrScannedNickname = qv::json::optText(*reply, {"nickname"});
            announceQr();
            known = status;
        }
        if (status != QStringLiteral("waiting") && status != QStringLiteral("scanned"))
            co_return;
    }
}

QCoro::Task<std::optional<Json>> CompanionDeviceService::acceptQrConfirmation(Json pollReply, QString privateKey)
{
    QPointer<CompanionDeviceService> guard(this);
    m_signIn.beginSignIn();
    try {
        const Json *result = qv::json::find(pollReply, {"result"});
        if (!result || !result->is_object()) {
            m_signIn.endSignIn();
            co_return std::nullopt;
        }
        Json authed = Json::object();
        if (const Json *info = qv::json::find(*result, {"authed_info"})) {
            if (info->is_string()) {
                const std::optional<Json> decoded = qv::json::parseObject(qv::json::qstr(info->get<std::string>()));
                if (decoded)
                    authed = *decoded;
            } else if (info->is_object()) {
                authed = *info;
            }
        }
        const std::optional<QString> ap = qv::json::optText(*result, {"ap"});

        if (env().secrets) {
            const SecureStorage::Result saved = co_await env().secrets->write(kDeviceKey, privateKey);
            if (!guard)
                co_return std::nullopt;
            if (!saved.ok())
                qv::log::line(qv::log::im(), kTag, QStringLiteral("设备私钥未能保存"));
        }
        m_prefs.setBool(kDelegatedFlag, true);

        std::optional<Json> credential;
        const QString cipher = qv::json::text(pollReply, {"cipher"});
        if (!cipher.isEmpty())
            credential = PcCredentialCrypto::decrypt(privateKey, cipher);
        std::optional<QString> provider =
            credential ? validProvider(qv::json::optText(*credential, {"provider"})) : std::nullopt;
        if (!provider)
            provider = validProvider(ap);
        const QString token = credential ? qv::json::text(*credential, {"accessToken"}) : QString();

        if (provider && !token.isEmpty()) {
            const QString chosen = *provider;
            co_await env().gate->applyLoginSuccess(token, chosen, std::nullopt);
        } else {
            co_await env().gate->clearAllCredentials();
        }
        if (!guard)
            co_return std::nullopt;
        if (provider)
            env().gate->setCurrentProvider(*provider);
        qv::log::line(qv::log::im(), kTag, QStringLiteral("扫码登录：provider=%1 hasExternalToken=%2")
                                .arg(provider.value_or(QString()),
                                     provider && !token.isEmpty() ? QStringLiteral("true") : QStringLiteral("false")));
        co_return authed;
    } catch (const std::exception &e) {
        if (!guard)
            co_return std::nullopt;
        qv::log::line(qv::log::im(), kTag, QStringLiteral("扫码登录失败: %1").arg(QString::fromUtf8(e.what())));
        m_signIn.endSignIn(AppStrings::s(QStringLiteral("md.qrError")));
        co_return std::nullopt;
    }
}

// --- mirrored packets ---------------------------------------------------------------

std::optional<CompanionDeviceService::MirroredMessage> CompanionDeviceService::onMultiDeviceSync(const QString &content)
{
    if (!m_signIn.user())
        return std::nullopt;
    try {
        const std::optional<Json> body = qv::json::parseObject(content);
        if (!body)
            return std::nullopt;
        const qint64 ou = numberOf(*body, "ou").value_or(0);
        if (ou == 52)
            return std::nullopt; // sync packets are not nested
        const QString ofp = qv::json::text(*body, {"ofp"});
        if (!ofp.isEmpty()) {
            if (m_syncFingerprints.contains(ofp))
                return std::nullopt;
            m_syncFingerprints.append(ofp);
            if (m_syncFingerprints.size() > kMaxSyncFingerprints)
                m_syncFingerprints.removeFirst();
        }
        const QString of = qv::json::text(*body, {"of"});
        const QString ot = qv::json::text(*body, {"ot"});
        const QString d = qv::json::text(*body, {"d"});
        const QString dir = qv::json::text(*body, {"dir"});
        const QString me = m_signIn.user()->userUid;
        if (dir == QStringLiteral("in"))
            return MirroredMessage{ofp, of, d, ou};
        if (dir != QStringLiteral("out"))
            return std::nullopt;
        switch (ou) {
        case 62:
        case 34:
        case 20:
            if (env().calls)
                env().calls->handledOnOtherDevice(ot, int(ou));
            break;
        case 3:
            return MirroredMessage{ofp, me, d, 3};
        case 44:
            return MirroredMessage{ofp, me, d, 45};
        default:
            break;
        }
    } catch (const std::exception &) {
        // A packet that cannot be read is dropped.
    }
    return std::nullopt;
}

// --- history roaming ----------------------------------------------------------------

QCoro::Task<void> CompanionDeviceService::roamFromServer(QString uid)
{
    QPointer<CompanionDeviceService> guard(this);
    const QString key = kRoamSincePrefix + uid;
    const qint64 startedAt = m_commons.nowMs();
    const qint64 since = m_prefs.contains(key) ? m_prefs.getInt(key) : startedAt - kRoamFirstWindowMs;
    std::optional<qint64> cursor;
    int added = 0;
    MultiDeviceApi md(m_commons.restClient());
    for (int page = 0; page < kRoamMaxPages; ++page) {
        Json body = Json::object();
        body["since"] = since - kRoamOverlapMs;
        if (cursor)
            body["cursor"] = *cursor;
        const std::optional<Json> reply = co_await md.call(kRoamPage, body);
        if (!guard)
            co_return;
        const QString code = reply ? qv::json::text(*reply, {"code"}) : QString();
        if (code != QStringLiteral("ok")) {
            qv::log::line(qv::log::im(), kTag, QStringLiteral("漫游中断 code=%1").arg(code));
            co_return;
        }
        if (const Json *list = qv::json::find(*reply, {"list"}); list && list->is_array()) {
            const Json records = *list;
            m_conversations.beginConversationBatch();
            for (const Json &record : records) {
                if (!record.is_object())
                    continue;
                const bool stored = co_await ingestRoamed(uid, record);
                if (!guard)
                    co_return;
                if (stored)
                    ++added;
            }
            m_conversations.endConversationBatch();
        }
        const std::optional<qint64> next = numberOf(*reply, "next");
        if (qv::json::boolean(*reply, {"done"}) || !next) {
            m_prefs.setInt(key, startedAt);
            break;
        }
        cursor = next;
    }
    qv::log::line(qv::log::im(), kTag, QStringLiteral("漫游完成，新增 %1 条").arg(added));
}

QCoro::Task<bool> CompanionDeviceService::ingestRoamed(QString uid, Json record)
{
    ChatDatabase *db = env().database;
    if (!db || !record.is_object())
        co_return false;
    QPointer<CompanionDeviceService> guard(this);
    const QString me = uid;
    const bool isGroup = numberOf(record, "chat_type").value_or(0) == 2;
    const QString src = qv::json::text(record, {"src_uid"});
    const QString dest = qv::json::text(record, {"dest_uid"});
    const std::optional<QString> fp = wireString(record, "fingerprint");
    const std::optional<QString> parent = wireString(record, "parent_fp");
    const std::optional<QString> key = isGroup && parent ? parent : fp;
    if (!key || src.isEmpty() || dest.isEmpty())
        co_return false;

    const QString lookup = *key;
    const auto byKey = co_await db->messageByFingerprintOrParent(lookup);
    if (!guard || (byKey && byKey.value()))
        co_return false;
    if (fp && *fp != *key) {
        const QString own = *fp;
        const auto byFp = co_await db->messageByFingerprintOrParent(own);
        if (!guard || (byFp && byFp.value()))
            co_return false;
    }

    const int msgType = int(numberOf(record, "msg_type").value_or(0));
    const QString content = qv::json::text(record, {"msg_content"});
    const QString peer = isGroup ? dest : (src == me ? dest : src);
    const int chatType = isGroup ? ChatType::Group : ChatType::Single;
    const qint64 ms = numberOf(record, "msg_time2").value_or(m_commons.nowMs());
    const bool outgoing = src == me;

    const RevokeService::ReceivedTakeBack takeBack =
        co_await m_revokes.takeBackReceived(msgType, content, src, peer, chatType);
    if (!guard || takeBack.isCommand)
        co_return false;

    if (isGroup && !outgoing) {
        const QString beAt = qv::json::text(record, {"be_at"});
        if (!beAt.isEmpty()) {
            const std::optional<Json> at = qv::json::parse(beAt);
            if (at && at->is_array()) {
                for (const Json &item : *at) {
                    const QString who = qv::json::toText(item);
                    if (who == me || who == QStringLiteral("0")) {
                        m_conversations.markAtMe(ChatMuteStore::keyOf(AlarmType::Group, peer));
                        break;
                    }
                }
            }
        }
    }

    ChatMessage message;
    message.fingerprint = *key;
    message.fromUid = src;
    message.toId = peer;
    message.chatType = chatType;
    message.msgType = msgType;
    message.content = content;
    message.nickName = wireString(record, "nickname");
    message.parentFp = parent;
    message.time = localTimeAt(ms);
    message.isOutgoing = outgoing;
    readQuote(message, record);
    const auto inserted = co_await db->insertMessageIfNew(message);
    if (!guard)
        co_return false;
    if (!inserted || !inserted.value())
        co_return false;

    const int alarmType = isGroup ? AlarmType::Group : AlarmType::Single;
    for (const Conversation &c : m_conversations.list()) {
        if (c.alarmType != alarmType || c.dataId != peer)
            continue;
        if (c.updatedAt.isValid() && c.updatedAt > message.time) {
            // Older than what the conversation already shows: history the
            // user has been past on another device. Preview, time and unread
            // count stay.
            co_return true;
        }
        break;
    }
    const QString preview = ChatMessage::previewFor(message, me);
    const QString title = isGroup ? peer : message.nickName.value_or(peer);
    co_await m_conversations.touchConversation(!outgoing, isGroup, peer, preview, message.time, title);
    co_return true;
}

// --- kick-outs ----------------------------------------------------------------------

QString CompanionDeviceService::kickReasonText(const QString &reason)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("mobile_logout"), QStringLiteral("md.kickMobileLogout")},
        {QStringLiteral("mobile_replaced"), QStringLiteral("md.kickMobileReplaced")},
        {QStringLiteral("replaced"), QStringLiteral("md.kickReplaced")},
        {QStringLiteral("remote_kick"), QStringLiteral("md.kickRemote")},
        {QStringLiteral("user_disabled"), QStringLiteral("md.kickDisabled")},
        {QStringLiteral("logout"), QStringLiteral("md.sessionRevoked")},
    };
    return AppStrings::s(keys.value(reason, QStringLiteral("md.sessionRevoked")));
}

void CompanionDeviceService::onKickOutInfo(int code, const QString &reason)
{
    // Only a companion login ends for these reasons; an ordinary kick-out is
    // handled by the onKickOut callback.
    static const QStringList reasons{QStringLiteral("mobile_logout"), QStringLiteral("mobile_replaced"),
                                     QStringLiteral("replaced"),      QStringLiteral("remote_kick"),
                                     QStringLiteral("user_disabled"), QStringLiteral("logout")};
    if (!env().im || !env().im->pcMode())
        return;
    if (code == 2 && reasons.contains(reason))
        Q_EMIT loginEnded(kickReasonText(reason));
}

void CompanionDeviceService::onReloginFailed(int code)
{
    if (code == 1101 && env().im && env().im->pcMode())
        Q_EMIT loginEnded(AppStrings::s(QStringLiteral("md.sessionRevoked")));
}
