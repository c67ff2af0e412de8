/*
 * Tests the shared materials of a group on three levels: parsing and plain rules, the paging
 * service against a fake server, and the page widget with an opener that records instead of
 * opening. A test registers the server's reply, calls openPage() and waits with the QTRY macros,
 * since loading is asynchronous; then it reads m_opened, m_located or the snack bar. Tabs are
 * addressed by index: 0 photos, 1 videos, 2 files, 3 app cards.
 */
#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_client.h"
#include "app/im/rest/rest_endpoints.h"
#include "app/social/groups/group_port.h"
#include "app/social/groups/group_share_rules.h"
#include "app/social/groups/group_share_service.h"
#include "app/social/groups/group_share_views.h"
#include "app/social/groups/group_shared_media_page.h"
#include "app/ui/app_button.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "fake_group_port.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoroTask>
#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_group_share {

namespace {


// The content goes in as a string: a plain name for photos, JSON text inside the JSON for other
// types, which is why callers dump their object first. Items share the fingerprint "fp" by
// default, so a test that removes or locates one has to give distinct values.
Json item(qint64 id, int type, const Json &content, const QString &fp = QStringLiteral("fp"))
{
    return Json{{"material_id", std::to_string(id)}, {"src_uid", "u2"}, {"msg_type", std::to_string(type)},
                {"msg_content", content}, {"msg_time2", "1700000000000"}, {"fingerprint", qv::json::utf8(fp)},
                {"nickname", "Bo"}};
}

// The fingerprint follows from the id, so file 9 is "fp9" in the removal tests. An empty md5 makes
// a file that cannot be opened.
Json fileItem(qint64 id, const QString &name, const QString &md5 = QStringLiteral("0123456789abcdef0123456789abcdef"))
{
    return item(id, 5, qv::json::dump(Json{{"fileName", qv::json::utf8(name)}, {"fileMd5", qv::json::utf8(md5)},
                                           {"fileLength", 2048}}), QStringLiteral("fp%1").arg(id));
}

// The payload is the bare array without a total, so the end of the paging has to be judged from
// the pages themselves.
FakeRestServer::Reply page(const Json &items)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(items));
}

// What the page asked the opener to do.
struct Opened
{
    QString what; // "images", "video", "dapp", "desktop"
    QString target;
    // Set for images alone; the other callbacks leave -1 and 0.
    int index = -1;
    int count = 0;
};

} // namespace

// The shared materials: the item records, the rules (sizes, names, the
// announcement's length in code points), paging with its failures, the item
// menu (opened from the menu key on an item), removal and the open rules
// through a fake opener.
class TstGroupShare : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void itemParse_data();
    void itemParse();
    void rules();
    void sharedPicturesTokenOnlyToTheImHost();
    void noticeLengthCountsCodePoints_data();
    void noticeLengthCountsCodePoints();
    void pagesByThirtyTwo();
    void pagingFailures();
    void removalAnswers();
    void menuAndRemoval();
    void openRules_data();
    void openRules();

private:
    GroupSharedMediaPage *openPage(bool owner, bool autoLoad = true);
    QString snack() const;

    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<FakeGroupPort> m_session;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child. It dangles once the window is deleted, so cleanup() sets it
    // to null.
    GroupSharedMediaPage *m_page = nullptr;
    QList<Opened> m_opened;
    QStringList m_located;
    // Read when the download is called, not when the page is built.
    bool m_downloadFails = false;
    // Lives as long as the test object, so the rows share it; a later download with the same kind
    // and extension overwrites the earlier file.
    QTemporaryDir m_dir;
};

void TstGroupShare::initTestCase()
{
    AppStrings::setLanguage(QStringLiteral("en"));
    // With animations off, finding and clicking dialogs and menus does not depend on how far a
    // transition has run.
    ThemeLook::setAnimationsEnabled(false);
}

void TstGroupShare::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_session = std::make_unique<FakeGroupPort>();
    m_session->rest.token = QStringLiteral("tok");
    m_window = std::make_unique<QWidget>();
    m_window->resize(700, 700);
    m_window->show();
    // QTest uses one object for all tests and rows, so what an earlier row opened would still be
    // listed and break the counts.
    m_opened.clear();
    m_located.clear();
    m_downloadFails = false;
}

void TstGroupShare::cleanup()
{
    // The window goes first and deletes the page with it, while the session and the server that
    // the page works with still exist.
    m_window.reset();
    m_page = nullptr;
    m_session.reset();
    m_rest.reset();
}

// Builds the page as a child of m_window and stores it in m_page. A second call would leave the
// first page in the window, so a test that needs another page runs cleanup() and init() in
// between.
GroupSharedMediaPage *TstGroupShare::openPage(bool owner, bool)
{
    GroupShareRequest request;
    request.gid = QStringLiteral("g1");
    request.groupName = QStringLiteral("Team");
    request.isOwner = owner;
    request.onLocateMessage = [this](const QString &fp) { m_located.append(fp); };
    GroupShareOpener opener;
    // value() gives a default message for an index out of range, so a wrong index fails the
    // comparison of the target instead of crashing the test.
    opener.openImages = [this](QWidget *, QList<ChatMessage> images, int index) {
        m_opened.append({QStringLiteral("images"), images.value(index).content, index, int(images.size())});
    };
    // The address comes last in the joined text: a row can then state title and extension, such as
    // "v.mp4|mp4", and match them as a prefix.
    opener.openVideo = [this](QWidget *, QString url, QString title, QString ext) {
        m_opened.append({QStringLiteral("video"), title + QLatin1Char('|') + ext + QLatin1Char('|') + url});
    };
    opener.openDapp = [this](QWidget *, DappInfo dapp) {
        m_opened.append({QStringLiteral("dapp"), dapp.name});
        return true;
    };
    // This coroutine never suspends. QCoro tasks start at once, so the file is written, or the
    // error set, before the call returns.
    opener.download = [this](QString url, QString ext, QString kind) -> QCoro::Task<MediaFileResult> {
        MediaFileResult r;
        if (m_downloadFails) {
            r.error = QStringLiteral("HTTP 404");
        } else {
            // The name is made of kind and extension, hence the "files-file.pdf" expected for a
            // document. The file is closed at the end of this block, before the result is handed
            // back.
            r.path = m_dir.filePath(kind + QStringLiteral("-file.") + ext);
            QFile f(r.path);
            f.open(QIODevice::WriteOnly);
            f.write(url.toUtf8());
        }
        co_return r;
    };
    // A local path is cut to its last part, since the temporary directory has another name in each
    // run. A remote address is kept whole.
    opener.openWithDesktop = [this](QUrl url) {
        m_opened.append({QStringLiteral("desktop"), url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName()
                                                                      : url.toString()});
        return true;
    };
    m_page = new GroupSharedMediaPage(*m_session, request, opener, m_window.get());
    m_page->setGeometry(0, 0, 640, 620);
    m_page->show();
    return m_page;
}

// Gives empty text while there is no snack bar, so that QTRY_COMPARE can poll it before one
// appears.
QString TstGroupShare::snack() const
{
    auto *bar = m_window->findChild<AppSnackBar *>();
    return bar ? bar->text() : QString();
}

void TstGroupShare::itemParse_data()
{
    QTest::addColumn<Json>("json");
    QTest::addColumn<qint64>("materialId");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileMd5");
    QTest::addColumn<qint64>("fileLength");
    QTest::addColumn<QString>("locateFp");
    // The length is given as the text "12", whereas fileItem() sends a number; the parser has to
    // accept both.
    const Json fileContent = qv::json::dump(Json{{"fileName", "a.pdf"}, {"fileMd5", "m"}, {"fileLength", "12"}});
    QTest::newRow("file") << Json{{"material_id", "17"}, {"msg_type", "5"}, {"msg_content", fileContent},
                                  {"fingerprint", " f "}} << qint64(17) << "a.pdf" << "m" << qint64(12) << "f";
    // Ids and types may be numbers as well as text. parent_fp is preferred to fingerprint for
    // locating the message, and the blanks around it are trimmed, which gives "p".
    QTest::newRow("photo: the content is the name")
        << Json{{"material_id", 3}, {"msg_type", 1}, {"msg_content", "p.jpg"}, {"parent_fp", " p "}, {"fingerprint", "f"}}
        << qint64(3) << "p.jpg" << "" << qint64(0) << "p";
    QTest::newRow("video") << Json{{"msg_type", "6"}, {"msg_content", qv::json::dump(Json{{"fileName", "v.mp4"}, {"fileMd5", "x"}})}}
                           << qint64(0) << "v.mp4" << "x" << qint64(0) << "";
    // Neither a broken id nor broken content rejects the item: the fields fall back to 0 and empty
    // text.
    QTest::newRow("not JSON") << Json{{"material_id", "x"}, {"msg_type", "5"}, {"msg_content", "{oops"}}
                              << qint64(0) << "" << "" << qint64(0) << "";
    // The content parses but is an array, so reading fields from it must be avoided just as for
    // broken text.
    QTest::newRow("JSON but no object") << Json{{"msg_type", "5"}, {"msg_content", "[1]"}} << qint64(0) << "" << ""
                                        << qint64(0) << "";
    // The content is the same as in the "file" row. The type decides whether it is read as a file.
    QTest::newRow("DApp card: no file") << Json{{"msg_type", "12"}, {"msg_content", fileContent}} << qint64(0) << ""
                                        << "" << qint64(0) << "";
    QTest::newRow("empty") << Json::object() << qint64(0) << "" << "" << qint64(0) << "";
}

void TstGroupShare::itemParse()
{
    QFETCH(Json, json);
    const GroupShareItem i = GroupShareItem::fromJson(json);
    QTEST(i.materialId, "materialId");
    QTEST(i.fileName, "fileName");
    QTEST(i.fileMd5, "fileMd5");
    QTEST(i.fileLength, "fileLength");
    QTEST(i.locateFp(), "locateFp");
}

void TstGroupShare::rules()
{
    using namespace GroupShareRules;
    QCOMPARE(formatSize(0), QString());
    QCOMPARE(formatSize(1023), QStringLiteral("1023 B"));
    QCOMPARE(formatSize(1536), QStringLiteral("1.5 KB"));
    // 3 * 1048576 / 2 is 1572864 bytes, exactly one and a half times 1024 * 1024. The line above
    // does the same for KB: 1536 / 1024 = 1.5.
    QCOMPARE(formatSize(3 * 1048576 / 2), QStringLiteral("1.5 MB"));
    QCOMPARE(formatTime(0), QString());
    // Only the length is compared, because the digits of a local time would differ between time
    // zones.
    QCOMPARE(formatTime(1700000000000).size(), 16);
    QVERIFY(isVideoName(QStringLiteral("Trip.MOV")));
    // A bare "mov" has no dot and so no extension; in the next line the final dot leaves an empty
    // one.
    QVERIFY(!isVideoName(QStringLiteral("mov")));
    QVERIFY(!isVideoName(QStringLiteral("a.mov.")));
    // Only the part after the last dot counts, in lower case.
    QCOMPARE(extensionOf(QStringLiteral("A.Tar.GZ")), QStringLiteral("gz"));
    // A new tab counts as loading until takePage() records an outcome. No value stands for a
    // failed page and leads to the error phase.
    Tab tab;
    QCOMPARE(phaseOf(tab), GroupShareTabPhase::loading);
    QVERIFY(!takePage(tab, std::nullopt));
    QCOMPARE(phaseOf(tab), GroupShareTabPhase::error);
    // Started afresh, so that the empty list is the first page again and not one that follows a
    // failure. An empty answer is a success with its own phase.
    tab = Tab{};
    takePage(tab, QList<GroupShareItem>{});
    QCOMPARE(phaseOf(tab), GroupShareTabPhase::empty);
}

// A shared item names the address of its picture: the login token goes with
// the request only when that address is on the IM web host. The photo tiles
// are shown against the IM host and a second host, and each host reports what
// it received.
void TstGroupShare::sharedPicturesTokenOnlyToTheImHost()
{
    const QUrl base(RestEndpoints::imWebBase());
    QVERIFY(base.isValid() && !base.host().isEmpty());
    const QString token = QStringLiteral("tok");
    // On the IM host the header carries the bare token, without a scheme word before it.
    QCOMPARE(GroupShareViews::imHostHeaders(base.resolved(QUrl(QStringLiteral("icons/a.png"))).toString(), token)
                 .value(QStringLiteral("Authorization")).toString(), token);
    QUrl otherPort = base;
    // port(80) gives 80 when the address names no port. The result differs from the base in the
    // port alone, and that is enough to withhold the token.
    otherPort.setPort(base.port(80) + 1);
    for (const QString &url : {QStringLiteral("https://collector.example/a.png"),
                               otherPort.resolved(QUrl(QStringLiteral("a.png"))).toString(), QStringLiteral("not a url")})
        QVERIFY2(GroupShareViews::imHostHeaders(url, token).isEmpty(), qPrintable(url));

    // Both servers are on this machine, so the test needs no outside network.
    FakeRestServer other;
    QVERIFY(other.listen());
    // The time makes the path new in each run. A picture cached under a known address could be
    // shown without the request that the test waits for.
    const QString path = QStringLiteral("/share/") + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".png");
    const QStringList urls{m_rest->origin() + path, other.origin() + path};
    // The image manager is shared by the whole process; unless fetching is allowed, the wait below
    // would see no request.
    AppImageCache::manager().setOffline(false);
    auto *grid = new GroupShareViews::MediaGrid(0, urls, false, token, {}, m_window.get());
    grid->resize(616, 200);
    grid->show();
    // Looks for this path alone, so other requests do not count. No value means that the request
    // has not arrived yet.
    const auto asked = [&path](const FakeRestServer &server) -> std::optional<FakeRestServer::Request> {
        for (const FakeRestServer::Request &r : server.requests())
            if (r.path == path)
                return r;
        return std::nullopt;
    };
    // The two tiles load independently, so the headers are compared once both requests are in.
    QTRY_VERIFY(asked(*m_rest) && asked(other));
    QCOMPARE(asked(*m_rest)->header("Authorization"), token.toUtf8());
    QVERIFY(!asked(other)->hasHeader("Authorization"));
}

void TstGroupShare::noticeLengthCountsCodePoints_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("long_");
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units, one code point
    QTest::newRow("72 characters") << QString(72, QLatin1Char('a')) << false;
    QTest::newRow("73 characters") << QString(73, QLatin1Char('a')) << true;
    // These are 144 UTF-16 units, so a limit applied to QString::size() would wrongly call the
    // notice long.
    QTest::newRow("72 emoji") << emoji.repeated(72) << false;
    QTest::newRow("73 emoji") << emoji.repeated(73) << true;
    // Three characters are enough when there is a line break: length is not the sole criterion.
    QTest::newRow("a line break") << QStringLiteral("a\nb") << true;
}

void TstGroupShare::noticeLengthCountsCodePoints()
{
    QFETCH(QString, notice);
    QTEST(GroupShareRules::noticeIsLong(notice), "long_");
    // The page shows "Expand" exactly then.
    GroupShareRequest request;
    request.gid = QStringLiteral("g1");
    request.notice = notice;
    // Built on the stack without a parent and with an empty opener, since the test opens nothing
    // and looks for the toggle alone.
    GroupSharedMediaPage page(*m_session, request, {});
    QTEST(page.part(QStringLiteral("share-notice-toggle")) != nullptr, "long_");
}

void TstGroupShare::pagesByThirtyTwo()
{
    Json first = Json::array();
    // The ids fall from 100 to 69. The last one, 100 - 31 = 69, is what the next request has to
    // send as before_id.
    for (int i = 0; i < 32; ++i)
        first.push_back(item(100 - i, 1, QStringLiteral("p%1.jpg").arg(i).toStdString()));
    m_rest->onEnvelope(1016, 25, 22, page(first));
    GroupShareService service(*m_session, QStringLiteral("g1"));
    service.ensureLoaded(0);
    QTRY_VERIFY(service.tab(0).loaded);
    QCOMPARE(service.tab(0).items.size(), 32);
    // The page came back as full as the count asked for, so more may follow.
    QVERIFY(service.tab(0).hasMore);
    const Json asked = m_rest->envelopes(1016, 25, 22).first().newDataJson().value();
    QCOMPARE(qv::json::dump(asked), std::string(R"({"gid":"g1","msg_type":1,"before_id":0,"count":32})"));
    // Loaded once: asking again sends nothing.
    service.ensureLoaded(0);
    // The next page asks before the last item and may be empty: paging ends.
    m_rest->onEnvelope(1016, 25, 22, page(Json::array()));
    service.loadMore(0);
    // Two requests in total also prove that the repeated ensureLoaded() sent none.
    QTRY_COMPARE(m_rest->envelopes(1016, 25, 22).size(), 2);
    QCOMPARE(qv::json::integer(m_rest->envelopes(1016, 25, 22).last().newDataJson().value(), {"before_id"}), 69);
    QTRY_VERIFY(!service.tab(0).hasMore);
    service.loadMore(0);
    // That a request does not come cannot be polled for, so the event loop gets 50 ms in which a
    // wrong one would show up.
    QTest::qWait(50);
    QCOMPARE(m_rest->envelopes(1016, 25, 22).size(), 2);
    // Each tab asks for its own type.
    service.ensureLoaded(2);
    QTRY_COMPARE(m_rest->envelopes(1016, 25, 22).size(), 3);
    QCOMPARE(qv::json::integer(m_rest->envelopes(1016, 25, 22).last().newDataJson().value(), {"msg_type"}), 5);
}

void TstGroupShare::pagingFailures()
{
    // The page: a failed first load shows the retry button, which loads again.
    m_rest->onEnvelope(1016, 25, 22, FakeRestServer::envelopeReply(false, "down"));
    // The page loads its first tab by itself, so the failing reply has to be registered before it
    // is built.
    openPage(false);
    QAbstractButton *retry = nullptr;
    // The button exists only after the failure has arrived. The lookup is repeated by QTRY_VERIFY
    // and its last result kept for the click.
    QTRY_VERIFY((retry = qobject_cast<QAbstractButton *>(m_page->part(QStringLiteral("share-retry-0")))) != nullptr);
    QCOMPARE(GroupShareRules::phaseOf(m_page->tab(0)), GroupShareTabPhase::error);
    Json full = Json::array();
    for (int i = 0; i < 32; ++i)
        full.push_back(item(100 - i, 1, "p.jpg"));
    m_rest->onEnvelope(1016, 25, 22, page(full));
    retry->click();
    QTRY_COMPARE(m_page->tab(0).items.size(), 32);
    // A failed further page is reported (not silently ended) and tried again later.
    m_rest->onEnvelope(1016, 25, 22, FakeRestServer::envelopeReply(false, "down"));
    // Goes through the page's own service, so the page receives the failure signal and turns it
    // into the snack bar text.
    m_page->service().loadMore(0);
    QTRY_COMPARE(snack(), QStringLiteral("Failed to load. Please try again."));
    QCOMPARE(m_page->tab(0).items.size(), 32);
    // The failure leaves the items and hasMore as they were, so a later loadMore() can ask for the
    // same page again.
    QVERIFY(m_page->tab(0).hasMore);
    QCOMPARE(GroupShareRules::phaseOf(m_page->tab(0)), GroupShareTabPhase::content);
    // The service alone: a failed further page is signalled, a failed first page is not (its phase shows it).
    GroupShareService service(*m_session, QStringLiteral("g1"));
    QSignalSpy failed(&service, &GroupShareService::pageFailed);
    service.ensureLoaded(1);
    QTRY_VERIFY(service.tab(1).loaded);
    // loaded means that the first attempt is over, not that it succeeded; failed tells how it
    // ended.
    QVERIFY(service.tab(1).failed);
    QCOMPARE(failed.size(), 0);
    // Signed out or without a group: no request, the error phase.
    const int asked = int(m_rest->envelopes(1016, 25, 22).size());
    m_session->signedIn = false;
    GroupShareService signedOut(*m_session, QStringLiteral("g1"));
    signedOut.ensureLoaded(0);
    // Signed in again before the next service is asked, so that the empty group id is the sole
    // reason why it sends nothing.
    m_session->signedIn = true;
    GroupShareService noGroup(*m_session, QString());
    noGroup.ensureLoaded(0);
    QVERIFY(signedOut.tab(0).loaded && signedOut.tab(0).failed);
    QVERIFY(noGroup.tab(0).loaded && noGroup.tab(0).failed);
    QTest::qWait(50);
    QCOMPARE(m_rest->envelopes(1016, 25, 22).size(), asked);
}

void TstGroupShare::removalAnswers()
{
    m_rest->onEnvelope(1016, 25, 22, page(Json::array({fileItem(9, "a.pdf"), fileItem(8, "b.pdf")})));
    GroupShareService service(*m_session, QStringLiteral("g1"));
    service.ensureLoaded(2);
    QTRY_COMPARE(service.tab(2).items.size(), 2);
    // Blocks until the answer is in, so each check sees the reply registered just before it.
    const auto removal = [&service](const char *fp) {
        return QCoro::waitFor(service.remove(QString::fromLatin1(fp)));
    };
    using Removal = GroupShareService::Removal;
    // Refusals keep the item.
    m_rest->onEnvelope(1016, 24, 29, FakeRestServer::envelopeReply(true, "2"));
    // Code "2" is the refusal for those who are not the owner. Any other refusal, such as "0", is
    // reported as refused, and an unsuccessful envelope as a network error.
    QCOMPARE(removal("fp9"), Removal::ownerOnly);
    m_rest->onEnvelope(1016, 24, 29, FakeRestServer::envelopeReply(true, "0"));
    QCOMPARE(removal("fp9"), Removal::refused);
    m_rest->onEnvelope(1016, 24, 29, FakeRestServer::envelopeReply(false, "down"));
    QCOMPARE(removal("fp9"), Removal::networkError);
    QCOMPARE(service.tab(2).items.size(), 2);
    // "1": the tab drops it.
    m_rest->onEnvelope(1016, 24, 29, FakeRestServer::envelopeReply(true, "1"));
    // Created after the refusals, so it counts the signal of the successful removal alone.
    QSignalSpy changed(&service, &GroupShareService::tabChanged);
    QCOMPARE(removal("fp9"), Removal::removed);
    // The three refused attempts were sent as well, so the request to look at is the last one.
    QCOMPARE(m_rest->envelopes(1016, 24, 29).last().newData, QStringLiteral(R"({"gid":"g1","source_fp":"fp9"})"));
    QCOMPARE(service.tab(2).items.size(), 1);
    QCOMPARE(service.tab(2).items[0].locateFp(), QStringLiteral("fp8"));
    QCOMPARE(changed.size(), 1);
    // The signal carries the index of the tab that changed.
    QCOMPARE(changed.first().first().toInt(), 2);
}

void TstGroupShare::menuAndRemoval()
{
    m_rest->onEnvelope(1016, 25, 22, page(Json::array({fileItem(9, "a.pdf"), fileItem(8, "b.pdf")})));
    m_rest->onEnvelope(1016, 24, 29, FakeRestServer::envelopeReply(true, "1"));
    openPage(true);
    QCOMPARE(m_page->menuKeys(), (QStringList{"goto", "remove"}));
    // Selecting the tab starts its loading, so the items have to be waited for before one is
    // removed.
    m_page->selectTab(2);
    QTRY_COMPARE(m_page->tab(2).items.size(), 2);
    // Asks for confirmation first; the removal goes on once the dialog's button is clicked.
    m_page->remove(2, 0);
    AppConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<AppConfirmDialog *>()) != nullptr);
    dialog->confirmButton()->click();
    QTRY_COMPARE(m_page->tab(2).items.size(), 1);
    QCOMPARE(m_rest->envelopes(1016, 24, 29).first().newData, QStringLiteral(R"({"gid":"g1","source_fp":"fp9"})"));
    QTRY_COMPARE(snack(), QStringLiteral("Removed from shared items"));
    // Refused: the item stays.
    m_rest->onEnvelope(1016, 24, 29, FakeRestServer::envelopeReply(true, "2"));
    // Index 0 now means the file with fp8, since fp9 has left the list.
    m_page->remove(2, 0);
    QTRY_VERIFY((dialog = m_window->findChild<AppConfirmDialog *>()) != nullptr);
    dialog->confirmButton()->click();
    QTRY_COMPARE(snack(), QStringLiteral("Only the group owner can do this"));
    QCOMPARE(m_page->tab(2).items.size(), 1);
    // "Jump to chat" closes the dialog and locates; without a fingerprint it cannot.
    QSignalSpy closing(m_page, &GroupSharedMediaPage::closeRequested);
    m_page->gotoMessage(m_page->tab(2).items[0]);
    QCOMPARE(m_located, QStringList{QStringLiteral("fp8")});
    QCOMPARE(closing.size(), 1);
    // A default item has no fingerprint to look for, so the user gets a message instead.
    m_page->gotoMessage(GroupShareItem{});
    QTRY_COMPARE(snack(), QStringLiteral("Could not find that message"));
    // The menu key on an item opens its menu, whose choice acts on that item.
    QWidget *row = m_page->part(QStringLiteral("share-item-2-0"));
    QVERIFY(row);
    // The event is sent straight to the row, so the test does not depend on focus or on the
    // platform turning a key into a menu event.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, row->rect().center());
    QApplication::sendEvent(row, &menuKey);
    AppPopupMenu *menu = nullptr;
    QTRY_VERIFY((menu = m_window->findChild<AppPopupMenu *>()) != nullptr);
    QCOMPARE(menu->items().size(), 2);
    // fp8 is in the list already from the direct call above; without clearing it the check below
    // would pass even if the menu did nothing.
    m_located.clear();
    // The first choice is "goto", in the order given by menuKeys().
    menu->choose(0);
    QTRY_COMPARE(m_located, QStringList{QStringLiteral("fp8")});
    // QTest calls these once per test function, so they are run by hand to get a new window for a
    // page whose user is not the owner. The new server has no replies registered; menuKeys() is
    // checked without them.
    cleanup();
    init();
    openPage(false);
    QCOMPARE(m_page->menuKeys(), QStringList{"goto"});
}

void TstGroupShare::openRules_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<Json>("items");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("downloadFails");
    // Empty when nothing may be opened; the row then expects snackText instead.
    QTest::addColumn<QString>("opened");
    // Compared as a prefix, so an empty target matches anything and a row may leave out the part
    // that varies.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("snackText");
    const Json photos = Json::array({item(3, 1, "a.jpg"), item(2, 1, "b.jpg"), item(1, 1, "c.jpg")});
    QTest::newRow("photo: viewer at its place") << 0 << photos << 1 << false << "images" << "b.jpg" << "";
    const Json videoContent = qv::json::dump(Json{{"fileName", "v.mp4"}, {"fileMd5", "abc"}});
    QTest::newRow("video") << 1 << Json::array({item(1, 6, videoContent)}) << 0 << false << "video" << "v.mp4|mp4" << "";
    QTest::newRow("video without MD5") << 1 << Json::array({item(1, 6, qv::json::dump(Json{{"fileName", "v.mp4"}}))})
                                       << 0 << false << "" << "" << "Invalid video";
    // The extension decides, not the tab: a file with a video name goes to the player, with its
    // extension in lower case.
    QTest::newRow("file named like a video") << 2 << Json::array({fileItem(1, "Trip.MOV")}) << 0 << false << "video"
                                             << "Trip.MOV|mov" << "";
    QTest::newRow("document opens") << 2 << Json::array({fileItem(1, "report.pdf")}) << 0 << false << "desktop"
                                    << "files-file.pdf" << "";
    // The folder's name differs in each run, so the target stays empty here; openRules() checks
    // this row by its tag.
    QTest::newRow("program shows its folder") << 2 << Json::array({fileItem(1, "setup.sh")}) << 0 << false
                                              << "desktop" << "" << "";
    QTest::newRow("file without MD5") << 2 << Json::array({fileItem(1, "a.pdf", "")}) << 0 << false << "" << ""
                                      << "Invalid file";
    // When the download fails, the remote address is handed to the desktop, so the prefix "http"
    // is enough to tell it from a file name.
    QTest::newRow("failed download: the address") << 2 << Json::array({fileItem(1, "a.pdf")}) << 0 << true
                                                   << "desktop" << "http" << "";
    const Json card = qv::json::dump(Json{{"kind", "quorvex_dapp_card_v1"}, {"id", "d1"}, {"name", "Swap"}});
    QTest::newRow("DApp card") << 3 << Json::array({item(1, 12, card)}) << 0 << false << "dapp" << "Swap" << "";
    // The type says card, but the kind inside the content is not one that can be opened.
    QTest::newRow("unknown card") << 3 << Json::array({item(1, 12, qv::json::dump(Json{{"kind", "other"}}))}) << 0
                                  << false << "" << "" << "Could not open this app";
}

void TstGroupShare::openRules()
{
    QFETCH(int, tab);
    QFETCH(Json, items);
    QFETCH(int, index);
    QFETCH(bool, downloadFails);
    QFETCH(QString, opened);
    QFETCH(QString, target);
    QFETCH(QString, snackText);
    m_rest->onEnvelope(1016, 25, 22, page(items));
    m_downloadFails = downloadFails;
    openPage(false);
    m_page->selectTab(tab);
    QTRY_COMPARE(m_page->tab(tab).items.size(), int(items.size()));
    m_page->openItem(tab, index);
    if (opened.isEmpty()) {
        // Waiting for the message first makes sure that the attempt is over before the list is
        // checked for being empty.
        QTRY_COMPARE(snack(), snackText);
        QVERIFY(m_opened.isEmpty());
        return;
    }
    QTRY_COMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].what, opened);
    QVERIFY2(m_opened[0].target.startsWith(target), qPrintable(m_opened[0].target));
    if (opened == QLatin1String("images")) {
        QCOMPARE(m_opened[0].index, index);
        QCOMPARE(m_opened[0].count, 3);
    }
    // The empty target above accepts any text, so this is the real check. The fake download would
    // be named "files-file.sh"; a name without a dot shows that its directory was opened.
    if (QTest::currentDataTag() == QByteArray("program shows its folder"))
        QVERIFY(!m_opened[0].target.contains(QLatin1Char('.'))); // the folder, not the file
}

QV_TEST_MAIN(TstGroupShare)

} // namespace tst_group_share

#include "tst_group_share.moc"
