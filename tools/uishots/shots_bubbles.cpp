// Shots of the message bubbles: every message type and state, incoming and
// outgoing, and the picture album as a fan and as a grid.
#include "tools/uishots/uishot.h"

#include "app/chat/bubbles/album_state_store.h"
#include "app/chat/bubbles/message_bubble.h"
#include "app/media/media_url_helper.h"
#include "app/core/models/image_album.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// This uid has to agree in three places: the sender or receiver that msg() sets, the viewer handed
// to each MessageBubble, and the uid inside the seeded media URLs. The recall JSON in bubbles_text
// repeats the value as a literal, so change both together.
const QString kMe = QStringLiteral("10001");
const QString kPeer = QStringLiteral("20002");

// The chat's background with bubbles stacked top to bottom.
class Gallery : public QWidget
{
public:
    Gallery()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(0);
        // The stretch takes up spare height so the bubbles stay at the top. It must remain the
        // last item, because add() counts on it.
        column->addStretch(1);
        // A repaint is enough to follow a theme change, since paintEvent looks the colour up
        // afresh each time.
        ThemeLook::follow(this, [this] { update(); });
    }
    // Progress and failure go straight to the bubble, and the defaults mean neither is set. The
    // gallery is the bubble's parent and owns it, so callers must not delete the returned pointer.
    MessageBubble *add(const ChatMessage &message, std::optional<int> progress = std::nullopt, bool failed = false)
    {
        auto *bubble = new MessageBubble(message, kMe, QStringLiteral("token"), this);
        bubble->setUploadState(progress, failed);
        // The cast is unchecked and holds only while the constructor installs a QVBoxLayout.
        auto *column = static_cast<QVBoxLayout *>(layout());
        // count() includes the trailing stretch: the first bubble sees 1 and goes in at index 0,
        // the third sees 3 and goes in at index 2, so the stretch stays below.
        column->insertWidget(column->count() - 1, bubble);
        return bubble;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(&AppTheme::chatBg));
    }
};

ChatMessage msg(int type, QString content, bool outgoing, const QString &fingerprint = {}, int chatType = 0)
{
    // The counter runs on across shots in one process, so a generated fingerprint depends on what
    // was built before. Messages whose state is looked up by fingerprint, as in bubbles_album,
    // must pass their own.
    static int counter = 0;
    ChatMessage m;
    m.fingerprint = fingerprint.isEmpty() ? QStringLiteral("shot-%1").arg(++counter) : fingerprint;
    m.fromUid = outgoing ? kMe : kPeer;
    m.toId = outgoing ? kPeer : kMe;
    m.chatType = chatType;
    m.msgType = type;
    m.content = std::move(content);
    m.isOutgoing = outgoing;
    // Only incoming messages with chatType 2 carry a sender name; the others leave nickName as it
    // was constructed.
    if (!outgoing && chatType == 2)
        m.nickName = QStringLiteral("Alice");
    // A fixed time keeps the rendered timestamps the same from run to run.
    m.time = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    return m;
}

// Draws a test picture, encodes it in memory and files it in the image cache under the URL, so a
// bubble asking for that URL can be served without a download. Call it before the bubble is built.
void seed(const QString &url, QSize size, QColor a, QColor b)
{
    // A QImage made from a size starts with undefined pixels; the gradient fill below covers all
    // of them.
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    p.fillRect(image.rect(), gradient);
    // The outline scales with the picture but never drops below 2: a width of 240 gives 6, while
    // 60 would give 1 and is raised to 2.
    p.setPen(QPen(Qt::white, std::max(2, size.width() / 40)));
    p.drawEllipse(QRectF(size.width() * 0.3, size.height() * 0.25, size.width() * 0.4, size.height() * 0.4));
    // Without this the painter would stay active on the image until the function returns, past the
    // save below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to tell it from. The bytes are PNG
    // even where the seeded name ends in .jpg.
    image.save(&buffer, "PNG");
    AppImageCache::manager().seed(url, bytes);
}

void seedPicture(const QString &name, QSize size, QColor a, QColor b)
{
    seed(MediaUrlHelper::imageDownloadUrl(name, kMe, true), size, a, b);
}

// Seeds n pictures and returns the encoded album that names them. As the call is an argument of
// msg(), the pictures are in the cache before the bubble is constructed. Each album needs its own
// prefix, or it would overwrite another's pictures.
QString album(int n, const QString &prefix)
{
    static const QColor colors[] = {QColor(0xFF, 0x9F, 0x0A), QColor(0x34, 0xC7, 0x59), QColor(0x00, 0x7A, 0xFF),
                                    QColor(0xAF, 0x52, 0xDE), QColor(0xFF, 0x37, 0x5F), QColor(0x5A, 0xC8, 0xFA)};
    QList<ImageAlbumItem> items;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("%1-%2.jpg").arg(prefix).arg(i);
        // Both indexes wrap at the six colours, two apart so the ends of a gradient differ:
        // picture 4 runs from colour 4 to colour 0. The seeded size must match the one declared in
        // the item below.
        seedPicture(name, QSize(240, 300), colors[i % 6], colors[(i + 2) % 6]);
        items.append({name, 240, 300});
    }
    return ImageAlbum::encode(items);
}

} // namespace

QV_UISHOT(bubbles_text, 720, 690)
{
    auto *g = new Gallery;
    g->add(msg(90, QStringLiteral("Alice joined the group"), false));
    g->add(msg(90, QStringLiteral("Alice 邀请 Bob、Carol 加入了群聊"), false)); // as the server wrote it, in both languages
    g->add(msg(0, QStringLiteral("Hello! Are we still on for tomorrow? 😀"), false));
    g->add(msg(0, QStringLiteral("Yes — see https://example.com/plan for the details."), true));
    g->add(msg(0, QStringLiteral("@Bob could you bring the tickets? It is a long message that wraps over more than "
                                 "one line so the bubble reaches its largest width and the text flows below."),
               false, {}, 2));
    ChatMessage quoted = msg(0, QStringLiteral("Sure, I have them."), true);
    quoted.quoteFp = QStringLiteral("q1");
    quoted.quoteSenderNick = QStringLiteral("Alice");
    quoted.quoteContent = QStringLiteral("@Bob could you bring the tickets?");
    g->add(quoted);
    // Here the quoted content is itself an encoded album, so quoteType has to say 13, the type the
    // album messages use. Its pictures are seeded by the album() call.
    ChatMessage quotedAlbum = msg(0, QStringLiteral("Nice pictures!"), false);
    quotedAlbum.quoteFp = QStringLiteral("q2");
    quotedAlbum.quoteType = 13;
    quotedAlbum.quoteContent = album(2, QStringLiteral("quoted"));
    g->add(quotedAlbum);
    g->add(msg(3, {}, false));
    g->add(msg(4, {}, true));
    ChatMessage revoked = msg(91, QStringLiteral("{\"uid\":\"10001\"}"), true);
    g->add(revoked);
    g->add(msg(92, {}, false));
    return g;
}

QV_UISHOT(bubbles_media, 720, 2060)
{
    seedPicture(QStringLiteral("wide.jpg"), QSize(400, 100), QColor(0x00, 0x7A, 0xFF), QColor(0x5A, 0xC8, 0xFA));
    seedPicture(QStringLiteral("tall.jpg"), QSize(300, 400), QColor(0xFF, 0x9F, 0x0A), QColor(0xFF, 0x37, 0x5F));
    seedPicture(QStringLiteral("up.jpg"), QSize(300, 300), QColor(0x34, 0xC7, 0x59), QColor(0x00, 0x7A, 0xFF));
    auto *g = new Gallery;
    g->add(msg(1, QStringLiteral("wide.jpg"), false));
    g->add(msg(1, QStringLiteral("tall.jpg"), true));
    // Progress 0 is a set value and differs from std::nullopt, so this is an upload that has just
    // begun, not a message without one.
    g->add(msg(1, QStringLiteral("up.jpg"), true), 0);
    g->add(msg(1, QStringLiteral("up.jpg"), true), 64);
    g->add(msg(1, QStringLiteral("up.jpg"), true), std::nullopt, true);
    // This name is deliberately absent from the seeded pictures above, so the cache holds nothing
    // for it.
    g->add(msg(1, QStringLiteral("missing.jpg"), false));
    g->add(msg(2, QStringLiteral("1000_a.amr"), false));
    g->add(msg(2, QStringLiteral("42000_b.amr"), true));
    const QString file = QStringLiteral(R"({"fileName":"Quarterly report 2026.pdf","fileMd5":"ab12","fileLength":2411724})");
    g->add(msg(5, file, false));
    g->add(msg(5, file, true), 37);
    g->add(msg(5, file, true), std::nullopt, true);
    const QString video = QStringLiteral(R"({"fileName":"holiday.mp4","fileMd5":"cd34","fileLength":5242880})");
    // The thumbnail URL is built from the same fileMd5 and fileName as the JSON above; change one
    // without the other and the seeded picture is no longer filed under the video's URL.
    seed(MediaUrlHelper::shortVideoThumbDownloadUrl(kMe, QStringLiteral("cd34"), QStringLiteral("holiday.mp4")),
         QSize(320, 220), QColor(0x1C, 0x1C, 0x1E), QColor(0x5A, 0xC8, 0xFA));
    g->add(msg(6, video, true));
    // An empty object parses but has no fields, which exercises the bubble's fallbacks.
    g->add(msg(6, QStringLiteral("{}"), false));
    return g;
}

QV_UISHOT(bubbles_cards, 720, 1220)
{
    auto *g = new Gallery;
    g->add(msg(7, QStringLiteral(R"({"type":0,"uid":"30003","nickName":"Carol","desc":"Met at the conference"})"), false));
    g->add(msg(7, QStringLiteral(R"({"type":1,"uid":"g1","nickName":"Hiking club"})"), true));
    g->add(msg(8, QStringLiteral(R"({"locationTitle":"Central Station","locationContent":"1 Station Square, Old Town, a long address that wraps"})"),
               false));
    g->add(msg(9, QStringLiteral(R"({"voipType":0,"recordType":3,"duration":125})"), true));
    g->add(msg(9, QStringLiteral(R"({"voipType":1,"recordType":2})"), false));
    // A declined call reads alike for the caller and for the one called.
    g->add(msg(9, QStringLiteral(R"({"voipType":0,"recordType":1})"), true));
    g->add(msg(9, QStringLiteral(R"({"voipType":0,"recordType":1})"), false));
    g->add(msg(10, QStringLiteral(R"({"amount":"10","message":"Happy birthday!"})"), false));
    g->add(msg(10, QStringLiteral(R"({"amount":"250.00","currency":"USDT","message_kind":"transfer"})"), true));
    g->add(msg(11, QStringLiteral(R"({"meetingId":"48213377","title":"Weekly sync"})"), false));
    g->add(msg(11, QStringLiteral("{}"), true));
    return g;
}

QV_UISHOT(bubbles_album, 720, 1250)
{
    // The store is a shared instance keyed by fingerprint, so the state is set before the bubbles
    // are built and the keys must equal the fingerprints passed to msg() below. Entries are not
    // cleared here, so keep the keys unique among shots.
    AlbumStateStore::instance().setExpanded(QStringLiteral("album-grid-in"), true);
    AlbumStateStore::instance().setExpanded(QStringLiteral("album-grid-up"), true);
    AlbumStateStore::instance().setFront(QStringLiteral("album-front-2"), 2);
    auto *g = new Gallery;
    g->add(msg(13, album(1, QStringLiteral("one")), false));
    g->add(msg(13, album(2, QStringLiteral("two")), true));
    g->add(msg(13, album(5, QStringLiteral("five")), false, QStringLiteral("album-front-2")));
    g->add(msg(13, album(4, QStringLiteral("up")), true), 45);
    g->add(msg(13, album(5, QStringLiteral("grid")), false, QStringLiteral("album-grid-in")));
    g->add(msg(0, album(2, QStringLiteral("grid2")), true, QStringLiteral("album-grid-up")), std::nullopt, true);
    return g;
}
