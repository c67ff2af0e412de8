#pragma once

// The conversations the signed-in user has muted, kept per user in the
// preference store under "chat_muted_v1_<uid>_keys" as a JSON list of
// conversation keys.

#include <QSet>
#include <QString>
#include <QStringList>

class PreferenceStore;

class ChatMuteStore
{
public:
    // The process's store, over the application's preferences.
    static ChatMuteStore &instance();

    // A store over `prefs`, which must outlive it.
    explicit ChatMuteStore(PreferenceStore &prefs);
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
    // Returns false when the preference could not be written.
    bool setMuted(int alarmType, const QString &dataId, bool muted);

private:
    PreferenceStore &m_prefs;
    QString m_uid = QStringLiteral("guest");
    QStringList m_keys; // insertion order, as written
    QSet<QString> m_set;
};
