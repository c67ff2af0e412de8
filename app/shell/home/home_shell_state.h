#pragma once

// The home shell's state without widgets: the chosen destination, the open
// conversation, the message to locate in it and the open counter that makes a
// fresh chat page for every locate request; and the Chats badge.
//
// Main thread.

#include "app/core/models/conversation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ShellTab {
enum : int { Chats = 0, Contacts, Live, Moments, Apps, Assets, Favorites, Settings };
constexpr int kCount = 8;
} // namespace ShellTab

class HomeShellState
{
public:
    // What a rail selection asks of the shell besides the state change.
    struct SelectEffects
    {
        bool openMomentsWindow = false;
        bool refreshRosterProfiles = false;
    };

    int tab() const { return m_tab; }
    const std::optional<Conversation> &selectedConversation() const { return m_selected; }
    const std::optional<QString> &locateFingerprint() const { return m_locateFingerprint; }
    int openCount() const { return m_openCount; }

    // A rail entry or the gear button: Live closes the open conversation,
    // Moments also opens its window, Chats and Contacts refresh the roster.
    SelectEffects select(int tab);
    // Selects `conversation` (the tab stays). Another conversation than the
    // open one forgets the message to locate.
    void selectConversation(const Conversation &conversation);
    // Chats, with `conversation` open.
    void openConversation(const Conversation &conversation);
    // Chats, `conversation` open at the message; a fresh chat page each time.
    void locateMessage(const Conversation &conversation, const QString &fingerprint);
    // Takes the session's current record of the open conversation (same alarm
    // type and data id); without one the old record stays. True when the
    // record changed.
    bool refreshSelection(const QList<Conversation> &conversations);

    // "<alarmType>_<dataId>_<openCount>", "" without an open conversation.
    QString chatPageKey() const;
    // "tab-chats", "tab-contacts", ... ; "tab-live" for any other number.
    static QString pageKey(int tab);
    // The Chats badge: unread counts of the conversations that are not muted.
    static int sumVisibleChatUnread(const QList<Conversation> &conversations,
                                    const std::function<bool(int alarmType, const QString &dataId)> &isMuted);

private:
    int m_tab = ShellTab::Chats;
    std::optional<Conversation> m_selected;
    std::optional<QString> m_locateFingerprint;
    int m_openCount = 0;
};
