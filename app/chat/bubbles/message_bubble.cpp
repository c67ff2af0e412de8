/*
 * Builds the row of one chat message out of child widgets. The message type, or for other types
 * the content, decides the kind of body; then avatar, name, quote and body are put together, or a
 * centred notice instead. A changed message or upload state discards the whole content and builds
 * it anew, so pointers to the children must not be kept across a rebuild. Signals of the bodies
 * are passed on as the bubble's own, while avatar taps and the menu press are picked up by an
 * event filter on the children.
 */
#include "app/chat/bubbles/message_bubble.h"

#include "app/chat/bubbles/album_body.h"
#include "app/chat/bubbles/bubble_bodies.h"
#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubbles_style.h"
#include "app/chat/bubbles/text_body.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/user_avatar.h"

#include <QBoxLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
} // namespace

namespace {

// The box around quote and body: bubble colour, border for incoming messages,
// radius 8 with 4 at the bottom corner on the sender's side.
class BubbleFrame : public QWidget
{
public:
    // A plain frame paints nothing, since pictures and albums bring their own look, and so it has
    // no need to follow the theme. It still limits the width and holds the quote and body.
    BubbleFrame(bool outgoing, bool plain, QWidget *parent)
        : QWidget(parent)
        , m_outgoing(outgoing)
        , m_plain(plain)
    {
        setObjectName(QStringLiteral("message-bubble-box"));
        setMaximumWidth(BubbleMetrics::kMaxBubbleWidth);
        if (!plain)
            ThemeLook::follow(this, [this] {
                // The pixmap holds the old colours; with update() alone the frame would be painted
                // from it again.
                m_cache = QPixmap();
                update();
            });
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The cached shape fits the old size only.
        m_cache = QPixmap();
    }

    void paintEvent(QPaintEvent *) override
    {
        if (m_plain)
            return;
        // The shape is drawn once per size and look.
        BubblePaint::paintCached(*this, m_cache, [this](QPainter &p) { paintShape(p); });
    }

private:
    void paintShape(QPainter &p)
    {
        // The inset of half a pixel keeps the 1 px border inside the widget and on whole pixels:
        // at a width of 100 the box runs from 0.5 to 99.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = 8;
        const qreal small = 4;
        // The small radius marks the sender's side: an outgoing bubble gets 8 at the bottom left
        // and 4 at the bottom right, an incoming one the reverse.
        const qreal bl = m_outgoing ? r : small;
        const qreal br = m_outgoing ? small : r;
        QPainterPath path;
        path.moveTo(box.left() + r, box.top());
        path.lineTo(box.right() - r, box.top());
        // The path runs clockwise from the top left. Qt counts angles counterclockwise from three
        // o'clock, so each corner sweeps by -90; this one goes from 90 to 0. The rectangle's side
        // is twice the radius.
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right(), box.bottom() - br);
        path.arcTo(QRectF(box.right() - 2 * br, box.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
        path.lineTo(box.left() + bl, box.bottom());
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.closeSubpath();
        p.setBrush(ThemeLook::color(m_outgoing ? &AppTheme::chatBubbleOut : &AppTheme::chatBubbleIn));
        if (m_outgoing)
            p.setPen(Qt::NoPen);
        else
            p.setPen(QPen(ThemeLook::color(&AppTheme::listSep), 1));
        p.drawPath(path);
    }

    bool m_outgoing;
    bool m_plain;
    QPixmap m_cache;
};

// A system or revoke notice: a centred pill.
class NoticePill : public QWidget
{
public:
    NoticePill(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        setObjectName(QStringLiteral("message-notice"));
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        ThemeLook::follow(this, [this] {
            m_cache = QPixmap();
            // A new look may change the font's size, so the layout has to ask for the height
            // again.
            updateGeometry();
            update();
        });
    }
    const QString &text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    // The text wraps within the width less 12 px on each side, and 4 px go above and below it. A
    // width of 200 leaves 176 for the text; if that wraps to a height of 32, the pill needs 40.
    int heightForWidth(int width) const override { return int(std::ceil(textHeight(width - 24))) + 8; }
    QSize sizeHint() const override
    {
        const QFont font = ChatStyle::Bubbles::kNotice.font();
        // The extra pixel beyond the 24 of padding makes up for the fraction cut off by int(). A
        // text 100.6 wide gives 125, which leaves 101 for the text, so it still fits on one line.
        return {int(QFontMetricsF(font).horizontalAdvance(m_text)) + 25, int(QFontMetricsF(font).height()) + 8};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_cache = QPixmap();
    }

    void paintEvent(QPaintEvent *) override
    {
        BubblePaint::paintCached(*this, m_cache, [this](QPainter &p) { paintPill(p); });
    }

private:
    void paintPill(QPainter &p)
    {
        const QFont font = ChatStyle::Bubbles::kNotice.font();
        const qreal maxText = std::max<qreal>(10, width() - 24);
        // A short text gets a pill of its own width, a long one is held to the widget's width and
        // wraps.
        const qreal textW = std::min<qreal>(QFontMetricsF(font).horizontalAdvance(m_text) + 1, maxText);
        const qreal h = textHeight(int(textW));
        // The layout may give the widget more room than the text needs, so the pill is centred in
        // it and the rest stays unpainted.
        const QRectF pill((width() - textW - 24) / 2, (height() - h - 8) / 2, textW + 24, h + 8);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(&AppTheme::sysTipBg));
        p.drawRoundedRect(pill, 4, 4);
        p.setFont(font);
        p.setPen(ThemeLook::color(&AppTheme::sysTipText));
        p.drawText(pill.adjusted(12, 4, -12, -4), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

    // Measures with the same font and flags as paintPill() draws with; if they differed, the pill
    // would not match its text. The 10000 is just a height the text should not reach, and the
    // minimum of 10 keeps the width positive.
    qreal textHeight(int width) const
    {
        const QFontMetricsF metrics(ChatStyle::Bubbles::kNotice.font());
        return metrics.boundingRect(QRectF(0, 0, std::max(10, width), 10000), Qt::AlignCenter | Qt::TextWordWrap, m_text)
            .height();
    }
    QString m_text;
    QPixmap m_cache;
};

// The status beside an outgoing message while it uploads or after it failed.
class SideStatus : public QWidget
{
public:
    SideStatus(bool failed, QWidget *parent)
        : QWidget(parent)
        , m_failed(failed)
    {
        if (failed) {
            setObjectName(QStringLiteral("image-upload-side-status"));
            setFixedSize(ChatStyle::Bubbles::kSideFailed, ChatStyle::Bubbles::kSideFailed);
        } else {
            setObjectName(QStringLiteral("upload-side-spinner"));
            setFixedSize(ChatStyle::Bubbles::kSideSpinner, ChatStyle::Bubbles::kSideSpinner);
            // The spinner belongs to this widget through its parent and fills it, so no pointer is
            // kept.
            new AppSpinner(ChatStyle::Bubbles::kSideSpinner, 2, &AppTheme::textSecondary, this);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // While uploading, the spinner child does the painting.
        if (!m_failed)
            return;
        QPainter p(this);
        AppIcons::paintNamed(p, QRectF(rect()), QStringLiteral("error"), QColor::fromRgba(BubbleColors::kRed));
    }

private:
    bool m_failed;
};

} // namespace

MessageBubble::MessageBubble(ChatMessage message, QString myUid, std::optional<QString> token, QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_myUid(std::move(myUid))
    , m_token(std::move(token))
{
    setObjectName(QStringLiteral("message-bubble"));
    // The layout has to exist before rebuild(), which adds the content to it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
}

MessageBubble::~MessageBubble() = default;

// Keeps the upload state of the message before; a caller that switches to a different message sets
// that state separately.
void MessageBubble::setMessage(ChatMessage message)
{
    m_message = std::move(message);
    rebuild();
}

void MessageBubble::setUploadState(std::optional<int> progress, bool failed)
{
    // Each rebuild replaces every child widget, so a report that changes nothing is dropped here.
    // A step from 40 to 41 percent does rebuild.
    if (progress == m_uploadProgress && failed == m_uploadFailed)
        return;
    m_uploadProgress = progress;
    m_uploadFailed = failed;
    rebuild();
}

// The type decides first. Only types without a case of their own have their content examined,
// because a text message can carry a file, video or album record.
MessageBubble::Body MessageBubble::bodyFor(const ChatMessage &message)
{
    switch (message.msgType) {
    case MessageType::RevokeCommand:
        return Body::None;
    case MessageType::System:
    case MessageType::RevokeNotice:
        return Body::Notice;
    case MessageType::Image:
        return Body::Picture;
    case MessageType::Voice:
        return Body::Voice;
    case MessageType::GiftSend:
    case MessageType::GiftGet:
        return Body::Gift;
    case MessageType::File:
        return Body::File;
    case MessageType::ShortVideo:
        return Body::ShortVideo;
    case MessageType::Contact:
        return Body::Contact;
    case MessageType::Location:
        return Body::Location;
    case MessageType::VoipRecord:
        return Body::Call;
    case MessageType::RedPacket:
        return Body::RedPacket;
    case MessageType::Meeting:
        return Body::Meeting;
    case MessageType::ImageAlbum:
        return Body::Album;
    default:
        break;
    }
    switch (BubbleMetrics::textContentOf(message.content)) {
    case BubbleMetrics::TextContent::File:
        return Body::File;
    case BubbleMetrics::TextContent::ShortVideo:
        return Body::ShortVideo;
    case BubbleMetrics::TextContent::Album:
        return Body::Album;
    case BubbleMetrics::TextContent::Text:
        break;
    }
    return Body::Text;
}

void MessageBubble::rebuild()
{
    if (m_content) {
        // The old widgets may be inside one of their own event handlers (a
        // retry tap that changed the upload state): they leave the row now
        // and are deleted once control is back in the event loop.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
    }
    // The avatar was a child of the old content. The pointer stays null for notices, empty rows
    // and outgoing messages, and the code that uses it relies on that.
    m_peerAvatar = nullptr;
    m_body = bodyFor(m_message);
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    // Such a message stays in place as a row without height, with an empty content widget that the
    // next rebuild can replace.
    if (m_body == Body::None) {
        setFixedHeight(0);
        m_content->setFixedHeight(0);
        return;
    }
    // Lifts the fixed height of 0 that an earlier message without a body may have left; otherwise
    // the new content would stay invisible.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (m_body == Body::Notice)
        buildNotice();
    else
        buildRow();
    // The avatar is new and knows nothing of connections made before this rebuild, so its cursor
    // is set again.
    updateAvatarCursor();
}

void MessageBubble::buildNotice()
{
    auto *layout = new QHBoxLayout(m_content);
    layout->setContentsMargins(ChatStyle::Bubbles::kNoticeMargins);
    layout->addWidget(new NoticePill(ChatMessage::previewFor(m_message, m_myUid), m_content));
}

// Lays out the row from left to right. Outgoing: stretch, upload status, bubble, own avatar;
// incoming: the peer's avatar, bubble, stretch. The stretch pushes the bubble to its sender's
// side.
void MessageBubble::buildRow()
{
    const bool out = m_message.isOutgoing;
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(ChatStyle::Bubbles::kRowMargins);
    row->setSpacing(0);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    const Qt::Alignment side = out ? Qt::AlignRight : Qt::AlignLeft;
    const QString nick = m_message.nickName.value_or(QString());
    // Only a peer's message shows a name, and without a nickname no empty label takes up space.
    if (!out && !nick.isEmpty()) {
        auto *name = AppLabel::plain(nick, ChatStyle::Bubbles::kNick, m_content);
        name->setObjectName(QStringLiteral("msg-nick"));
        name->setContentsMargins(ChatStyle::Bubbles::kNickPadding);
        column->addWidget(name, 0, side);
    }
    column->addWidget(buildBubble(), 0, side);

    if (out) {
        row->addStretch(1);
        if (m_uploadProgress || m_uploadFailed) {
            row->addWidget(buildSideStatus(), 0, Qt::AlignVCenter);
            row->addSpacing(ChatStyle::Bubbles::kSideStatusGap);
        }
        row->addLayout(column, 0);
        row->addSpacing(ChatStyle::Bubbles::kAvatarGap);
        UserAvatarInfo info;
        info.id = m_myUid;
        info.name = AppStrings::s(QStringLiteral("common.me"));
        info.size = ChatStyle::Bubbles::kAvatar;
        info.authToken = m_token.value_or(QString());
        auto *avatar = new UserAvatar(info, m_content);
        avatar->setObjectName(QStringLiteral("msg-avatar-me"));
        row->addWidget(avatar, 0, Qt::AlignTop);
    } else {
        UserAvatarInfo info;
        info.id = m_message.fromUid;
        info.name = nick;
        info.size = ChatStyle::Bubbles::kAvatar;
        info.authToken = m_token.value_or(QString());
        auto *avatar = new UserAvatar(info, m_content);
        avatar->setObjectName(QStringLiteral("msg-avatar-") + m_message.fromUid);
        // The avatar lies outside the bubble frame, so watchPointer() does not reach it and it
        // needs the filter installed here. m_peerAvatar lets eventFilter() tell it from the
        // bubble's parts.
        avatar->installEventFilter(this);
        m_peerAvatar = avatar;
        row->addWidget(avatar, 0, Qt::AlignTop);
        row->addSpacing(ChatStyle::Bubbles::kAvatarGap);
        row->addLayout(column, 0);
        row->addStretch(1);
    }
}

QWidget *MessageBubble::buildSideStatus()
{
    return new SideStatus(m_uploadFailed, m_content);
}

QWidget *MessageBubble::buildBubble()
{
    const bool plain = m_body == Body::Picture || m_body == Body::Album;
    auto *frame = new BubbleFrame(m_message.isOutgoing, plain, m_content);
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    if (plain) {
        layout->setContentsMargins(0, 0, 0, 0);
    } else {
        int pad = 0;
        switch (m_body) {
        case Body::ShortVideo:
        case Body::Location:
        case Body::RedPacket: pad = ChatStyle::Bubbles::kEdgePadding; break;
        // -1 stands for the normal bubble padding, which differs by side and so does not fit into
        // one number.
        default: pad = -1; break;
        }
        if (pad >= 0)
            layout->setContentsMargins(pad, pad, pad, pad);
        else
            layout->setContentsMargins(ChatStyle::Bubbles::kBubblePadding);
    }
    if (m_message.hasQuote())
        layout->addWidget(buildQuote(frame));
    layout->addWidget(buildBody(frame), 0, Qt::AlignLeft);
    // Comes after quote and body are added, so that the search for children finds them all.
    watchPointer(frame);
    return frame;
}

QWidget *MessageBubble::buildQuote(QWidget *parent)
{
    BodyInputs in{m_message, m_myUid, m_token, m_uploadProgress, m_uploadFailed};
    auto *quote = new QuoteBlock(in, parent);
    quote->setObjectName(QStringLiteral("message-quote"));
    connect(quote, &PaintedBody::tapped, this, &MessageBubble::quoteTapped);
    return quote;
}

QWidget *MessageBubble::buildBody(QWidget *parent)
{
    BodyInputs in{m_message, m_myUid, m_token, m_uploadProgress, m_uploadFailed};
    switch (m_body) {
    case Body::Picture: {
        auto *body = new PictureBody(in, parent);
        connect(body, &PictureBody::retry, this, &MessageBubble::retryRequested);
        // The message is read when the tap arrives.
        connect(body, &PictureBody::open, this, [this] { emit openImage(m_message); });
        return body;
    }
    case Body::Voice:
        return new VoiceBody(in, parent);
    case Body::Gift:
        // The gift types share one body kind, so the type is asked again to choose the wording.
        return new PlainTextBody(AppStrings::s(m_message.msgType == MessageType::GiftSend ? QStringLiteral("bubble.giftSend")
                                                                                         : QStringLiteral("bubble.giftGet")),
                                 parent);
    case Body::File: {
        // A file record inside a text message shows no upload state.
        auto *body = new FileBody(in, FileMeta::tryParse(m_message.content), m_message.msgType == MessageType::File, parent);
        connect(body, &FileBody::retry, this, &MessageBubble::retryRequested);
        connect(body, &FileBody::openVideo, this, &MessageBubble::openVideo);
        return body;
    }
    case Body::ShortVideo: {
        auto *body = new ShortVideoBody(in, FileMeta::tryParse(m_message.content), parent);
        connect(body, &ShortVideoBody::openVideo, this, &MessageBubble::openVideo);
        return body;
    }
    case Body::Contact:
        return new CardBody(CardBody::Kind::Contact, in, parent);
    case Body::Location:
        return new CardBody(CardBody::Kind::Location, in, parent);
    case Body::Call:
        return new CardBody(CardBody::Kind::Call, in, parent);
    case Body::RedPacket:
        return new CardBody(CardBody::Kind::RedPacket, in, parent);
    case Body::Meeting:
        return new CardBody(CardBody::Kind::Meeting, in, parent);
    case Body::Album: {
        auto *body = new AlbumBody(in, parent);
        connect(body, &AlbumBody::retry, this, &MessageBubble::retryRequested);
        connect(body, &AlbumBody::openIndex, this, [this](int index) { emit openAlbumImage(m_message, index); });
        return body;
    }
    // rebuild() handles None and Notice before it gets to a body, so in practice only Text arrives
    // here.
    case Body::Text:
    case Body::None:
    case Body::Notice:
        break;
    }
    return new TextBody(m_message, parent);
}

// Takes in the widget and all its descendants. Watching one twice does no harm: Qt moves an
// already installed filter instead of calling it twice.
void MessageBubble::watchPointer(QWidget *root)
{
    root->installEventFilter(this);
    for (QWidget *child : root->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool MessageBubble::eventFilter(QObject *watched, QEvent *event)
{
    // Widgets that appear later inside the bubble (an album's grid) are watched too.
    if (event->type() == QEvent::ChildAdded && watched != m_peerAvatar) {
        // Once watched, the child reports its own new children here too, so deeper levels are
        // covered as they are built.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watchPointer(child);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == m_peerAvatar) {
        // On a press, buttons() includes the button just pressed, so this holds only when the
        // right one is down alone. Returning true ends the event here and the avatar widget does
        // not see it.
        if (event->type() == QEvent::MouseButtonPress && mouse->buttons() == Qt::RightButton) {
            emit avatarSecondaryTapped(mouse->globalPosition().toPoint());
            return true;
        }
        // A release is no longer part of buttons(), so button() has to be asked. The left press
        // before it went on to the avatar as usual.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            emit avatarTapped();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // A secondary press anywhere on the bubble asks for the menu; the press
    // goes on to its widget. A press that a child leaves to its parent passes
    // here once per widget: report it once.
    if (event->type() == QEvent::MouseButtonPress && mouse->buttons() == Qt::RightButton) {
        const QPoint global = mouse->globalPosition().toPoint();
        // One press keeps its time and global position while it climbs from child to parent:
        // passing through label, body and frame it emits once. A second press on the same spot has
        // a new timestamp and is reported again.
        if (mouse->timestamp() != m_menuStamp || global != m_menuPos) {
            m_menuStamp = mouse->timestamp();
            m_menuPos = global;
            emit menuRequested(global);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Qt calls this on each new connection. Receivers usually connect after the constructor has built
// the avatar, so the cursor has to be brought up to date here.
void MessageBubble::connectNotify(const QMetaMethod &signal)
{
    QWidget::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&MessageBubble::avatarTapped)
        || signal == QMetaMethod::fromSignal(&MessageBubble::avatarSecondaryTapped))
        updateAvatarCursor();
}

// The hand cursor promises a tap, so it appears only when something listens to at least one of the
// avatar signals. Rows without a peer avatar have nothing to set.
void MessageBubble::updateAvatarCursor()
{
    if (!m_peerAvatar)
        return;
    const bool tappable = isSignalConnected(QMetaMethod::fromSignal(&MessageBubble::avatarTapped))
        || isSignalConnected(QMetaMethod::fromSignal(&MessageBubble::avatarSecondaryTapped));
    m_peerAvatar->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
