/*
 * Keeps the current tab, conversation and located message, and derives from them the keys that
 * tell pages apart. Selecting, opening and locating change this state; chatPageKey() then joins
 * the conversation's identity with the open count, so raising the count gives the same
 * conversation a new key. Refreshing the record leaves the count alone, and with it the key.
 */
#include "app/shell/home/home_shell_state.h"

namespace {

// Compares identity only; other fields may differ, which is how refreshSelection() finds a newer
// record of the same conversation.
bool sameConversation(const Conversation &a, const Conversation &b)
{
    return a.alarmType == b.alarmType && a.dataId == b.dataId;
}

} // namespace

HomeShellState::SelectEffects HomeShellState::select(int tab)
{
    m_tab = tab;
    SelectEffects effects;
    if (tab == ShellTab::Live)
        m_selected.reset();
    effects.openMomentsWindow = tab == ShellTab::Moments;
    effects.refreshRosterProfiles = tab == ShellTab::Chats || tab == ShellTab::Contacts;
    return effects;
}

void HomeShellState::selectConversation(const Conversation &conversation)
{
    // Choosing the chat that shows a located message opens it anew at its
    // newest messages: the located page keeps to its window and would leave
    // out what arrives later.
    if (m_locateFingerprint && m_selected && sameConversation(*m_selected, conversation))
        ++m_openCount;
    // Must follow the test above, which needs the old fingerprint and the old selection.
    m_locateFingerprint.reset();
    m_selected = conversation;
}

void HomeShellState::openConversation(const Conversation &conversation)
{
    m_tab = ShellTab::Chats;
    selectConversation(conversation);
}

void HomeShellState::locateMessage(const Conversation &conversation, const QString &fingerprint)
{
    m_tab = ShellTab::Chats;
    m_selected = conversation;
    m_locateFingerprint = fingerprint;
    ++m_openCount;
}

bool HomeShellState::refreshSelection(const QList<Conversation> &conversations)
{
    if (!m_selected)
        return false;
    for (const Conversation &c : conversations) {
        if (sameConversation(c, *m_selected)) {
            // An identical record reports no change, so the caller has nothing to update.
            if (c == *m_selected)
                return false;
            m_selected = c;
            return true;
        }
    }
    return false;
}

QString HomeShellState::chatPageKey() const
{
    if (!m_selected)
        return {};
    // For alarm type 1 and data id "g7" the key starts as "1_g7_0"; locating a message makes it
    // "1_g7_1", and choosing the same chat again makes it "1_g7_2".
    return QString::number(m_selected->alarmType) + u'_' + m_selected->dataId + u'_' + QString::number(m_openCount);
}

QString HomeShellState::pageKey(int tab)
{
    switch (tab) {
    case ShellTab::Chats:
        return QStringLiteral("tab-chats");
    case ShellTab::Contacts:
        return QStringLiteral("tab-contacts");
    case ShellTab::Moments:
        return QStringLiteral("tab-moments");
    case ShellTab::Apps:
        return QStringLiteral("tab-dapp");
    case ShellTab::Assets:
        return QStringLiteral("tab-assets");
    case ShellTab::Favorites:
        return QStringLiteral("tab-favorites");
    case ShellTab::Settings:
        return QStringLiteral("tab-settings");
    default:
        return QStringLiteral("tab-live");
    }
}

int HomeShellState::sumVisibleChatUnread(const QList<Conversation> &conversations,
                                         const std::function<bool(int, const QString &)> &isMuted)
{
    // Summed in 64 bits so that large counts cannot overflow before the cap at the int maximum.
    // Counts of zero or less are skipped, and an empty isMuted mutes nothing.
    qint64 sum = 0;
    for (const Conversation &c : conversations) {
        if (c.unread > 0 && !(isMuted && isMuted(c.alarmType, c.dataId)))
            sum += c.unread;
    }
    return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}
