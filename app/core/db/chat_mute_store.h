#pragma once

// The conversations the signed-in user has muted, kept per user in the
// preference store under "chat_muted_v1_<uid>_keys" as a JSON list of
// conversation keys. Each window builds one over the window's preference
// store; there is no store of its own.

#include "platform/preference_store.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class ChatMuteStore
{
public:
    // A store over the window's preference store `prefs`.
    explicit ChatMuteStore(PreferenceStore prefs);
    ChatMuteStore(const ChatMuteStore &) = delete;
    ChatMuteStore &operator=(const ChatMuteStore &) = delete;

    // The key of a conversation: the decimal alarm type, ":" and the data id.
    static QString keyOf(int alarmType, const QString &dataId);
    static QString preferenceKey(const QString &uid);

    const QString &currentUid() const { return m_uid; }
    bool isMuted(int alarmType, const QString &dataId) const;
    // Loads the muted set of `uid` ("guest" when empty). Bad stored data
    // gives an empty set.
    void switchUser(const QString &uid);
    // Changes one conversation in the user's stored set as it stands now (another
    // window may have changed it). Returns false when the preference could not
    // be written.
    bool setMuted(int alarmType, const QString &dataId, bool muted);

private:
    void refresh() const;

    PreferenceStore m_prefs;
    QString m_uid = QStringLiteral("guest");
    // The parsed set of m_uid and the stored text it was parsed from.
    mutable std::optional<QString> m_loadedText;
    mutable QStringList m_keys; // insertion order, as written
    mutable QSet<QString> m_set;
};
