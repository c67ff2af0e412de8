#pragma once

// The input area at the foot of the chat page: the text field with its tool
// row, sending of text and the conversation's draft. The "@" member panel
// (groups) and the emoji panel are its panels (ComposerPanels); pictures,
// files, favorites and voice recordings go through its attachments
// (ComposerAttachments). While a voice message is recorded the recording bar
// takes the composer's place.
//
// The composer sends through the window's SessionServices. Sent messages
// are handed to the page (messageAppended: append and jump to the bottom;
// outgoingUpserted: replace by fingerprint or append).
//
// Main thread.

#include "app/chat/chat_page/composer_attachments.h"
#include "app/chat/chat_page/composer_mentions.h"
#include "app/chat/chat_page/composer_panels.h"
#include "app/chat/chat_page/composer_voice.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"

#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ComposerFrame;
class ComposerTextEdit;
class QHBoxLayout;
class QMimeData;
class SessionServices;
class VoiceRecordBar;

class ChatComposer : public QWidget
{
    Q_OBJECT
public:
    explicit ChatComposer(SessionServices &session, QWidget *parent = nullptr);
    ~ChatComposer() override;

    // Shows the composer of `conversation`. A switch from another one flushes
    // that one's draft, forgets the mentions and closes both panels.
    void setConversation(const Conversation &conversation);
    const Conversation &conversation() const { return m_conversation; }
    // Writes the conversation's stored draft into the field (not as typing).
    void restoreDraft();
    // Saves the current text as the conversation's draft at once.
    void flushDraft();
    // Puts the caret into the field when the composer shows and the keyboard
    // is not busy elsewhere (another text field, a dialog or sheet over the page).
    void takeFocus();
    // Leaving the page: cancels a recording and flushes the draft.
    void dispose();

    // --- actions (the tool row, the page and tests) ------------------------------------
    QCoro::Task<void> send();
    // Enters a member's mention at the caret (saved as typing).
    void insertAtMember(const AtMemberRow &member);
    // The field's paste: a picture goes to the editor and is sent, else the
    // text replaces the selection.
    void handlePaste(const QMimeData *mime);
    // Stops the recording and sends it.
    QCoro::Task<void> stopVoiceRecordAndSend();

    // --- state (read by the page and tests) -----------------------------------------
    ComposerTextEdit *field() const { return m_field; }
    QString text() const;
    bool draftPending() const { return m_draftTimer.isActive(); }
    VoiceRecordBar *voiceBar() const { return m_voiceBar; }
    // The voice recording (its recorder and level interval are what tests replace).
    ComposerVoice &voice() const { return *m_voice; }
    QWidget *toolButton(const QString &name) const;
    // The "@" member panel and the emoji panel.
    ComposerPanels &panels() const { return *m_panels; }
    // Pictures, files, favorites and voice recordings (their picker, editor
    // and temporary folder are what tests replace).
    ComposerAttachments &attachments() const { return *m_attachments; }

    // --- what tests and shots replace -------------------------------------------------
    int draftDelayMs = 400;
    // Milliseconds since the epoch (the session's clock unless set).
    std::function<qint64()> nowMs;
    // The call buttons of a friend chat (video: true for the video call).
    std::function<void(bool video)> onCall;
    // Shows the call buttons of a friend chat (false: calls are not available).
    void setCallsAvailable(bool available);

signals:
    void messageAppended(const ChatMessage &message);
    void outgoingUpserted(const ChatMessage &message);
    // A panel opened, closed or changed.
    void panelsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBar();
    QHBoxLayout *buildTools();
    QWidget *buildVoiceBar();
    void showCallButtons();
    void onInputChanged();
    bool onComposerKey(QKeyEvent *event);
    void sayLastErrorOr(const QString &key);
    qint64 now() const;
    bool isGroup() const { return m_conversation.alarmType == AlarmType::Group; }

    QPointer<SessionServices> m_session;
    Conversation m_conversation;
    bool m_hasConversation = false;
    bool m_callsAvailable = true;

    ComposerFrame *m_frame;
    ComposerTextEdit *m_field;
    QWidget *m_bar;
    VoiceRecordBar *m_voiceBar;
    ComposerPanels *m_panels = nullptr;
    ComposerAttachments *m_attachments = nullptr;
    QTimer m_draftTimer;
    bool m_restoringDraft = false;
    ComposerVoice *m_voice;
};
