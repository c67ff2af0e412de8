// Conversations, drafts, mutes and the roster. Start-up, sign-in and sign-out
// use the pieces below; the conversation operations and the roster loads
// build on them.
#include "app/im/session/session_controller.h"

#include "app/im/account/auth_provider_gate.h"

#include "app/core/db/chat_mute_store.h"

namespace {
const QString kDraftPrefix = QStringLiteral("chat_draft:");
} // namespace

bool SessionController::isConversationMuted(int alarmType, const QString &dataId) const
{
    return m_env.mutes && m_env.mutes->isMuted(alarmType, dataId);
}

void SessionController::reloadDrafts()
{
    m_drafts.clear();
    if (!m_user || m_user->userUid.isEmpty())
        return;
    const QString prefix = kDraftPrefix + m_user->userUid + QLatin1Char(':');
    const QStringList keys = m_env.prefs.keys();
    for (const QString &key : keys) {
        if (!key.startsWith(prefix))
            continue;
        const QString text = m_env.prefs.getString(key);
        if (!text.isEmpty())
            m_drafts.insert(key.mid(prefix.size()), text);
    }
}

QCoro::Task<void> SessionController::refreshRosterAndOffline()
{
    // The roster and offline-message loads come with the roster APIs.
    m_lastRosterRefresh = now();
    co_return;
}

void SessionController::startRosterTimer()
{
    m_rosterTimer.stop();
    m_rosterTimer.start(rosterRefreshIntervalMs);
}

void SessionController::stopRosterTimer()
{
    m_rosterTimer.stop();
    m_lastRosterRefresh.reset();
}
