/*
 * Answers whether a conversation is muted from a parsed copy of the stored JSON list, and rewrites
 * that list on a change. isMuted and setMuted both call refresh first, which parses only when the
 * stored text differs from the text last seen. The set serves lookups and the list keeps the order
 * for writing, so the two must change together.
 */
#include "app/core/db/chat_mute_store.h"

#include "app/core/json/json.h"

ChatMuteStore::ChatMuteStore(PreferenceStore prefs) : m_prefs(std::move(prefs)) {}

QString ChatMuteStore::keyOf(int alarmType, const QString &dataId)
{
    return QString::number(alarmType) + QLatin1Char(':') + dataId;
}

QString ChatMuteStore::preferenceKey(const QString &uid)
{
    return QStringLiteral("chat_muted_v1_") + uid + QStringLiteral("_keys");
}

bool ChatMuteStore::isMuted(int alarmType, const QString &dataId) const
{
    refresh();
    return m_set.contains(keyOf(alarmType, dataId));
}

void ChatMuteStore::switchUser(const QString &uid)
{
    m_uid = uid.isEmpty() ? QStringLiteral("guest") : uid;
    m_loadedText.reset();
    refresh();
}

void ChatMuteStore::refresh() const
{
    // The preference store is shared with the window's other parts (and other
    // windows): parse again whenever the stored text is not what was parsed.
    const QString text = m_prefs.getString(preferenceKey(m_uid));
    if (m_loadedText && *m_loadedText == text)
        return;
    // Remembered before the parse, so bad text is parsed once and then stands for an empty set.
    m_loadedText = text;
    m_keys.clear();
    m_set.clear();
    const auto list = qv::json::parse(text);
    if (!list || !list->is_array())
        return;
    for (const Json &el : *list) {
        const QString key = el.is_string() ? qv::json::toText(el) : qv::json::dumpText(el);
        if (!m_set.contains(key)) {
            m_set.insert(key);
            m_keys.append(key);
        }
    }
}

bool ChatMuteStore::setMuted(int alarmType, const QString &dataId, bool muted)
{
    refresh();
    const QString key = keyOf(alarmType, dataId);
    if (muted && !m_set.contains(key)) {
        m_set.insert(key);
        m_keys.append(key);
    } else if (!muted && m_set.remove(key)) {
        m_keys.removeAll(key);
    }
    Json list = Json::array();
    for (const QString &k : m_keys)
        list.push_back(qv::json::utf8(k));
    const QString text = qv::json::dumpText(list);
    // Remembered so that the next refresh does not parse this text again. If the write fails and
    // the stored text still differs, that refresh goes back to the stored set.
    m_loadedText = text;
    return m_prefs.setString(preferenceKey(m_uid), text);
}
