/*
 * Drives the favorites page with clicks, a context menu and a confirmation dialog, and checks what
 * it shows and what remains in the store. Tests that need a page build a fresh Fixture, put the
 * page on its store and look cards up by the id made from a message fingerprint. The category and
 * source line rules are tested directly, without a widget. Qt Test calls each slot ending in _data
 * first and then runs its partner once per row, so rows share no store. Opening an item is
 * observed through replaceable callbacks, and a separate test runs the real picture opener.
 */
#include "app/chat/favorites/favorites_filter.h"
#include "app/chat/favorites/favorites_page.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_look.h"
#include "platform/window_context.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_favorites_page {

namespace {

// Builds a message from u2 (Bob) to "me". The fingerprint is what tells the test messages apart,
// so it must be unique within a store. The default time of 1700000000123 ms is 2023-11-14 22:13:20
// UTC, which the source line tests expect to see as text.
ChatMessage message(const QString &fp, int type, const QString &content, qint64 timeMs = 1700000000123)
{
    ChatMessage m;
    m.fingerprint = fp;
    m.fromUid = QStringLiteral("u2");
    m.toId = QStringLiteral("me");
    m.msgType = type;
    m.content = content;
    m.nickName = QStringLiteral("Bob");
    m.time = QDateTime::fromMSecsSinceEpoch(timeMs);
    return m;
}

// A store of one favorite per kind, added oldest first: text, picture, short
// video, file, DApp card, voice.
struct Fixture
{
    // Must stay declared before the store: members are initialised in declaration order, and the
    // store's path comes from this directory. Destruction runs the other way, so the directory
    // outlives the store that uses it.
    QTemporaryDir dir;
    ChatFavoritesStore store{PreferenceStore(dir.filePath(QStringLiteral("prefs.json")))};
    // Start value of the fake clock. The lambda in the constructor reads it through the captured
    // this, so it has to live as long as the store may ask for the time.
    qint64 clock = 1000;

    // With filled set to false the store still gets its clock and user but holds nothing, which
    // the empty state test needs.
    explicit Fixture(bool filled = true)
    {
        // Each call returns the old value and then steps by one: 1000, 1001, 1002. Additions made
        // within the same real millisecond therefore still get distinct, rising times, and the
        // newest first order is predictable. It is installed before the first addition.
        store.now = [this] { return clock++; };
        store.switchUser(QStringLiteral("me"));
        if (!filled)
            return;
        store.addFromMessage(message("t", MessageType::Text, "hello there"), "u2", "Bob");
        store.addFromMessage(message("p", MessageType::Image, "{\"fileName\":\"a.jpg\"}"), "u2", "Bob");
        store.addFromMessage(message("v", MessageType::ShortVideo,
                                     "{\"fileName\":\"clip.mp4\",\"fileMd5\":\"abc\",\"fileLength\":9}"),
                             "u2", "Bob");
        store.addFromMessage(message("f", MessageType::File, "{\"fileName\":\"doc.pdf\"}"), "u2", "Bob");
        store.addFromMessage(message("d", MessageType::Dapp, "{}"), "u2", "Bob");
        store.addFromMessage(message("s", MessageType::Voice, "{}"), "u2", "Bob");
    }

    // The chat type 0 and the peer u2 have to agree with how the messages were added above, or the
    // lookups by card find nothing.
    QString id(const QString &fp) const { return ChatFavoriteItem::makeId(0, QStringLiteral("u2"), fp); }
};

// Handed to the page as a function rather than called, so the page asks for the identity itself.
// The uid and token return in the opener test as "me/tok".
FavoritesPage::Identity me()
{
    return {QStringLiteral("me"), QStringLiteral("tok")};
}

// Reduces items to their fingerprints in the given order, so one comparison checks both content
// and sorting.
QStringList fingerprints(const QList<ChatFavoriteItem> &items)
{
    QStringList out;
    for (const ChatFavoriteItem &item : items)
        out << item.fingerPrint;
    return out;
}

} // namespace

// Since a Q_OBJECT class sits in a .cpp file here, the moc output has to be included at the end,
// outside the namespace, because it already qualifies the class name.
class TestFavoritesPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
        // The tests compare English texts such as "Items: 0", so the language is fixed here rather
        // than taken from the machine.
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }

    void categoryFilter_data()
    {
        QTest::addColumn<int>("messageType");
        QTest::addColumn<QList<int>>("categories"); // besides All
        using namespace FavoritesFilter;
        QTest::newRow("text") << int(MessageType::Text) << QList<int>{Text};
        QTest::newRow("picture") << int(MessageType::Image) << QList<int>{Media};
        QTest::newRow("short video") << int(MessageType::ShortVideo) << QList<int>{Media};
        QTest::newRow("file") << int(MessageType::File) << QList<int>{Files};
        QTest::newRow("dapp card is not other") << int(MessageType::Dapp) << QList<int>{Dapp};
        QTest::newRow("voice") << int(MessageType::Voice) << QList<int>{Others};
        QTest::newRow("contact card") << int(MessageType::Contact) << QList<int>{Others};
        QTest::newRow("album") << int(MessageType::ImageAlbum) << QList<int>{Others};
        QTest::newRow("location") << int(MessageType::Location) << QList<int>{Others};
    }

    void categoryFilter()
    {
        QFETCH(int, messageType);
        QFETCH(QList<int>, categories);
        for (int category = 0; category < FavoritesFilter::kCategoryCount; ++category) {
            // All accepts each message type in the table. For the DApp row, All and Dapp must
            // match while Others must not, so a kind with its own category is not listed twice.
            const bool expected = category == FavoritesFilter::All || categories.contains(category);
            QVERIFY2(FavoritesFilter::matches(category, messageType) == expected,
                     qPrintable(QStringLiteral("category %1").arg(category)));
        }
        // kCategoryCount is one past the last category. An index out of range must match nothing,
        // and must not fall back to All.
        QVERIFY(!FavoritesFilter::matches(FavoritesFilter::kCategoryCount, messageType));
    }

    void headerCountFollowsCategory_data()
    {
        // Plain numbers are used instead of the enum names, so reordering the categories fails
        // here. They also form the chips' object names, as in "favorites-chip-2" for photos and
        // videos.
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("listed"); // newest first
        QTest::newRow("all") << 0 << QStringList{"s", "d", "f", "v", "p", "t"};
        QTest::newRow("text") << 1 << QStringList{"t"};
        QTest::newRow("photos and videos") << 2 << QStringList{"v", "p"};
        QTest::newRow("files") << 3 << QStringList{"f"};
        QTest::newRow("dapp") << 4 << QStringList{"d"};
        QTest::newRow("others") << 5 << QStringList{"s"};
    }

    void headerCountFollowsCategory()
    {
        QFETCH(int, category);
        QFETCH(QStringList, listed);
        Fixture fx;
        FavoritesPage page(&fx.store, me);
        page.resize(720, 640);
        page.show();
        auto *chip = page.findChild<FavoriteChip *>(QStringLiteral("favorites-chip-%1").arg(category));
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(page.category(), category);
        QVERIFY(chip->isSelected());
        QCOMPARE(fingerprints(page.shownItems()), listed);
        const QString count = QStringLiteral("Items: %1").arg(listed.size());
        QCOMPARE(page.findChild<AppLabel *>(QStringLiteral("favorites-count"))->plainText(), count);
        for (const QString &fp : listed)
            QVERIFY(page.card(fx.id(fp)));
        // Looking up the listed cards would not notice extra ones. Counting the card widgets does:
        // after choosing text exactly one may exist, so cards of the previous category must
        // already be gone, not just hidden.
        QCOMPARE(page.findChildren<FavoriteCard *>().size(), listed.size());
    }

    void sourceLine_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("expected");
        // Chat type 2 reads as a group and 0 as a chat. A missing part has to take its separator
        // along, so no stray dot is left at the end or in the middle.
        QTest::newRow("group, sender, time") << 2 << "Ann" << qint64(1700000000123)
                                             << "From group: Team · Ann · 2023-11-14 22:13";
        QTest::newRow("chat, no sender") << 0 << "" << qint64(1700000000123) << "From chat: Team · 2023-11-14 22:13";
        QTest::newRow("no time") << 0 << "Ann" << qint64(0) << "From chat: Team · Ann";
        // A negative time counts as missing, just like zero, instead of being printed as a date
        // before 1970.
        QTest::newRow("neither") << 2 << "" << qint64(-5) << "From group: Team";
    }

    void sourceLine()
    {
        QFETCH(int, chatType);
        QFETCH(QString, sender);
        QFETCH(qint64, time);
        QFETCH(QString, expected);
        ChatFavoriteItem item;
        item.chatType = chatType;
        item.conversationName = QStringLiteral("Team");
        item.senderName = sender;
        item.messageTime = time;
        QCOMPARE(FavoritesFilter::sourceLine(item), expected);
    }

    void rowShowsPreviewAndSource()
    {
        Fixture fx;
        FavoritesPage page(&fx.store, me);
        page.resize(720, 640);
        page.show();
        FavoriteCard *text = page.card(fx.id("t"));
        QVERIFY(text);
        QCOMPARE(text->preview(), QStringLiteral("hello there"));
        // Bob appears twice because the conversation name and the sender name are both shown, even
        // when they are equal.
        QCOMPARE(text->sourceLine(), QStringLiteral("From chat: Bob · Bob · 2023-11-14 22:13"));
        // The cursor tells the user what a click does: text keeps the arrow since it does not
        // open, while a picture gets the hand.
        QCOMPARE(text->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(page.card(fx.id("p"))->cursor().shape(), Qt::PointingHandCursor);
    }

    void emptyStates_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint"); // "" for none
        QTest::newRow("nothing kept") << false << 0 << "No favorites yet"
                                      << "Right-click a chat message and choose Add to Favorites";
        // Here the store holds one text and category 3 is files, so the store has items but the
        // list is empty. That case has its own title and no hint.
        QTest::newRow("empty category") << true << 3 << "Nothing in this category" << "";
    }

    void emptyStates()
    {
        QFETCH(bool, filled);
        QFETCH(int, category);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        Fixture fx(false);
        if (filled)
            fx.store.addFromMessage(message("t", MessageType::Text, "hi"), "u2", "Bob");
        FavoritesPage page(&fx.store, me);
        page.setCategory(category);
        page.resize(720, 640);
        page.show();
        auto *empty = page.findChild<EmptyState *>(QStringLiteral("favorites-empty"));
        QVERIFY(empty);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->titleLabel()->plainText(), title);
        // The hint label may be absent. A null QString compares equal to the "" in the table, so
        // both forms of "no hint" pass.
        QCOMPARE(empty->hintLabel() ? empty->hintLabel()->plainText() : QString(), hint);
        QCOMPARE(page.countText(), QStringLiteral("Items: 0"));

        // A favorite added meanwhile replaces the empty state.
        fx.store.addFromMessage(message("f", MessageType::File, "{\"fileName\":\"x\"}"), "u2", "Bob");
        QVERIFY(!page.findChild<EmptyState *>(QStringLiteral("favorites-empty")));
        QVERIFY(page.card(fx.id("f")));
    }

    // Right click, then the menu, then the confirmation: only a confirmed
    // removal changes the store.
    void removalNeedsConfirmation_data()
    {
        QTest::addColumn<QString>("step"); // what the user does
        QTest::addColumn<bool>("removed");
        QTest::newRow("menu dismissed") << "dismissMenu" << false;
        QTest::newRow("dialog cancelled") << "cancel" << false;
        QTest::newRow("dialog dismissed") << "dismissDialog" << false;
        QTest::newRow("confirmed") << "confirm" << true;
    }

    void removalNeedsConfirmation()
    {
        QFETCH(QString, step);
        QFETCH(bool, removed);
        Fixture fx;
        FavoritesPage page(&fx.store, me);
        page.resize(720, 640);
        page.show();
        FavoriteCard *card = page.card(fx.id("f"));
        QVERIFY(card);
        // The event is built and sent directly to the card, with the local point and its global
        // counterpart, so the real pointer position plays no part.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), card->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(card, &event);

        auto *menu = page.findChild<AppPopupMenu *>();
        QVERIFY(menu);
        QCOMPARE(menu->items().size(), 1);
        QCOMPARE(menu->items().first().label, QStringLiteral("Remove favorite"));
        QCOMPARE(fx.store.items().size(), 6); // nothing yet
        if (step == u"dismissMenu") {
            QTest::keyClick(menu->overlay(), Qt::Key_Escape);
        } else {
            menu->choose(0);
            AppConfirmDialog *dialog = nullptr;
            // The expression is evaluated again on each poll, so dialog ends up pointing at the
            // instance once it appears. Choosing the menu entry need not create it at once.
            QTRY_VERIFY((dialog = page.findChild<AppConfirmDialog *>()));
            // Choosing the entry only asks the question; all six favorites must still be there
            // while the dialog is open.
            QCOMPARE(fx.store.items().size(), 6);
            QCOMPARE(dialog->confirmButton()->objectName(), QStringLiteral("favorites-remove-confirm"));
            bool hasMessage = false;
            for (AppLabel *label : dialog->findChildren<AppLabel *>())
                hasMessage |= label->plainText()
                    == QStringLiteral("Remove this from Favorites? The original chat message will stay.");
            QVERIFY(hasMessage);
            if (step == u"cancel")
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            else if (step == u"dismissDialog")
                dialog->finish(std::nullopt);
            else
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!page.findChild<AppOverlay *>());
        // Lets queued work run before the store is checked. Otherwise a removal that arrives late
        // could slip past the rows that expect none.
        QCoreApplication::processEvents();
        const bool gone = !fingerprints(fx.store.items()).contains(QStringLiteral("f"));
        QCOMPARE(gone, removed);
        // The card is looked up again instead of using the earlier pointer, which may no longer be
        // valid after a removal. A null result means the page has no card for that id.
        QCOMPARE(page.card(fx.id("f")) == nullptr, removed);
        QCOMPARE(fx.store.items().size(), removed ? 5 : 6);
    }

    void picturesAndVideosOpen()
    {
        Fixture fx;
        FavoritesPage page(&fx.store, me);
        page.resize(720, 640);
        page.show();
        QList<ChatMessage> pictures;
        QStringList pictureUsers;
        QStringList videos;
        FavoritesPage::Openers openers;
        // The recorders take the place of the real viewers and must be set before the first click.
        // A failed QCOMPARE inside this lambda returns from the lambda alone, so nothing is
        // recorded and the size check after the click fails as well.
        openers.picture = [&](QWidget *context, ChatMessage m, QString uid, QString token) {
            QCOMPARE(context, &page);
            pictures << m;
            pictureUsers << uid + '/' + token;
        };
        openers.video = [&](QWidget *, QString url, QString title, QString kind, QString ext) {
            // Each opened video appends four strings in this order: address, title, kind,
            // extension. The checks below rely on these positions.
            videos << url << title << kind << ext;
        };
        page.setOpeners(openers);

        // Kinds that do not open: a click on their cards must reach neither callback.
        for (const char *fp : {"t", "f", "d", "s"})
            QTest::mouseClick(page.card(fx.id(fp)), Qt::LeftButton);
        QVERIFY(pictures.isEmpty());
        QVERIFY(videos.isEmpty());

        QTest::mouseClick(page.card(fx.id("p")), Qt::LeftButton);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().fingerprint, QStringLiteral("p"));
        QCOMPARE(pictures.first().msgType, int(MessageType::Image));
        QCOMPARE(pictures.first().content, QStringLiteral("{\"fileName\":\"a.jpg\"}"));
        QCOMPARE(pictureUsers, QStringList{"me/tok"});

        QTest::mouseClick(page.card(fx.id("v")), Qt::LeftButton);
        // The expected address is built by the same helper from the MD5 and name in the message
        // plus the user's uid. The test thus pins which values are passed on, not the form of the
        // address.
        QCOMPARE(videos, (QStringList{MediaUrlHelper::shortVideoDownloadUrl("abc", "clip.mp4", "me"), "clip.mp4",
                                      "videos", "mp4"}));

        // A video without a file name takes the generic title.
        ChatFavoriteItem nameless = page.card(fx.id("v"))->item();
        nameless.messageText = QStringLiteral("{\"fileMd5\":\"abc\"}");
        videos.clear();
        page.open(nameless);
        // Index 1 is the title, as the list was cleared before opening. value() gives an empty
        // string if nothing was recorded, so the comparison fails without an out of range access.
        QCOMPARE(videos.value(1), QStringLiteral("Short video"));
    }

    void windowOpenerShowsThePictureAlone()
    {
        // Declared before the host, so the window context outlives the host widget and a viewer
        // opened inside it.
        WindowContext window(QStringLiteral("main"), WindowKind::Main, {});
        QWidget host;
        host.resize(800, 600);
        host.show();
        ChatFavoriteItem item;
        item.fingerPrint = QStringLiteral("p");
        item.messageType = MessageType::Image;
        item.messageText = QStringLiteral("{\"fileName\":\"a.jpg\"}");
        // Runs the real opener on an item that was never stored, converted to a message first. The
        // viewer is expected as a child of the widget passed as context.
        FavoritesPage::windowOpeners(window).picture(&host, ChatFavoritesStore::toForwardMessage(item),
                                                     QStringLiteral("me"), QString());
        auto *viewer = host.findChild<ImageViewerPage *>();
        QVERIFY(viewer);
        // "1 / 1" shows that the viewer was given this picture alone, with no neighbours to page
        // through.
        QCOMPARE(viewer->counterText(), QStringLiteral("1 / 1"));
        viewer->closePage();
        // Closing may delete the viewer only after returning to the event loop, so the test polls
        // until it is gone.
        QTRY_VERIFY(!host.findChild<ImageViewerPage *>());
    }
};

QV_TEST_MAIN(TestFavoritesPage)

} // namespace tst_favorites_page

#include "tst_favorites_page.moc"
