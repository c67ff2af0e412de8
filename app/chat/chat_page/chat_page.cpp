/*
 * Joins one conversation's header, messages and composer to the session. Signals and user actions
 * lead to two paths: readMessages() fetches stored messages, one read at a time, and hands them to
 * showMessages(), while refreshChrome() works out title, visible body and available controls
 * afresh. Reads are coroutines, so a guard pointer, a generation number and the store's revision
 * tell after a wait whether the result still fits the page. Viewers, profiles and calls are
 * reached through function hooks, tested when they are used.
 */
#include "app/chat/chat_page/chat_page.h"

#include "app/chat/chat_page/chat_avatar_menu.h"
#include "app/chat/chat_page/chat_composer.h"
#include "app/chat/chat_page/chat_header.h"
#include "app/chat/chat_page/chat_image_sets.h"
#include "app/chat/chat_page/chat_message_list.h"
#include "app/chat/chat_page/chat_page_media.h"
#include "app/chat/chat_page/message_menu.h"
#include "app/chat/chat_page/quote_reader.h"
#include "app/chat/conversations/chats_port.h"
#include "app/chat/search/chat_search_dialog.h"
#include "app/chat/chat_style.h"
#include "app/core/db/chat_mute_store.h"
#include "app/media/voice_player_manager.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/image_album.h"
#include "app/core/models/revoked_meta.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/session_services.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/empty_state.h"
#include "platform/window_context.h"
#include "app/ui/theme_look.h"
#include "app/im/session/message_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/sign_in_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Four placeholder rows while the first load runs (rows 1 and 3 mirrored).
class ChatSkeleton : public QWidget
{
public:
    explicit ChatSkeleton(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chat-skeleton"));
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(AppTheme::skeleton()));
        const ChatStyle::SkeletonRows &s = ChatStyle::kSkeleton;
        qreal y = s.top;
        for (int i = 0; i < s.rows; ++i) {
            // The running y moves by gap, avatar and bottom space per row, so all rows share one
            // step. Widths cycle through three sizes: rows 0 to 3 add 0, 1, 2 and 0 steps.
            y += s.rowGap;
            const qreal bubbleWidth = s.bubbleWidth + (i % 3) * s.widthStep;
            const bool mirrored = i % 2 == 1;
            // A mirrored row is measured from the right edge: the avatar first, then the bubble to
            // its left. It uses the current width, so a resize keeps it aligned.
            const qreal avatarX = mirrored ? width() - s.inset - s.avatar : s.inset;
            const qreal bubbleX = mirrored ? avatarX - s.gap - bubbleWidth : avatarX + s.avatar + s.gap;
            p.drawRoundedRect(QRectF(avatarX, y, s.avatar, s.avatar), s.avatarRadius, s.avatarRadius);
            p.drawRoundedRect(QRectF(bubbleX, y + s.bubbleTop, bubbleWidth, s.bubbleHeight), s.bubbleRadius,
                              s.bubbleRadius);
            y += s.avatar + s.rowBottom;
        }
    }
};

using ChatImageSets::indexOfFingerprint;

} // namespace

ChatPage::ChatPage(WindowContext *window, SessionServices &session, Conversation conversation,
                   std::optional<QString> locateFingerprint, QWidget *parent)
    : QWidget(parent),
      m_windowContext(window),
      m_session(&session),
      m_conversation(std::move(conversation)),
      m_conversationId(m_conversation.dataId),
      m_locate(locateFingerprint && !locateFingerprint->isEmpty() ? locateFingerprint : std::nullopt)
{
    setObjectName(QStringLiteral("chat-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ChatHeader(this);
    column->addWidget(m_header);
    column->addWidget(buildBody(), 1);
    buildFooter(*column, session);

    // The order matters from here on: the avatar menu takes a reference to the composer that
    // buildFooter() made, the wiring functions use the menus, and refreshChrome() touches all of
    // them.
    m_menu = new MessageMenu(session, this);
    m_avatars = new ChatAvatarMenu(session, *m_composer, onOpenFriendProfile, *this);
    wireMedia();
    wireComposer();
    wireList();
    wireHeader();
    followSession();
    qApp->installEventFilter(this); // presses for the emoji panel
    ThemeLook::follow(this, [this] { update(); });
    refreshChrome();
    // The first read starts from the event loop, when the constructor has returned, so whatever
    // the creator sets on the page right after making it is already in place.
    QPointer<ChatPage> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->load();
    });
}

// The states of the conversation's area: deleted, loading, empty, messages.
QWidget *ChatPage::buildBody()
{
    // The pages are just built here; refreshChrome() chooses among them by the name that
    // bodyState() returns.
    m_body = new QStackedWidget(this);
    EmptyStateOptions deletedOptions;
    deletedOptions.hint = [] { return AppStrings::s(QStringLiteral("chat.convDeletedHint")); };
    m_deleted = new EmptyState(0xe2eb, [] { return AppStrings::s(QStringLiteral("chat.convDeleted")); },
                               deletedOptions, m_body);
    m_deleted->setObjectName(QStringLiteral("chat-deleted"));
    m_skeleton = new ChatSkeleton(m_body);
    EmptyStateOptions emptyOptions;
    emptyOptions.hint = [] { return AppStrings::s(QStringLiteral("chat.emptyHint")); };
    m_empty = new EmptyState(0xe491, [] { return AppStrings::s(QStringLiteral("chat.empty")); }, emptyOptions, m_body);
    m_empty->setObjectName(QStringLiteral("chat-empty"));
    m_list = new ChatMessageList(m_body);
    m_body->addWidget(m_deleted);
    m_body->addWidget(m_skeleton);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    return m_body;
}

// Under the messages: the composer, or the read-only band in its place, and
// the session's last error.
void ChatPage::buildFooter(QVBoxLayout &column, SessionServices &session)
{
    m_composer = new ChatComposer(session, this);
    m_composer->panels().setHost(this);
    m_composer->setConversation(m_conversation);
    column.addWidget(m_composer);
    m_readOnlyNotice = AppLabel::key(QStringLiteral("chat.groupLeft"), ChatStyle::kReadOnlyText, this);
    m_readOnlyNotice->setObjectName(QStringLiteral("chat-readonly-notice"));
    m_readOnlyNotice->setAlignment(Qt::AlignCenter);
    m_readOnlyNotice->setWordWrap(true);
    m_readOnlyNotice->setContentsMargins(ChatStyle::kReadOnlyMargins);
    m_readOnlyNotice->setMinimumHeight(ChatStyle::kReadOnlyMinHeight);
    // Composer and notice share the place under the messages, and refreshChrome() shows at most
    // one of them. For a deleted conversation both are hidden.
    m_readOnlyNotice->hide();
    column.addWidget(m_readOnlyNotice);
    // The session's error, unless it is about another conversation.
    m_error = new AppLabel(ChatStyle::kErrorText, [this] {
        if (!m_session)
            return QString();
        const SignInState &signIn = m_session->signIn();
        // An error without a conversation shows in any chat. One that names a conversation is
        // compared by the key of type and id, and an empty text here makes refreshChrome() hide
        // the line.
        if (signIn.lastErrorConversation()
            && *signIn.lastErrorConversation() != ChatMuteStore::keyOf(m_conversation.alarmType, m_conversation.dataId))
            return QString();
        return signIn.lastError().value_or(QString());
    }, this);
    m_error->setObjectName(QStringLiteral("chat-error-line"));
    m_error->setContentsMargins(ChatStyle::kErrorMargins);
    m_error->setAutoFillBackground(false);
    column.addWidget(m_error);
}

// Images, videos, image editing, QR scanning and saving, opened over this page.
void ChatPage::wireMedia()
{
    // The default way to read a conversation. readMessages() calls this hook and not readNewest()
    // itself, so a replacement takes effect for the page's reads.
    openConversation = [this](Conversation c) { return readNewest(std::move(c)); };
    // User id and token are fetched when pictures are opened, so a sign-in after the wiring is
    // taken into account.
    onOpenImages = [this](const QList<ChatMessage> &images, int index) {
        ChatPageMedia::openImages(this, images, index, myUid(), token().value_or(QString()));
    };
    onOpenVideo = [this](const VideoOpenRequest &request) { ChatPageMedia::openVideo(this, request); };
    m_composer->attachments().editImage = [this](QByteArray bytes) { return ChatPageMedia::editImage(this, std::move(bytes)); };
    m_menu->scanQr = [this](const ChatMessage &message) {
        ChatPageMedia::scanQr(this, token().value_or(QString()), myUid(), message);
    };
    m_menu->saveAs = [this](const ChatMessage &message) {
        ChatPageMedia::saveAs(this, m_composer, token().value_or(QString()), myUid(), message);
    };
    m_menu->setSnackBarAnchor(m_composer);
}

void ChatPage::wireComposer()
{
    // An appended message scrolls the list to its end in any case, while an upserted one does so
    // just when it was not listed yet.
    connect(m_composer, &ChatComposer::messageAppended, this, &ChatPage::appendMessage);
    connect(m_composer, &ChatComposer::outgoingUpserted, this, &ChatPage::upsertOutgoing);
    // The outer hook is tested at the moment of the call, since it may be set or changed after the
    // wiring.
    m_composer->onCall = [this](bool video) {
        if (onCall)
            onCall(video, m_conversation.dataId, title());
    };
}

// What a click on a message, its avatar or its quote opens.
void ChatPage::wireList()
{
    connect(m_list, &ChatMessageList::menuRequested, this,
            [this](const ChatMessage &message, QPoint at) { m_menu->show(message, at); });
    // A tap runs the profile action of the avatar menu, and is ignored for a message whose sender
    // opens no profile.
    connect(m_list, &ChatMessageList::avatarTapped, this, [this](const ChatMessage &message) {
        if (m_avatars->opensProfile(message))
            m_avatars->run(message, QStringLiteral("profile"));
    });
    connect(m_list, &ChatMessageList::avatarSecondaryTapped, m_avatars, &ChatAvatarMenu::popup);
    connect(m_list, &ChatMessageList::openImage, this, &ChatPage::openImage);
    connect(m_list, &ChatMessageList::openAlbumImage, this, &ChatPage::openAlbumImage);
    // The request counts when the session lists the upload as failed; without that test a tap on a
    // message still on its way could send it a second time.
    connect(m_list, &ChatMessageList::retryRequested, this, [this](const ChatMessage &message) {
        if (m_session && m_session->messages().uploadFailedOf(message.fingerprint))
            m_session->messages().retryOutgoingSend(message);
    });
    connect(m_list, &ChatMessageList::quoteTapped, this, [this](const ChatMessage &message) {
        if (message.hasQuote())
            openQuoteReader(message);
    });
    connect(m_list, &ChatMessageList::openVideo, this, [this](const VideoOpenRequest &request) {
        if (onOpenVideo)
            onOpenVideo(request);
    });
}

// The header's buttons: profile, refresh, calls, group share, search.
void ChatPage::wireHeader()
{
    connect(m_header, &ChatHeader::peerClicked, this, &ChatPage::openPeerProfile);
    connect(m_header, &ChatHeader::groupInfoClicked, this, &ChatPage::openPeerProfile);
    connect(m_header, &ChatHeader::profileClicked, this, &ChatPage::openPeerProfile);
    connect(m_header, &ChatHeader::refreshClicked, this, [this] { load(); });
    connect(m_header, &ChatHeader::voiceCallClicked, this, [this] {
        if (onCall)
            onCall(false, m_conversation.dataId, title());
    });
    connect(m_header, &ChatHeader::videoCallClicked, this, [this] {
        if (onCall)
            onCall(true, m_conversation.dataId, title());
    });
    connect(m_header, &ChatHeader::groupShareClicked, this, [this] {
        if (!onOpenGroupShare || !m_session)
            return;
        // Stays false when the group is not in the roster. The test for an empty uid keeps a
        // signed-out user from matching a group whose owner is empty.
        bool owner = false;
        for (const GroupEntity &group : m_session->roster().groups())
            if (group.gId == m_conversation.dataId) {
                owner = !myUid().isEmpty() && group.ownerUid == myUid();
                break;
            }
        onOpenGroupShare(m_conversation.dataId, title(), owner);
    });
    // A hook set from outside takes over the search completely. Without one the page opens its own
    // dialog, which needs the window's port; with no window or no port the click does nothing.
    connect(m_header, &ChatHeader::searchClicked, this, [this] {
        if (onOpenSearch) {
            onOpenSearch(m_conversation);
            return;
        }
        if (!m_windowContext)
            return;
        if (ChatsPort *port = ChatsPort::of(*m_windowContext)) {
            // The dialog may call back after the page is gone, hence the guarded pointer instead
            // of `this`.
            QPointer<ChatPage> guard(this);
            showChatSearchDialog(this, *port, [guard](const Conversation &c, const QString &fp) {
                if (guard && guard->onLocateMessage)
                    guard->onLocateMessage(c, fp);
            }, m_conversation);
        }
    });
}

void ChatPage::followSession()
{
    // Each change redraws what it touches: upload ticks the bubbles' marks;
    // the sign-in, the link and the conversations the chrome (title, error,
    // composer); the roster the senders' names; stored messages the list.
    const auto chrome = [this] {
        if (m_session)
            refreshChrome();
    };
    connect(&m_session->messages(), &MessageService::uploadsChanged, this, &ChatPage::refreshUploadStates);
    connect(&m_session->signIn(), &SignInState::signInChanged, this, chrome);
    connect(&m_session->link(), &ImLinkService::linkChanged, this, chrome);
    connect(&m_session->conversations(), &ConversationService::conversationsChanged, this,
            &ChatPage::onConversationsChanged);
    connect(&m_session->roster(), &RosterService::changed, this, &ChatPage::onRosterChanged);
    // This signal comes for any conversation; onMessagesChanged() sorts out the ones that do not
    // concern the page.
    connect(&m_session->conversations(), &ConversationService::messagesChanged, this, &ChatPage::onMessagesChanged);
}

ChatPage::~ChatPage()
{
    // Filter and session connections go first, so that neither an event nor a signal reaches the
    // page while playback stops and the composer winds down.
    qApp->removeEventFilter(this);
    disconnectSession();
    VoicePlayerManager::instance().stop();
    m_composer->dispose();
}

QString ChatPage::myUid() const
{
    // Empty without a session or a signed-in user; callers that compare it with another uid have
    // to allow for that.
    return m_session && m_session->user() ? m_session->user()->userUid : QString();
}

std::optional<QString> ChatPage::token() const
{
    // An empty token counts as none, so callers have one form of absence to handle.
    if (m_session && m_session->user() && !m_session->user()->token.isEmpty())
        return m_session->user()->token;
    return std::nullopt;
}

QString ChatPage::title() const
{
    if (!m_session)
        return m_conversation.title;
    // The session's entry carries the name the conversation goes by now (a
    // group renamed since the page opened, and left since: no roster name).
    for (const Conversation &c : m_session->conversations().list())
        if (c.dataId == m_conversation.dataId && c.alarmType == m_conversation.alarmType)
            return m_session->conversations().displayTitleOf(c);
    return m_session->conversations().displayTitleOf(m_conversation);
}

void ChatPage::say(const QString &text)
{
    // The message sits above the composer while that is visible; in a read-only or deleted chat
    // the page itself is the anchor.
    if (!text.isEmpty())
        AppSnackBar::above(m_composer && m_composer->isVisible() ? static_cast<QWidget *>(m_composer) : this, text);
}

// --- loading -----------------------------------------------------------------------------

QCoro::Task<QList<ChatMessage>> ChatPage::readNewest(Conversation conversation)
{
    if (!m_session)
        co_return {};
    auto open = m_session->conversations().openConversation(conversation);
    QList<ChatMessage> list = co_await open;
    co_return list;
}

QCoro::Task<void> ChatPage::load()
{
    // The draft comes back, and the page takes the keyboard, with the next read.
    m_opening = true;
    // When a read already runs, this call merely asks for another round. m_opening stays set until
    // a round that saw it at its start has its messages, so the request is not lost.
    return readMessages();
}

// The one way messages come from the session into the page, one read at a
// time and in order: a change while a read is under way (a message that
// landed as the chat opened) brings one more read after it, so the page ends
// with what is stored, whichever came first.
QCoro::Task<void> ChatPage::readMessages()
{
    if (!m_session)
        co_return;
    // The second caller returns at once, before any messages are there; awaiting it does not mean
    // that the page is up to date.
    if (m_reading) {
        m_readAgain = true;
        co_return;
    }
    QPointer<ChatPage> guard(this);
    const int generation = m_readGeneration;
    m_reading = true;
    do {
        // Cleared before the round reads anything, so that a request arriving during one of the
        // waits below is still seen at the end of the loop.
        m_readAgain = false;
        // Copies, because the members can change during a wait. The revision is taken before the
        // read on purpose: with 5 at the start and 6 at the end, something was stored meanwhile
        // and another round follows, even if this one happened to include it.
        const Conversation conversation = m_conversation;
        const std::optional<QString> locate = m_locate;
        const int revision = m_session->conversations().revision();
        const quint64 startedAt = m_sendSequence;
        const bool first = m_loading;
        const bool opening = m_opening;
        std::optional<QList<ChatMessage>> list;
        // Opening marks the conversation read and active, also when it then
        // shows the window around a message; later reads of a located page
        // keep to that window while the message is found.
        const bool notOpen = m_session->conversations().activeConversationId() != conversation.dataId;
        // A page without a located message reads the newest ones in each round. A located page
        // skips this once it is open, and then depends on the window below.
        if (first || opening || notOpen || !locate) {
            auto open = openConversation(conversation);
            list = co_await open;
            // During the wait the page may have been destroyed, lost its session or moved to
            // another conversation. In the last case m_reading is left alone, as it already
            // belongs to the newer read. The same test follows each wait.
            if (!guard || !m_session || generation != m_readGeneration)
                co_return; // another conversation: its own read runs
        }
        bool newest = true;
        if (locate) {
            auto around = m_session->conversations().messagesAround(conversation, *locate);
            std::optional<QList<ChatMessage>> window = co_await around;
            if (!guard || !m_session || generation != m_readGeneration)
                co_return;
            // A window found around the message replaces the newest messages. If the message is
            // not found, a list read above stays and `newest` remains true.
            if (window) {
                list = std::move(window);
                newest = false;
            }
        }
        // Reached when a located page skipped the first read and its message is no longer found:
        // it falls back to the newest messages.
        if (!list) {
            auto open = openConversation(conversation);
            list = co_await open;
            if (!guard || !m_session || generation != m_readGeneration)
                co_return;
        }
        if (opening) {
            m_opening = false;
            m_composer->restoreDraft();
        }
        // Has to come before showMessages(), since bodyState() reports loading while the flag is
        // set and the skeleton would stay.
        m_loading = false;
        // The revision from the start of the round, not the current one, so a change made during
        // the read still counts as not shown.
        m_lastRevision = revision;
        QList<ChatMessage> shown = *list;
        // A window around an older message gets no fresh sends, which belong at the end of the
        // conversation.
        if (newest)
            mergeSentSince(shown, startedAt);
        showMessages(shown);
        // The scroll position moves to the located message when the chat opens. Later rounds of a
        // located page match neither branch and leave the reader where they are; any other page
        // goes to its end.
        if ((first || opening) && locate)
            scrollToHighlight(*locate);
        else if (!locate)
            m_list->jumpBottom();
        // An opened chat is ready for typing.
        if (opening)
            m_composer->takeFocus();
        // The loop ends with the first round during which nothing was stored and nobody asked
        // again.
        if (m_session->conversations().revision() != revision)
            m_readAgain = true;
    } while (m_readAgain);
    m_reading = false;
}

// Sends that came back while a read was under way were stored after it
// began: they join its result (replacing a stale copy), and are forgotten once
// a read that began after them has them from the store.
void ChatPage::mergeSentSince(QList<ChatMessage> &list, quint64 startedAt)
{
    // Sends are numbered as they arrive, and startedAt is the last number when the read began.
    // With sends 1 and 2 and startedAt 1, the first was stored before the read and is dropped
    // here, while the second is merged below.
    m_sentWhileReading.erase(std::remove_if(m_sentWhileReading.begin(), m_sentWhileReading.end(),
                                            [startedAt](const auto &sent) { return sent.first <= startedAt; }),
                             m_sentWhileReading.end());
    for (const auto &[sequence, message] : std::as_const(m_sentWhileReading)) {
        const auto same = std::find_if(list.begin(), list.end(), [&message = message](const ChatMessage &m) {
            return m.fingerprint == message.fingerprint;
        });
        if (same != list.end())
            *same = message;
        else
            list.append(message);
    }
}

void ChatPage::disconnectSession()
{
    if (!m_session)
        return;
    // A disconnect covers a single sender, so each service needs its own call. The null signal and
    // slot stand for any, which removes all links from that sender to this page.
    disconnect(m_session, nullptr, this, nullptr);
    disconnect(&m_session->messages(), nullptr, this, nullptr);
    disconnect(&m_session->signIn(), nullptr, this, nullptr);
    disconnect(&m_session->link(), nullptr, this, nullptr);
    disconnect(&m_session->conversations(), nullptr, this, nullptr);
    disconnect(&m_session->roster(), nullptr, this, nullptr);
}

void ChatPage::onRosterChanged()
{
    if (!m_session)
        return;
    // The title and a left group's read-only state follow the roster.
    refreshChrome();
    // While loading, the coming read applies the current names anyway.
    if (m_loading || m_session->conversations().activeConversationId() != m_conversationId)
        return;
    // Stored messages that changed as well are read again with the new names.
    if (m_session->conversations().revision() != m_lastRevision)
        return;
    // Many roster changes touch no name, so the list is built again just when the names differ
    // from those last applied. m_messages holds the text as stored, which lets the new names be
    // put in from scratch.
    if (friendNames() != m_shownNames)
        showMessages(m_messages);
}

void ChatPage::onConversationsChanged()
{
    if (!m_session)
        return;
    refreshChrome();
    reopenIfLeft();
}

// The chat on screen is the session's open chat. A chat deleted while shown
// starts again when a message brings it back (or it is made anew), and a
// sign-in again (the connection icon) starts the session without an open
// chat: the page opens its conversation again, so that what arrives shows
// in it, read, and what is typed is sent to it.
void ChatPage::reopenIfLeft()
{
    const bool exists = conversationExists();
    const bool back = exists && m_deletedShown;
    // Updated before the early returns. `back` is therefore true for a single call, the first one
    // after a chat shown as deleted is listed again.
    m_deletedShown = !exists && !m_loading;
    if (!isVisible() || !exists || m_loading)
        return;
    // A chat that did not come back and is already the session's active one needs no read.
    if (!back && m_session->conversations().activeConversationId() == m_conversationId)
        return;
    if (back) {
        // A chat that came back is shown from its newest messages, not around the message it was
        // once opened for.
        m_locate.reset();
        m_highlight.reset();
    }
    // Not load(): a reopening in the background must neither restore the draft over what is being
    // typed nor take the focus.
    readMessages();
}

void ChatPage::onMessagesChanged()
{
    if (!m_session)
        return;
    if (m_session->conversations().activeConversationId() != m_conversationId)
        return;
    // The page already shows this revision, so reading again would bring the same messages.
    if (m_session->conversations().revision() == m_lastRevision)
        return;
    readMessages();
}

void ChatPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the show has settled (the page stack and the rail's focus).
    QTimer::singleShot(0, this, [this] {
        // While the first read runs, the focus is left to readMessages(), which gives it to the
        // composer once the messages are shown.
        if (!m_loading && isVisible())
            m_composer->takeFocus();
        // reopenIfLeft() does nothing for a hidden page, so what it passed over in that time is
        // caught up here.
        if (m_session)
            reopenIfLeft();
    });
}

void ChatPage::setConversation(const Conversation &conversation)
{
    // The same chat with newer details, such as its title: messages, draft and scroll position
    // stay as they are.
    if (conversation.dataId == m_conversation.dataId && conversation.alarmType == m_conversation.alarmType) {
        m_conversation = conversation;
        refreshChrome();
        return;
    }
    m_composer->setConversation(conversation); // saves the old draft, closes the panels
    m_conversation = conversation;
    m_conversationId = conversation.dataId;
    m_locate.reset();
    m_highlight.reset();
    // title() looks at m_conversation, so this must follow the assignment above or the menu would
    // get the former chat's title.
    m_menu->setConversation(conversation, title());
    m_loading = true;
    // A read of the conversation shown before is dropped when it comes back.
    ++m_readGeneration;
    // Without this, load() below would take the abandoned read for a running one and merely set
    // m_readAgain, which nobody would act on.
    m_reading = false;
    m_readAgain = false;
    m_sentWhileReading.clear();
    // Takes the former chat's messages off the list at once; with m_loading set above, the
    // skeleton shows if the conversation exists.
    showMessages({});
    load();
}

// The names friends go by now (remark, else nickname), keyed by uid.
QHash<QString, QString> ChatPage::friendNames() const
{
    QHash<QString, QString> names;
    if (m_session)
        for (const FriendEntity &f : m_session->roster().friends()) {
            const QString name = f.displayName();
            // Friends without a name are left out, so that showMessages() keeps the name stored in
            // the message instead of an empty one.
            if (!name.isEmpty())
                names.insert(f.userUid, name);
        }
    return names;
}

void ChatPage::showMessages(const QList<ChatMessage> &messages)
{
    // The messages are kept as they came, and names are replaced in a copy further down. A name
    // that changes twice is thus applied to the original both times.
    m_messages = messages;
    // Set before the messages, so that rows made by setMessages() are tinted from the start.
    m_list->setHighlight(m_highlight);
    // The session's environment may supply the clock; the system time serves when it does not.
    const qint64 nowMs = m_session && m_session->environment().nowMs ? m_session->environment().nowMs()
                                                                     : QDateTime::currentMSecsSinceEpoch();
    // A friend's messages carry the name the friend had when they were sent;
    // they show the name the friend goes by now (a remark or a rename).
    m_shownNames = friendNames();
    QList<ChatMessage> shown = messages;
    for (ChatMessage &m : shown) {
        if (m.msgType == MessageType::RevokeNotice) // names the recaller and the author
            m.content = RevokedMeta::withNames(m.content, m_shownNames);
        else if (!m.isOutgoing && m.nickName)
            if (const auto it = m_shownNames.constFind(m.fromUid); it != m_shownNames.cend())
                m.nickName = *it;
    }
    m_list->setMessages(shown, myUid(), token(), QDateTime::fromMSecsSinceEpoch(nowMs));
    // Rows made just now know nothing of running uploads, and the body state depends on whether
    // m_messages is empty, so both are brought up to date after the list.
    refreshUploadStates();
    refreshChrome();
}

void ChatPage::appendMessage(const ChatMessage &message)
{
    // The session's reload after the send may already have brought it.
    upsertOutgoing(message);
    // Repeated here because upsertOutgoing() does not scroll when it merely replaces a message
    // that was already listed.
    m_list->jumpBottom();
}

void ChatPage::upsertOutgoing(const ChatMessage &message)
{
    // Stored before it comes here: a read that began earlier does not have it.
    if (m_reading)
        m_sentWhileReading.append({++m_sendSequence, message});
    // Works on a copy and lets showMessages() store it. A listed message is replaced where it
    // stands, without scrolling, so a change of its send state does not disturb someone reading
    // further up.
    QList<ChatMessage> copy = m_messages;
    for (ChatMessage &existing : copy)
        if (existing.fingerprint == message.fingerprint) {
            existing = message;
            showMessages(copy);
            return;
        }
    copy.append(message);
    showMessages(copy);
    m_list->jumpBottom();
}

void ChatPage::refreshUploadStates()
{
    if (!m_session)
        return;
    for (const ChatMessage &message : std::as_const(m_messages)) {
        if (!message.isOutgoing)
            continue;
        // Rows are looked up by fingerprint, not by position, and a message without a row is
        // passed over.
        if (ChatMessageRow *row = m_list->rowFor(message.fingerprint))
            row->bubble()->setUploadState(m_session->messages().uploadProgressOf(message.fingerprint),
                                          m_session->messages().uploadFailedOf(message.fingerprint));
    }
}

// --- chrome --------------------------------------------------------------------------------

bool ChatPage::conversationExists() const
{
    if (!m_session)
        return false;
    // Both id and type have to match, as the pair identifies a conversation throughout this page.
    for (const Conversation &c : m_session->conversations().list())
        if (c.dataId == m_conversation.dataId && c.alarmType == m_conversation.alarmType)
            return true;
    return false;
}

bool ChatPage::readOnly() const
{
    // Concerns groups the user has left. Without a session the answer is false, but bodyState()
    // then says deleted, which hides the composer as well.
    return m_session && m_conversation.alarmType == AlarmType::Group && m_session->roster().hasLeftGroup(m_conversation.dataId);
}

QString ChatPage::bodyState() const
{
    // Tested first, so a conversation that is not listed shows as deleted even while a read runs
    // or messages are still held.
    if (!conversationExists())
        return QStringLiteral("deleted");
    if (m_loading)
        return QStringLiteral("loading");
    if (m_messages.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

void ChatPage::refreshChrome()
{
    const QString t = title();
    // Comes first because setPeer() shows the buttons that fit the kind of chat, and
    // hideUnavailableActions() below can then take some away again.
    m_header->setPeer(m_conversation, t, token().value_or(QString()));
    m_menu->setConversation(m_conversation, t);
    const QString state = bodyState();
    if (state == QLatin1String("deleted"))
        m_body->setCurrentWidget(m_deleted);
    else if (state == QLatin1String("loading"))
        m_body->setCurrentWidget(m_skeleton);
    else if (state == QLatin1String("empty"))
        m_body->setCurrentWidget(m_empty);
    else
        m_body->setCurrentWidget(m_list);
    const bool writable = state != QLatin1String("deleted") && !readOnly();
    // The visibility test makes this run on the change from writable to not writable, and not
    // again on each later refresh. The emoji panel is toggled just when open, since a toggle would
    // otherwise open it.
    if (!writable && m_composer->isVisible()) {
        m_composer->dispose(); // a recording ends, the draft is kept
        if (m_composer->panels().emojiOpen())
            m_composer->panels().toggleEmoji();
    }
    m_composer->setVisible(writable);
    m_readOnlyNotice->setVisible(state != QLatin1String("deleted") && readOnly());
    hideUnavailableActions();
    // The text is fetched anew before it is tested for being empty, or the line would follow the
    // previous error.
    m_error->refresh();
    m_error->setVisible(!m_error->plainText().isEmpty());
}

void ChatPage::hideUnavailableActions()
{
    // An action whose hook no part has set yet is not offered at all.
    const bool group = m_conversation.alarmType == AlarmType::Group;
    // Can hide but never show: a hook set later brings its button back when refreshChrome() runs
    // setPeer() again. An unknown name is ignored.
    const auto offer = [this](const char *name, bool available) {
        if (QAbstractButton *b = m_header->button(QString::fromLatin1(name)); b && !available)
            b->setVisible(false);
    };
    offer("chat-header-group-share", bool(onOpenGroupShare));
    offer("chat-header-group-info", bool(onOpenGroupInfo));
    offer("chat-header-profile", bool(onOpenFriendProfile));
    offer("chat-header-voice-call", bool(onCall));
    offer("chat-header-video-call", bool(onCall));
    // The block with avatar and title leads to the same place as the info or profile button, so it
    // depends on the same hook.
    m_header->setPeerClickable(group ? bool(onOpenGroupInfo) : bool(onOpenFriendProfile));
    m_composer->setCallsAvailable(bool(onCall));
}

void ChatPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
    // Notice and error line stand on a band of the header's colour, painted here across their
    // whole geometry, behind their text.
    if (m_readOnlyNotice->isVisible())
        p.fillRect(m_readOnlyNotice->geometry(), ThemeLook::color(AppTheme::chatHeaderBg()));
    if (m_error->isVisible())
        p.fillRect(m_error->geometry(), ThemeLook::color(AppTheme::chatHeaderBg()));
}

void ChatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panels use this page as their host, so they are placed anew whenever its size changes.
    m_composer->panels().place();
}

bool ChatPage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the application and sees events for all its objects. Presses
    // outside this page's widgets are dropped by the ancestor test, and the position is passed in
    // global coordinates because the receiver of the press can be any descendant.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            m_composer->panels().pointerPressed(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

// --- locate --------------------------------------------------------------------------------

void ChatPage::scrollToHighlight(const QString &fingerprint)
{
    // Searches the messages now shown, so it has to run after showMessages(); a message that is
    // not among them changes nothing.
    const int index = indexOfFingerprint(m_messages, fingerprint);
    if (index < 0)
        return;
    // The search also matches a parent fingerprint, but rows are keyed by their own. Asked for p,
    // with a message a whose parent is p, the row to tint is a.
    const QString set = m_messages[index].fingerprint;
    m_highlight = set;
    m_list->setHighlight(m_highlight);
    m_list->scrollToRow(set);
    // Each jump gets a number, so the timer of an earlier one cannot end the tint early when the
    // same message is located twice in a row.
    const int generation = ++m_highlightGeneration;
    QPointer<ChatPage> guard(this);
    QTimer::singleShot(highlightClearMs, this, [guard, set, generation] {
        if (!guard || generation != guard->m_highlightGeneration || guard->m_highlight != set)
            return;
        guard->m_highlight.reset();
        guard->m_list->setHighlight(std::nullopt);
    });
}

QCoro::Task<void> ChatPage::locateQuotedMessage(QString fingerprint)
{
    QPointer<ChatPage> guard(this);
    // A quoted message already on the page is scrolled to directly. Otherwise the messages around
    // it are fetched and replace the list.
    if (indexOfFingerprint(m_messages, fingerprint) < 0) {
        if (!m_session)
            co_return;
        auto around = m_session->conversations().messagesAround(m_conversation, fingerprint);
        const std::optional<QList<ChatMessage>> window = co_await around;
        if (!guard)
            co_return;
        if (!window) {
            say(AppStrings::s(QStringLiteral("share.cannotLocate")));
            co_return;
        }
        showMessages(*window);
        // The window may come without the message itself, in which case it stays on screen and the
        // user is told.
        if (indexOfFingerprint(m_messages, fingerprint) < 0) {
            say(AppStrings::s(QStringLiteral("share.cannotLocate")));
            co_return;
        }
    }
    scrollToHighlight(fingerprint);
}

// --- avatars -------------------------------------------------------------------------------

void ChatPage::openPeerProfile()
{
    if (m_conversation.alarmType == AlarmType::Group) {
        if (onOpenGroupInfo)
            onOpenGroupInfo(m_conversation.dataId, title());
        return;
    }
    if (!onOpenFriendProfile)
        return;
    // The roster's entry is preferred, as it holds the friend's full details.
    if (const auto f = m_avatars->friendOf(m_conversation.dataId)) {
        onOpenFriendProfile(*f);
        return;
    }
    // Someone who is not in the friends list still opens a profile, made from the two things known
    // here: the id and the title.
    FriendEntity made;
    made.userUid = m_conversation.dataId;
    made.nickname = title();
    onOpenFriendProfile(made);
}

// --- viewers and quotes --------------------------------------------------------------------

void ChatPage::openImage(const ChatMessage &message)
{
    int start = -1;
    const QList<ChatMessage> images = ChatImageSets::pictures(m_messages, message, &start);
    // The start stays -1 when the message is not among the listed pictures, and then nothing
    // opens.
    if (start < 0 || !onOpenImages)
        return;
    onOpenImages(images, start);
}

void ChatPage::openAlbumImage(const ChatMessage &message, int index)
{
    if (!onOpenImages)
        return;
    const QList<ChatMessage> images = ChatImageSets::ofAlbum(message);
    if (images.isEmpty())
        return;
    // Keeps the start inside the album: with three pictures an index of 5 becomes 2, and a
    // negative one becomes 0. The empty list was ruled out above, so the upper bound is at least
    // 0.
    onOpenImages(images, std::clamp(index, 0, int(images.size()) - 1));
}

void ChatPage::openQuoteReader(const ChatMessage &message)
{
    const bool revoked = message.quoteStatus == 1;
    if (!revoked) {
        // A quoted album goes to the picture viewer, starting at its first picture, and not to the
        // text reader. A revoked quote never gets here, so its pictures stay closed.
        if (const auto album = message.quotedAlbum()) {
            if (!onOpenImages || album->items.isEmpty())
                return;
            const QString quoteFp = message.quoteFp.value_or(QString());
            // The quoted message may not be listed; it then counts as null and the quoting message
            // supplies time and side. The pointer into m_messages is used just during the call,
            // which returns copies.
            const int found = quoteFp.isEmpty() ? -1 : indexOfFingerprint(m_messages, quoteFp);
            onOpenImages(ChatImageSets::ofQuotedAlbum(message, *album, found >= 0 ? &m_messages[found] : nullptr), 0);
            return;
        }
    }
    // A revoked quote shows a fixed notice in place of its content, a text quote its full text,
    // and any other kind its label.
    QString text;
    if (revoked)
        text = AppStrings::s(QStringLiteral("chat.quoteRevoked"));
    else if (message.resolvedQuoteType() == MessageType::Text)
        text = message.quoteContent.value_or(QString());
    else
        text = message.quotePreviewLabel();
    if (text.isEmpty())
        return;
    // Stays empty for a revoked quote or one without a fingerprint, as there is no message to go
    // to.
    std::function<void()> onLocate;
    const QString quoteFp = message.quoteFp.value_or(QString());
    if (!revoked && !quoteFp.isEmpty()) {
        // The reader may outlive the page, so the callback tests the pointer before it starts the
        // jump.
        QPointer<ChatPage> guard(this);
        onLocate = [guard, quoteFp] {
            if (guard)
                guard->locateQuotedMessage(quoteFp);
        };
    }
    QuoteReader::open(this, text, onLocate);
}
