/*
 * Checks the chat composer from two sides. The mention rules are plain functions and run from data
 * tables; the other tests put a real composer over a signed-in session whose REST and IM servers
 * are the harness's. There, init() builds the session and a temporary folder of its own, open()
 * shows the composer for one conversation, and the test then types keys or swaps in its own file
 * picker or recorder. Results are read from the packets the IM server kept, the composer's
 * signals, the stored drafts and the files staged on disk. Sending is asynchronous, so most
 * outcomes are polled for.
 */
#include "im/session_harness.h"

#include "app/chat/chat_page/chat_composer.h"
#include "app/chat/chat_page/composer_mentions.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/image_album.h"
#include "app/ui/app_button.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "platform/log.h"
#include "platform/user_folders.h"
#include "testutil/file_mode.h"
#include "testutil/png_bytes.h"
#include "testutil/temporary_folder.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <unistd.h>

namespace tst_chat_composer {

namespace {

// Without `inGroup` the member has no group nickname at all, which is not the same as an empty
// one.
GroupMemberInfo member(const QString &uid, const QString &nick, const std::optional<QString> &inGroup = {})
{
    GroupMemberInfo m;
    m.userUid = uid;
    m.nickname = nick;
    m.nicknameInGroup = inGroup;
    return m;
}

using qv::test::pngBytes;

// A picker that answers at once. The list is taken by value so that the coroutine holds its own
// copy, whatever becomes of the caller's.
QCoro::Task<QList<PickedFile>> picked(QList<PickedFile> files)
{
    co_return files;
}

// Pictures that exist only as bytes, with an empty path, named p0.png, p1.png and so on. They
// share the same content, so tests can count them but not tell them apart by their pixels.
QCoro::Task<QList<PickedFile>> pickedImages(int count)
{
    QList<PickedFile> files;
    const QByteArray bytes = pngBytes(Qt::blue);
    for (int i = 0; i < count; ++i)
        files.append({QStringLiteral("p%1.png").arg(i), QString(), bytes});
    co_return files;
}

Conversation conversation(int alarmType, const QString &id, const QString &title)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = title;
    return c;
}

// The packet holds its body as JSON inside a string, so it is parsed a second time to reach "m". A
// body that does not parse gives an empty string. For an album, the text returned is itself the
// JSON that ImageAlbum::tryParse reads.
QString sentText(const Json &packet)
{
    const auto body = qv::json::parseObject(qv::json::qstr(packet.value("dataContent", std::string())));
    return body ? qv::json::text(*body, {"m"}) : QString();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of a data
// table. It takes as tests only private slots that return void and have no parameters, which is
// why helpers such as source() and stagedNames() can stand among the slots without being run.
class TestChatComposer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SessionHarness> h;
    // The temporary folder (TMPDIR) while a test runs: what the composer
    // stages goes to its folder of this user there.
    std::unique_ptr<qv::test::OwnTemporaryFolder> tmp;
    std::unique_ptr<QWidget> host;
    // A child of `host`, which deletes it. It is null until open() and again after cleanup().
    ChatComposer *composer = nullptr;

    SessionServices &s() { return h->mainSession(); }

    void signIn()
    {
        QVERIFY(h->restoreSignedInUser());
        // With both delays at zero, the tests do not have to sit through them on each send.
        s().messages().createdPauseMs = 0;
        s().messages().uploadOverlayMinMs = 0;
        // The folder where sent pictures are kept lies in the harness's directory, apart from the
        // staging folder. A test can therefore tell a message's own picture from the staged copy.
        s().messages().outgoingImageFolder = h->dir.filePath(QStringLiteral("sent"));
        QDir().mkpath(s().messages().outgoingImageFolder);
    }

    // The composer of `c`, shown in a window (the session's active conversation).
    void open(const Conversation &c)
    {
        // The session learns the active conversation before the composer is built on it. Any alarm
        // type other than Group is opened as a single chat.
        s().conversations().setActiveConversation(c.dataId, c.alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single);
        // Opening again in the same test replaces the window, and the earlier composer is deleted
        // with it.
        host = std::make_unique<QWidget>();
        host->resize(720, 600);
        composer = new ChatComposer(s(), host.get());
        composer->setGeometry(0, 400, 720, 200);
        composer->setConversation(c);
        host->show();
        QApplication::setActiveWindow(host.get());
        composer->field()->setFocus();
    }

    QString snackText() const
    {
        // Several bars may have been shown; the last in the window's child order is read. An empty
        // string means there is none.
        const auto bars = host->findChildren<AppSnackBar *>();
        return bars.isEmpty() ? QString() : bars.last()->text();
    }

    // Sets the server's answer to the member request. It is called before open(), so that the
    // answer is in place whenever the composer asks.
    void answerMembers(const Json &list) { h->rest->onEnvelope(1016, 25, 9, FakeRestServer::envelopeReply(true, list)); }

private slots:
    void initTestCase()
    {
        // Some tests compare against literal English texts such as "Kept the first 99", so the
        // language must not follow the machine's.
        AppStrings::setLanguage(QStringLiteral("en"));
        ThemeLook::setAnimationsEnabled(false);
    }

    // --- mention rules -------------------------------------------------------------

    void mentionFilter_data()
    {
        // False passes no list at all, meaning the members are still loading, which differs from a
        // loaded group without members.
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("uids");
        QTest::newRow("empty query: everyone, then all") << true << "" << QStringList{"0", "u2", "u3", "u40"};
        QTest::newRow("name, any case, trimmed") << true << " ALI " << QStringList{"u2"};
        QTest::newRow("nickname in group wins") << true << "boss" << QStringList{"u3"};
        QTest::newRow("uid") << true << "u4" << QStringList{"u40"};
        // "0" is searched for inside the uids: it is the whole uid of the everyone row and the
        // last digit of "u40", while "u2" and "u3" lack it.
        QTest::newRow("uid 0 matches everyone and uids with 0") << true << "0" << QStringList{"0", "u40"};
        QTest::newRow("everyone by name") << true << "every" << QStringList{"0"};
        QTest::newRow("no match") << true << "zzz" << QStringList{};
        QTest::newRow("loading: only everyone") << false << "" << QStringList{"0"};
        // While loading, the query still applies to the everyone row: "ali" is not in "Everyone",
        // so nothing is left to insert.
        QTest::newRow("loading, no match") << false << "ali" << QStringList{};
    }
    void mentionFilter()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, query);
        QFETCH(QStringList, uids);
        // Carol is the only one with a group nickname, which lets the "boss" row show that this
        // name is searched. The expected uids follow the order of this list.
        const QList<GroupMemberInfo> members{member("u2", "Alice"), member("u3", "Carol", QStringLiteral("Boss")),
                                             member("u40", "Dan")};
        const auto rows = ComposerMentions::filter(loaded ? std::optional(members) : std::nullopt, query,
                                                   QStringLiteral("Everyone"));
        QStringList got;
        for (const AtMemberRow &row : rows)
            got << row.uid;
        QCOMPARE(got, uids);
    }

    void collectedUids_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("uids");
        // The text names Bob first, yet u2 comes first in the result, since the order is that of
        // the blocks.
        QTest::newRow("both kept, block order") << "@Bob hi @Alice " << QStringList{"u2", "u3"};
        QTest::newRow("one deleted") << "hi @Alice " << QStringList{"u2"};
        QTest::newRow("one edited") << "@Alic hi @Bob " << QStringList{"u3"};
        // A block's text includes its closing blank, so "@Alice" at the very end is not the block
        // "@Alice ".
        QTest::newRow("typed by hand without the blank") << "@Alice" << QStringList{};
        QTest::newRow("none left") << "hello" << QStringList{};
    }
    void collectedUids()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, uids);
        // Alice is in the list twice, as after being mentioned twice, but her uid is expected
        // once.
        const QList<AtBlock> blocks{{"u2", "@Alice "}, {"u3", "@Bob "}, {"u2", "@Alice "}};
        QCOMPARE(ComposerMentions::collectAtUids(blocks, text), uids);
    }

    void panelKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("highlight");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("newHighlight"); // -1: unchanged
        QTest::addColumn<int>("insert");       // -1: nothing inserted
        QTest::newRow("down") << int(Qt::Key_Down) << 3 << 0 << true << 1 << -1;
        QTest::newRow("down wraps") << int(Qt::Key_Down) << 3 << 2 << true << 0 << -1;
        QTest::newRow("up from the first goes to the last") << int(Qt::Key_Up) << 3 << 0 << true << 2 << -1;
        QTest::newRow("arrows on an empty list") << int(Qt::Key_Up) << 0 << 0 << true << -1 << -1;
        QTest::newRow("enter inserts the highlighted") << int(Qt::Key_Return) << 3 << 1 << true << -1 << 1;
        // A highlight of 5 is past the end of a list of 2, as can happen when the list shrinks
        // while typing; the last row, 1, is inserted.
        QTest::newRow("numpad enter, highlight clamped") << int(Qt::Key_Enter) << 2 << 5 << true << -1 << 1;
        // Handled although nothing is inserted: if the key went on to the field, Enter would send
        // the half-typed mention.
        QTest::newRow("enter with no match is swallowed") << int(Qt::Key_Return) << 0 << 0 << true << -1 << -1;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 3 << 1 << true << -1 << -1;
        QTest::newRow("a letter is the field's") << int(Qt::Key_A) << 3 << 1 << false << -1 << -1;
    }
    void panelKeys()
    {
        QFETCH(int, key);
        QFETCH(int, count);
        QFETCH(int, highlight);
        QFETCH(bool, handled);
        QFETCH(int, newHighlight);
        QFETCH(int, insert);
        const auto r = ComposerMentions::onKey(key, count, highlight);
        QCOMPARE(r.handled, handled);
        // Row numbers start at 0, so -1 can stand for "no value" in the table without clashing
        // with a row.
        QCOMPARE(r.highlight.value_or(-1), newHighlight);
        QCOMPARE(r.insertRow.value_or(-1), insert);
        // Only Escape asks for closing. After Enter has inserted a row the panel closes too, but
        // that is not reported here; mentionsInGroup checks it.
        QCOMPARE(r.close, key == Qt::Key_Escape);
    }

    // --- the composer over the session ---------------------------------------------

    // A file of `mode` in the harness's folder.
    QString source(const QString &name, const QByteArray &bytes, QFile::Permissions mode)
    {
        const QString path = h->dir.filePath(name);
        QFile file(path);
        // A short write or a mode that cannot be set gives an empty path, which callers check
        // before they use it. The file closes on return, so its bytes are on disk before a picker
        // names it.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.setPermissions(mode))
            return {};
        return path;
    }

    // Records each message as the composer makes it (once), and the modes of
    // the files staged in `folder()` at that moment, by whole path.
    void recordMade(QList<ChatMessage> &made, QMap<QString, int> &stagedModes, std::function<QString()> folder)
    {
        // The lists are captured by reference and must stay alive for as long as the composer may
        // emit. The folder is a function because a test may learn its name only once the first
        // send has made it.
        connect(composer, &ChatComposer::outgoingUpserted, composer, [&made, &stagedModes, folder](const ChatMessage &m) {
            // The same message is announced again as its state changes. Its fingerprint stays the
            // same, so only the first announcement is recorded.
            for (const ChatMessage &seen : std::as_const(made))
                if (seen.fingerprint == m.fingerprint)
                    return;
            made << m;
            const QDir in(folder());
            for (const QString &name : in.entryList(QDir::Files | QDir::Hidden | QDir::System))
                stagedModes.insert(in.filePath(name), qv::test::fileMode(in.filePath(name)));
        });
    }

    QStringList stagedNames() const
    {
        // A staging folder that does not exist yet reads as empty, so an empty list means only
        // that no copies lie there.
        return QDir(qv::sentFilesFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    void init()
    {
        // The harness starts before the temporary folder is made, so nothing it creates while
        // starting lies in that folder. stagedCopiesArePrivate relies on this when it lists the
        // folder's whole content.
        h = std::make_unique<SessionHarness>();
        QVERIFY(h->start());
        signIn();
        tmp = std::make_unique<qv::test::OwnTemporaryFolder>();
        QVERIFY(tmp->isValid());
    }
    void cleanup()
    {
        // The order matters: the window takes the composer with it while the session it uses still
        // lives, then the session ends, and the temporary folder goes last, when nothing can be
        // staging into it any more.
        host.reset();
        composer = nullptr;
        h.reset();
        tmp.reset();
    }

    // Typing saves the draft once, 400 ms after the last change; a switch
    // saves the pending text at once; a restored draft is not saved again.
    void draftDebounceAndFlush()
    {
        const Conversation bob = conversation(AlarmType::Single, "u2", "Bob");
        open(bob);
        QCOMPARE(composer->draftDelayMs, 400);
        // Keys 200 ms apart on a longer delay, which a loaded machine's pauses
        // between the two keys do not reach; the save is timed from the last key.
        composer->draftDelayMs = 1500;
        QElapsedTimer sinceLastKey;
        QList<qint64> savedAfter;
        // Each save notes the time since the last key, which gives both the number of saves and
        // how long they waited.
        const QMetaObject::Connection saves = connect(&s().conversations(), &ConversationService::draftsChanged,
                                                      composer, [&] { savedAfter << sinceLastKey.elapsed(); });
        // The composer lives until cleanup(), longer than the locals the lambda refers to. Being
        // declared after them, the guard disconnects before they are gone.
        const auto unhook = qScopeGuard([saves] { disconnect(saves); });
        QTest::keyClicks(composer->field(), QStringLiteral("he"));
        QVERIFY(composer->draftPending());
        QTest::qWait(200);
        // The clock starts before the key that starts the timer, so it never
        // reads less than the timer waited, however slow the machine.
        sinceLastKey.start();
        QTest::keyClicks(composer->field(), QStringLiteral("y"));
        QTRY_COMPARE_WITH_TIMEOUT(s().conversations().draftFor(bob.alarmType, bob.dataId), std::optional<QString>("hey"),
                                  30000);
        // Once, the delay after the last change (a coarse timer may be 5 % early).
        QCOMPARE(savedAfter.size(), 1);
        // The bound is 1425 ms. Had the third key not restarted the timer, the save would come
        // 1500 ms after the earlier keys, about 1300 ms after the last one, and fail here.
        QVERIFY2(savedAfter.first() >= 1500 * 95 / 100, qPrintable(QString::number(savedAfter.first())));
        composer->draftDelayMs = 400;

        QTest::keyClicks(composer->field(), QStringLiteral(" you"));
        const Conversation carol = conversation(AlarmType::Single, "u3", "Carol");
        // The switch comes well within the 400 ms, so the draft read below can only be there
        // because the switch itself saved it.
        composer->setConversation(carol);
        QVERIFY(!composer->draftPending());
        QCOMPARE(s().conversations().draftFor(bob.alarmType, bob.dataId), std::optional<QString>("hey you"));

        composer->setConversation(bob);
        composer->restoreDraft();
        QCOMPARE(composer->text(), QStringLiteral("hey you"));
        // Restoring changes the field's text just as typing does, but must not start the timer.
        QVERIFY(!composer->draftPending());
    }

    // "@" in a group opens the panel with the members (without me); arrows,
    // Enter and the collected uids; a deleted mention is not sent.
    void mentionsInGroup()
    {
        answerMembers(Json::array({Json{{"user_uid", "u1"}, {"nickname", "Me"}},
                                   Json{{"user_uid", "u2"}, {"nickname", "Alice"}},
                                   Json{{"user_uid", "u3"}, {"nickname", "Bob"}}}));
        open(conversation(AlarmType::Group, "g1", "Team"));
        QTest::keyClicks(composer->field(), QStringLiteral("hi @"));
        QVERIFY(composer->panels().mentionOpen());
        // The panel opens before the server has answered. Until then only the everyone row can be
        // listed.
        QTRY_VERIFY(!composer->panels().membersLoading());
        QStringList uids;
        for (const AtMemberRow &row : composer->panels().filteredMembers())
            uids << row.uid;
        // "0" is the everyone row. "u1", the signed-in user, was in the server's answer and is
        // left out.
        QCOMPARE(uids, (QStringList{"0", "u2", "u3"}));

        QTest::keyClick(composer->field(), Qt::Key_Up);
        // The highlight starts on row 0, so Up wraps to row 2, which is Bob.
        QCOMPARE(composer->panels().mentionHighlight(), 2);
        QTest::keyClick(composer->field(), Qt::Key_Return);
        QVERIFY(!composer->panels().mentionOpen());
        // The mention takes the place of the "@" that opened the panel and ends in a blank.
        QCOMPARE(composer->text(), QStringLiteral("hi @Bob "));

        QTest::keyClicks(composer->field(), QStringLiteral("@ali"));
        QCOMPARE(composer->panels().mentionQuery(), QStringLiteral("ali"));
        // Enter before the members are loaded would find no row for "ali" and be swallowed.
        QTRY_VERIFY(!composer->panels().membersLoading());
        QTest::keyClick(composer->field(), Qt::Key_Enter);
        QCOMPARE(composer->text(), QStringLiteral("hi @Bob @Alice "));

        QTest::keyClicks(composer->field(), QStringLiteral("@zz"));
        QVERIFY(composer->panels().filteredMembers().isEmpty());
        QTest::keyClick(composer->field(), Qt::Key_Return); // swallowed: nothing sent
        QVERIFY(composer->panels().mentionOpen());
        QTest::keyClick(composer->field(), Qt::Key_Escape);
        QVERIFY(!composer->panels().mentionOpen());
        // Three Enters so far, and none of them may have sent a message: two inserted a mention
        // and one was swallowed.
        QCOMPARE(h->im->keptCountOfType(2), 0);

        // Bob's mention is edited away before sending.
        composer->field()->setPlainText(QStringLiteral("hi @Bo @Alice @zz"));
        // With the panel closed, Enter goes back to sending.
        QTest::keyClick(composer->field(), Qt::Key_Return);
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        const auto body = qv::json::parseObject(
            qv::json::qstr(h->im->keptPacketsOfType(2).first().value("dataContent", std::string())));
        QVERIFY(body);
        QCOMPARE(qv::json::text(*body, {"m"}), QStringLiteral("hi @Bo @Alice @zz"));
        // Of the inserted blocks "@Bob " and "@Alice ", only the second is still in the text: "@Bo
        // " has lost its last letter. The typed "@zz" never became a block, so it travels as plain
        // text.
        QCOMPARE(QString::fromStdString(qv::json::dump((*body)["at"])), QStringLiteral(R"(["u2"])"));
        // The blocks go with the message, or the next one could carry mentions from this one.
        QVERIFY(composer->panels().atBlocks().isEmpty());
    }

    void noMentionPanelInFriendChat()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        QTest::keyClicks(composer->field(), QStringLiteral("@"));
        QVERIFY(!composer->panels().mentionOpen());
    }

    // Enter sends (the chat packet reaches the IM server), Shift+Enter is a
    // newline, and Enter while the input method composes a word is the input
    // method's.
    void enterSendsShiftEnterAndComposing()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        QList<ChatMessage> appended;
        connect(composer, &ChatComposer::messageAppended, this, [&](const ChatMessage &m) { appended << m; });
        ComposerTextEdit *field = composer->field();
        QTest::keyClicks(field, QStringLiteral("line 1"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("line 2"));
        QCOMPARE(composer->text(), QStringLiteral("line 1\nline 2"));

        // A preedit of "ni" with nothing committed: the word is shown in the field but is not yet
        // part of its text.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QApplication::sendEvent(field, &composing);
        QVERIFY(field->composing());
        QTest::keyClick(field, Qt::Key_Return);
        // A wrongly sent packet would take a moment to reach the server, so a count of zero read
        // at once would prove nothing.
        QTest::qWait(50);
        QCOMPARE(h->im->keptCountOfType(2), 0);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("!"));
        QApplication::sendEvent(field, &commit);
        QVERIFY(!field->composing());

        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        QCOMPARE(sentText(h->im->keptPacketsOfType(2).first()), QStringLiteral("line 1\nline 2!"));
        QTRY_COMPARE(appended.size(), 1);
        QVERIFY(composer->text().isEmpty());
        // Sending removes the draft altogether, so no value is expected rather than an empty one.
        QCOMPARE(s().conversations().draftFor(AlarmType::Single, QStringLiteral("u2")), std::nullopt);
    }

    // A picked emoji shows as the emoji; the draft, the sent text and a pasted
    // code carry codes, and a restored draft shows the emoji again.
    void emojiShownCodesKept()
    {
        const Conversation bob = conversation(AlarmType::Single, "u2", "Bob");
        open(bob);
        ComposerTextEdit *field = composer->field();
        const QString joy = QString::fromUtf16(u"😂");
        composer->panels().insertEmoji(QStringLiteral("[/笑哭]"));
        QTest::keyClicks(field, QStringLiteral(" ok "));
        QMimeData pasted;
        pasted.setText(QStringLiteral("[/OK]"));
        // Pasting turns a known code into its emoji, just as the emoji panel does.
        composer->handlePaste(&pasted);
        // toPlainText() is what the user sees, while text() below gives the same content with the
        // codes put back. Anything stored or sent must come from text().
        QCOMPARE(field->toPlainText(), joy + QStringLiteral(" ok ") + QString::fromUtf16(u"👌"));
        QCOMPARE(composer->text(), QStringLiteral("[/笑哭] ok [/OK]"));
        // Saves without waiting for the draft timer.
        composer->flushDraft();
        QCOMPARE(s().conversations().draftFor(bob.alarmType, bob.dataId), std::optional<QString>("[/笑哭] ok [/OK]"));

        // Going through another conversation empties the field, so what appears for Bob afterwards
        // comes from the stored draft and not from text left standing.
        composer->setConversation(conversation(AlarmType::Single, "u3", "Carol"));
        composer->restoreDraft();
        QVERIFY(field->toPlainText().isEmpty());
        composer->setConversation(bob);
        composer->restoreDraft();
        QCOMPARE(field->toPlainText(), joy + QStringLiteral(" ok ") + QString::fromUtf16(u"👌"));

        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        QCOMPARE(sentText(h->im->keptPacketsOfType(2).first()), QStringLiteral("[/笑哭] ok [/OK]"));
    }

    // The field holds at most 2000 UTF-16 units, the unit of the session's
    // check; what goes beyond is cut from the inserted text, never in the
    // middle of a character.
    void fieldLimit()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        ComposerTextEdit *field = composer->field();
        field->setPlainText(QString(1998, QLatin1Char('a')));
        field->moveCursor(QTextCursor::Start);
        // 1998 + 3 is 2001, one unit too many. The inserted text gives way and not what was there:
        // "xy" goes in and "z" is dropped.
        field->insertPlainText(QStringLiteral("xyz"));
        QCOMPARE(composer->text().size(), 2000);
        QVERIFY(composer->text().startsWith(QStringLiteral("xya")));
        field->setPlainText(QString(1999, QLatin1Char('a')));
        field->moveCursor(QTextCursor::End);
        // One unit is free but this emoji is a pair of two. Keeping half of it would leave a
        // broken character, so nothing is inserted.
        field->insertPlainText(QStringLiteral("\U0001F600"));
        QCOMPARE(composer->text(), QString(1999, QLatin1Char('a')));
        // An emoji counts as the code it is sent as: 1996 + "[/笑哭]" (5 units) is too long.
        field->setPlainText(QString(1996, QLatin1Char('a')));
        field->moveCursor(QTextCursor::End);
        composer->panels().insertEmoji(QStringLiteral("[/笑哭]"));
        // Counted as shown, the emoji would fit, at 1998 units; counted as its code it comes to
        // 2001, so it is refused whole.
        QCOMPARE(composer->text(), QString(1996, QLatin1Char('a')));
    }

    // 120 picked images: the first 99 are kept, the merge question comes, and
    // the album carries 99 pictures.
    void manyPickedImagesKeep99()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        // The picker stands in for the file dialog. True asks for pictures and false for files, as
        // in pickAndSend().
        composer->attachments().pickFiles = [](bool) { return pickedImages(120); };
        QList<ChatMessage> upserted;
        connect(composer, &ChatComposer::outgoingUpserted, this, [&](const ChatMessage &m) { upserted << m; });
        composer->attachments().pickAndSend(true);
        QWidget *dialog = nullptr;
        // Picking ends asynchronously, so the dialog is polled for, and the pointer is set by the
        // check itself.
        QTRY_VERIFY((dialog = host->findChild<QWidget *>(QStringLiteral("image-merge-dialog"))));
        QCOMPARE(snackText(), QStringLiteral("Kept the first 99"));
        dialog->findChild<AppButton *>(QStringLiteral("image-merge-send"))->click();
        QTRY_VERIFY(!upserted.isEmpty());
        QCOMPARE(upserted.first().msgType, int(MessageType::ImageAlbum));
        // An album's localPath holds a list of paths, one for each picture kept: 99 of the 120.
        QCOMPARE(ImageAlbum::localPathsOf(upserted.first().localPath).size(), 99);
        // The packet goes out only after the 99 pictures have been dealt with, hence the longer
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(h->im->keptCountOfType(2) == 1, 30000);
        QCOMPARE(ImageAlbum::tryParse(sentText(h->im->keptPacketsOfType(2).first()))->items.size(), 99);
        // The album keeps its pictures in the profile: the staged ones are gone.
        QTRY_COMPARE(stagedNames(), QStringList());
    }

    // Two images go as two picture messages, without a question.
    void twoImagesTwoSends()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        composer->attachments().pickFiles = [](bool) { return pickedImages(2); };
        composer->attachments().pickAndSend(true);
        QTRY_COMPARE(h->im->keptCountOfType(2), 2);
        // Looked for only after both messages are out: by then a question would have been asked.
        QVERIFY(!host->findChild<QWidget *>(QStringLiteral("image-merge-dialog")));
        for (const Json &packet : h->im->keptPacketsOfType(2)) {
            const auto body = qv::json::parseObject(qv::json::qstr(packet.value("dataContent", std::string())));
            QCOMPARE(qv::json::integer(*body, {"ty"}), int(MessageType::Image));
        }
        QTRY_COMPARE(stagedNames(), QStringList());
    }

    // What the user sends is staged in the user's own folder of the temporary
    // folder (0700), each copy 0600 whatever its source's mode. A picture's
    // copy goes once its message keeps one of its own in the profile; a file's
    // stays, as its message names it (retry, open, save and forward read it).
    void stagedCopiesArePrivate()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        const QString folder = qv::sentFilesFolder();
        QCOMPARE(composer->attachments().tempFolder, folder);
        // The temporary folder may be reached through a link, so its path is resolved before
        // comparing.
        QCOMPARE(QFileInfo(folder).path(), QDir(tmp->path()).canonicalPath());
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // That makes 0644 against 0600 for `secret`. A copy that simply took over its source's
        // mode would fail for the two files made with this one.
        const QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
        const QString secret = source(QStringLiteral("secret.txt"), "only mine", ownerOnly);
        // This local hides the member function open(), which therefore has to be called above it.
        const QString open = source(QStringLiteral("open.txt"), "anyone's", everyone);
        const QString picture = source(QStringLiteral("picture.png"), pngBytes(Qt::blue), everyone);
        QVERIFY(!secret.isEmpty() && !open.isEmpty() && !picture.isEmpty());

        QList<ChatMessage> made;
        QMap<QString, int> stagedModes;
        recordMade(made, stagedModes, [folder] { return folder; });
        const QList<std::pair<QString, bool>> sends{{secret, false}, {open, false}, {picture, true}};
        for (const auto &send : sends) {
            const QString path = send.first;
            composer->attachments().pickFiles = [path](bool) {
                // A path and no bytes, the other form a picked file can take; pickedImages() gives
                // bytes and no path.
                return picked({{QFileInfo(path).fileName(), path, std::nullopt}});
            };
            const qsizetype before = made.size();
            composer->attachments().pickAndSend(send.second);
            // Each message is awaited before the next send, so `made` keeps the order of `sends`:
            // the two files at 0 and 1, the picture at 2.
            QTRY_COMPARE(made.size(), before + 1);
        }

        for (int i = 0; i < 2; ++i) {
            const QString staged = made[i].localPath.value_or(QString());
            QCOMPARE(QFileInfo(staged).path(), folder);
            QVERIFY(QFileInfo(staged).fileName().startsWith(QStringLiteral("chat_file_")));
            QCOMPARE(qv::test::fileMode(staged), 0600);
            QFile copy(staged);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), i == 0 ? QByteArray("only mine") : QByteArray("anyone's"));
        }
        QCOMPARE(made[2].msgType, int(MessageType::Image));
        // The picture's message names its own copy in the profile, never the staged one, which is
        // why the staged one can be deleted.
        QCOMPARE(QFileInfo(made[2].localPath.value_or(QString())).path(), s().messages().outgoingImageFolder);
        QStringList pictures;
        for (auto it = stagedModes.cbegin(); it != stagedModes.cend(); ++it) {
            QCOMPARE(it.value(), 0600);
            // The picked picture was a .png, but its staged copy is looked for as a .jpg. The
            // modes were recorded when each message was made, so the copy is listed even though it
            // is soon gone.
            if (it.key().endsWith(QStringLiteral(".jpg")))
                pictures << QFileInfo(it.key()).fileName();
        }
        QCOMPARE(pictures.size(), 1);
        QTRY_VERIFY(!stagedNames().contains(pictures.first()));
        // The copies of the two text files remain.
        QCOMPARE(stagedNames().size(), 2);

        const QFileInfo info(folder);
        // isDir() follows links, so a link to a folder has to be ruled out separately.
        QVERIFY(info.isDir() && !info.isSymLink());
        QCOMPARE(info.ownerId(), ::getuid());
        QCOMPARE(qv::test::fileMode(folder), 0700);
        // Nothing else of the client's lies in the temporary folder itself.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{info.fileName()});
        // Waits for the sends to finish, so that cleanup() does not take the session away in the
        // middle of one.
        QTRY_COMPARE(h->im->keptCountOfType(2), 3);
    }

    // The folders drawn beside the usual one in its place.
    QStringList standIns() const
    {
        // A folder drawn in place of the usual one has its name plus "-" and an ending that is not
        // known beforehand, so it is found by pattern.
        return QDir(tmp->path()).entryList({QFileInfo(qv::sentFilesFolder()).fileName() + QStringLiteral("-*")},
                                           QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // The usual staging folder taken first by another account (a link to a
    // folder of its own, a folder it owns and lets anyone write to) or left
    // open by the user: nothing is written into it or where it leads, its mode
    // stays, and the sends go on from a folder drawn beside it that only the
    // user can enter, the same for the whole run and named once in the log. A
    // file's message names its copy's whole path.
    void heldFolderDoesNotStopTheSends_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("image");
        QTest::newRow("a link, file") << "link" << false;
        QTest::newRow("a link, picture") << "link" << true;
        QTest::newRow("another user's, file") << "foreign" << false;
        QTest::newRow("another user's, picture") << "foreign" << true;
        QTest::newRow("own at 0755, file") << "0755" << false;
        QTest::newRow("own at 0755, picture") << "0755" << true;
    }
    void heldFolderDoesNotStopTheSends()
    {
        QFETCH(QString, kind);
        QFETCH(bool, image);
        const QString folder = qv::sentFilesFolder();
        const QString elsewhere = h->dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The folder is put in place before the first send, so the composer meets it the first
        // time it stages a copy.
        if (kind == u"link") {
            QVERIFY(QFile::link(elsewhere, folder));
        } else {
            QVERIFY(QDir().mkdir(folder));
            // The mode is set by chmod because one given to mkdir would be narrowed by the umask.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), kind == u"foreign" ? 0777 : 0755) == 0);
            // Without root, the rows for another user's folder are skipped rather than failed.
            if (kind == u"foreign" && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                QSKIP("only root can give the folder to another user");
        }
        QStringList logged;
        qv::log::setSink([&logged](const QString &line) { logged << line; });
        // The sink refers to `logged`. The guard is declared later, so it removes the sink before
        // the list is destroyed.
        const auto restoreLog = qScopeGuard([] { qv::log::setSink(nullptr); });

        open(conversation(AlarmType::Single, "u2", "Bob"));
        const QString path = image ? source(QStringLiteral("picture.png"), pngBytes(Qt::blue), QFile::ReadOwner | QFile::WriteOwner)
                                   : source(QStringLiteral("note.txt"), "note", QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!path.isEmpty());
        composer->attachments().pickFiles = [path](bool) {
            return picked({{QFileInfo(path).fileName(), path, std::nullopt}});
        };
        QList<ChatMessage> made;
        QMap<QString, int> stagedThen;
        // Looked up again for each message, because the folder beside the usual one is drawn only
        // when the first send needs it.
        recordMade(made, stagedThen, [this] { return QDir(tmp->path()).filePath(standIns().value(0)); });
        // Two sends, to show that the second one uses the folder drawn for the first and does not
        // log it again.
        for (int send = 1; send <= 2; ++send) {
            composer->attachments().pickAndSend(image);
            QTRY_COMPARE(made.size(), send);
            QTRY_COMPARE(h->im->keptCountOfType(2), send);
        }

        const QStringList drawn = standIns();
        QCOMPARE(drawn.size(), 1);
        const QString copies = QDir(tmp->path()).filePath(drawn.first());
        QCOMPARE(qv::test::fileMode(copies), 0700);
        QCOMPARE(QFileInfo(copies).ownerId(), ::getuid());
        QVERIFY(!QFileInfo(copies).isSymLink());
        // Without this, the loop below would pass even if no staged copy had been seen.
        QVERIFY(!stagedThen.isEmpty());
        for (auto it = stagedThen.cbegin(); it != stagedThen.cend(); ++it)
            QCOMPARE(it.value(), 0600);
        // Picture copies vanish once their messages have their own, perhaps a little after the
        // packet, hence the polling. File copies stay, since the messages name them.
        if (image) {
            QTRY_VERIFY(QDir(copies).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        } else {
            for (const ChatMessage &m : std::as_const(made)) {
                const QString staged = m.localPath.value_or(QString());
                QCOMPARE(QFileInfo(staged).path(), copies);
                QFile copy(staged);
                QVERIFY(copy.open(QIODevice::ReadOnly));
                QCOMPARE(copy.readAll(), QByteArray("note"));
            }
        }

        // What another account holds is left as it was, and nothing reached it.
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        if (kind == u"link") {
            QCOMPARE(QFileInfo(folder).symLinkTarget(), elsewhere);
        } else {
            // 65534 is the account the folder was given to. In the 0755 case the folder must still
            // belong to the user.
            QCOMPARE(QFileInfo(folder).ownerId(), kind == u"foreign" ? 65534u : ::getuid());
            QCOMPARE(qv::test::fileMode(folder), kind == u"foreign" ? 0777 : 0755);
            QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        const QStringList passedOver = logged.filter(QStringLiteral("passed over ") + folder);
        // One line for two sends: the choice is made once and then kept.
        QCOMPARE(passedOver.size(), 1);
        QVERIFY2(passedOver.first().contains(copies), qPrintable(passedOver.first()));
        if (kind == u"0755")
            QVERIFY2(passedOver.first().contains(QStringLiteral("mode 0755, not 0700 (this user's own folder: it may be removed)")),
                     qPrintable(passedOver.first()));
    }

    // A send refused before its message exists (a file over the limit or
    // empty, a picture that is none) leaves no staged copy behind.
    void refusedSendLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a file over 25 MiB") << "large" << "session.fileSizeInvalid";
        QTest::newRow("an empty file") << "empty" << "session.fileSizeInvalid";
        QTest::newRow("pictures that are none") << "nopicture" << "session.imageUnreadable";
    }
    void refusedSendLeavesNoCopy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        open(conversation(AlarmType::Single, "u2", "Bob"));
        // Two pictures given as bytes that no image reader accepts, and too few to bring up the
        // merge question.
        if (kind == u"nopicture") {
            composer->attachments().pickFiles = [](bool) {
                return picked({{QStringLiteral("a.png"), QString(), QByteArray("not a picture")},
                               {QStringLiteral("b.png"), QString(), QByteArray("nor this")}});
            };
        } else {
            // 25 MiB is 26,214,400 bytes, so this file is over the limit by a single byte. The
            // "empty" row writes none at all.
            const QString path = source(QStringLiteral("big.bin"), kind == u"large" ? QByteArray(26'214'401, 'x') : QByteArray(),
                                        QFile::ReadOwner | QFile::WriteOwner);
            QVERIFY(!path.isEmpty());
            composer->attachments().pickFiles = [path](bool) {
                return picked({{QFileInfo(path).fileName(), path, std::nullopt}});
            };
        }
        QList<ChatMessage> upserted;
        connect(composer, &ChatComposer::outgoingUpserted, this, [&](const ChatMessage &m) { upserted << m; });
        composer->attachments().pickAndSend(kind == u"nopicture");
        // The message to the user marks the end of the attempt, so the checks for nothing made and
        // nothing sent are not read too early.
        QTRY_COMPARE(snackText(), AppStrings::s(said));
        QTRY_COMPARE(stagedNames(), QStringList());
        QVERIFY(upserted.isEmpty());
        QCOMPARE(h->im->keptCountOfType(2), 0);
    }

    // A file whose upload failed keeps its copy, and the retry sends it from
    // there.
    void failedUploadKeepsItsCopy()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        const QString path = source(QStringLiteral("report.txt"), "the report", QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!path.isEmpty());
        composer->attachments().pickFiles = [path](bool) {
            return picked({{QFileInfo(path).fileName(), path, std::nullopt}});
        };
        // The upload gets a 500, so the message is made and then marked as failed, unlike the
        // refused sends above.
        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{500, "down"});
        std::optional<ChatMessage> made;
        // Keeps the latest form of the message, which is the one handed to the retry.
        connect(composer, &ChatComposer::outgoingUpserted, this, [&](const ChatMessage &m) { made = m; });
        composer->attachments().pickAndSend(false);
        QTRY_VERIFY(made && s().messages().uploadFailedOf(made->fingerprint));
        QCoreApplication::processEvents();
        // Lets queued events and worker threads finish first, so that a late deletion of the copy
        // would show in the check below.
        QThreadPool::globalInstance()->waitForDone();
        const QString staged = made->localPath.value_or(QString());
        QCOMPARE(QFileInfo(staged).path(), qv::sentFilesFolder());
        QVERIFY(QFile::exists(staged));
        QFile::remove(path); // the retry reads the copy, not the picked file

        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{200, "ok", 0, "text/plain"});
        QVERIFY(h->wait(s().messages().retryOutgoingSend(*made)));
        QVERIFY(!s().messages().uploadFailedOf(made->fingerprint));
        // The failed upload is recorded too, so the retry's is the last one.
        const FakeRestServer::Upload &upload = h->rest->uploads().last();
        QCOMPARE(upload.servlet, QStringLiteral("BigFileUploader"));
        QVERIFY(upload.file());
        QCOMPARE(upload.file()->data, QByteArray("the report"));
        // The copy stays even after the retry has succeeded, since the message still names it.
        QVERIFY(QFile::exists(staged));
    }

    // A recording that reaches 60 s is stopped and sent without a click.
    void voiceAutoSendAt60s()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        // The composer reads this variable as its clock, so recording time moves only when the
        // test adds to it.
        qint64 clock = 1'000'000;
        int stops = 0;
        const QString amr = h->dir.filePath(QStringLiteral("rec.amr"));
        {
            QFile f(amr);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has to exist with some content, because the voice message is sent from it.
            f.write("#!AMR\n0123456789");
        }
        composer->nowMs = [&clock] { return clock; };
        // Polls often, so that a step of the clock is noticed soon.
        composer->voice().levelIntervalMs = 10;
        composer->voice().recorder.start = []() -> QCoro::Task<VoiceRecorderChannel::Failure> { co_return std::nullopt; };
        composer->voice().recorder.level = []() -> QCoro::Task<VoiceRecorderChannel::Reply<double>> {
            co_return VoiceRecorderChannel::Reply<double>{0.5, std::nullopt};
        };
        composer->voice().recorder.stop = [&stops, amr]() -> QCoro::Task<VoiceRecorderChannel::Reply<VoiceRecordResult>> {
            // Counts the stops: reaching the limit must end the recording once, not on each later
            // tick.
            ++stops;
            co_return VoiceRecorderChannel::Reply<VoiceRecordResult>{{amr, QStringLiteral("rec.amr"), 60000},
                                                                     std::nullopt};
        };
        QList<ChatMessage> appended;
        connect(composer, &ChatComposer::messageAppended, this, [&](const ChatMessage &m) { appended << m; });

        composer->voice().start();
        QTRY_VERIFY(composer->voice().recording());
        QVERIFY(composer->voiceBar()->isVisible());
        clock += 59'999;
        // 59,999 ms is shown as "00:59", rounded down. Seeing that text proves that the composer
        // has taken in the new time, so the next check finds it still recording one millisecond
        // short of the limit.
        QTRY_COMPARE_WITH_TIMEOUT(composer->voiceBar()->elapsedText(), QStringLiteral("00:59"), 30000);
        QVERIFY(composer->voice().recording());
        QCOMPARE(stops, 0);
        // Now at 60,000 ms exactly, the first value that stops it.
        clock += 1;
        QTRY_VERIFY(!composer->voice().recording());
        QCOMPARE(stops, 1);
        QTRY_COMPARE(appended.size(), 1);
        QCOMPARE(appended.first().msgType, int(MessageType::Voice));
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
    }

    // The recorder's own failure texts reach the user in the chosen language;
    // a text it has not written before stays as it is.
    void voiceFailureInTheUsersLanguage()
    {
        open(conversation(AlarmType::Single, "u2", "Bob"));
        // Captured by reference, so one stop function can fail with a different text on each pass
        // of the loop.
        QString hostText;
        composer->voice().recorder.start = []() -> QCoro::Task<VoiceRecorderChannel::Failure> { co_return std::nullopt; };
        composer->voice().recorder.level = []() -> QCoro::Task<VoiceRecorderChannel::Reply<double>> {
            co_return VoiceRecorderChannel::Reply<double>{0, std::nullopt};
        };
        composer->voice().recorder.stop = [&hostText]() -> QCoro::Task<VoiceRecorderChannel::Reply<VoiceRecordResult>> {
            co_return VoiceRecorderChannel::Reply<VoiceRecordResult>{{}, MethodResult::error(QStringLiteral("voice_stop"), hostText)};
        };
        QSignalSpy failed(&composer->voice(), &ComposerVoice::failed);
        // The first text is one the app knows and translates; the second is unknown to it and must
        // come through unchanged.
        for (const QString &text : {QStringLiteral("录音时间太短"), QStringLiteral("disk full")}) {
            hostText = text;
            composer->voice().start();
            // Starting is asynchronous, and a stop is meant only for a recording that is under
            // way.
            QTRY_VERIFY(composer->voice().recording());
            composer->voice().stop();
            QTRY_VERIFY(!composer->voice().recording());
        }
        // One report for each failed stop, in order, so the two entries match the two texts.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The recording is too short"));
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("disk full"));
    }
};

QV_TEST_MAIN(TestChatComposer)

} // namespace tst_chat_composer

#include "tst_chat_composer.moc"
