#pragma once

// The two panels that float above the chat composer: the "@" member panel of
// a group (its query, highlighted row and the group's members, loaded when it
// opens) and the emoji panel. At most one of them is open. The mentions
// inserted so far are kept here too, so that sending can tell which of them
// are still in the text.
//
// Main thread.

#include "app/chat/chat_page/composer_mentions.h"
#include "app/im/api/api_records.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class AppIconButton;
class AppPopupSurface;
class AtMemberPanel;
class ComposerTextEdit;
class EmojiPanel;
class QKeyEvent;
class QWidget;
class SessionServices;

class ComposerPanels : public QObject
{
    Q_OBJECT
public:
    // `field`: the composer's text field; `anchor`: the composer, above which the panels float.
    ComposerPanels(SessionServices &session, ComposerTextEdit &field, QWidget &anchor,
                   AppIconButton *emojiButton);
    ~ComposerPanels() override;

    // Where the panels float (the anchor's parent by default); rebuilds them there.
    void setHost(QWidget *host);
    // Places the open panel above the anchor (after a resize of the host).
    void place();

    // The group whose members the "@" panel offers.
    void setGroup(const QString &gid) { m_gid = gid; }
    // Follows the text at the caret: opens, narrows or closes the "@" panel.
    void syncMentions();
    // Enters `member`'s mention at the caret (in place of the "@" query) and closes the panel.
    void insertMention(const AtMemberRow &member);
    void closeMentions();
    // Another conversation: no mentions, no panel.
    void reset();
    void clearMentions() { m_atBlocks.clear(); }

    void toggleEmoji();
    // Closes the emoji panel; the keyboard focus, when it was in the panel, goes back to the field.
    void closeEmoji();
    void insertEmoji(const QString &code);
    // A pointer press anywhere in the page, in global coordinates: outside
    // the emoji panel and its button it closes the panel.
    void pointerPressed(QPoint globalPosition);
    // The field's keys for the panels (the "@" panel's moves and choice,
    // Escape, Tab into the emoji panel); true when taken.
    bool onKey(QKeyEvent *event);

    bool emojiOpen() const { return m_emojiOpen; }
    bool mentionOpen() const { return m_mentionOpen; }
    const QString &mentionQuery() const { return m_mentionQuery; }
    int mentionHighlight() const { return m_mentionHighlight; }
    bool membersLoading() const { return !m_members.has_value(); }
    QList<AtMemberRow> filteredMembers() const;
    const QList<AtBlock> &atBlocks() const { return m_atBlocks; }
    AtMemberPanel *mentionPanel() const { return m_mentionPanel; }

signals:
    // A member was chosen in the "@" panel (a click or Enter).
    void memberPicked(const AtMemberRow &member);
    // A panel opened, closed or changed.
    void changed();

private:
    void openMentions(const QString &query);
    QCoro::Task<void> loadMembers(int generation);
    void refresh();
    QWidget *host() const;
    bool emojiHasFocus() const;

    QPointer<SessionServices> m_session;
    ComposerTextEdit &m_field;
    QWidget &m_anchor;
    AppIconButton *m_emojiButton;
    QPointer<QWidget> m_host;
    QString m_gid;

    AtMemberPanel *m_mentionPanel = nullptr;
    QPointer<AppPopupSurface> m_mentionSurface;
    EmojiPanel *m_emojiPanel = nullptr;
    QPointer<AppPopupSurface> m_emojiSurface;

    bool m_emojiOpen = false;
    bool m_mentionOpen = false;
    std::optional<QList<GroupMemberInfo>> m_members;
    QString m_mentionQuery;
    int m_mentionHighlight = 0;
    int m_generation = 0;
    QList<AtBlock> m_atBlocks;
};
