#pragma once

// The input area at the foot of the chat page: the text field with its tool
// row, the "@" member panel (groups), the emoji panel, sending of text,
// pasted or picked pictures and files, favorites and voice recordings, and the
// conversation's draft. While a voice message is recorded the recording bar
// takes the composer's place.
//
// The composer sends through the window's SessionController. Sent messages
// are handed to the page (messageAppended: append and jump to the bottom;
// outgoingUpserted: replace by fingerprint or append).
//
// Main thread.

#include "app/chat/chat_page/composer_mentions.h"
#include "app/media/clipboard_image_paste.h"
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

class AppPopupSurface;
class AtMemberPanel;
class ComposerFrame;
class AppIconButton;
class ComposerTextEdit;
class EmojiPanel;
class QMimeData;
class SessionController;
class VoiceRecordBar;

// A file the picker gave: its name, its path and, when already read, its bytes.
struct PickedFile
{
    QString name;
    QString path;
    std::optional<QByteArray> bytes;
};

class ChatComposer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPickedImages = 99;

    explicit ChatComposer(SessionController &session, QWidget *parent = nullptr);
    ~ChatComposer() override;

    // Shows the composer of `conversation`. A switch from another one flushes
    // that one's draft, forgets the mentions and closes both panels.
    void setConversation(const Conversation &conversation);
    const Conversation &conversation() const { return m_conversation; }
    // Writes the conversation's stored draft into the field (not as typing).
    void restoreDraft();
    // Saves the current text as the conversation's draft at once.
    void flushDraft();
    // Leaving the page: cancels a recording and flushes the draft.
    void dispose();

    // Where the panels float (above the composer); the page by default.
    void setPanelHost(QWidget *host);
    // Places the panels above the composer (after a resize of the host).
    void placePanels();

    // --- actions (the tool row, the page and tests) ------------------------------------
    QCoro::Task<void> send();
    void insertAtMember(const AtMemberRow &member);
    void insertEmoji(const QString &code);
    void toggleEmoji();
    // A pointer press anywhere in the page, in global coordinates: outside
    // the emoji panel and its button it closes the panel.
    void pointerPressed(QPoint globalPosition);
    // The field's paste: a picture goes to the editor and is sent, else the
    // text replaces the selection.
    void handlePaste(const QMimeData *mime);
    QCoro::Task<void> pickAndSend(bool image);
    QCoro::Task<void> sendPickedImages(QList<PickedFile> files);
    QCoro::Task<void> pickAndSendFavorite();
    // Stops the recording and sends it.
    QCoro::Task<void> stopVoiceRecordAndSend();

    // --- state (read by the page and tests) -----------------------------------------
    ComposerTextEdit *field() const { return m_field; }
    QString text() const;
    bool emojiOpen() const { return m_emojiOpen; }
    bool mentionOpen() const { return m_mentionOpen; }
    const QString &mentionQuery() const { return m_mentionQuery; }
    int mentionHighlight() const { return m_mentionHighlight; }
    bool membersLoading() const { return !m_mentionMembers.has_value(); }
    QList<AtMemberRow> filteredMembers() const;
    const QList<AtBlock> &atBlocks() const { return m_atBlocks; }
    bool draftPending() const { return m_draftTimer.isActive(); }
    AtMemberPanel *mentionPanel() const { return m_mentionPanel; }
    VoiceRecordBar *voiceBar() const { return m_voiceBar; }
    // The voice recording (its recorder and level interval are what tests replace).
    ComposerVoice &voice() const { return *m_voice; }
    QWidget *toolButton(const QString &name) const;

    // --- what tests and shots replace -------------------------------------------------
    int draftDelayMs = 400;
    // Where picked and pasted pictures are written before sending.
    QString tempFolder;
    // Milliseconds since the epoch (the session's clock unless set).
    std::function<qint64()> nowMs;
    // The platform file picker: pictures only (several) or any one file.
    std::function<QCoro::Task<QList<PickedFile>>(bool images)> pickFiles;
    // The image editor: JPEG bytes, or none when cancelled.
    std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes)> editImage;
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
    void showCallButtons();
    void onInputChanged();
    void syncAtPanel();
    void openAtPanel(const QString &query);
    QCoro::Task<void> loadMembers(int generation);
    void closeAtPanel();
    void closeEmoji();
    bool onComposerKey(QKeyEvent *event);
    bool onAtKey(QKeyEvent *event);
    void refreshPanels();
    QCoro::Task<void> editAndSendImage(QByteArray bytes);
    QCoro::Task<void> pasteImage(ClipboardImagePayload payload);
    QCoro::Task<void> sendPickedBytes(QByteArray bytes, QString path, QString name, bool isImage);
    void say(const QString &text);
    void sayLastErrorOr(const QString &key);
    QString myUid() const;
    qint64 now() const;
    bool isGroup() const { return m_conversation.alarmType == AlarmType::Group; }

    QPointer<SessionController> m_session;
    Conversation m_conversation;
    bool m_hasConversation = false;
    bool m_callsAvailable = true;

    ComposerFrame *m_frame;
    ComposerTextEdit *m_field;
    QWidget *m_bar;
    AppIconButton *m_emojiButton = nullptr;
    VoiceRecordBar *m_voiceBar;
    QPointer<QWidget> m_panelHost;
    AtMemberPanel *m_mentionPanel = nullptr;
    AppPopupSurface *m_mentionSurface = nullptr;
    EmojiPanel *m_emojiPanel = nullptr;
    AppPopupSurface *m_emojiSurface = nullptr;

    bool m_emojiOpen = false;
    bool m_mentionOpen = false;
    std::optional<QList<GroupMemberInfo>> m_mentionMembers;
    QString m_mentionQuery;
    int m_mentionHighlight = 0;
    int m_mentionGeneration = 0;
    QList<AtBlock> m_atBlocks;
    QTimer m_draftTimer;
    bool m_restoringDraft = false;
    ComposerVoice *m_voice;
};
