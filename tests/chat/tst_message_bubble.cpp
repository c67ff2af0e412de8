// Message bubbles: sizes and labels that follow from a message, the body each
// message gets, upload overlays, pointer signals, links and files that leave
// the chat, and the picture album's stack, drags and per-message state.
#include "app/chat/bubbles/album_body.h"
#include "app/chat/bubbles/album_state_store.h"
#include "app/chat/bubbles/bubble_bodies.h"
#include "app/chat/bubbles/bubble_file_open.h"
#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubble_services.h"
#include "app/chat/bubbles/message_bubble.h"
#include "app/chat/bubbles/text_body.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/window_hooks.h"
#include "app/core/models/red_packet_meta.h"
#include "app/media/media_cache.h"
#include "app/media/media_url_helper.h"
#include "app/media/voice_player_manager.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_label.h"
#include "app/ui/theme_look.h"
#include "app/webview/dapp_launcher.h"
#include "platform/host_window.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_message_bubble {

namespace {

const QString kMe = QStringLiteral("10001");

// Builds a message between kMe and user 20002, swapping sender and receiver for outgoing ones. The
// avatar lookups by object name depend on that 20002. The default fingerprint is shared, so tests
// that look at state kept per message pass one of their own.
ChatMessage message(int type, QString content, bool outgoing = false, QString fingerprint = QStringLiteral("fp-1"))
{
    ChatMessage m;
    m.fingerprint = std::move(fingerprint);
    m.fromUid = outgoing ? kMe : QStringLiteral("20002");
    m.toId = outgoing ? QStringLiteral("20002") : kMe;
    m.msgType = type;
    m.content = std::move(content);
    m.isOutgoing = outgoing;
    m.time = QDateTime::currentDateTime();
    return m;
}

// Names count from zero, p0.jpg to p(n-1).jpg, and each picture claims 100 by 100 pixels. The
// result is the encoded text that goes into a message's content.
QString albumOf(int n)
{
    QList<ImageAlbumItem> items;
    for (int i = 0; i < n; ++i)
        items.append({QStringLiteral("p%1.jpg").arg(i), 100, 100});
    return ImageAlbum::encode(items);
}

using qv::test::pngBytes;

// Lets a VoicePlayerManager be built without touching audio output. It reports that it is not
// playing even after play().
class SilentVoicePlayer : public VoicePlayer
{
public:
    void openAndPlay(const QString &) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
};

// Stands in for the DApp browser: the override keeps the address instead of opening it, so a test
// can check exactly which links got through.
class RecordingLauncher : public DappLauncher
{
public:
    QStringList opened;
    void openUntrustedWeb(QWidget *, const QString &url, const QString &) override { opened << url; }
};

} // namespace

// The tests share one shown window and one set of fake services, installed before the first bubble
// exists. Bubbles are children of m_page, which is how they belong to that window. What a test
// changes globally (language, hooks, animations, stored album state) has to be put back, since the
// next test runs in the same process.
class TestMessageBubble : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppImageCache> m_images;
    std::unique_ptr<MediaCache> m_media;
    WindowContext m_window{QStringLiteral("0"), WindowKind::Main, {}};
    QWidget *m_page = nullptr; // the window's page, parent of the bubbles
    // Holds plain pointers to the caches and the launcher above, which therefore have to outlive
    // their use by the bubbles. The voice test works on a copy so that this set stays as it was.
    BubbleServices m_services;
    RecordingLauncher m_launcher;
    QList<QUrl> m_desktop; // what was handed to the desktop

private slots:
    void initTestCase()
    {
        // Without animations a drag settles inside endDrag, so most album tests can check the
        // result on the next line. The animation test switches them on for itself.
        ThemeLook::setAnimationsEnabled(false);
        // Many expected labels are written out in English, so the language must not depend on the
        // machine.
        AppStrings::setLanguage(QStringLiteral("en"));
        m_images = std::make_unique<AppImageCache>(m_dir.filePath(QStringLiteral("images")));
        // Pictures come from what a test seeds into the cache; anything else fails to load instead
        // of reaching the network.
        m_images->setOffline(true);
        m_images->loadNow();
        m_media = std::make_unique<MediaCache>(m_dir.filePath(QStringLiteral("media")));
        // Every bubble of these tests lives in one window, whose services are
        // the fakes.
        m_services.images = m_images.get();
        m_services.media = m_media.get();
        m_services.launcher = &m_launcher;
        // Records the address and reports success, so code under test goes on as if the desktop
        // had opened it.
        m_services.openExternal = [this](const QUrl &url) {
            m_desktop << url;
            return true;
        };
        setHooks(m_window, m_services);
        m_page = new QWidget;
        m_window.window()->setPage(m_page);
        m_window.window()->resize(800, 600);
        m_window.window()->show();
    }

    void init()
    {
        // The store is a singleton that outlives the bubbles. Qt Test calls init() before every
        // test function and every data row, so an album front or an expanded grid left by one row
        // cannot show up in the next.
        AlbumStateStore::instance().clear();
        m_launcher.opened.clear();
        m_desktop.clear();
    }

    // ---- numbers and texts from the message alone ----

    void pictureBoxSize_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("box");
        // One factor serves both sides, with 200 as the limit for the longer one: 400 by 100 is
        // halved to 200 by 50, while 50 by 80 already fits and stays.
        QTest::newRow("wide is scaled down") << QSize(400, 100) << QSize(200, 50);
        QTest::newRow("small is never enlarged") << QSize(50, 80) << QSize(50, 80);
        QTest::newRow("tall") << QSize(100, 1000) << QSize(20, 200);
        // The factor is 200 / 100000 = 0.002, which would leave a height of 0.02. It is raised to
        // one pixel so the picture does not vanish.
        QTest::newRow("extreme keeps one pixel") << QSize(100000, 10) << QSize(200, 1);
        // A zero or negative side means the size is not known, and the full 200 by 200 box is
        // used, even when the other side is valid as in the next row.
        QTest::newRow("unknown") << QSize(0, 0) << QSize(200, 200);
        QTest::newRow("negative") << QSize(-5, 80) << QSize(200, 200);
    }
    void pictureBoxSize()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSize, box);
        QCOMPARE(BubbleMetrics::pictureDisplaySize(pixels.width(), pixels.height()), box);
    }

    void voiceWidthAndLabel_data()
    {
        // The width grows evenly from 110 at one second to 230 at sixty, 120 / 59 for each second
        // after the first: 30 s gives 110 + 29 * 120 / 59, about 169. Zero counts as one second
        // and 90 as sixty, though the label still says 90.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("label");
        QTest::newRow("no duration idle") << 0 << false << 0 << 110.0 << "";
        QTest::newRow("one second") << 1 << false << 0 << 110.0 << "1''";
        QTest::newRow("thirty seconds") << 30 << false << 0 << 110.0 + 29 * 120.0 / 59 << "30''";
        QTest::newRow("beyond a minute") << 90 << false << 0 << 230.0 << "90''";
        // The position is cut down to whole seconds, so 3900 ms shows as 3. At 900 ms it would be
        // 0, and the label then gives just the duration, as in the last row.
        QTest::newRow("playing 3.9 s of 12") << 12 << true << 3900 << 110.0 + 11 * 120.0 / 59 << "3''/12''";
        QTest::newRow("playing without duration") << 0 << true << 3900 << 110.0 << "3''/--";
        QTest::newRow("playing first second") << 12 << true << 900 << 110.0 + 11 * 120.0 / 59 << "12''";
    }
    void voiceWidthAndLabel()
    {
        QFETCH(int, seconds);
        QFETCH(bool, playing);
        QFETCH(int, positionMs);
        QFETCH(double, width);
        QFETCH(QString, label);
        // The expected value and the metric may round differently in floating point, hence the
        // relative comparison. The widths are at least 110, well away from zero, where
        // qFuzzyCompare stops being useful.
        QVERIFY(qFuzzyCompare(BubbleMetrics::voiceWidth(seconds), width));
        QCOMPARE(BubbleMetrics::voiceLabel(playing, positionMs, seconds), label);
    }

    void redPacketAmount_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("line");
        QTest::newRow("no currency") << R"({"amount":"10"})" << "10";
        QTest::newRow("currency") << R"({"amount":"10","currency":"USDT"})" << "USDT 10";
        QTest::newRow("no amount") << R"({"currency":"USDT"})" << "";
    }
    void redPacketAmount()
    {
        QFETCH(QString, content);
        QFETCH(QString, line);
        // The line is checked twice: straight from the parsed content, and then as the second line
        // of the card that a real bubble builds from the same content.
        QCOMPARE(BubbleMetrics::redPacketAmountLine(RedPacketMeta::tryParse(content)), line);
        MessageBubble bubble(message(MessageType::RedPacket, content), kMe, std::nullopt, m_page);
        auto *card = bubble.findChild<CardBody *>();
        QVERIFY(card);
        // value() returns an empty string when the index is out of range, so a card with fewer
        // than two lines fails the comparison or matches an empty line instead of asserting.
        QCOMPARE(card->lines().value(1), line);
    }

    // A call record reads as the kind's label, a space and the outcome, in
    // both languages and for either side of the call.
    void callText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("line");
        QTest::newRow("en voice declined") << "en" << R"({"voipType":0,"recordType":1})" << false
                                           << "Voice call Declined";
        // The duration is in seconds and is shown as minutes and seconds: 75 = 60 + 15 gives
        // 01:15.
        QTest::newRow("en video 75 s") << "en" << R"({"voipType":1,"recordType":3,"duration":75})" << true
                                       << "Video call Duration 01:15";
        QTest::newRow("en voice cancelled") << "en" << R"({"voipType":0,"recordType":0})" << true
                                            << "Voice call Cancelled";
        QTest::newRow("en video missed") << "en" << R"({"voipType":1,"recordType":2})" << false << "Video call Missed";
        // Content that is not a record still gets a line, with the video label and the general
        // outcome. An outcome number that is not known, as in the next row, leaves the label alone
        // without a trailing space.
        QTest::newRow("en unreadable") << "en" << "x" << false << "Video call Call ended";
        QTest::newRow("en unknown outcome") << "en" << R"({"voipType":0,"recordType":7})" << false << "Voice call";
        QTest::newRow("zh voice declined") << "zh" << R"({"voipType":0,"recordType":1})" << true
                                           << u"语音通话 已拒绝"_qs;
        // Minutes are not carried over into hours: 6000 / 60 = 100, shown as 100:00.
        QTest::newRow("zh video 6000 s") << "zh" << R"({"voipType":1,"recordType":3,"duration":6000})" << false
                                         << u"视频通话 通话时长 100:00"_qs;
        QTest::newRow("zh voice missed") << "zh" << R"({"voipType":0,"recordType":2})" << false
                                         << u"语音通话 未接听"_qs;
        // Outcome 3 with a duration of zero reads as an ended call, where a positive duration
        // would be shown as time.
        QTest::newRow("zh video ended") << "zh" << R"({"voipType":1,"recordType":3,"duration":0})" << true
                                        << u"视频通话 通话已结束"_qs;
    }
    void callText()
    {
        QFETCH(QString, language);
        QFETCH(QString, content);
        QFETCH(bool, outgoing);
        QFETCH(QString, line);
        AppStrings::setLanguage(language);
        // The language is global, and a failing check returns from the test early. The guard
        // brings English back on either way out, before other tests compare their labels.
        const auto english = qScopeGuard([] { AppStrings::setLanguage(QStringLiteral("en")); });
        MessageBubble bubble(message(MessageType::VoipRecord, content, outgoing), kMe, std::nullopt, m_page);
        auto *card = bubble.findChild<CardBody *>();
        QVERIFY(card);
        QCOMPARE(card->lines(), QStringList{line});
    }

    // ---- which body a message gets ----

    void bodyByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<MessageBubble::Body>("body");
        using B = MessageBubble::Body;
        QTest::newRow("text") << 0 << "hello" << B::Text;
        // Messages of type 0 may carry a record instead of words. It needs a file name and an md5
        // to count as a file; without the md5, as in the brace row below, the raw text is shown.
        QTest::newRow("text file record") << 0 << R"({"fileName":"a.pdf","fileMd5":"ab","fileLength":3})" << B::File;
        // The extension decides between a file and a video, and its case does not matter: clip.MOV
        // is taken for a video.
        QTest::newRow("text upper-case video record") << 0 << R"({"fileName":"clip.MOV","fileMd5":"ab"})" << B::ShortVideo;
        QTest::newRow("text album record") << 0 << albumOf(2) << B::Album;
        QTest::newRow("text brace without md5") << 0 << R"({"fileName":"a.pdf"})" << B::Text;
        // Types without a body of their own, such as 12 and 57 here, fall back to text, so such a
        // message still shows something.
        QTest::newRow("dapp card") << 12 << "{}" << B::Text;
        QTest::newRow("unknown type") << 57 << "x" << B::Text;
        QTest::newRow("picture") << 1 << "a.jpg" << B::Picture;
        QTest::newRow("voice") << 2 << "2500_a.amr" << B::Voice;
        QTest::newRow("gift") << 3 << "" << B::Gift;
        // An empty record is enough for the types below: the message type picks the body even when
        // the content has none of the expected fields.
        QTest::newRow("file") << 5 << "{}" << B::File;
        QTest::newRow("short video") << 6 << "{}" << B::ShortVideo;
        QTest::newRow("card") << 7 << "{}" << B::Contact;
        QTest::newRow("location") << 8 << "{}" << B::Location;
        QTest::newRow("call") << 9 << "{}" << B::Call;
        QTest::newRow("red packet") << 10 << "{}" << B::RedPacket;
        QTest::newRow("meeting") << 11 << "{}" << B::Meeting;
        QTest::newRow("album") << 13 << albumOf(3) << B::Album;
        QTest::newRow("system notice") << 90 << "hi" << B::Notice;
        QTest::newRow("revoke notice") << 91 << "{}" << B::Notice;
        QTest::newRow("revoke command") << 92 << "{}" << B::None;
    }
    void bodyByType()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(MessageBubble::Body, body);
        MessageBubble bubble(message(type, content), kMe, std::nullopt, m_page);
        QCOMPARE(bubble.body(), body);
        // The avatar's object name contains the sender's id, here the 20002 that message() gives
        // incoming messages. Notices and messages without a body have no avatar, so the lookup
        // must then come back empty.
        const bool hasAvatar = bubble.findChild<QWidget *>(QStringLiteral("msg-avatar-20002")) != nullptr;
        QCOMPARE(hasAvatar, body != MessageBubble::Body::None && body != MessageBubble::Body::Notice);
        if (body == MessageBubble::Body::None)
            QCOMPARE(bubble.sizeHint().height() <= 0 || bubble.maximumHeight() == 0, true);
    }

    void nickLine()
    {
        ChatMessage m = message(0, QStringLiteral("hi"));
        // The message has no nickname yet, so no name line may be created at all; looking for the
        // widget by name would also find a hidden one.
        MessageBubble without(m, kMe, std::nullopt, m_page);
        QVERIFY(!without.findChild<QWidget *>(QStringLiteral("msg-nick")));
        m.nickName = QStringLiteral("Alice");
        MessageBubble with(m, kMe, std::nullopt, m_page);
        auto *nick = with.findChild<AppLabel *>(QStringLiteral("msg-nick"));
        QVERIFY(nick);
        QCOMPARE(nick->plainText(), QStringLiteral("Alice"));
        // Outgoing messages carry no name line, and the own avatar.
        m.isOutgoing = true;
        // The sender id is still 20002 here. The own avatar and the missing name line therefore
        // follow from isOutgoing and not from comparing the sender with kMe.
        MessageBubble mine(m, kMe, std::nullopt, m_page);
        QVERIFY(!mine.findChild<QWidget *>(QStringLiteral("msg-nick")));
        QVERIFY(mine.findChild<QWidget *>(QStringLiteral("msg-avatar-me")));
    }

    // The same words are laid out twice, once as a group message and once as a single chat. The
    // shown text must be equal in both; just the colour of the name differs.
    void mentionsHighlightOnlyInGroups()
    {
        const QColor accent = ThemeLook::color(BubbleColors::accent());
        for (int chatType : {ChatType::Group, ChatType::Single}) {
            ChatMessage m = message(0, QStringLiteral("@Alice hello"));
            m.chatType = chatType;
            TextBody body(m);
            QCOMPARE(body.shownText(), QStringLiteral("@Alice hello"));
            // The text is split into spans, and one match is enough. The property is tested before
            // the colour is read, because a format without a foreground still returns a default
            // brush whose colour says nothing.
            bool highlighted = false;
            for (const RichTextSpan &span : body.spans())
                highlighted |= span.text == QStringLiteral("@Alice") && span.format.hasProperty(QTextFormat::ForegroundBrush)
                    && span.format.foreground().color() == accent;
            QCOMPARE(highlighted, chatType == ChatType::Group);
        }
    }

    // ---- upload state ----

    void uploadOverlays_data()
    {
        // A label that begins with "chat." is a translation key, resolved in the test after the
        // language is set; others are compared as they stand. Progress 0 shows the uploading text
        // instead of 0%, and percentages take over from there.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("progress"); // -1: none
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("label");
        QTest::newRow("picture failed") << 1 << -1 << true << "image-send-failed" << "chat.retrySend";
        QTest::newRow("picture starting") << 1 << 0 << false << "image-upload-progress" << "chat.uploading";
        QTest::newRow("picture at 40") << 1 << 40 << false << "image-upload-progress" << "40%";
        QTest::newRow("album failed") << 13 << -1 << true << "image-send-failed" << "chat.retrySend";
        QTest::newRow("album at 5") << 13 << 5 << false << "image-upload-progress" << "5%";
        QTest::newRow("file failed") << 5 << -1 << true << "file-send-failed" << "chat.retrySend";
        QTest::newRow("file starting") << 5 << 0 << false << "file-upload-progress" << "chat.uploading";
        QTest::newRow("file at 70") << 5 << 70 << false << "file-upload-progress" << "70%";
    }
    void uploadOverlays()
    {
        QFETCH(int, type);
        QFETCH(int, progress);
        QFETCH(bool, failed);
        QFETCH(QString, overlay);
        QFETCH(QString, label);
        // The content has to suit the type, or the bubble would not build the body whose overlay
        // is looked up: an album needs its items, a file its name and md5, and a picture just a
        // name.
        const QString content = type == 13 ? albumOf(3) : type == 5 ? R"({"fileName":"a.pdf","fileMd5":"ab"})" : "a.jpg";
        MessageBubble bubble(message(type, content, true), kMe, std::nullopt, m_page);
        QVERIFY(!bubble.findChild<QWidget *>(overlay));
        // The data table cannot hold an optional, so -1 stands for no progress and is turned into
        // an empty value here.
        bubble.setUploadState(progress < 0 ? std::nullopt : std::optional<int>(progress), failed);
        QWidget *shown = bubble.findChild<QWidget *>(overlay);
        QVERIFY2(shown, qPrintable(overlay));
        const QString expected = label.startsWith(QLatin1String("chat.")) ? AppStrings::s(label) : label;
        // Two widget kinds carry these object names: an UploadOverlay with a label of its own, or
        // a plain AppLabel. The cast finds out which one the body used.
        if (auto *up = qobject_cast<UploadOverlay *>(shown))
            QCOMPARE(up->label(), expected);
        else
            QCOMPARE(qobject_cast<AppLabel *>(shown)->plainText(), expected);
        // The side status: a red icon when failed, else a spinner.
        QCOMPARE(bubble.findChild<QWidget *>(QStringLiteral("image-upload-side-status")) != nullptr, failed);
        QCOMPARE(bubble.findChild<QWidget *>(QStringLiteral("upload-side-spinner")) != nullptr, !failed);
        // Done: everything goes.
        bubble.setUploadState(std::nullopt, false);
        // No event loop runs between the reset and this lookup. An overlay that was merely
        // scheduled with deleteLater() would still be a child and be found, so it has to leave the
        // bubble at once.
        QVERIFY(!bubble.findChild<QWidget *>(overlay));
    }

    void pictureTaps()
    {
        MessageBubble bubble(message(MessageType::Image, QStringLiteral("a.jpg"), true), kMe, std::nullopt, m_page);
        bubble.resize(600, 300);
        bubble.show();
        QSignalSpy open(&bubble, &MessageBubble::openImage);
        QSignalSpy retry(&bubble, &MessageBubble::retryRequested);
        // Looks the body up again for every tap, so the helper holds no pointer across
        // setUploadState, whether or not that call keeps the same widget.
        auto tapPicture = [&] {
            auto *body = bubble.findChild<PictureBody *>();
            QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(4, 4));
        };
        tapPicture();
        QCOMPARE(open.size(), 1);
        // During an upload a tap does nothing: neither spy gains an entry, so the picture cannot
        // be opened and no second send is started.
        bubble.setUploadState(50, false);
        tapPicture();
        QCOMPARE(open.size(), 1);
        QCOMPARE(retry.size(), 0);
        bubble.setUploadState(std::nullopt, true);
        tapPicture();
        // After a failure the picture itself and the failed mark on it both ask for a retry, one
        // signal for each click, which makes two. The open count stays at the 1 from before the
        // upload.
        QTest::mouseClick(bubble.findChild<QWidget *>(QStringLiteral("image-send-failed")), Qt::LeftButton);
        QCOMPARE(retry.size(), 2);
        QCOMPARE(open.size(), 1);
    }

    // An upload that failed in this run keeps its last progress beside the
    // failed mark (a restart reloads only the mark): the failure comes first,
    // and a click where the person sees "Retry" asks for the retry.
    void failedUploadRetriesInTheSameRun_data()
    {
        // Progress and failure vary independently here, unlike in the overlay table. With 0 and
        // failed both set, the click must count as a retry; the same 0 without the failure, in the
        // uploading row, must do nothing.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("progress"); // -1: none
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<int>("retries");
        QTest::newRow("file, failed at 0") << 5 << 0 << true << "chat-file-body" << 1;
        QTest::newRow("file, failed at 0, on its Retry") << 5 << 0 << true << "file-send-failed" << 1;
        QTest::newRow("file, failed at 40") << 5 << 40 << true << "chat-file-body" << 1;
        QTest::newRow("file, failed after a restart") << 5 << -1 << true << "chat-file-body" << 1;
        QTest::newRow("file, uploading") << 5 << 0 << false << "chat-file-body" << 0;
        QTest::newRow("picture, failed at 0") << 1 << 0 << true << "chat-image-thumb" << 1;
        QTest::newRow("album, failed at 0") << 13 << 0 << true << "image-send-failed" << 1;
    }
    void failedUploadRetriesInTheSameRun()
    {
        QFETCH(int, type);
        QFETCH(int, progress);
        QFETCH(bool, failed);
        QFETCH(QString, clicked);
        QFETCH(int, retries);
        const QString content = type == 13 ? albumOf(3) : type == 5 ? R"({"fileName":"a.pdf","fileMd5":"ab"})" : "a.jpg";
        MessageBubble bubble(message(type, content, true, QStringLiteral("same-run")), kMe, std::nullopt, m_page);
        bubble.setUploadState(progress < 0 ? std::nullopt : std::optional<int>(progress), failed);
        bubble.resize(600, 400);
        bubble.show();
        QSignalSpy retry(&bubble, &MessageBubble::retryRequested);
        QSignalSpy open(&bubble, &MessageBubble::openImage);
        QSignalSpy video(&bubble, &MessageBubble::openVideo);
        QWidget *target = bubble.findChild<QWidget *>(clicked);
        QVERIFY2(target, qPrintable(clicked));
        // Without a position the click lands in the centre of the target. On a file body or a
        // thumbnail that is where an overlay may lie, so the click has to work through whatever
        // covers the middle.
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(retry.size(), retries);
        // A retry must not also open the picture or the video. Adding both counts works because
        // neither can be negative.
        QCOMPARE(open.size() + video.size(), 0);
        QVERIFY(m_desktop.isEmpty()); // nothing fetched or opened
    }

    // A voice message whose clip cannot be fetched turns into the failure
    // label once the voice player reports it; others stay as they were.
    void voiceFollowsThePlayer()
    {
        VoicePlayerManager voice([] { return std::make_unique<SilentVoicePlayer>(); },
                                 m_dir.filePath(QStringLiteral("voice")));
        BubbleServices withVoice = m_services;
        withVoice.voice = &voice;
        // The hooks must be in place before the bubbles are built, and they point at a local
        // manager. Locals go in reverse order: first the bubbles, then the guard that restores the
        // shared services, and last the manager, so nothing is left pointing at it.
        setHooks(m_window, withVoice);
        const auto restore = qScopeGuard([this] { setHooks(m_window, m_services); });
        MessageBubble bubble(message(MessageType::Voice, QStringLiteral("12000_clip.amr"), false, QStringLiteral("v1")),
                             kMe, std::nullopt, m_page);
        MessageBubble other(message(MessageType::Voice, QStringLiteral("3000_b.amr"), false, QStringLiteral("v2")),
                            kMe, std::nullopt, m_page);
        bubble.resize(600, 200);
        bubble.show();
        auto *body = bubble.findChild<VoiceBody *>();
        // The number before the underscore is the duration in milliseconds: 12000 is 12 s. The
        // width is 110 + 11 * 120 / 59, about 132.4, rounded up to 133 so that the content is not
        // cut.
        QCOMPARE(body->sizeHint().width(), int(std::ceil(BubbleMetrics::voiceWidth(12))));
        QCOMPARE(body->label(), QStringLiteral("12''"));
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(5, 5));
        // The failure arrives through the event loop, so it is polled for. The second bubble
        // listens to the same manager but has another fingerprint, and must not take the failure
        // for its own.
        QTRY_VERIFY(body->isFailed());
        QCOMPARE(body->label(), AppStrings::s(QStringLiteral("bubble.loadFailed")));
        QVERIFY(!other.findChild<VoiceBody *>()->isFailed());
    }

    // A picture takes its box from the pixels it loaded: the thumbnail, else the full
    // size, else the placeholder.
    void pictureLoadsAndSizes_data()
    {
        QTest::addColumn<bool>("thumb");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QSize>("box");
        // The expected box tells which picture was used: the seeded thumbnail of 400 by 100 is
        // halved to 200 by 50, while the full picture of 50 by 80 keeps its size. The placeholder
        // has a box of its own, 160 by 120.
        QTest::newRow("thumbnail") << true << false << QSize(200, 50);
        QTest::newRow("full size after thumbnail fails") << false << true << QSize(50, 80);
        QTest::newRow("nothing loads") << false << false << QSize(160, 120);
    }
    void pictureLoadsAndSizes()
    {
        QFETCH(bool, thumb);
        QFETCH(bool, full);
        QFETCH(QSize, box);
        // The image cache is shared by all rows. A fresh name for each row keeps a picture seeded
        // or failed earlier from answering for this one.
        static int counter = 0;
        const QString name = QStringLiteral("pic%1.jpg").arg(++counter);
        if (thumb)
            QVERIFY(m_images->seed(MediaUrlHelper::imageDownloadUrl(name, kMe, true),
                                   pngBytes(Qt::darkCyan, QSize(400, 100))));
        if (full)
            QVERIFY(m_images->seed(MediaUrlHelper::imageDownloadUrl(name, kMe),
                                   pngBytes(Qt::darkCyan, QSize(50, 80))));
        MessageBubble bubble(message(MessageType::Image, name), kMe, QStringLiteral("tok"), m_page);
        auto *body = bubble.findChild<PictureBody *>();
        // Until something has loaded, the box is the one for unknown pixels, 200 by 200. Since the
        // final box differs from it in every row, the polling below cannot succeed too early.
        QCOMPARE(body->boxSize(), QSize(200, 200));
        QTRY_COMPARE(body->boxSize(), box);
        QCOMPARE(body->showsPlaceholder(), !thumb && !full);
    }

    // ---- pointer ----

    void rightClickAsksForTheMenu()
    {
        MessageBubble bubble(message(0, QStringLiteral("some words to select")), kMe, std::nullopt, m_page);
        bubble.resize(600, 200);
        bubble.show();
        // The menu position is compared in screen coordinates, so the window has to be on screen
        // before the pointer events are sent.
        QVERIFY(QTest::qWaitForWindowExposed(bubble.window()));
        QSignalSpy menu(&bubble, &MessageBubble::menuRequested);
        auto *text = bubble.findChild<TextBody *>();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(menu.size(), 0);
        // Press and release are sent separately and must lead to one menu request together, not
        // one each.
        QTest::mousePress(text, Qt::RightButton, {}, QPoint(6, 7));
        QTest::mouseRelease(text, Qt::RightButton, {}, QPoint(6, 7));
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.at(0).at(0).toPoint(), text->mapToGlobal(QPoint(6, 7)));
        // On the bubble's padding (the frame itself) too, once.
        QWidget *frame = bubble.findChild<QWidget *>(QStringLiteral("message-bubble-box"));
        // No release follows, so the request is already made on the press. The count goes from 1
        // to 2, which also shows that the frame does not report the same press twice.
        QTest::mousePress(frame, Qt::RightButton, {}, QPoint(2, 2));
        QCOMPARE(menu.size(), 2);
    }

    void avatarSignals()
    {
        MessageBubble bubble(message(0, QStringLiteral("hi")), kMe, std::nullopt, m_page);
        bubble.resize(600, 200);
        bubble.show();
        QWidget *avatar = bubble.findChild<QWidget *>(QStringLiteral("msg-avatar-20002"));
        // Nobody listens to the avatar yet, so it does not look clickable. Between this check and
        // the next cursor check only the spies are created: connecting to the bubble's signals is
        // what turns the cursor into a hand.
        QCOMPARE(avatar->cursor().shape(), Qt::ArrowCursor);
        QSignalSpy tap(&bubble, &MessageBubble::avatarTapped);
        QSignalSpy secondary(&bubble, &MessageBubble::avatarSecondaryTapped);
        QSignalSpy menu(&bubble, &MessageBubble::menuRequested);
        QCOMPARE(avatar->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(avatar, Qt::LeftButton, {}, QPoint(3, 3));
        // A right press on the avatar belongs to the avatar alone: it gives the screen position in
        // its own signal, and the message menu must stay away.
        QTest::mousePress(avatar, Qt::RightButton, {}, QPoint(4, 5));
        QCOMPARE(tap.size(), 1);
        QCOMPARE(secondary.size(), 1);
        QCOMPARE(secondary.at(0).at(0).toPoint(), avatar->mapToGlobal(QPoint(4, 5)));
        QCOMPARE(menu.size(), 0);
    }

    // The quote shows its emoji codes as emoji; a tap on it asks for the quoted message.
    void quoteTap()
    {
        ChatMessage m = message(0, QStringLiteral("reply"));
        m.quoteFp = QStringLiteral("q1");
        m.quoteContent = QStringLiteral("original[/可爱]");
        m.quoteSenderNick = QStringLiteral("");
        MessageBubble bubble(m, kMe, std::nullopt, m_page);
        auto *quote = bubble.findChild<QuoteBlock *>(QStringLiteral("message-quote"));
        QVERIFY(quote);
        // Name, colon and quoted words are joined without spaces, and the bracketed code is
        // replaced by a single emoji. The name and the colon come from the translations, so the
        // check does not tie itself to one wording.
        QCOMPARE(quote->text(), AppStrings::s(QStringLiteral("common.unknownUser")) + AppStrings::s(QStringLiteral("common.colon"))
                                    + QStringLiteral("original\U0001F60A"));
        bubble.resize(600, 200);
        bubble.show();
        QSignalSpy tapped(&bubble, &MessageBubble::quoteTapped);
        QTest::mouseClick(quote, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(tapped.size(), 1);
    }

    // ---- what leaves the chat ----

    void linksOpenOnlyWebAddresses()
    {
        MessageBubble bubble(message(0, QStringLiteral("see https://example.com/x and more words")), kMe, std::nullopt,
                             m_page);
        bubble.resize(600, 200);
        bubble.show();
        auto *text = bubble.findChild<TextBody *>();
        // A click on the link opens it; a click beside it only places the selection.
        const int at = int(text->shownText().indexOf(QStringLiteral("example")));
        // The position is derived from a character index, which keeps the test independent of font
        // and wrapping. The link runs up to the next space, so the words after it are not part of
        // the address.
        QCOMPARE(text->linkAt(text->positionOf(at)), QStringLiteral("https://example.com/x"));
        QTest::mouseClick(text, Qt::LeftButton, {}, text->positionOf(at));
        // Character 1 lies in "see", in front of the link. The launcher's list must still hold the
        // one address from the click before.
        QTest::mouseClick(text, Qt::LeftButton, {}, text->positionOf(1));
        QCOMPARE(m_launcher.opened, QStringList{QStringLiteral("https://example.com/x")});
        // Whatever reaches the text as a link, only web addresses leave the chat.
        emit text->linkActivated(QStringLiteral("javascript:alert(1)"));
        // Emitting the signal directly skips the link detection in the text, so what is tested is
        // the handler's own check of the scheme. The launcher's list must not grow.
        emit text->linkActivated(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(m_launcher.opened.size(), 1);
        // Dragging over the link selects instead of opening.
        QTest::mousePress(text, Qt::LeftButton, {}, text->positionOf(0));
        QTest::mouseMove(text, text->positionOf(at + 3));
        QTest::mouseRelease(text, Qt::LeftButton, {}, text->positionOf(at + 3));
        QCOMPARE(text->selectedText(), text->shownText().left(at + 3));
        QCOMPARE(m_launcher.opened.size(), 1);
        // The launcher's own check for the DApp browser.
        QVERIFY(DappLauncher::acceptedUrl(QStringLiteral(" http://a.b/ ")));
        // The accepted address above has spaces around it, which are therefore ignored. An http
        // address without a host is refused here, and another scheme on the next line.
        QVERIFY(!DappLauncher::acceptedUrl(QStringLiteral("http:///nohost")));
        QVERIFY(!DappLauncher::acceptedUrl(QStringLiteral("ftp://a.b/")));
    }

    void fileTypesThatMayOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("direct");
        QTest::newRow("pdf") << "report.pdf" << true;
        QTest::newRow("upper-case picture") << "IMG.JPG" << true;
        QTest::newRow("video") << "clip.mkv" << true;
        QTest::newRow("shell script") << "run.sh" << false;
        QTest::newRow("program") << "setup.exe" << false;
        // The last extension decides, so invoice.pdf.exe counts as a program even though its name
        // contains .pdf.
        QTest::newRow("double extension") << "invoice.pdf.exe" << false;
        QTest::newRow("desktop entry") << "app.desktop" << false;
        // Web pages and SVG pictures can carry scripts, so they are not opened directly, although
        // they look like a document and a picture.
        QTest::newRow("web page") << "page.html" << false;
        QTest::newRow("svg") << "logo.svg" << false;
        QTest::newRow("macro document") << "sheet.xlsm" << false;
        QTest::newRow("no extension") << "README" << false;
        // An extension with a character such as $ matches no listed type. Unknown or missing
        // extensions are held back as well, so a new type has to be listed before it opens
        // directly.
        QTest::newRow("odd characters") << "x.p$df" << false;
    }
    void fileTypesThatMayOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, direct);
        // The table separates opening directly from everything else; which other action a refused
        // name gets is not checked here.
        QCOMPARE(BubbleFileOpen::actionFor(name) == BubbleFileOpen::Action::OpenDirectly, direct);
    }

    // A hostile file is downloaded and shown in its folder, never opened, and
    // its copy is not executable; a document opens.
    void hostileFileIsNotOpened()
    {
        // Puts a file where the media cache would keep the download for this md5, so opening it
        // needs no network. The address, the extension and the "files" kind must be the ones
        // BubbleFileOpen uses, or the prepared copy would not be found.
        auto place = [&](const QString &md5, const QString &ext) {
            const QString url = MediaUrlHelper::bigFileDownloadUrl(md5, kMe);
            const QString path = m_media->cachePath(url, ext, QStringLiteral("files"));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\necho owned\n");
            file.close();
            // The copy starts out executable on purpose. Otherwise the later check that no execute
            // bit is left would pass without anything having been removed.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return path;
        };
        const QString script = place(QStringLiteral("aa11"), QStringLiteral("sh"));
        const QString pdf = place(QStringLiteral("bb22"), QStringLiteral("pdf"));
        // Being inside the page makes the test window the context's window, and that is where the
        // recording services are found and the prompt appears.
        QWidget context(m_page);
        FileMeta hostile{QStringLiteral("run.sh"), QStringLiteral("aa11"), 20, std::nullopt};
        // The task is kept and not waited for yet: it finishes after the click on the prompt
        // further down, so waiting here would hold up the very click it needs.
        auto hostileTask = BubbleFileOpen::open(&context, hostile, kMe);
        // It is not opened: the person is told so and offered its folder.
        QWidget *show = nullptr;
        QTRY_VERIFY((show = context.window()->findChild<QWidget *>(QStringLiteral("file-show-in-folder"))));
        QVERIFY(m_desktop.isEmpty());
        QTest::mouseClick(show, Qt::LeftButton);
        QCoro::waitFor(hostileTask);
        // The desktop is given the folder and not the script. The call comes from the click, and
        // the list was checked to be empty just before it.
        QCOMPARE(m_desktop, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(script).absolutePath())});
        QVERIFY(!(QFile::permissions(script) & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        m_desktop.clear();
        FileMeta document{QStringLiteral("report.pdf"), QStringLiteral("bb22"), 20, std::nullopt};
        // A pdf needs no prompt, so this task can be waited for straight away. Here the desktop
        // gets the file itself, not its folder.
        auto documentTask = BubbleFileOpen::open(&context, document, kMe);
        QCoro::waitFor(documentTask);
        QCOMPARE(m_desktop, QList<QUrl>{QUrl::fromLocalFile(pdf)});
    }

    void videoFilesGoToThePlayer()
    {
        MessageBubble bubble(message(MessageType::File, R"({"fileName":"Trip.MKV","fileMd5":"cc33","fileLength":9})"),
                             kMe, std::nullopt, m_page);
        bubble.resize(600, 200);
        bubble.show();
        QSignalSpy video(&bubble, &MessageBubble::openVideo);
        // The message has a file body, but its extension marks it as a video, so the click asks
        // for the player instead of downloading the file for the desktop.
        QTest::mouseClick(bubble.findChild<FileBody *>(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(video.size(), 1);
        const auto request = video.at(0).at(0).value<VideoOpenRequest>();
        QCOMPARE(request.url, MediaUrlHelper::bigFileDownloadUrl(QStringLiteral("cc33"), kMe));
        QCOMPARE(request.title, QStringLiteral("Trip.MKV"));
        QCOMPARE(request.cacheKind, QStringLiteral("videos"));
        // The extension is lowered to mkv while the title keeps Trip.MKV as it was sent, so the
        // case of a name does not change the cached file's extension.
        QCOMPARE(request.extension, QStringLiteral("mkv"));
        QVERIFY(m_desktop.isEmpty());
    }

    // ---- album ----

    void albumStackSizes_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QSize>("size");
        // The stack grows with the cards behind the front one: the second adds 17 by 14 and the
        // third 15 by 12. Further pictures add nothing, so nine take the same room as three.
        QTest::newRow("one") << 1 << QSize(132, 168);
        QTest::newRow("two") << 2 << QSize(149, 182);
        QTest::newRow("three") << 3 << QSize(164, 194);
        QTest::newRow("nine") << 9 << QSize(164, 194);
    }
    void albumStackSizes()
    {
        QFETCH(int, items);
        QFETCH(QSize, size);
        QCOMPARE(AlbumMetrics::stackSize(items), size);
        MessageBubble bubble(message(MessageType::ImageAlbum, albumOf(items)), kMe, std::nullopt, m_page);
        // The body is neither shown nor resized first, so it has to take its stack size while it
        // is being built.
        QCOMPARE(bubble.findChild<AlbumBody *>()->size(), size);
    }

    void albumDragDecision_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<int>("outcome");
        // The sign of the outcome gives the side the front card leaves by, and 0 means it returns.
        // A slow drag needs more than 39.6 px: 40 is enough, while 39.6 itself is not.
        QTest::newRow("30 px slowly snaps back") << 30.0 << 100.0 << 0;
        QTest::newRow("40 px sends right") << 40.0 << 0.0 << 1;
        QTest::newRow("-40 px sends left") << -40.0 << 0.0 << -1;
        // A fast flick makes up for a short distance, but only in the direction of the drag: 10 px
        // at 700 sends the card, and 10 px at -700 brings it back.
        QTest::newRow("10 px flicked the same way") << 10.0 << 700.0 << 1;
        QTest::newRow("-10 px flicked the same way") << -10.0 << -700.0 << -1;
        QTest::newRow("10 px flicked back") << 10.0 << -700.0 << 0;
        QTest::newRow("just at the threshold") << 39.6 << 0.0 << 0;
        // Without an offset there is no side to send the card to, so speed alone decides nothing.
        QTest::newRow("no offset despite a flick") << 0.0 << 900.0 << 0;
    }
    void albumDragDecision()
    {
        QFETCH(double, offset);
        QFETCH(double, velocity);
        QFETCH(int, outcome);
        QCOMPARE(AlbumMetrics::dragOutcome(offset, velocity), outcome);
    }

    // Four pictures: each send-to-back brings the next to the front, a
    // recreated body keeps it, and the fourth send restores the first and
    // removes the stored entry.
    void albumFrontSurvivesRecreation()
    {
        const ChatMessage m = message(MessageType::ImageAlbum, albumOf(4), false, QStringLiteral("album-4"));
        const BodyInputs in{m, kMe, std::nullopt, std::nullopt, false};
        const QString count = AppStrings::f(QStringLiteral("chat.imageAlbumCount"), {{QStringLiteral("n"), QStringLiteral("4")}});
        // The body is built anew in each round, so the front can only come from the store. Round 1
        // goes from 0 to 1, and round 4 starts at 3 and wraps to 4 % 4 = 0.
        for (int step = 1; step <= 4; ++step) {
            AlbumBody body(in, m_page);
            QCOMPARE(body.frontIndex(), step - 1);
            // 50 px is beyond the drag threshold, so the card is sent even with a release speed of
            // 0.
            body.dragBy(50);
            QCOMPARE(body.dragAngle(), AlbumMetrics::dragAngle(50));
            body.endDrag(0);
            QVERIFY(!body.isAnimating());
            QCOMPARE(body.dragOffset(), 0.0);
            QCOMPARE(body.frontIndex(), step % 4);
        }
        // A front of 0 is represented by having no entry, which keeps albums that are back at
        // their first picture from taking up room in the store.
        QVERIFY(!AlbumStateStore::instance().hasFrontEntry(m.fingerprint));
        AlbumBody again(in, m_page);
        // At the first picture the badge gives the number of pictures. From another front it gives
        // the position counted from one, so the stored index 2 further down reads 3/4.
        QCOMPARE(again.badgeText(), count);
        // A short drag snaps back and keeps the front.
        again.dragBy(30);
        again.endDrag(50);
        QCOMPARE(again.frontIndex(), 0);
        QCOMPARE(again.dragOffset(), 0.0);
        // Badge of a later front.
        AlbumStateStore::instance().setFront(m.fingerprint, 2);
        QCOMPARE(AlbumBody(in).badgeText(), QStringLiteral("3/4"));
    }

    // With animations running: a send-to-back cut off by the body going away
    // leaves the stored front as it was; a full run commits it once the
    // phases end, and drags are ignored while it runs.
    void albumAnimationRunsAndCanBeCutOff()
    {
        ThemeLook::setAnimationsEnabled(true);
        const ChatMessage m = message(MessageType::ImageAlbum, albumOf(3), false, QStringLiteral("album-anim"));
        const BodyInputs in{m, kMe, std::nullopt, std::nullopt, false};
        {
            auto *body = new AlbumBody(in, m_page);
            body->show();
            body->dragBy(60);
            body->endDrag(0);
            QVERIFY(body->isAnimating());
            // Long enough for the animation to have started, but not to end. Deleting the body now
            // has to drop the rest of it.
            QTest::qWait(60);
            delete body;
        }
        // Gives a timer or animation left behind the time to fire. If one still wrote to the store
        // after the body was gone, the entry would be there on the next line.
        QTest::qWait(500);
        QVERIFY(!AlbumStateStore::instance().hasFrontEntry(m.fingerprint));

        AlbumBody body(in, m_page);
        body.show();
        // This drag goes left, where the earlier test went right, and the front still moves on
        // from 0 to 1: the side changes the movement on screen, not the order of the pictures.
        body.dragBy(-60);
        body.endDrag(0);
        QVERIFY(body.isAnimating());
        // If this offset were taken, it would disturb the running animation; the offset of 0
        // checked after the end shows that nothing of it remains.
        body.dragBy(30); // ignored while animating
        QTRY_VERIFY(!body.isAnimating());
        QCOMPARE(body.frontIndex(), 1);
        QCOMPARE(body.dragOffset(), 0.0);
        // A short drag snaps back over its 200 ms.
        body.dragBy(20);
        // 20 px at rest is too short to send the card, so what runs now is the way back. The front
        // stays at 1 while the offset returns to 0.
        body.endDrag(0);
        QVERIFY(body.isAnimating());
        QTRY_VERIFY(!body.isAnimating());
        QCOMPARE(body.dragOffset(), 0.0);
        QCOMPARE(body.frontIndex(), 1);
        // The switch is global; the other album tests expect a drag to be settled as soon as
        // endDrag returns.
        ThemeLook::setAnimationsEnabled(false);
    }

    void albumOnePictureIgnoresDrags()
    {
        const ChatMessage m = message(MessageType::ImageAlbum, albumOf(1), false, QStringLiteral("album-1"));
        AlbumBody body(BodyInputs{m, kMe, std::nullopt, std::nullopt, false}, m_page);
        // 80 px would send a card in a larger album. With a single picture there is nothing to
        // bring forward, so the offset does not move either.
        body.dragBy(80);
        body.endDrag(0);
        QCOMPARE(body.dragOffset(), 0.0);
        QCOMPARE(body.frontIndex(), 0);
        QCOMPARE(body.badgeText(),
                 AppStrings::f(QStringLiteral("chat.imageAlbumCount"), {{QStringLiteral("n"), QStringLiteral("1")}}));
    }

    void albumExpandedSurvivesRecreationAndOpensCells()
    {
        const ChatMessage m = message(MessageType::ImageAlbum, albumOf(5), true, QStringLiteral("album-5"));
        {
            MessageBubble bubble(m, kMe, std::nullopt, m_page);
            bubble.resize(600, 400);
            bubble.show();
            auto *album = bubble.findChild<AlbumBody *>();
            // A click on the closed stack opens the grid. The block ends right after it, so this
            // bubble is gone before the next is built and the fingerprint is all they have in
            // common.
            QTest::mouseClick(album, Qt::LeftButton, {}, QPoint(20, 40));
            QVERIFY(album->isExpanded());
        }
        MessageBubble bubble(m, kMe, std::nullopt, m_page);
        bubble.resize(600, 400);
        bubble.show();
        auto *album = bubble.findChild<AlbumBody *>();
        QVERIFY(album->isExpanded());
        QSignalSpy open(&bubble, &MessageBubble::openAlbumImage);
        QWidget *cell = bubble.findChild<QWidget *>(QStringLiteral("album-cell-3"));
        QVERIFY(cell);
        QCOMPARE(cell->size(), QSize(76, 76));
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(open.size(), 1);
        // The cell's name and the second signal argument both count from zero, so 3 stands for the
        // fourth of the five pictures.
        QCOMPARE(open.at(0).at(1).toInt(), 3);
        QTest::mouseClick(bubble.findChild<QWidget *>(QStringLiteral("album-collapse")), Qt::LeftButton, {}, QPoint(3, 3));
        // The cells may go away a little after the click, so their removal is polled for. Once
        // they are gone the body must already report itself as closed.
        QTRY_VERIFY(!bubble.findChild<QWidget *>(QStringLiteral("album-cell-3")));
        QVERIFY(!album->isExpanded());
    }

    void albumUploadBlocksGestures()
    {
        const ChatMessage m = message(MessageType::ImageAlbum, albumOf(3), true, QStringLiteral("album-up"));
        // The 30 is the upload progress, handed over when the body is built, so the overlay is
        // there from the start without a call to setUploadState.
        AlbumBody body(BodyInputs{m, kMe, std::nullopt, 30, false}, m_page);
        body.dragBy(60);
        body.endDrag(0);
        // Neither a drag of 60 px, otherwise enough to send a card, nor a request to open the grid
        // may have an effect while the upload runs.
        body.expand();
        QCOMPARE(body.frontIndex(), 0);
        QVERIFY(!body.isExpanded());
        QVERIFY(body.findChild<QWidget *>(QStringLiteral("image-upload-progress")));
        // In the grid, cells cannot be opened while uploading.
        AlbumStateStore::instance().setExpanded(m.fingerprint, true);
        // Since expand() is refused during an upload, the open grid was put into the store
        // directly. The bubble picks it up by fingerprint, and the upload starts afterwards, as
        // when a person had opened the grid before.
        MessageBubble bubble(m, kMe, std::nullopt, m_page);
        bubble.setUploadState(30, false);
        bubble.resize(600, 400);
        bubble.show();
        QSignalSpy open(&bubble, &MessageBubble::openAlbumImage);
        QTest::mouseClick(bubble.findChild<QWidget *>(QStringLiteral("album-cell-0")), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(open.size(), 0);
        QVERIFY(bubble.findChild<QWidget *>(QStringLiteral("image-upload-progress")));
    }
};

QV_TEST_MAIN(TestMessageBubble)

} // namespace tst_message_bubble

#include "tst_message_bubble.moc"
