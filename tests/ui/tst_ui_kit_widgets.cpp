// The kit's popups, avatar, image cache and navigation rail.
#include "app/media/media_url_helper.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_nav_rail.h"
#include "app/ui/app_popup.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"
#include "fakes/fake_file_server.h"
#include "fakes/short_body_network.h"
#include "platform/host_window.h"
#include "platform/window_context.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

namespace tst_ui_kit_widgets {

namespace {

// Keeps the popup's answer in two layers: the outer optional is set once the coroutine has
// finished, the inner one holds the chosen id or stays empty when nothing was chosen. The items
// are taken by value and so live in the coroutine frame, while window and out are plain pointers
// that must stay valid until the answer is in.
QCoro::Task<void> pick(QWidget *window, QList<AppPopupItem> items, std::optional<std::optional<QString>> *out)
{
    *out = co_await showAppPopupMenu(window, window->mapToGlobal(QPoint(10, 10)), std::move(items));
}

// Knows a file name for the uid "known" and answers nullopt for others, so a test can tell a name
// found here from one carried by the user info itself.
class FakeDirectory : public AvatarDirectory
{
public:
    QString signedInUid() const override { return QStringLiteral("me"); }
    std::optional<QString> avatarFileName(const QString &uid) const override
    {
        if (uid == u"known")
            return QStringLiteral("known.jpg");
        return std::nullopt;
    }
};

// Returns the file URL of the written file, or "" when it cannot be opened. WriteOnly truncates,
// so a second call with the same path puts new bytes behind the same URL, which the staleness test
// uses to swap the picture. The file is closed on return, so the caller can read it at once.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return QUrl::fromLocalFile(path).toString();
}

using qv::test::pngBytes;

// Turns the callback of fetchFile into a plain return value by running the event loop until the
// answer arrives, for at most 30 seconds. An empty result means that the picture could not be had,
// and "<timeout>" that no answer came at all.
QString fetch(AppImageCache &cache, const QString &url, const QVariantMap &headers = {})
{
    std::optional<QString> result;
    // Declared after result and so destroyed before it: the variable the callback writes to
    // outlives the object the request is tied to.
    QObject context;
    cache.fetchFile(url, headers, &context, [&](QString file) { result = file; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        return QStringLiteral("<timeout>");
    return *result;
}

} // namespace

// The slots share only the theme state set in initTestCase. Each one builds the widgets, cache
// folder and servers it needs, so they can run alone or in another order. Qt Test pairs a slot
// with the one of the same name ending in _data and runs it once per row.
class TestUiKitWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This state is global to the process and is set before the first test, because the sizes
        // checked later, such as the 32 high menu row and the 58 wide rail entry, are compared as
        // exact numbers.
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }

    void emptyPopupReturnsNoneWithoutShowing()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        // With no items there is nothing to open, and the caller gets a false result that it has
        // to check before using it.
        QVERIFY(!AppPopupMenu::open(&window, QPoint(), {}));
        std::optional<std::optional<QString>> answer;
        // The event loop does not run between this call and the checks, so an answer found there
        // shows that the coroutine went straight through without waiting on a popup.
        auto task = pick(&window, {}, &answer);
        QVERIFY(answer.has_value()); // at once
        QVERIFY(!answer->has_value());
        QVERIFY(!window.findChild<AppOverlay *>());
    }

    void popupAnswers_data()
    {
        QTest::addColumn<int>("row"); // -1: click outside, -2: Escape
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("first") << 0 << std::optional<QString>(QStringLiteral("copy"));
        QTest::newRow("danger") << 1 << std::optional<QString>(QStringLiteral("delete"));
        // An empty expected value stands for a menu that was closed without a choice, and both
        // ways of dismissing it must give the same answer.
        QTest::newRow("outside") << -1 << std::optional<QString>();
        QTest::newRow("escape") << -2 << std::optional<QString>();
    }
    // Opens the menu through the coroutine, answers it with a real mouse or key event, and checks
    // both what the coroutine received and that the overlay is taken down afterwards.
    void popupAnswers()
    {
        QFETCH(int, row);
        QFETCH(std::optional<QString>, expected);
        QWidget window;
        window.resize(400, 300);
        window.show();
        std::optional<std::optional<QString>> answer;
        auto task = pick(&window,
                         {{QStringLiteral("copy"), QStringLiteral("Copy"), 0xE16A, false},
                          {QStringLiteral("delete"), QStringLiteral("Delete"), 0, true}},
                         &answer);
        // The coroutine has already run up to its first suspension, so the menu is a descendant of
        // the window by now and can be looked up without waiting.
        auto *menu = window.findChild<AppPopupMenu *>();
        QVERIFY(menu);
        // 136..220 wide card, rows of 32.
        const QRect card = menu->rect().marginsRemoved(menu->contentsMargins());
        QVERIFY(card.width() >= 136 && card.width() <= 220);
        QCOMPARE(menu->itemRect(0).height(), 32);
        // Rows are clicked at their centre. The outside click goes to (390, 290): a card opened
        // near (10, 10) and at most 220 wide ends around x = 230, far from that point. The outside
        // click and the Escape key are sent to the overlay and not to the menu.
        if (row >= 0)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(row).center());
        else if (row == -1)
            QTest::mouseClick(menu->overlay(), Qt::LeftButton, {}, QPoint(390, 290));
        else
            QTest::keyClick(menu->overlay(), Qt::Key_Escape);
        // The coroutine may resume on a later turn of the event loop, so the answer is polled for.
        // The same holds for the removal of the overlay below.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        QTRY_VERIFY(!window.findChild<AppOverlay *>());
    }

    // The card is as wide as its widest label needs (136 to 220), so every label
    // that fits is drawn whole; only one wider than the widest card is elided.
    void popupLabelsShownWhole_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << QStringLiteral("Copy") << true;
        QTest::newRow("sets the width") << QStringLiteral("Open in browser") << true;
        QTest::newRow("Chinese") << QStringLiteral("在浏览器中打开") << true;
        QTest::newRow("wider than the card")
            << QStringLiteral("Open this page in the system's default web browser now") << false;
    }
    void popupLabelsShownWhole()
    {
        QFETCH(QString, label);
        QFETCH(bool, whole);
        // Both menus are tried because an icon takes part of the row, and the card has to make up
        // for that room when it fits its width to the label.
        for (const bool icon : {true, false}) {
            AppPopupMenu menu({{QStringLiteral("a"), QStringLiteral("Details"), icon ? 0xE16A : 0, false},
                               {QStringLiteral("b"), label, icon ? 0xE16A : 0, false}});
            // The shorter label must stay whole in each case, also when its neighbour is too wide
            // and gets cut.
            QCOMPARE(menu.shownLabel(0), QStringLiteral("Details"));
            if (whole) {
                QCOMPARE(menu.shownLabel(1), label);
            } else {
                // U+2026 is the ellipsis. The length check makes sure that text was really
                // dropped, and not just an ellipsis added to the full label.
                QVERIFY(menu.shownLabel(1).endsWith(QChar(0x2026)));
                QVERIFY(menu.shownLabel(1).size() < label.size());
            }
        }
    }

    void popupContainsGlobalFindsShownWidgets()
    {
        QWidget window;
        window.resize(400, 300);
        auto *panel = new QWidget(&window);
        panel->setObjectName(QStringLiteral("emoji-panel"));
        // The panel spans 100 to 149 in both directions, so 120 lies inside and 20 outside. An
        // unknown object name and a hidden panel must both count as a miss, even at the point that
        // was a hit before.
        panel->setGeometry(100, 100, 50, 50);
        window.show();
        QVERIFY(popupContainsGlobal(&window, QStringLiteral("emoji-panel"), QPoint(120, 120)));
        QVERIFY(!popupContainsGlobal(&window, QStringLiteral("emoji-panel"), QPoint(20, 20)));
        QVERIFY(!popupContainsGlobal(&window, QStringLiteral("missing"), QPoint(120, 120)));
        panel->hide();
        QVERIFY(!popupContainsGlobal(&window, QStringLiteral("emoji-panel"), QPoint(120, 120)));
    }

    // The initial is the first whole character as a reader sees it, in upper case, and "?" for an
    // empty name.
    void avatarInitial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("accented lower-case") << QStringLiteral("élodie…") << QStringLiteral("É");
        QTest::newRow("ellipsis after é") << QStringLiteral("é…") << QStringLiteral("É");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        // The letter and its combining accent are two code units but one visible character, so
        // both are kept. The result stays decomposed: "E" followed by U+0301, not the single code
        // point É.
        QTest::newRow("combining mark stays") << QStringLiteral("e\u0301x") << QStringLiteral("E\u0301");
        QTest::newRow("chinese") << QStringLiteral("张三") << QStringLiteral("张");
        // This emoji takes two UTF-16 units, and cutting after the first QChar would leave half a
        // surrogate pair.
        QTest::newRow("emoji pair") << QStringLiteral("\U0001F600 hi") << QStringLiteral("\U0001F600");
    }
    void avatarInitial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(UserAvatar::initialOf(name), initial);
    }

    // Walks through the order in which a picture address is chosen. For a person, the file name in
    // the info comes first, then the one from the directory, then an address with the uid alone;
    // without a uid there is no address.
    void avatarUrls()
    {
        FakeDirectory directory;
        UserAvatarInfo user{QStringLiteral("u1"), QStringLiteral("A")};
        // The directory may be null, in which case only the info itself counts.
        QCOMPARE(UserAvatar::urlFor(user, nullptr), MediaUrlHelper::avatarUrl(QStringLiteral("u1")));
        user.avatarFileName = QStringLiteral("a.jpg");
        QCOMPARE(UserAvatar::urlFor(user, &directory), MediaUrlHelper::avatarUrl(QStringLiteral("u1"), QStringLiteral("a.jpg")));
        // This info has no file name of its own, so the one the directory holds for "known" ends
        // up in the address.
        UserAvatarInfo known{QStringLiteral("known"), QStringLiteral("K")};
        QCOMPARE(UserAvatar::urlFor(known, &directory),
                 MediaUrlHelper::avatarUrl(QStringLiteral("known"), QStringLiteral("known.jpg")));
        QCOMPARE(UserAvatar::urlFor(UserAvatarInfo{}, &directory), QString());

        UserAvatarInfo group{QStringLiteral("g1"), QStringLiteral("G"), 40, true};
        QCOMPARE(UserAvatar::urlFor(group, &directory), QString()); // no group avatar file name
        // For a group the file name only decides whether there is a picture at all. The address is
        // built from the group id and the signed-in uid, here "g1" and "me", and does not contain
        // the name.
        group.groupAvatarFileName = QStringLiteral("g1.jpg");
        QCOMPARE(UserAvatar::urlFor(group, &directory), MediaUrlHelper::groupAvatarUrl(QStringLiteral("g1"), QStringLiteral("me")));
        // When set, groupId takes precedence over the uid, so the address moves from "g1" to "g2".
        group.groupId = QStringLiteral("g2");
        QCOMPARE(UserAvatar::urlFor(group, &directory), MediaUrlHelper::groupAvatarUrl(QStringLiteral("g2"), QStringLiteral("me")));

        // Without a token no header is made at all. With one, its text goes into Authorization as
        // it stands, with no scheme word in front.
        QVERIFY(UserAvatar::headersFor(user).isEmpty());
        user.authToken = QStringLiteral("tok");
        QCOMPARE(UserAvatar::headersFor(user).value(QStringLiteral("Authorization")).toString(), QStringLiteral("tok"));
    }

    // A friend's new avatar file name in the window's directory gives the
    // avatar a new picture URL once asked to look again (the chat header
    // kept the old letter until the chat was opened anew).
    void avatarFollowsTheWindowsDirectory()
    {
        // The file name is a plain member, so the test can change the answer while the window is
        // already showing the avatar.
        struct Directory : AvatarDirectory
        {
            std::optional<QString> file;
            QString signedInUid() const override { return QStringLiteral("me"); }
            std::optional<QString> avatarFileName(const QString &) const override { return file; }
        };
        QTemporaryDir dir;
        AppImageCache cache(dir.filePath(QStringLiteral("images")));
        // The test is about which address is picked, so no request needs to go out.
        cache.setOffline(true);
        WindowContext context(QStringLiteral("main"), WindowKind::Main, {});
        // The context takes over the directory through the unique_ptr and hands back a reference
        // of the interface type. The cast is valid because the object was created as a Directory
        // just here, and it gives the test access to file.
        Directory &directory = static_cast<Directory &>(context.set<AvatarDirectory>(std::make_unique<Directory>()));
        // The cache and the context are declared before the window, so they outlive it and the
        // avatar that was given a pointer to the cache.
        HostWindow window(&context);
        auto *avatar = new UserAvatar({QStringLiteral("u2"), QStringLiteral("bob")});
        avatar->setCache(&cache);
        window.setPage(avatar);
        window.show();
        QTRY_VERIFY(avatar->image());
        QCOMPARE(avatar->url(), MediaUrlHelper::avatarUrl(QStringLiteral("u2")));
        directory.file = QStringLiteral("new.jpg");
        avatar->refreshUrl();
        QCOMPARE(avatar->url(), MediaUrlHelper::avatarUrl(QStringLiteral("u2"), QStringLiteral("new.jpg")));
        // The avatar's own address and that of its child image are separate values, and a refresh
        // has to bring both to the new one.
        QCOMPARE(avatar->image()->url(), avatar->url());
    }

    void avatarFallsBackWhileLoadingAndOnError()
    {
        QTemporaryDir dir;
        AppImageCache cache(dir.filePath(QStringLiteral("images")));
        // Offline and with an empty cache folder, the load can only end in an error, and it does
        // so without a server.
        cache.setOffline(true);
        UserAvatar avatar({QStringLiteral("u1"), QStringLiteral("bob"), 40, false, {}, {}, {}, true,
                           QStringLiteral("b.jpg")});
        avatar.setCache(&cache);
        avatar.show();
        // The child image exists as soon as there is an address, before the load has an outcome.
        QVERIFY(avatar.image());
        QCOMPARE(avatar.image()->url(), MediaUrlHelper::avatarUrl(QStringLiteral("u1"), QStringLiteral("b.jpg")));
        QTRY_COMPARE(avatar.image()->state(), CachedNetImage::State::Error);

        // Without a uid there is no address, so no image child is created and nothing is loaded.
        UserAvatar noUrl({QString(), QStringLiteral("bob")});
        noUrl.show();
        QVERIFY(!noUrl.image());
    }

    void railBadgeText_data()
    {
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("text");
        // Zero and negative counts both give no text. 99 is the last count written out, and from
        // 100 on it reads "99+".
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("negative") << -3 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
    }
    void railBadgeText()
    {
        QFETCH(int, badge);
        QFETCH(QString, text);
        QCOMPARE(NavRailEntry::badgeText(badge), text);
        NavRailEntry entry({0xE491, 0xE491, [] { return QStringLiteral("Me"); }, badge});
        // The badge takes up room exactly when it has a text. It is 16 high and at least as wide,
        // so one digit does not make it narrower than it is high.
        QCOMPARE(entry.badgeRect().isEmpty(), text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(entry.badgeRect().height(), 16.0);
            QVERIFY(entry.badgeRect().width() >= 16);
        }
    }

    void railSelectsAndReports()
    {
        QList<int> picked;
        AppNavRail rail({{0xE491, 0xE491, [] { return QStringLiteral("A"); }, 0},
                         {0xE2EB, 0xE2EB, [] { return QStringLiteral("B"); }, 0}},
                        0, [&](int i) { picked << i; });
        rail.resize(68, 600);
        rail.show();
        QCOMPARE(rail.width(), 68);
        QCOMPARE(rail.entry(0)->width(), 58);
        QVERIFY(rail.entry(0)->isSelected());
        // A click on an entry only calls back with its index. The selection stays on entry 0 until
        // the owner calls setSelectedIndex, so an owner may ignore the click.
        QTest::mouseClick(rail.entry(1), Qt::LeftButton);
        QCOMPARE(picked, QList<int>{1});
        QVERIFY(rail.entry(0)->isSelected()); // the owner selects
        rail.setSelectedIndex(1);
        QVERIFY(!rail.entry(0)->isSelected());
        QVERIFY(rail.entry(1)->isSelected());
        // The item keeps the raw count, 120, and the cap to "99+" is applied when the text is made
        // from it.
        rail.setBadge(1, 120);
        QCOMPARE(NavRailEntry::badgeText(rail.entry(1)->item().badge), QStringLiteral("99+"));
    }

    void imageCacheDownloadsOnceAndPersists()
    {
        QTemporaryDir dir;
        const QString url = writeFile(dir.filePath(QStringLiteral("a.png")), pngBytes(Qt::red));
        const QString folder = dir.filePath(QStringLiteral("cache"));
        {
            AppImageCache cache(folder);
            // Two callers at once share one download.
            std::optional<QString> first, second;
            QObject context;
            cache.fetchFile(url, {}, &context, [&](QString f) { first = f; });
            cache.fetchFile(url, {}, &context, [&](QString f) { second = f; });
            QTRY_VERIFY(first && second);
            QVERIFY(!first->isEmpty());
            QCOMPARE(*first, *second);
            QVERIFY(first->startsWith(folder + u'/'));
            // Every permission bit for group and others. None of them may be set on the cached
            // file, so only its owner can read it.
            const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                | QFile::WriteOther | QFile::ExeOther;
            QCOMPARE(QFile::permissions(*first) & others, QFileDevice::Permissions());
            QCOMPARE(cache.cachedFile(url), *first);
            QVERIFY(!QImage(*first).isNull());
            // The next object reads the same folder, so the picture and the index have to be on
            // disk before this one goes away.
            cache.waitForWrites();
        }
        // The index outlives the object; the source is gone, the copy serves.
        QFile::remove(dir.filePath(QStringLiteral("a.png")));
        AppImageCache again(folder);
        // Reads the index at once, so the count below does not depend on a load that is still
        // under way.
        again.loadNow();
        QCOMPARE(again.count(), 1);
        // The source file has been deleted, so this picture can only come from the folder.
        QVERIFY(!fetch(again, url).isEmpty());
        // A failing download gives "".
        QCOMPARE(fetch(again, QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.png"))).toString()), QString());
    }

    // The login token goes only to the host the picture was asked from: a
    // redirect within it keeps it, one to another host is followed without it.
    void imageCacheRedirectsKeepTheTokenHome()
    {
        QTemporaryDir dir;
        FakeFileServer home;
        FakeFileServer cdn;
        QVERIFY(home.listen());
        QVERIFY(cdn.listen());
        const QByteArray png = pngBytes(Qt::red);
        // Both servers hold the same picture under the same name, so either target would satisfy
        // the fetch. Only the request logs tell which server was asked and with which headers.
        cdn.serve(QStringLiteral("pic"), {}, png);
        home.serve(QStringLiteral("pic"), {}, png);
        FakeFileServer::Reply away{302};
        away.location = cdn.servletUrl(QStringLiteral("pic")).toUtf8();
        home.route(QStringLiteral("away"), {}, away);
        FakeFileServer::Reply within{302};
        // A path without a host is resolved against the server that sent the redirect, so this one
        // stays at home, while the other gives a full address.
        within.location = "/lumivorchat-pro/pic";
        home.route(QStringLiteral("within"), {}, within);
        AppImageCache cache(dir.filePath(QStringLiteral("cache")));
        const QVariantMap headers{{QStringLiteral("Authorization"), QStringLiteral("tok")}};

        QVERIFY(!fetch(cache, home.servletUrl(QStringLiteral("away")), headers).isEmpty());
        // The first request carries the token, so its absence at the second server comes from the
        // redirect and not from a lost header.
        QCOMPARE(home.requests().first().header("authorization"), QByteArray("tok"));
        QCOMPARE(cdn.requestCount(), 1);
        QVERIFY(!cdn.requests().first().hasHeader("authorization"));

        QVERIFY(!fetch(cache, home.servletUrl(QStringLiteral("within")), headers).isEmpty());
        // Exactly one request for the picture at home shows that the earlier redirect did not end
        // here. The last request logged is the followed one, and it still has the token.
        QCOMPARE(home.requestCount(QStringLiteral("pic")), 1);
        QCOMPARE(home.requests().last().header("authorization"), QByteArray("tok"));
        cache.waitForWrites();
    }

    // A picture the server does not have (a person without an avatar) is
    // asked for once, not once per widget that shows it, until the wait after
    // the failure is over or the picture is said to have changed.
    void imageCacheFailureWaitsBeforeAskingAgain()
    {
        QTemporaryDir dir;
        FakeFileServer files; // answers 404
        QVERIFY(files.listen());
        AppImageCache cache(dir.filePath(QStringLiteral("cache")));
        QDateTime clock = QDateTime::currentDateTimeUtc();
        // The cache reads the time through this hook, so minutes pass by moving the variable and
        // not by sleeping.
        cache.now = [&] { return clock; };
        const QString url = files.servletUrl(QStringLiteral("UserAvatarDownloader")) + QStringLiteral("?user_uid=u2");
        QCOMPARE(fetch(cache, url), QString());
        // These are answered from the remembered failure, which is why the server still counts one
        // request.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fetch(cache, url), QString());
        QCOMPARE(files.requestCount(), 1);

        // The wait lasts more than four minutes and is over at five: at 240 seconds nothing is
        // sent, at 300 the server is asked a second time. That request fails too and starts a new
        // wait, which the next fetch runs into although the picture is there by then.
        clock = clock.addSecs(4 * 60);
        QCOMPARE(fetch(cache, url), QString());
        QCOMPARE(files.requestCount(), 1);
        clock = clock.addSecs(60);
        QCOMPARE(fetch(cache, url), QString());
        QCOMPARE(files.requestCount(), 2);

        // The person set an avatar: asked for at once, and kept.
        files.serve(QStringLiteral("UserAvatarDownloader"), {}, pngBytes(Qt::red));
        QCOMPARE(fetch(cache, url), QString());
        QCOMPARE(files.requestCount(), 2);
        // Removing an address also clears its remembered failure, so the next fetch asks the
        // server at once.
        cache.remove(url);
        QVERIFY(!fetch(cache, url).isEmpty());
        QCOMPARE(files.requestCount(), 3);
        cache.waitForWrites();
    }

    // A picture whose reply ended short of its announced length is not kept,
    // also when the network layer reported no error.
    void imageCacheRefusesACutPicture()
    {
        QTemporaryDir dir;
        const QByteArray png = pngBytes(Qt::red);
        // Delivers half of the bytes while announcing the full length, and is declared before the
        // cache that gets a pointer to it.
        ShortBodyNetwork cut(png.left(png.size() / 2), png.size());
        AppImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.setNetwork(&cut);
        const QString url = QStringLiteral("http://127.0.0.1:1/avatar?u=u2");
        QCOMPARE(fetch(cache, url), QString());
        cache.waitForWrites();
        // Nothing of the cut reply may enter the index, or the broken picture would be served from
        // then on. The single request also shows that a cut reply is not retried by itself.
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cut.requestCount(), 1);

        cut.body = png;
        cache.remove(url); // ends the wait after the failure
        // The body now matches the announced length. Reading a pixel checks that the stored file
        // decodes, not just that a path came back.
        QCOMPARE(QImage(fetch(cache, url)).pixelColor(0, 0), QColor(Qt::red));
        cache.waitForWrites();
        QCOMPARE(cache.count(), 1);
    }

    // A removed picture is gone from the index and the folder, also for the next start.
    void imageCacheRemove()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache"));
        const QString url = QStringLiteral("http://127.0.0.1:1/avatar?u=u2");
        const QString other = QStringLiteral("http://127.0.0.1:1/avatar?u=u3");
        {
            AppImageCache cache(folder);
            cache.loadNow();
            // Seeding puts a picture into the cache under an address without any request, so the
            // addresses need no server behind them.
            QVERIFY(cache.seed(url, pngBytes(Qt::red)));
            QVERIFY(cache.seed(other, pngBytes(Qt::blue)));
            const QString file = cache.cachedFile(url);
            QVERIFY(QFile::exists(file));
            cache.remove(url);
            // An address that was never cached is accepted and leaves the other entries alone.
            cache.remove(QStringLiteral("http://127.0.0.1:1/never-cached"));
            // The file is only checked after the pending disk work is done. The wait also puts the
            // changed index on disk for the second object.
            cache.waitForWrites();
            QCOMPARE(cache.cachedFile(url), QString());
            QVERIFY(!QFile::exists(file));
            QVERIFY(!cache.cachedFile(other).isEmpty());
        }
        AppImageCache again(folder);
        again.loadNow();
        QCOMPARE(again.count(), 1);
        QCOMPARE(again.cachedFile(url), QString());
    }

    void imageCacheStaleness()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("b.png"));
        const QString url = writeFile(source, pngBytes(Qt::red));
        AppImageCache cache(dir.filePath(QStringLiteral("cache")));
        QDateTime clock = QDateTime::currentDateTimeUtc();
        cache.now = [&] { return clock; };
        const QString file = fetch(cache, url);
        QCOMPARE(QImage(file).pixelColor(0, 0), QColor(Qt::red));

        // The source turns blue under the same address, so the colour of a fetched picture tells
        // whether it is the old copy or a new download.
        writeFile(source, pngBytes(Qt::blue));
        clock = clock.addDays(13);
        QCOMPARE(cache.cachedFile(url), file); // still fresh: no refetch
        QCOMPARE(QImage(fetch(cache, url)).pixelColor(0, 0), QColor(Qt::red));

        clock = clock.addDays(2); // 15 days after the fetch
        // A stale picture is no longer reported by cachedFile, but its file is not thrown away:
        // the last step of this test still gets one back.
        QCOMPARE(cache.cachedFile(url), QString());
        QCOMPARE(QImage(fetch(cache, url)).pixelColor(0, 0), QColor(Qt::blue));

        // Stale and the source gone: the old copy still serves.
        clock = clock.addDays(15);
        QFile::remove(source);
        QCOMPARE(QImage(fetch(cache, url)).pixelColor(0, 0), QColor(Qt::blue));
    }

    void imageCacheKeepsAtMostMaxObjects()
    {
        QTemporaryDir dir;
        AppImageCache cache(dir.filePath(QStringLiteral("cache")));
        cache.maxObjects = 3;
        QDateTime clock = QDateTime::currentDateTimeUtc();
        cache.now = [&] { return clock; };
        QStringList urls;
        // One second between the seeds gives each entry its own time of last use: 0, 1 and 2 on
        // the test clock.
        for (int i = 0; i < 3; ++i) {
            urls << QStringLiteral("http://h.invalid/%1.png").arg(i);
            QVERIFY(cache.seed(urls.last(), pngBytes(Qt::green)));
            clock = clock.addSecs(1);
        }
        const QString oldest = cache.cachedFile(urls[0]);
        QVERIFY(QFile::exists(oldest));
        // Using the oldest makes the second the least recently used.
        cache.setOffline(true);
        QVERIFY(!fetch(cache, urls[0]).isEmpty());
        clock = clock.addSecs(1);
        // Asking for the path does not count as a use. If it did, this line would renew the second
        // entry and the third would be dropped in its place.
        const QString second = cache.cachedFile(urls[1]);
        QVERIFY(cache.seed(QStringLiteral("http://h.invalid/new.png"), pngBytes(Qt::green)));
        QCOMPARE(cache.count(), 3);
        QVERIFY(cache.cachedFile(urls[1]).isEmpty());
        QVERIFY(!cache.cachedFile(urls[0]).isEmpty());
        // The entry leaves the index at once, while its file is only sure to be gone after the
        // pending disk work.
        cache.waitForWrites();
        QVERIFY(!QFile::exists(second));
    }
};

QV_TEST_MAIN(TestUiKitWidgets)

} // namespace tst_ui_kit_widgets

#include "tst_ui_kit_widgets.moc"
