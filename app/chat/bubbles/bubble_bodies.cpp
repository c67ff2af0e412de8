/*
 * Implements the message bodies that are mostly painted by hand: plain text, files, short videos,
 * the small cards and the quote block. The shared base draws paintContent() through a cached
 * pixmap, which refresh() and resizes drop, so a change of look has to go through one of them.
 * Constructors turn the message into display strings, start picture loads and decide whether taps
 * count. Sizes are worked out apart from the painting, with the same offsets written out in both
 * places, so the two must change together. Taps leave as signals, except that FileBody opens a
 * non-video file itself.
 */
#include "app/chat/bubbles/bubble_bodies.h"

#include "app/chat/bubbles/bubble_file_open.h"
#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubble_services.h"
#include "app/chat/bubbles/bubbles_style.h"
#include "app/chat/bubbles/message_bubble.h"
#include "app/media/emoji_text.h"
#include "app/media/media_url_helper.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/contact_meta.h"
#include "app/core/models/location_meta.h"
#include "app/core/models/meeting_card_meta.h"
#include "app/core/models/red_packet_meta.h"
#include "app/core/models/voip_record_meta.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QString s(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.12 gives
// 0.06.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

QColor fromRgb(QRgb rgb, qreal alpha = 1.0)
{
    // fromRgba() keeps the alpha byte of the value, which the plain QColor(QRgb) constructor would
    // drop.
    return withAlpha(QColor::fromRgba(rgb), alpha);
}

// Takes the getter rather than a colour, so the token is read anew at each call and no stale
// colour is held across a theme change.
QColor token(QRgb (*tokenFn)(), qreal alpha = 1.0)
{
    return withAlpha(QColor::fromRgba(tokenFn()), alpha);
}

qreal advance(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

namespace BubbleColors {

ColorRef accent()
{
    // Hands out the address of the getter, not a colour; the caller resolves it with
    // ThemeLook::color() when it paints.
    return &ChatStyle::blue;
}

TextLook base()
{
    return ChatStyle::Bubbles::kBody;
}

} // namespace BubbleColors

// ---- PaintedBody ----

PaintedBody::PaintedBody(QWidget *parent)
    : AppTapArea(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTappable(false);
    // Clicks can also come from the keyboard or from click(), which mousePressEvent() does not
    // filter, so the flag is tested again before tapped() goes out.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_tappable)
            emit tapped();
    });
}

// Keeps cursor and keyboard focus in step with the flag: a body that takes no taps is left out of
// the tab order too.
void PaintedBody::setTappable(bool tappable)
{
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
}

void PaintedBody::refresh()
{
    // The null pixmap marks the cached drawing as stale; update() alone would put the old one back
    // on screen.
    m_cache = QPixmap();
    update();
}

void PaintedBody::resizeEvent(QResizeEvent *event)
{
    AppTapArea::resizeEvent(event);
    // The content is laid out for the widget's size, so a drawing made for the old size is of no
    // use. Qt schedules the repaint after a resize itself.
    m_cache = QPixmap();
}

void PaintedBody::paintEvent(QPaintEvent *)
{
    BubblePaint::paintCached(*this, m_cache, [this](QPainter &p) { paintContent(p); });
    // The focus mark is drawn over the cached content and not into it, so gaining or losing focus
    // needs no new drawing. This painter is opened only after paintCached() has returned, since a
    // widget takes one active painter at a time.
    if (hasKeyboardFocus()) {
        QPainter p(this);
        paintKeyboardFocus(p);
    }
}

void PaintedBody::mousePressEvent(QMouseEvent *event)
{
    if (!m_tappable) {
        // An ignored press travels on to the parent widget. The button base class would otherwise
        // accept it, and gestures of the surrounding bubble would not start on this body.
        event->ignore();
        return;
    }
    AppTapArea::mousePressEvent(event);
}

// ---- PlainTextBody ----

PlainTextBody::PlainTextBody(QString text, QWidget *parent)
    : PaintedBody(parent)
    , m_text(std::move(text))
{
}

QSize PlainTextBody::sizeHint() const
{
    const QFont font = ChatStyle::Bubbles::kBody.font();
    // The text is measured as a single line; rounding up and one spare pixel keep fractional
    // advances from cutting the last letter. The height is the style's own line height with the
    // font scale applied, not the height from the font metrics.
    return {int(std::ceil(advance(m_text, font))) + 1, int(std::ceil(ChatStyle::Bubbles::kBody.size * ChatStyle::Bubbles::kBody.lineHeight * ThemeLook::instance().fontScale()))};
}

void PlainTextBody::paintContent(QPainter &p)
{
    p.setFont(ChatStyle::Bubbles::kBody.font());
    p.setPen(token(&AppTheme::textPrimary));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- FileBody ----

FileBody::FileBody(const BodyInputs &inputs, FileMeta meta, bool withUploadState, QWidget *parent)
    : PaintedBody(parent)
    , m_in(inputs)
    , m_meta(std::move(meta))
{
    setObjectName(QStringLiteral("chat-file-body"));
    setAccessibleName(m_meta.fileName.isEmpty() ? s("bubble.file") : m_meta.fileName);
    if (withUploadState && m_in.uploadFailed) {
        // On the own bubble's green: a deep red (light) or a pale one (dark).
        m_state = AppLabel::key(QStringLiteral("chat.retrySend"), ChatStyle::Bubbles::kFileFailed, this);
        m_state->setObjectName(QStringLiteral("file-send-failed"));
    } else if (withUploadState && m_in.uploadProgress) {
        // The number is copied into the label's text function, so the label goes on showing the
        // progress this body was built with: 0 or less reads as the uploading text, 37 as "37%".
        const int progress = *m_in.uploadProgress;
        m_state = new AppLabel(ChatStyle::Bubbles::kFileProgress, [progress] {
            return progress <= 0 ? AppStrings::s(QStringLiteral("chat.uploading")) : QString::number(progress) + QLatin1Char('%');
        }, this);
        m_state->setObjectName(QStringLiteral("file-upload-progress"));
    }
    // m_in is this body's own copy, so clearing the upload fields affects no one else. It keeps a
    // leftover failure from making onTap() emit retry() where no upload state was asked for.
    if (!withUploadState) {
        m_in.uploadFailed = false;
        m_in.uploadProgress.reset();
    }
    // A failure comes first: an upload that failed in this run keeps its
    // last progress beside the failed mark, and is retried by a tap.
    setTappable(!m_in.uploading() || m_in.uploadFailed);
    connect(this, &PaintedBody::tapped, this, &FileBody::onTap);
    // A change of look can alter the font sizes, so the layout has to ask for sizeHint() again as
    // well as get a new drawing.
    ThemeLook::follow(this, [this] { updateGeometry(); refresh(); });
}

// Gives the one text column width that both sizeHint() and paintContent() use, so that the name
// wraps in the drawing just as it was measured. The widest of name, size and upload label counts,
// held between 80 and 260: a name 310 wide gets 260 and wraps, one 45 wide gets 80.
qreal FileBody::textWidth() const
{
    const QString name = m_meta.fileName.isEmpty() ? s("bubble.file") : m_meta.fileName;
    qreal w = std::max(advance(name, ChatStyle::Bubbles::kFileName.font()), advance(m_meta.humanSize(), ChatStyle::Bubbles::kFileSize.font()));
    if (m_state)
        w = std::max<qreal>(w, m_state->sizeHint().width());
    return std::clamp<qreal>(w, 80, 260);
}

QSize FileBody::sizeHint() const
{
    const qreal width = textWidth();
    const QString name = m_meta.fileName.isEmpty() ? s("bubble.file") : m_meta.fileName;
    qreal h = BubblePaint::textHeight(name, ChatStyle::Bubbles::kFileName.font(), width, 2);
    // An empty size takes no line here and is skipped in paintContent() too.
    if (!m_meta.humanSize().isEmpty())
        h += QFontMetricsF(ChatStyle::Bubbles::kFileSize.font()).height();
    if (m_state)
        h += m_state->sizeHint().height();
    // The 40 pixel icon box and a gap of 10 come before the text, so a column of 180 gives a body
    // 230 wide. The height never falls below the box.
    return {int(std::ceil(40 + 10 + width)), int(std::ceil(std::max<qreal>(40, h)))};
}

void FileBody::resizeEvent(QResizeEvent *event)
{
    PaintedBody::resizeEvent(event);
    if (m_state) {
        const QSize hint = m_state->sizeHint();
        // The state label is a child widget and not part of the cached drawing, so it is placed on
        // each resize. It starts at the text column (40 + 10) and sits at the bottom, in the
        // height that sizeHint() added for it.
        m_state->setGeometry(50, height() - hint.height(), width() - 50, hint.height());
    }
}

void FileBody::paintContent(QPainter &p)
{
    const QRectF box(0, 0, 40, 40);
    p.setPen(Qt::NoPen);
    // In an own message the box has its own fill colour; elsewhere it is the accent at 12 percent,
    // under a mark in the full accent. The inset of 9 leaves 22 pixels for the mark.
    p.setBrush(m_in.outgoing() ? fromRgb(ChatStyle::Bubbles::fileMarkOnOwn())
                                : withAlpha(ThemeLook::color(BubbleColors::accent()), 0.12));
    p.drawRoundedRect(box, 8, 8);
    AppIcons::paintNamed(p, box.adjusted(9, 9, -9, -9), QStringLiteral("insert_drive_file"),
                         ThemeLook::color(BubbleColors::accent()));
    const qreal width = textWidth();
    const QString name = m_meta.fileName.isEmpty() ? s("bubble.file") : m_meta.fileName;
    // drawText() returns the height it used, so the size line follows directly whether the name
    // took one line or two.
    qreal y = BubblePaint::drawText(p, QRectF(50, 0, width, height()), name, ChatStyle::Bubbles::kFileName.font(),
                                    token(&AppTheme::textPrimary), 2);
    const QString size = m_meta.humanSize();
    if (!size.isEmpty())
        BubblePaint::drawText(p, QRectF(50, y, width, height() - y), size, ChatStyle::Bubbles::kFileSize.font(),
                              token(&AppTheme::textSecondary), 1);
}

void FileBody::onTap()
{
    if (m_in.uploadFailed) {
        emit retry();
        return;
    }
    // The hash is what the file is fetched by, so without it a tap does nothing.
    if (m_in.uploading() || m_meta.fileMd5.isEmpty())
        return;
    // The file name alone decides what counts as a video. Such a file goes out as a signal with
    // its download address, and the owner of the body shows it.
    if (BubbleMetrics::isVideoFileName(m_meta.fileName)) {
        emit openVideo(VideoOpenRequest{MediaUrlHelper::bigFileDownloadUrl(m_meta.fileMd5, m_in.myUid),
                                        m_meta.fileName.isEmpty() ? s("bubble.video") : m_meta.fileName,
                                        QStringLiteral("videos"), BubbleMetrics::extensionOf(m_meta.fileName)});
        return;
    }
    // Opening runs as a coroutine that can outlast the bubble, for example when the row is removed
    // meanwhile. The QPointer turns null in that case, and passing this as context ties the
    // continuation to the body's life.
    auto task = BubbleFileOpen::open(QPointer<QWidget>(this), m_meta, m_in.myUid);
    QCoro::connect(std::move(task), this, [] {});
}

// ---- ShortVideoBody ----

ShortVideoBody::ShortVideoBody(const BodyInputs &inputs, FileMeta meta, QWidget *parent)
    : PaintedBody(parent)
    , m_in(inputs)
    , m_meta(std::move(meta))
{
    setFixedSize(ChatStyle::Bubbles::kShortVideo);
    // The thumbnail address is built from both name and hash. If either is empty no picture is
    // created, and paintContent() takes the missing m_thumb as the sign to draw a camera mark.
    if (!m_meta.fileName.isEmpty() && !m_meta.fileMd5.isEmpty()) {
        m_thumb = new BubblePicture(this);
        // Connected before load() so that a change reported during the call is not missed.
        connect(m_thumb, &BubblePicture::changed, this, &PaintedBody::refresh);
        m_thumb->load({}, {MediaUrlHelper::shortVideoThumbDownloadUrl(m_in.myUid, m_meta.fileMd5, m_meta.fileName)},
                      BubblePaint::authHeaders(m_in.token));
    }
    setTappable(true);
    connect(this, &PaintedBody::tapped, this, [this] { emit openVideo(request()); });
}

VideoOpenRequest ShortVideoBody::request() const
{
    return {MediaUrlHelper::shortVideoDownloadUrl(m_meta.fileMd5, m_meta.fileName, m_in.myUid), m_meta.fileName,
            QStringLiteral("videos"), BubbleMetrics::extensionOf(m_meta.fileName)};
}

void ShortVideoBody::paintContent(QPainter &p)
{
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    // The clip stays on for the whole drawing, so stage, thumbnail and texts are all cut to the
    // rounded corners.
    p.setClipPath(clip);
    p.fillRect(rect(), fromRgb(ChatStyle::Bubbles::videoStage()));
    // A thumbnail that exists but is not loaded, whether still on its way or failed, leaves the
    // bare stage; the camera mark is only for a video with no thumbnail to ask for.
    if (m_thumb && m_thumb->state() == BubblePicture::State::Loaded)
        BubblePaint::drawImage(p, QRectF(rect()), m_thumb->image(), true);
    else if (!m_thumb)
        AppIcons::paintNamed(p, QRectF(76, 46, 48, 48), QStringLiteral("videocam"), fromRgb(ChatStyle::Bubbles::videoMark()));
    // The numbers centre the circle on a stage of 200 by 140 (76 + 48 + 76 and 46 + 48 + 46). They
    // are not derived from the widget's size, so a different kShortVideo needs new ones.
    const QRectF circle(76, 46, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(fromRgb(ChatStyle::Bubbles::videoShade()));
    p.drawEllipse(circle);
    AppIcons::paintNamed(p, circle.adjusted(8, 8, -8, -8), QStringLiteral("play_arrow"), Qt::white);
    const QString name = m_meta.fileName.isEmpty() ? s("bubble.shortVideo") : m_meta.fileName;
    const QFont nameFont = ChatStyle::Bubbles::kVideoName.font();
    const QFontMetricsF nm(nameFont);
    p.setFont(nameFont);
    p.setPen(fromRgb(ChatStyle::Bubbles::videoName()));
    // The name sits 8 pixels from the bottom and is cut with an ellipsis to the width less 8 on
    // each side, 184 on a stage 200 wide.
    p.drawText(QRectF(8, height() - 8 - nm.height(), width() - 16, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(name, Qt::ElideRight, width() - 16));
    const QString size = m_meta.humanSize();
    if (!size.isEmpty()) {
        const QFont sizeFont = ChatStyle::Bubbles::kVideoSize.font();
        const QFontMetricsF sm(sizeFont);
        // Placed from the right edge, with 12 pixels of padding shared by both sides: on a stage
        // 200 wide, a text of 40 gives a badge of 52 that starts at 140 and ends at 192.
        const QRectF badge(width() - 8 - sm.horizontalAdvance(size) - 12, 8, sm.horizontalAdvance(size) + 12,
                           sm.height() + 4);
        p.setBrush(fromRgb(ChatStyle::Bubbles::videoShade()));
        p.drawRoundedRect(badge, 4, 4);
        p.setFont(sizeFont);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, size);
    }
}

// ---- CardBody ----

CardBody::CardBody(Kind kind, const BodyInputs &inputs, QWidget *parent)
    : PaintedBody(parent)
    , m_kind(kind)
    , m_in(inputs)
{
    const QString &content = m_in.message.content;
    // Each set-up method fills m_lines with a fixed number of entries: three for contact, red
    // packet and meeting, two for location, one for a call. measure() and paintContent() read them
    // by position, so a missing text is stored as an empty string and not left out.
    switch (kind) {
    case Kind::Contact:
        setUpContact(content);
        break;
    case Kind::Location:
        setUpLocation(content);
        break;
    case Kind::Call:
        setUpCall(content);
        break;
    case Kind::RedPacket:
        setUpRedPacket(content);
        break;
    case Kind::Meeting:
        setUpMeeting(content);
        break;
    }
    // What the card says, for screen readers (and whoever reads the screen).
    QStringList said = m_lines;
    // Only this copy loses its empty entries; m_lines has to keep its positions.
    said.removeAll(QString());
    setAccessibleName(said.join(QLatin1Char(' ')));
    // Has to follow the set-up above, as it reads the lines by index.
    measure();
    // The card may come out at the same size as before, and then no resize event drops the
    // drawing, so refresh() is called as well.
    ThemeLook::follow(this, [this] {
        measure();
        refresh();
    });
}

// "Contact" or "Group card", the name, the description.
void CardBody::setUpContact(const QString &content)
{
    const ContactMeta meta = ContactMeta::tryParse(content);
    m_icon = meta.isGroupCard() ? QStringLiteral("group") : QStringLiteral("person");
    // Without a nickname the uid stands in as the name.
    m_lines << s(meta.isGroupCard() ? "chat.card.groupCard" : "chat.card.contact")
            << (meta.nickName.isEmpty() ? meta.uid : meta.nickName) << meta.desc.value_or(QString());
}

// The place's title and address, over its map preview where it has one.
void CardBody::setUpLocation(const QString &content)
{
    const LocationMeta meta = LocationMeta::tryParse(content);
    const QString title = meta.locationTitle.value_or(QString());
    m_lines << (title.isEmpty() ? s("chat.card.location") : title) << meta.locationContent.value_or(QString());
    const QString preview = meta.prewviewImgFileName.value_or(QString());
    // m_preview stays unset when there is no picture, which makes paintContent() draw the location
    // mark in its place.
    if (preview.isEmpty())
        return;
    m_preview = new BubblePicture(this);
    connect(m_preview, &BubblePicture::changed, this, &PaintedBody::refresh);
    m_preview->load({}, {MediaUrlHelper::locationPreviewUrl(preview, m_in.myUid)}, BubblePaint::authHeaders(m_in.token));
}

// The call's record line beside a voice or video icon: the kind's label, a
// space and the outcome ("Voice call Declined", "Video call Duration 01:15").
void CardBody::setUpCall(const QString &content)
{
    const VoipRecordMeta meta = VoipRecordMeta::tryParse(content);
    // Type 0 is a voice call; any other value is shown as video. The label below makes the same
    // choice, so icon and text agree.
    m_icon = meta.voipType == 0 ? QStringLiteral("call") : QStringLiteral("videocam");
    // Trimming matters when the outcome is empty: "Voice call " would otherwise keep its trailing
    // space and be measured with it.
    m_lines << (s(meta.voipType == 0 ? "bubble.voiceCall" : "bubble.videoCall") + QLatin1Char(' ')
                + meta.previewSuffix())
                   .trimmed();
}

// "Red packet" or "Transfer", the amount, the message.
void CardBody::setUpRedPacket(const QString &content)
{
    const RedPacketMeta meta = RedPacketMeta::tryParse(content);
    m_icon = AppIcons::name(meta.isTransfer() ? 0xE041 : 0xE13E);
    m_lines << s(meta.isTransfer() ? "chat.card.transfer" : "chat.card.redPacket")
            << BubbleMetrics::redPacketAmountLine(meta) << meta.message.value_or(QString());
}

// "Meeting invite", the title (else the id), "ID <id>".
void CardBody::setUpMeeting(const QString &content)
{
    const MeetingCardMeta meta = MeetingCardMeta::tryParse(content);
    const QString id = meta.meetingId.value_or(QString());
    QString title = meta.title.value_or(QString());
    // With no title and the id 123, the card reads "123" over "ID 123". With neither, the title is
    // the general word for a meeting and the third line stays empty.
    if (title.isEmpty())
        title = id.isEmpty() ? s("bubble.meeting") : id;
    m_lines << s("bubble.meetingInvite") << title << (id.isEmpty() ? QString() : QStringLiteral("ID ") + id);
}

// Works out the card's size for its kind from the lines and the current fonts, and fixes the
// widget to it. The offsets here are the ones paintContent() draws at, so a change in one needs
// the same change in the other.
void CardBody::measure()
{
    auto lineH = [](const TextLook &text) { return QFontMetricsF(ThemeLook::font(text.size)).height(); };
    switch (m_kind) {
    case Kind::Contact: {
        qreal w = std::max(advance(m_lines[0], ChatStyle::Bubbles::kCardLabel.font()), advance(m_lines[1], ChatStyle::Bubbles::kCardTitle.font()));
        if (!m_lines[2].isEmpty())
            w = std::max(w, advance(m_lines[2], ChatStyle::Bubbles::kCardLabel.font()));
        // Longer texts do not widen the card further: advances of 40, 120 and 350 are cut to 300,
        // for a card of 28 + 10 + 300 = 338. The 38 in front is the x of the text in
        // paintContent().
        w = std::min<qreal>(w, 300);
        qreal h = lineH(ChatStyle::Bubbles::kCardLabel) + lineH(ChatStyle::Bubbles::kCardTitle) + (m_lines[2].isEmpty() ? 0 : lineH(ChatStyle::Bubbles::kCardLabel));
        m_size = QSize(int(std::ceil(28 + 10 + w)), int(std::ceil(std::max<qreal>(28, h))));
        break;
    }
    case Kind::Location: {
        qreal h = 90 + 8 + lineH(ChatStyle::Bubbles::kLocationTitle) + 4 + 0;
        // 204 is the card's width of 220 less 8 on each side, the same width the address is drawn
        // in; another value could count a different number of lines than are painted.
        if (!m_lines[1].isEmpty())
            h += BubblePaint::textHeight(m_lines[1], ChatStyle::Bubbles::kCardLabel.font(), 204, 2);
        h += 6;
        m_size = QSize(220, int(std::ceil(h)));
        break;
    }
    case Kind::Call: {
        const qreal w = std::min<qreal>(advance(m_lines[0], ChatStyle::Bubbles::kCallText.font()), 340);
        // The extra pixel keeps rounding from eliding a text that fits: an advance of 100.4 gives
        // a card 128 wide, which leaves 102 after the icon and its gap. Above 340 the text is
        // elided on purpose.
        m_size = QSize(int(std::ceil(20 + 6 + w)) + 1, int(std::ceil(std::max<qreal>(20, ChatStyle::Bubbles::kBody.size * ChatStyle::Bubbles::kBody.lineHeight * ThemeLook::instance().fontScale()))));
        break;
    }
    case Kind::RedPacket: {
        // The width is fixed and only the height varies. The title row is at least as high as its
        // 22 pixel icon, and each optional line brings its own gap: a title of 20 and an amount of
        // 30 without a note give 12 + 22 + 8 + 30 + 12 = 84.
        qreal h = 12 + std::max<qreal>(22, lineH(ChatStyle::Bubbles::kCardTitle));
        if (!m_lines[1].isEmpty())
            h += 8 + lineH(ChatStyle::Bubbles::kRedPacketAmount);
        if (!m_lines[2].isEmpty())
            h += 4 + lineH(ChatStyle::Bubbles::kCardLabel);
        m_size = QSize(200, int(std::ceil(h + 12)));
        break;
    }
    case Kind::Meeting: {
        qreal w = std::max(advance(m_lines[0], ChatStyle::Bubbles::kCardLabel.font()), advance(m_lines[1], ChatStyle::Bubbles::kCardTitle.font()));
        if (!m_lines[2].isEmpty())
            w = std::max(w, advance(m_lines[2], ChatStyle::Bubbles::kCardLabel.font()));
        w = std::min<qreal>(w, 300);
        const qreal h = lineH(ChatStyle::Bubbles::kCardLabel) + ChatStyle::Bubbles::kBody.size * ChatStyle::Bubbles::kBody.lineHeight * ThemeLook::instance().fontScale() + (m_lines[2].isEmpty() ? 0 : lineH(ChatStyle::Bubbles::kCardLabel));
        // The 40 pixel icon tile and a gap of 10 put the text at 50; a widest line of 90 gives a
        // card 140 wide. Short text still leaves room for the whole tile.
        m_size = QSize(int(std::ceil(40 + 10 + w)), int(std::ceil(std::max<qreal>(40, h))));
        break;
    }
    }
    setFixedSize(m_size);
}

void CardBody::paintContent(QPainter &p)
{
    const QColor primary = token(&AppTheme::textPrimary);
    const QColor secondary = token(&AppTheme::textSecondary);
    const qreal w = width();
    switch (m_kind) {
    case Kind::Contact: {
        AppIcons::paintNamed(p, QRectF(0, 0, 28, 28), m_icon, primary);
        qreal y = 0;
        const qreal x = 38;
        // The rectangles keep the full height while y moves down, so they reach below the card;
        // what bounds the text is the line limit passed last.
        y += BubblePaint::drawText(p, QRectF(x, y, w - x, height()), m_lines[0], ChatStyle::Bubbles::kCardLabel.font(), secondary, 1);
        y += BubblePaint::drawText(p, QRectF(x, y, w - x, height()), m_lines[1], ChatStyle::Bubbles::kCardTitle.font(), primary, 1);
        if (!m_lines[2].isEmpty())
            BubblePaint::drawText(p, QRectF(x, y, w - x, height()), m_lines[2], ChatStyle::Bubbles::kCardLabel.font(), secondary, 1);
        break;
    }
    case Kind::Location: {
        const QRectF preview(0, 0, w, 90);
        QPainterPath top;
        // The rounded shape reaches 4 pixels below the preview, so its lower corners fall outside.
        // Intersected with the preview's own rectangle, the clip is round at the top and square
        // where the text begins.
        top.addRoundedRect(preview.adjusted(0, 0, 0, 4), 4, 4);
        p.save();
        p.setClipPath(top);
        p.setClipRect(preview, Qt::IntersectClip);
        p.fillRect(preview, fromRgb(BubbleColors::kPlaceholder));
        if (m_preview && m_preview->state() == BubblePicture::State::Loaded)
            BubblePaint::drawImage(p, preview, m_preview->image(), true);
        else if (!m_preview)
            AppIcons::paintNamed(p, QRectF((w - 36) / 2, 27, 36, 36), QStringLiteral("location_on"), secondary);
        // Lifts the clip, which would otherwise hide the title and address below the preview.
        p.restore();
        qreal y = 90 + 8;
        y += BubblePaint::drawText(p, QRectF(8, y, w - 16, height()), m_lines[0], ChatStyle::Bubbles::kLocationTitle.font(), primary, 1);
        y += 4;
        if (!m_lines[1].isEmpty())
            BubblePaint::drawText(p, QRectF(8, y, w - 16, height()), m_lines[1], ChatStyle::Bubbles::kCardLabel.font(), secondary, 2);
        break;
    }
    case Kind::Call: {
        AppIcons::paintNamed(p, QRectF(0, (height() - 20) / 2.0, 20, 20), m_icon, primary);
        p.setFont(ChatStyle::Bubbles::kCallText.font());
        p.setPen(primary);
        p.drawText(QRectF(26, 0, w - 26, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(m_lines[0], Qt::ElideRight, w - 26));
        break;
    }
    case Kind::RedPacket: {
        // Only the lines and the icon are kept from the set-up, so the content is parsed again to
        // choose the fill. The cached drawing spares this on ordinary repaints.
        const RedPacketMeta meta = RedPacketMeta::tryParse(m_in.message.content);
        p.setPen(Qt::NoPen);
        p.setBrush(fromRgb(meta.isTransfer() ? ChatStyle::Bubbles::transferFill() : ChatStyle::Bubbles::redPacketFill()));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        qreal y = 12;
        const qreal titleH = std::max<qreal>(22, QFontMetricsF(ChatStyle::Bubbles::kRedPacketTitle.font()).height());
        // Centred on the title row: a row of 26 puts the icon at 12 + 2 = 14. The title then
        // starts at 42, which is 12 + 22 and a gap of 8, and its width of w - 54 leaves 12 at the
        // right.
        AppIcons::paintNamed(p, QRectF(12, y + (titleH - 22) / 2, 22, 22), m_icon, Qt::white);
        p.setFont(ChatStyle::Bubbles::kRedPacketTitle.font());
        p.setPen(Qt::white);
        p.drawText(QRectF(42, y, w - 54, titleH), Qt::AlignLeft | Qt::AlignVCenter, m_lines[0]);
        y += titleH;
        // The gap is added only together with its line, as in measure(), so a missing amount moves
        // the note up.
        if (!m_lines[1].isEmpty()) {
            y += 8;
            y += BubblePaint::drawText(p, QRectF(12, y, w - 24, height()), m_lines[1], ChatStyle::Bubbles::kRedPacketAmount.font(), Qt::white, 1);
        }
        if (!m_lines[2].isEmpty()) {
            y += 4;
            BubblePaint::drawText(p, QRectF(12, y, w - 24, height()), m_lines[2], ChatStyle::Bubbles::kCardLabel.font(),
                                  fromRgb(ChatStyle::Bubbles::redPacketNote()), 1);
        }
        break;
    }
    case Kind::Meeting: {
        const QColor pink = fromRgb(ChatStyle::Bubbles::meetingMark());
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(pink, 0.12));
        p.drawRoundedRect(QRectF(0, 0, 40, 40), 8, 8);
        AppIcons::paintNamed(p, QRectF(9, 9, 22, 22), QStringLiteral("video_call"), pink);
        qreal y = 0;
        const qreal x = 50;
        y += BubblePaint::drawText(p, QRectF(x, y, w - x, height()), m_lines[0], ChatStyle::Bubbles::kCardLabel.font(), secondary, 1);
        y += BubblePaint::drawText(p, QRectF(x, y, w - x, height()), m_lines[1], ChatStyle::Bubbles::kCardTitle.font(), primary, 1);
        if (!m_lines[2].isEmpty())
            BubblePaint::drawText(p, QRectF(x, y, w - x, height()), m_lines[2], ChatStyle::Bubbles::kCardLabel.font(), secondary, 1);
        break;
    }
    }
}

// ---- QuoteBlock ----

QuoteBlock::QuoteBlock(const BodyInputs &inputs, QWidget *parent)
    : PaintedBody(parent)
    , m_in(inputs)
{
    const QString nick = m_in.message.quoteSenderNick.value_or(QString());
    // The quoted text is put together once, here; a new look only measures and draws it again.
    m_text = (nick.isEmpty() ? s("common.unknownUser") : nick) + s("common.colon")
             + EmojiText::replace(m_in.message.quotePreviewLabel());
    // Only a quoted album with at least one picture gets a thumbnail, and it shows the first.
    // m_thumb being set is also what reserves its space in sizeHint().
    if (const auto album = m_in.message.quotedAlbum(); album && !album->items.isEmpty()) {
        m_thumb = new BubblePicture(this);
        connect(m_thumb, &BubblePicture::changed, this, &PaintedBody::refresh);
        m_thumb->load({}, {MediaUrlHelper::imageDownloadUrl(album->items.first().name, m_in.myUid, true)},
                      BubblePaint::authHeaders(m_in.token));
    }
    // Replaces the base class's fixed width policy, so a layout may give the block another width
    // than its hint; the height stays fixed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTappable(true);
    ThemeLook::follow(this, [this] { updateGeometry(); refresh(); });
}

QSize QuoteBlock::sizeHint() const
{
    const QFont font = ChatStyle::Bubbles::kQuote.font();
    // The bar of 2 and a gap of 6 make 8; a thumbnail adds 32 + 6, for 46. paintContent() steps x
    // by the same 8 and 38.
    const qreal lead = 2 + 6 + (m_thumb ? 32 + 6 : 0);
    const qreal textW = std::min<qreal>(advance(m_text, font) + 1, ChatStyle::Bubbles::kQuoteMaxWidth);
    const qreal textH = BubblePaint::textHeight(m_text, font, textW, 2);
    // The last 6 pixels are empty space under the quote, which paintContent() takes off again.
    // With a thumbnail and a text 18 high the block is 32 + 6 = 38 high.
    return {int(std::ceil(lead + textW)), int(std::ceil(std::max<qreal>(m_thumb ? 32 : 0, textH))) + 6};
}

void QuoteBlock::paintContent(QPainter &p)
{
    const qreal h = height() - 6;
    const bool out = m_in.outgoing();
    // In an own message the bar and text are the primary text colour made partly transparent, 0.45
    // and 0.72; elsewhere both use the secondary colour.
    p.fillRect(QRectF(0, 0, 2, h), out ? token(&AppTheme::textPrimary, 0.45) : token(&AppTheme::textSecondary));
    qreal x = 8;
    if (m_thumb) {
        const QRectF box(x, (h - 32) / 2, 32, 32);
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, fromRgb(BubbleColors::kPlaceholder));
        if (m_thumb->state() == BubblePicture::State::Loaded)
            BubblePaint::drawImage(p, box, m_thumb->image(), true);
        // The rounded clip has to end here, or the text beside the thumbnail would not show.
        p.restore();
        x += 38;
    }
    BubblePaint::drawText(p, QRectF(x, 0, width() - x, h), m_text, ChatStyle::Bubbles::kQuote.font(),
                          out ? token(&AppTheme::textPrimary, 0.72) : token(&AppTheme::textSecondary), 2);
}
