/*
 * Drives a per-user chat store and a mute list against real files in a temporary folder, checking
 * stored rows, ordering, limits, search, schema upgrade and marks on sent messages. Each test gets
 * a fresh folder and a store with no user open, so a test that reads or writes chats first calls
 * switchUser, which opens that user's file. Small builders make the rows, and a blocking helper
 * turns each coroutine call into a plain result. Where the store's own answers would not prove
 * enough, a second raw SQLite connection reads or alters the same file, usually after the store
 * has moved to another user.
 */
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "platform/preference_store.h"
#include "testutil/file_mode.h"
#include "testutil/test_main.h"

#include <QCoro/QCoroTask>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace tst_chat_database {

namespace {

// Blocks until the task ends, running an event loop if it has to, so other queued work may run
// during the call. The result converts to bool for success. For lookups, `.value()` then gives an
// optional, so `!wait(...).value()` means the query worked and found no row, while `!wait(...)`
// would mean the query failed.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds a message with chatType 0 for one-to-one or 2 for a group. Nickname, parent, quote fields
// and isOutgoing keep their defaults, so a message "from me" is told apart here only by its
// fromUid. The default type 0 is searchable; tests pass 1 for one that search must leave out.
ChatMessage msg(const QString &fp, const QString &from, const QString &to, int chatType, qint64 timeMs,
                const QString &content = QStringLiteral("hello"), int type = 0)
{
    ChatMessage m;
    m.fingerprint = fp;
    m.fromUid = from;
    m.toId = to;
    m.chatType = chatType;
    m.msgType = type;
    m.content = content;
    m.time = dateTimeFromMs(timeMs);
    return m;
}

// Builds a conversation keyed by alarmType and id. Kind 4 goes with one-to-one chats (chatType 0)
// and kind 9 with groups (chatType 2). An empty title becomes the id, so a row with a truly
// missing title has to be written by raw SQL. The unread count is left at its default and set by
// the caller when needed.
Conversation conv(int alarmType, const QString &id, qint64 updatedMs, bool top = false,
                  const QString &title = QString())
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = title.isEmpty() ? id : title;
    c.updatedAt = dateTimeFromMs(updatedMs);
    c.alwaysTop = top;
    return c;
}

// Keeps the order of the list, so comparing the result checks sorting as well as which rows came
// back.
QStringList fingerprints(const QList<ChatMessage> &list)
{
    QStringList out;
    for (const auto &m : list)
        out.append(m.fingerprint);
    return out;
}

// Returns the CREATE text SQLite keeps for a table or index, or an empty string if nothing has
// that name. Tests use the empty result to tell whether an index exists.
QString schemaSql(qv::sqlite::Database &db, const char *name)
{
    auto st = db.prepare("SELECT sql FROM sqlite_master WHERE name = ?");
    st.bind(1, QString::fromLatin1(name));
    return st.step() == qv::sqlite::Statement::Step::Row ? st.columnText(0) : QString();
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Tests share nothing but the two members, which init replaces, so their
// order does not matter.
class TstChatDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and before each data row. The folder is made first because its path
    // goes into the database constructor. No user is open afterwards; notInitialized depends on
    // that.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<ChatDatabase>(m_dir->path());
    }

    // The uid is trimmed first, then each UTF-16 unit that is not an ASCII letter, digit, dash or
    // underscore becomes one underscore. "../../etc" has six such units before "etc", which with
    // the underscore of the prefix makes seven in a row. A uid that is empty after trimming
    // becomes "guest".
    void fileNaming_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("fileName");
        QTest::addRow("plain") << "u1001" << "quorvex_desktop_chat_u1001.db";
        QTest::addRow("spaces around") << "  u1001 " << "quorvex_desktop_chat_u1001.db";
        QTest::addRow("slash and space inside") << "a/b c" << "quorvex_desktop_chat_a_b_c.db";
        QTest::addRow("parent folder") << "../../etc" << "quorvex_desktop_chat_______etc.db";
        QTest::addRow("backslash and dots") << "..\\x.y" << "quorvex_desktop_chat____x_y.db";
        QTest::addRow("dash and underscore kept") << "A-z_9" << "quorvex_desktop_chat_A-z_9.db";
        QTest::addRow("non-ascii") << "用户" << "quorvex_desktop_chat___.db";
        QTest::addRow("empty") << "" << "quorvex_desktop_chat_guest.db";
        QTest::addRow("blank") << "   " << "quorvex_desktop_chat_guest.db";
    }
    void fileNaming()
    {
        QFETCH(QString, uid);
        QFETCH(QString, fileName);
        QCOMPARE(ChatDatabase::fileNameFor(uid), fileName);
        const auto path = m_db->filePathFor(uid);
        // The guest has no file, so filePathFor gives no path and a caller must check before
        // dereferencing it.
        if (ChatDatabase::sanitizeUid(uid) == QLatin1String("guest")) {
            QVERIFY(!path);
        } else {
            QVERIFY(path);
            // Compares the parent folder instead of the text of the path: a uid holding "../" must
            // still end up directly inside the database folder.
            QCOMPARE(QFileInfo(*path).absolutePath(), QDir(m_dir->path()).absolutePath());
        }
    }

    void perUserFileAndGuestInMemory()
    {
        // The uid has spaces around it on purpose. It must reach the same file as the plain "u1"
        // used at the end of the test.
        QVERIFY(wait(m_db->switchUser(QStringLiteral(" u1 "))));
        const QString path = m_dir->filePath(QStringLiteral("quorvex_desktop_chat_u1.db"));
        QVERIFY(QFileInfo::exists(path));
        // Chats are private, so the file may be read and written by its owner only. This is the
        // mode after creation, whatever the umask of the process would have given.
        QCOMPARE(qv::test::fileMode(path), 0600);
        QVERIFY(wait(m_db->insertMessage(msg("f1", "u2", "u2", 0, 1))));

        QVERIFY(wait(m_db->switchUser(QStringLiteral("  "))));
        // A blank uid is a valid switch, to the guest. The guest must not see u1's message, and
        // the folder must still list exactly one file. That also means no -wal or -shm companion
        // of u1's database is left once the store has moved away.
        QCOMPARE(m_db->currentUid(), std::optional<QString>(QStringLiteral("guest")));
        QVERIFY(wait(m_db->loadMessages(0, 10, QStringLiteral("u2")))->isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("quorvex_desktop_chat_u1.db")});

        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        QCOMPARE(fingerprints(wait(m_db->loadMessages(0, 10, QStringLiteral("u2"))).value()), QStringList{"f1"});
    }

    void schemaText()
    {
        // The stored text is compared in full, line breaks and spacing included, along with
        // user_version. Changing a column, its default or just the layout of the CREATE statement
        // therefore fails here and has to be a deliberate schema change.
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        qv::sqlite::Database raw;
        QVERIFY(raw.open(m_dir->filePath(QStringLiteral("quorvex_desktop_chat_u1.db"))));
        QCOMPARE(raw.userVersion(), 2);
        QCOMPARE(schemaSql(raw, "conversations"),
                 QStringLiteral("CREATE TABLE conversations (\n  alarm_type INTEGER NOT NULL,\n  data_id TEXT NOT "
                                "NULL,\n  title TEXT,\n  last_content TEXT,\n  updated_at INTEGER,\n  unread INTEGER "
                                "DEFAULT 0,\n  always_top INTEGER DEFAULT 0,\n  PRIMARY KEY (alarm_type, data_id)\n)"));
        QCOMPARE(schemaSql(raw, "messages"),
                 QStringLiteral("CREATE TABLE messages (\n  fingerprint TEXT PRIMARY KEY,\n  from_uid TEXT,\n  to_id "
                                "TEXT,\n  chat_type INTEGER,\n  msg_type INTEGER,\n  content TEXT,\n  nick_name "
                                "TEXT,\n  parent_fp TEXT,\n  time_ms INTEGER,\n  is_outgoing INTEGER,\n  local_path "
                                "TEXT,\n  quote_fp TEXT,\n  quote_sender_uid TEXT,\n  quote_sender_nick TEXT,\n  "
                                "quote_status INTEGER DEFAULT 0,\n  quote_content TEXT,\n  quote_type INTEGER "
                                "DEFAULT 0\n)"));
        QCOMPARE(schemaSql(raw, "idx_messages_peer"),
                 QStringLiteral("CREATE INDEX idx_messages_peer ON messages(to_id, chat_type, time_ms)"));
    }

    // Write-ahead log, and our read indexes made at open when a file lacks them.
    void journalAndReadIndexes()
    {
        const QString path = m_dir->filePath(QStringLiteral("quorvex_desktop_chat_u1.db"));
        // Opening u1 creates the file, and moving to u2 lets go of it, so the raw connection below
        // can drop indexes without the store holding the file. The raw connection is closed by its
        // block before u1 is opened again.
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u2"))));
        {
            qv::sqlite::Database raw;
            QVERIFY(raw.open(path));
            {
                // WAL mode is recorded in the database file, so a separate connection can see it.
                // The statement sits in its own block because it is still on a row: SQLite can
                // refuse a DROP while another statement of the same connection is active.
                auto mode = raw.prepare("PRAGMA journal_mode");
                QVERIFY(mode.step() == qv::sqlite::Statement::Step::Row);
                QCOMPARE(mode.columnText(0), QStringLiteral("wal"));
            }
            QVERIFY(!schemaSql(raw, "qv_messages_from_chat_time").isEmpty());
            QVERIFY(raw.exec("DROP INDEX qv_messages_from_chat_time"));
            QVERIFY(raw.exec("DROP INDEX qv_messages_parent_fp"));
        }
        // Opening an existing file must put back both dropped indexes. Nothing else about the file
        // has changed, and its user_version is already current, so this repair cannot hang on a
        // version upgrade.
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        qv::sqlite::Database raw;
        QVERIFY(raw.open(path));
        QCOMPARE(schemaSql(raw, "qv_messages_from_chat_time"),
                 QStringLiteral("CREATE INDEX qv_messages_from_chat_time ON messages(from_uid, chat_type, time_ms)"));
        QCOMPARE(schemaSql(raw, "qv_messages_parent_fp"),
                 QStringLiteral("CREATE INDEX qv_messages_parent_fp ON messages(parent_fp)"));
    }

    void insertIfNewAndBatch()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        // The boolean tells whether the row was stored. The second call has the same fingerprint
        // and returns false without error, and the stored text stays "hello", not "changed".
        QCOMPARE(wait(m_db->insertMessageIfNew(msg("a", "p", "p", 0, 1))).value(), true);
        QCOMPARE(wait(m_db->insertMessageIfNew(msg("a", "p", "p", 0, 1, QStringLiteral("changed")))).value(), false);
        QCOMPARE(wait(m_db->messageByFingerprint(QStringLiteral("a"))).value()->content, QStringLiteral("hello"));
        {
            // A batch that goes out of scope without commit is rolled back, so "b" disappears at
            // the closing brace even though its insert reported success.
            ChatDatabase::Batch dropped(*m_db);
            QVERIFY(wait(m_db->insertMessage(msg("b", "p", "p", 0, 2))));
        }
        QVERIFY(!wait(m_db->messageByFingerprint(QStringLiteral("b"))).value());
        // One batch covers writes to both tables. It is committed before the read, and the object
        // itself lives on to the end of the test, where its destructor must not undo the commit.
        ChatDatabase::Batch kept(*m_db);
        QVERIFY(wait(m_db->insertMessage(msg("c", "p", "p", 0, 3))));
        QVERIFY(wait(m_db->upsertConversation(conv(4, "p", 3))));
        QVERIFY(kept.commit());
        QVERIFY(wait(m_db->messageByFingerprint(QStringLiteral("c"))).value());
    }

    // A batch inside another is a savepoint: undone alone, or kept until the
    // outer batch commits or is dropped.
    void nestedBatchIsASavepoint()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        // Reads through the connection that owns the batches, so it also sees rows not yet
        // committed. That is what lets the check for "u1" run while the outer batch is still open.
        const auto has = [this](const char *fp) {
            return bool(wait(m_db->messageByFingerprint(QString::fromLatin1(fp))).value());
        };
        {
            // Four rows are written at different depths: o1 in the outer batch, u1 in one that is
            // dropped, k1 in a kept one and k2 in a batch inside that. Only u1 may vanish, since a
            // nested rollback must not reach what came before it in the outer batch.
            ChatDatabase::Batch outer(*m_db);
            QVERIFY(wait(m_db->insertMessage(msg("o1", "p", "p", 0, 1))));
            {
                ChatDatabase::Batch undone(*m_db);
                QVERIFY(wait(m_db->insertMessage(msg("u1", "p", "p", 0, 2))));
            }
            {
                ChatDatabase::Batch kept(*m_db);
                QVERIFY(wait(m_db->insertMessage(msg("k1", "p", "p", 0, 3))));
                {
                    ChatDatabase::Batch inner(*m_db);
                    QVERIFY(wait(m_db->insertMessage(msg("k2", "p", "p", 0, 4))));
                    QVERIFY(inner.commit());
                }
                QVERIFY(kept.commit());
            }
            QVERIFY(!has("u1"));
            QVERIFY(outer.commit());
        }
        QVERIFY(has("o1") && has("k1") && has("k2") && !has("u1"));
        {
            // The inner commit only hands its row to the outer batch, which is never committed, so
            // d1 goes too. Locals are destroyed in reverse order, so the inner batch ends before
            // the outer one, as nesting requires.
            ChatDatabase::Batch dropped(*m_db);
            ChatDatabase::Batch inner(*m_db);
            QVERIFY(wait(m_db->insertMessage(msg("d1", "p", "p", 0, 5))));
            QVERIFY(inner.commit());
        }
        QVERIFY(!has("d1"));
        // Another connection sees what the outer batch committed.
        qv::sqlite::Database other;
        QVERIFY(other.open(*m_db->filePathFor(QStringLiteral("me"))));
        auto st = other.prepare("SELECT count(*) FROM messages");
        // Three rows are o1, k1 and k2. A separate connection sees committed data only, so this
        // rules out rows that merely look stored from inside the store's own connection.
        QCOMPARE(st.step(), qv::sqlite::Statement::Step::Row);
        QCOMPARE(st.columnInt(0), 3);
    }

    void upgradeFromVersion1()
    {
        // The name must be exactly what the store derives from the uid "old"; otherwise switchUser
        // would create an empty new file and the upgrade would not be tried.
        const QString path = m_dir->filePath(QStringLiteral("quorvex_desktop_chat_old.db"));
        {
            qv::sqlite::Database v1;
            QVERIFY(v1.open(path));
            // The messages table lacks the six quote columns, and none of the qv_ indexes exist.
            // The one row has NULL for its nickname, parent and local path, so the upgrade also
            // meets absent values.
            QVERIFY(v1.exec("CREATE TABLE conversations (alarm_type INTEGER NOT NULL, data_id TEXT NOT NULL, "
                            "title TEXT, last_content TEXT, updated_at INTEGER, unread INTEGER DEFAULT 0, "
                            "always_top INTEGER DEFAULT 0, PRIMARY KEY (alarm_type, data_id));"
                            "CREATE TABLE messages (fingerprint TEXT PRIMARY KEY, from_uid TEXT, to_id TEXT, "
                            "chat_type INTEGER, msg_type INTEGER, content TEXT, nick_name TEXT, parent_fp TEXT, "
                            "time_ms INTEGER, is_outgoing INTEGER, local_path TEXT);"
                            "CREATE INDEX idx_messages_peer ON messages(to_id, chat_type, time_ms);"
                            "INSERT INTO messages VALUES ('old', 'u2', 'u2', 0, 0, 'kept', NULL, NULL, 7, 0, NULL);"));
            // The user_version is how the file declares its schema age. The block then closes the
            // connection before the store opens the same file.
            QVERIFY(v1.setUserVersion(1));
        }
        QVERIFY(wait(m_db->switchUser(QStringLiteral("old"))));
        const auto old = wait(m_db->messageByFingerprint(QStringLiteral("old")));
        QVERIFY(old);
        QVERIFY(old.value());
        // The upgrade must add columns to the existing table without losing rows. The old row
        // reads back with quoteStatus 0 and no quoteFp, since it had neither when it was written.
        QCOMPARE(old.value()->content, QStringLiteral("kept"));
        QCOMPARE(old.value()->quoteStatus, 0);
        QVERIFY(!old.value()->quoteFp);

        ChatMessage quoted = msg("new", "u2", "u2", 0, 8);
        quoted.quoteFp = QStringLiteral("old");
        quoted.quoteStatus = 1;
        quoted.quoteType = 5;
        QVERIFY(wait(m_db->insertMessage(quoted)));
        // Compares whole messages, so each field of the quoted one has to survive the round trip
        // through the added columns, not just the three quote fields set here.
        QCOMPARE(wait(m_db->messageByFingerprint(QStringLiteral("new"))).value(), std::optional<ChatMessage>(quoted));

        qv::sqlite::Database raw;
        QVERIFY(raw.open(path));
        QCOMPARE(raw.userVersion(), 2);
        QVERIFY(schemaSql(raw, "messages").contains(QStringLiteral("quote_type INTEGER DEFAULT 0")));
    }

    // Rows another program wrote: one missing a key column is skipped, values
    // stored with another type are read as their column's type, NULL as absent.
    void rowsAreReadColumnByColumn()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("raw"))));
        {
            qv::sqlite::Database raw;
            QVERIFY(raw.open(*m_db->filePathFor(QStringLiteral("raw"))));
            // INTEGER columns turn the texts '0', '1' and '9' into integers on insert, but 7.9
            // stays a real number because converting it would lose the fraction; reading it as an
            // integer gives 7. The explicit NULL in quote_status bypasses the column's DEFAULT 0,
            // so the reader itself has to supply the 0.
            QVERIFY(raw.exec("INSERT INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type, content, time_ms,"
                             " is_outgoing) VALUES ('nokey', NULL, 'p', 0, 0, 'x', 1, 0);"
                             "INSERT INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type, content, time_ms,"
                             " is_outgoing, quote_status) VALUES ('typed', 'p', 'p', '0', 0, NULL, 7.9, '1', NULL);"
                             "INSERT INTO conversations (alarm_type, data_id, title, updated_at) VALUES (4, 'p', NULL, '9');"));
        }
        const auto rows = wait(m_db->loadMessages(0, 10, QStringLiteral("p")));
        QVERIFY(rows);
        // The row 'nokey' is addressed to "p" but has no sender, so it is left out while the load
        // itself succeeds. One bad row must not cost the user the rest of the chat.
        QCOMPARE(rows->size(), 1);
        const ChatMessage &m = rows->first();
        QCOMPARE(m.fingerprint, QStringLiteral("typed"));
        QCOMPARE(m.chatType, 0);
        QCOMPARE(m.content, QString());
        QCOMPARE(m.time.toMSecsSinceEpoch(), 7);
        QVERIFY(m.isOutgoing);
        QCOMPARE(m.quoteStatus, 0);
        QVERIFY(!m.nickName);
        const auto conversations = wait(m_db->loadConversations());
        QVERIFY(conversations);
        QCOMPARE(conversations->size(), 1);
        QCOMPARE(conversations->first().title, QString());
        QCOMPARE(conversations->first().updatedAt.toMSecsSinceEpoch(), 9);
    }

    // No switchUser has run, so there is no open connection. Each call must return this exact
    // error instead of crashing or reporting an empty result, which a caller could mistake for an
    // empty chat.
    void notInitialized()
    {
        const QString error = QStringLiteral("ChatDatabase not initialized");
        QCOMPARE(wait(m_db->upsertConversation(conv(4, "u", 1))).error(), error);
        QCOMPARE(wait(m_db->insertMessage(msg("f", "a", "b", 0, 1))).error(), error);
        QCOMPARE(wait(m_db->deleteMessageByFingerprint(QStringLiteral("f"))).error(), error);
        QCOMPARE(wait(m_db->loadMessages(0, 10, QStringLiteral("b"))).error(), error);
        QCOMPARE(wait(m_db->loadMessagesAround(0, QStringLiteral("b"), 1)).error(), error);
        QCOMPARE(wait(m_db->messageByFingerprint(QStringLiteral("f"))).error(), error);
        QCOMPARE(wait(m_db->messageByFingerprintOrParent(QStringLiteral("f"))).error(), error);
        QCOMPARE(wait(m_db->deleteMessagesOfPeer(0, QStringLiteral("b"))).error(), error);
        QCOMPARE(wait(m_db->deleteConversation(4, QStringLiteral("b"))).error(), error);
        QCOMPARE(wait(m_db->clearUnread(4, QStringLiteral("b"))).error(), error);
        QCOMPARE(wait(m_db->searchMessages(QStringLiteral("x"))).error(), error);
        // These two answer without a database.
        const auto conversations = wait(m_db->loadConversations());
        QVERIFY(conversations && conversations->isEmpty());
        QVERIFY(wait(m_db->clearAllLocalChat()));
    }

    void insertOrIgnoreAndUpsert()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        // Inserting a known fingerprint succeeds but changes nothing, so receiving a message twice
        // is harmless. Conversations behave the other way: a second upsert with the same kind and
        // id overwrites the row, so the title becomes "New" and there is still one row.
        QVERIFY(wait(m_db->insertMessage(msg("f", "a", "b", 0, 1, QStringLiteral("first")))));
        QVERIFY(wait(m_db->insertMessage(msg("f", "a", "b", 0, 2, QStringLiteral("second")))));
        const auto kept = wait(m_db->messageByFingerprint(QStringLiteral("f")));
        QCOMPARE(kept.value()->content, QStringLiteral("first"));

        QVERIFY(wait(m_db->upsertConversation(conv(4, "b", 1, false, QStringLiteral("Old")))));
        QVERIFY(wait(m_db->upsertConversation(conv(4, "b", 2, false, QStringLiteral("New")))));
        const auto list = wait(m_db->loadConversations());
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->first().title, QStringLiteral("New"));
    }

    void conversationOrderAndEdits()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        // Pinned rows come first, then newest first within each group, whatever their kind. The
        // pinned rows at 20 and 10 therefore precede the unpinned one at 50.
        for (const auto &c : {conv(4, "old-pinned", 10, true), conv(4, "new", 50), conv(9, "new-pinned", 20, true),
                              conv(4, "older", 5)})
            QVERIFY(wait(m_db->upsertConversation(c)));
        // Writes the row again with an unread count of 4, so that clearUnread has something to
        // clear. Without this the check for 0 below would pass even if clearUnread did nothing.
        auto c = conv(4, "new", 50);
        c.unread = 4;
        QVERIFY(wait(m_db->upsertConversation(c)));
        QVERIFY(wait(m_db->clearUnread(4, QStringLiteral("new"))));
        QVERIFY(wait(m_db->deleteConversation(4, QStringLiteral("older"))));
        QStringList order;
        const auto rows = wait(m_db->loadConversations());
        for (const auto &row : rows.value()) {
            order.append(row.dataId);
            QCOMPARE(row.unread, 0);
        }
        QCOMPARE(order, (QStringList{"new-pinned", "old-pinned", "new"}));
    }

    // Conversation times read back as the same local wall time and offset as
    // the system gives, on both sides of daylight-saving changes.
    void conversationTimesAreLocal_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu");
        QTest::newRow("UTC") << QByteArray("UTC");
    }
    void conversationTimesAreLocal()
    {
        QFETCH(QByteArray, zone);
        // TZ belongs to the whole process, so the value is kept and put back at the end. After
        // each change tzset makes the C library read the variable again, and it is called before
        // the store reads a time.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        // 2024-03-31 01:00 UTC (Europe's change), 2024-03-10 07:00 UTC (New York's), spread around them.
        QList<qint64> times;
        // Each change is tested a day before, just over an hour before, one millisecond either
        // side, exactly on it, half an hour after and a day after, giving 14 times. In Berlin the
        // millisecond before is 01:59:59.999 at +1 hour and the change itself is 03:00 at +2
        // hours.
        for (const qint64 change : {1711846800000LL, 1710054000000LL})
            for (const qint64 delta : {-86400000LL, -3600001LL, -1LL, 0LL, 1LL, 1800000LL, 86400000LL})
                times.append(change + delta);
        for (int i = 0; i < times.size(); ++i)
            QVERIFY(wait(m_db->upsertConversation(conv(4, QStringLiteral("p%1").arg(i), times[i]))));
        const auto rows = wait(m_db->loadConversations());
        QCOMPARE(rows->size(), times.size());
        for (const Conversation &c : rows.value()) {
            // Rows come back sorted by time, not in insertion order, so the index is read from the
            // id: "p3" gives times[3].
            const QDateTime expected = dateTimeFromMs(times[c.dataId.mid(1).toInt()]);
            QCOMPARE(c.updatedAt, expected);
            // Equal QDateTime values only prove the same instant. Offset, date and clock time are
            // compared one by one because a time with the wrong offset would still count as equal.
            QCOMPARE(c.updatedAt.offsetFromUtc(), expected.offsetFromUtc());
            QCOMPARE(c.updatedAt.date(), expected.date());
            QCOMPARE(c.updatedAt.time(), expected.time());
        }
        if (saved.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
    }

    void loadMessagesBothDirections()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        // The three expected rows cover each way a one-to-one message is stored: from the peer
        // under the peer's id, from me to the peer, and from the peer to me. They return oldest
        // first (times 1, 2, 3). "other" belongs to another peer and "group" to chat type 2, so
        // both stay out, though "group" was sent by the peer.
        QVERIFY(wait(m_db->insertMessage(msg("in", "peer", "peer", 0, 3))));
        QVERIFY(wait(m_db->insertMessage(msg("out", "me", "peer", 0, 1))));
        QVERIFY(wait(m_db->insertMessage(msg("other", "x", "x", 0, 2))));
        QVERIFY(wait(m_db->insertMessage(msg("group", "peer", "g", 2, 4))));
        auto legacy = msg("legacy", "peer", "me", 0, 2); // from the peer, addressed to me
        QVERIFY(wait(m_db->insertMessage(legacy)));
        QCOMPARE(fingerprints(wait(m_db->loadMessages(0, 10, QStringLiteral("peer"))).value()),
                 (QStringList{"out", "legacy", "in"}));
        // Each query is limited; together they hold the newest of both.
        QCOMPARE(fingerprints(wait(m_db->loadMessages(0, 1, QStringLiteral("peer"))).value()), QStringList{"in"});

        // Deleting must cover the same rows as loading, including the one addressed to me. The
        // group message from the same sender has to stay, because the chat type is part of what is
        // deleted.
        QVERIFY(wait(m_db->deleteMessagesOfPeer(0, QStringLiteral("peer"))));
        QVERIFY(wait(m_db->loadMessages(0, 10, QStringLiteral("peer")))->isEmpty());
        QVERIFY(wait(m_db->messageByFingerprint(QStringLiteral("group"))).value());
    }

    // A peer with a long history: each read costs its limit, whatever the
    // peer sent before. The peer's incoming messages are stored with to_id =
    // the peer (as the receiving side does); the work of every statement of
    // the connection is counted in SQLite's virtual machine steps.
    void readsCostTheirLimitNotTheHistory_data()
    {
        QTest::addColumn<bool>("around");
        QTest::newRow("newest page") << false;
        QTest::newRow("around a located message") << true;
    }
    void readsCostTheirLimitNotTheHistory()
    {
        QFETCH(bool, around);
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        // The raw handle gives access to all statements currently prepared on the store's
        // connection, and so to their counters. Statements already finalised are not visible, so
        // the measurement relies on the store keeping its read statements prepared.
        sqlite3 *handle = m_db->connection().handle();
        // Shared by both lambdas: storeUpTo continues from here, so the second call adds rows
        // 1,000 to 19,999, and stepsOfRead uses it to place its anchor in the middle of the
        // history.
        int stored = 0;
        const auto storeUpTo = [&](int count) {
            // One batch per fill keeps thousands of inserts in a single transaction. Each round
            // also stores a row of the same time for another peer, so a read that walked by time
            // alone would meet rows it has to throw away.
            ChatDatabase::Batch batch(*m_db);
            for (; stored < count; ++stored) {
                // Nine of ten from the peer, one of ten from me.
                const bool mine = stored % 10 == 9;
                QVERIFY(wait(m_db->insertMessage(msg(QStringLiteral("m%1").arg(stored), mine ? "me" : "peer",
                                                     "peer", 0, 1000 + stored))));
                QVERIFY(wait(m_db->insertMessage(msg(QStringLiteral("o%1").arg(stored), "other", "other", 0,
                                                     1000 + stored))));
            }
            QVERIFY(batch.commit());
        };
        const auto stepsOfRead = [&]() -> qint64 {
            // The last argument 1 resets each counter, which discards the steps spent on inserts
            // and on earlier reads. The loop after the read passes 0 and so only reads the
            // counters.
            for (sqlite3_stmt *st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
                sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
            // With 1,000 rows the anchor is at 1000 + 500 = 1500, far from both ends, so the
            // window is full: 60 before, the anchor and 60 after, 121 rows.
            const int rows = around ? wait(m_db->loadMessagesAround(0, QStringLiteral("peer"), 1000 + stored / 2))->size()
                                    : wait(m_db->loadMessages(0, 50, QStringLiteral("peer")))->size();
            // A wrong row count returns -1, because QVERIFY returns without a value and cannot be
            // used in a lambda that returns a number. Steps are worth comparing only if both reads
            // return the same number of rows.
            if (rows != (around ? 121 : 50))
                return -1;
            qint64 steps = 0;
            for (sqlite3_stmt *st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
                steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
            return steps;
        };
        storeUpTo(1000);
        const qint64 atThousand = stepsOfRead();
        storeUpTo(20000);
        const qint64 atTwentyThousand = stepsOfRead();
        // Stops here if the read at 1,000 messages gave the wrong number of rows (-1) or if no
        // statement was counted (0). The limit below allows 10 percent more: 2,000 steps may grow
        // to just under 2,200 while the history grows twentyfold, so a scan of the history would
        // go far beyond it.
        QVERIFY(atThousand > 0);
        // The same rows are read; a few steps more for a deeper index.
        QVERIFY2(atTwentyThousand < atThousand * 11 / 10,
                 qPrintable(QStringLiteral("%1 steps at 1,000 messages, %2 at 20,000").arg(atThousand).arg(atTwentyThousand)));
    }

    // Messages of one millisecond read back in the order they were stored,
    // whichever side of the conversation and whichever query finds them.
    void sameMillisecondKeepsStoredOrder()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        QVERIFY(wait(m_db->insertMessage(msg("before", "peer", "peer", 0, 4))));
        for (const char *fp : {"#019390", "#019391"})
            QVERIFY(wait(m_db->insertMessage(msg(fp, "peer", "peer", 0, 5))));
        QVERIFY(wait(m_db->insertMessage(msg("mine", "me", "peer", 0, 5))));
        QVERIFY(wait(m_db->insertMessage(msg("to-me", "peer", "me", 0, 5))));
        QVERIFY(wait(m_db->insertMessage(msg("after", "peer", "peer", 0, 6))));
        // Time alone cannot order the four rows at 5, so the order of storing decides. The last
        // check passes a limit of 2 and expects three rows, so the limit is not the most a caller
        // can get back: "to-me" shares its millisecond with "mine", and the two older rows of that
        // millisecond drop out.
        const QStringList stored{"before", "#019390", "#019391", "mine", "to-me", "after"};
        QCOMPARE(fingerprints(wait(m_db->loadMessages(0, 10, QStringLiteral("peer"))).value()), stored);
        QCOMPARE(fingerprints(wait(m_db->loadMessagesAround(0, QStringLiteral("peer"), 5)).value()), stored);
        // Cut by the limit, the newest stored are kept.
        QCOMPARE(fingerprints(wait(m_db->loadMessages(0, 2, QStringLiteral("peer"))).value()),
                 (QStringList{"mine", "to-me", "after"}));
    }

    void locateWindow()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        // Message i is at i * 1000 ms, and its name is padded to three digits, so "m040" is at
        // 40,000 ms and the expected names can be worked out directly from the times.
        for (int i = 0; i < 200; ++i)
            QVERIFY(wait(m_db->insertMessage(msg(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), "p",
                                                 "p", 0, i * 1000))));
        const auto around = wait(m_db->loadMessagesAround(0, QStringLiteral("p"), 100 * 1000)).value();
        // The anchor at 100,000 ms has 60 messages before it (m040 to m099) and 60 after it (m101
        // to m160). With the anchor that makes 121, and the anchor sits at index 60.
        QCOMPARE(around.size(), 121);
        QCOMPARE(around.first().fingerprint, QStringLiteral("m040"));
        QCOMPARE(around.at(60).fingerprint, QStringLiteral("m100")); // the anchor is in the "from" part
        QCOMPARE(around.last().fingerprint, QStringLiteral("m160"));

        // With nothing before the anchor the window holds just the anchor and the 60 after it. The
        // empty half is not made up with more rows from the other side.
        const auto atStart = wait(m_db->loadMessagesAround(0, QStringLiteral("p"), 0)).value();
        QCOMPARE(atStart.size(), 61);
        QCOMPARE(atStart.first().fingerprint, QStringLiteral("m000"));
    }

    void fingerprintOrParent()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        auto copy = msg("copy", "a", "g", 2, 1);
        // The copy carries another message's fingerprint as its parent. Only the OrParent lookup
        // may find it by that value; the plain lookup must answer with no row. Deleting the copy
        // by its own fingerprint ends both ways of finding it.
        copy.parentFp = QStringLiteral("parent");
        QVERIFY(wait(m_db->insertMessage(copy)));
        QCOMPARE(wait(m_db->messageByFingerprintOrParent(QStringLiteral("parent"))).value()->fingerprint,
                 QStringLiteral("copy"));
        QVERIFY(!wait(m_db->messageByFingerprint(QStringLiteral("parent"))).value());
        QVERIFY(!wait(m_db->messageByFingerprintOrParent(QStringLiteral("none"))).value());
        QVERIFY(wait(m_db->deleteMessageByFingerprint(QStringLiteral("copy"))));
        QVERIFY(!wait(m_db->messageByFingerprintOrParent(QStringLiteral("parent"))).value());
    }

    void searchEscaping_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        // These rows fail if LIKE wildcards are not escaped: "0%" would then also match "100 x
        // axb", and "a_b" would also match "axb". The last row does the same for full-text syntax,
        // where NEAR(a b) would be an operator. A blank keyword finds nothing, not everything.
        QTest::addRow("percent is literal") << "0%" << QStringList{"pct"};
        QTest::addRow("underscore is literal") << "a_b" << QStringList{"under"};
        QTest::addRow("backslash is literal") << "\\" << QStringList{"slash"};
        QTest::addRow("quote is data") << "it's" << QStringList{"quote"};
        QTest::addRow("trimmed") << "  axb " << QStringList{"plain"};
        QTest::addRow("blank") << "   " << QStringList();
        QTest::addRow("double quotes are data") << "\"hi\"" << QStringList{"dq"};
        QTest::addRow("case folds like LIKE") << "AXB" << QStringList{"plain"};
        QTest::addRow("query syntax is data") << "NEAR(a b)" << QStringList();
    }
    void searchEscaping()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        QVERIFY(wait(m_db->insertMessage(msg("pct", "p", "p", 0, 5, QStringLiteral("100% sure")))));
        QVERIFY(wait(m_db->insertMessage(msg("under", "p", "p", 0, 4, QStringLiteral("call a_b now")))));
        QVERIFY(wait(m_db->insertMessage(msg("plain", "p", "p", 0, 3, QStringLiteral("100 x axb")))));
        QVERIFY(wait(m_db->insertMessage(msg("slash", "p", "p", 0, 2, QStringLiteral("C:\\dir")))));
        QVERIFY(wait(m_db->insertMessage(msg("quote", "p", "p", 0, 1, QStringLiteral("it's")))));
        QVERIFY(wait(m_db->insertMessage(msg("dq", "p", "p", 0, 0, QStringLiteral("say \"hi\" twice")))));
        QFETCH(QString, keyword);
        QStringList found;
        const auto hits = wait(m_db->searchMessages(keyword));
        for (const auto &hit : hits.value())
            found.append(hit.message.fingerprint);
        QTEST(found, "found");
    }

    void searchScopeTypesAndConversations()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        QVERIFY(wait(m_db->upsertConversation(conv(4, "p", 1, false, QStringLiteral("Peter")))));
        QVERIFY(wait(m_db->upsertConversation(conv(9, "g", 1, false, QStringLiteral("Team")))));
        // Among messages holding the word, type 0 and type 90 are searchable and type 1 is not, so
        // "img" is missing from the results although its content contains "word".
        auto incoming = msg("in", "p", "p", 0, 5, QStringLiteral("word one"));
        QVERIFY(wait(m_db->insertMessage(incoming)));
        QVERIFY(wait(m_db->insertMessage(msg("out", "me", "p", 0, 4, QStringLiteral("word two")))));
        QVERIFY(wait(m_db->insertMessage(msg("grp", "p", "g", 2, 3, QStringLiteral("word three")))));
        QVERIFY(wait(m_db->insertMessage(msg("sys", "x", "g", 2, 2, QStringLiteral("word notice"), 90))));
        QVERIFY(wait(m_db->insertMessage(msg("img", "p", "p", 0, 1, QStringLiteral("word.jpg"), 1))));

        const auto all = wait(m_db->searchMessages(QStringLiteral("word"))).value();
        QStringList found;
        // Joins everything a hit says about its conversation into one string, such as
        // "grp@9:g=Team", so that one comparison checks order, kind, id and title. The hits come
        // newest first, at times 5, 4, 3 and 2.
        for (const auto &hit : all)
            found.append(hit.message.fingerprint + QLatin1Char('@') + QString::number(hit.alarmType)
                         + QLatin1Char(':') + hit.dataId + QLatin1Char('=') + hit.title);
        QCOMPARE(found, (QStringList{"in@4:p=Peter", "out@4:p=Peter", "grp@9:g=Team", "sys@9:g=Team"}));

        const auto scoped = wait(m_db->searchMessages(QStringLiteral("word"), 2, QStringLiteral("g"))).value();
        QCOMPARE(scoped.size(), 2);
        QCOMPARE(scoped.first().message.fingerprint, QStringLiteral("grp"));

        // Without its conversation row a one-to-one hit keeps kind 4, the
        // message's peer and the sender's nickname.
        QVERIFY(wait(m_db->deleteConversation(4, QStringLiteral("p"))));
        // No conversation exists for "q", so the title comes from the message itself. The search
        // for "one" then covers the last resort: its conversation was deleted above and the
        // message has no nickname, so the peer's id serves as the title.
        auto named = msg("named", "q", "q", 0, 9, QStringLiteral("named word"));
        named.nickName = QStringLiteral("Quinn");
        QVERIFY(wait(m_db->insertMessage(named)));
        const auto hits = wait(m_db->searchMessages(QStringLiteral("named"))).value();
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().alarmType, 4);
        QCOMPARE(hits.first().dataId, QStringLiteral("q"));
        QCOMPARE(hits.first().title, QStringLiteral("Quinn"));
        const auto unnamed = wait(m_db->searchMessages(QStringLiteral("one"))).value();
        QCOMPARE(unnamed.first().title, QStringLiteral("p"));
    }

    // Whatever the index narrows the search to, the hits are those of the
    // plain scan: rare, common and medium keywords, keywords too short for
    // trigrams (two emoji are four UTF-16 units but two characters), case
    // (LIKE folds ASCII only), quotes, a keyword longer than the trigrams
    // looked up, and more hits than the limit, over messages whose times run
    // in another order than their rows (across the blocks of rows the search
    // walks newest first), ties at the limit, and incoming messages that meet two conversation
    // rows; two characters anywhere in a message, at its end, in another
    // case, without case, or with case outside ASCII; one character.
    void searchSameAsScan_data()
    {
        // atLeast is a lower bound on the reference result. Comparing two lists proves little when
        // both are empty, so each row states how many hits the data must give; only "absent" and
        // "trigrams apart" may give none.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("atLeast");
        QTest::addRow("rare") << "word7 " << 5;
        QTest::addRow("common, over the limit") << "message" << 200;
        QTest::addRow("medium") << "age 1" << 20;
        QTest::addRow("two emoji") << "\U0001F600\U0001F600" << 5;
        QTest::addRow("emoji and text") << "\U0001F600 smile 5" << 1;
        QTest::addRow("upper non-ascii") << "ÄÖÜ" << 1;
        QTest::addRow("lower non-ascii") << "äöü" << 1;
        QTest::addRow("ascii case") << "MESSAGE 3" << 10;
        QTest::addRow("quotes") << "\"quoted\" w" << 1;
        QTest::addRow("long") << "the quick brown fox jumps over the lazy dog" << 1;
        QTest::addRow("short") << "rd" << 200;
        QTest::addRow("absent") << "nowhere" << 0;
        QTest::addRow("trigrams apart") << "word 7" << 0;
        QTest::addRow("two letters, also at the end") << "zq" << 4;
        QTest::addRow("two letters, other case") << "ZQ" << 4;
        QTest::addRow("two characters without case") << "你好" << 3;
        QTest::addRow("two characters with case") << "äö" << 1;
        QTest::addRow("one character") << "7" << 200;
    }
    void searchSameAsScan()
    {
        QFETCH(QString, keyword);
        QFETCH(int, atLeast);
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        const QString path = *m_db->filePathFor(QStringLiteral("me"));
        // "me" gets a conversation row too, so a one-to-one message meets two rows in the join:
        // one for its to_id and one for its from_uid. The scan then lists its fingerprint twice,
        // and the search has to do the same.
        for (const char *peer : {"p0", "p1", "p2", "p3", "p4", "me"})
            QVERIFY(wait(m_db->upsertConversation(conv(4, QString::fromLatin1(peer), 1))));
        QVERIFY(wait(m_db->upsertConversation(conv(9, QStringLiteral("g1"), 1))));
        // Rows are written past the store, in one transaction on a second connection. The search
        // index still follows them because it is kept by triggers in the database file, which fire
        // for whichever connection writes.
        qv::sqlite::Database raw;
        QVERIFY(raw.open(path));
        {
            qv::sqlite::Transaction tx(raw);
            auto insert = raw.prepare("INSERT INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type,"
                                      " content, time_ms) VALUES (?, ?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < 2600; ++i) {
                // Row numbers fix each property by remainder: multiples of 7 are group messages,
                // even rows are outgoing and i % 5 picks the peer. For i = 8 that gives a
                // one-to-one message from me to p3 with the text "message 8 about word8".
                const bool group = i % 7 == 0;
                const QString peer = group ? QStringLiteral("g1") : QStringLiteral("p%1").arg(i % 5);
                const bool outgoing = i % 2 == 0;
                QString content = QStringLiteral("message %1 about word%2").arg(i).arg(i % 40);
                if (i % 50 == 7)
                    content = QStringLiteral("\U0001F600\U0001F600 smile %1").arg(i);
                else if (i == 11)
                    content = QStringLiteral("ÄÖÜ upper");
                else if (i == 12)
                    content = QStringLiteral("äöü lower");
                else if (i == 13)
                    content = QStringLiteral("say \"quoted\" words");
                else if (i == 14)
                    content = QStringLiteral("THE quick brown fox jumps over the lazy dog again");
                else if (i == 15 || i == 2500)
                    content = QStringLiteral("ends in zq");
                else if (i == 16)
                    content = QStringLiteral("aZqb inside");
                else if (i == 19)
                    content = QStringLiteral("zQ");
                else if (i == 17 || i == 1800)
                    content = QStringLiteral("问候你好");
                else if (i == 18)
                    content = QStringLiteral("你好世界");
                // A statement that has run must be reset before it can be bound again. Resetting
                // keeps old values, so all seven parameters are bound for each row.
                insert.reset();
                insert.bind(1, QStringLiteral("m%1").arg(i));
                insert.bind(2, outgoing || group ? QStringLiteral("me") : peer);
                insert.bind(3, outgoing || group ? peer : QStringLiteral("me"));
                // Rows ending in 9 get type 1 and must not be found; of the others, those with i %
                // 25 == 3 get type 90, which is searchable. Row 19 ends in 9, so its "zQ" is a
                // match that search has to leave out.
                insert.bind(4, group ? 2 : 0).bind(5, i % 10 == 9 ? 1 : i % 25 == 3 ? 90 : 0).bind(6, content);
                // Times rise with the rows but jump back and forth by up to
                // 500 rows; one in ten shares the newest time (the scan keeps
                // the first rows of a tie).
                insert.bind(7, i % 10 == 4 ? qint64(100'000) * 4096 : qint64(1000 + 3 * i + (i * 37) % 1500) * 4096 + i);
                QVERIFY(insert.exec());
            }
            QVERIFY(tx.commit());
        }
        // The reference answer: a plain LIKE over all messages, with the same joins, types, order
        // and limit the search must honour. With a peer it is narrowed to chat type 0, matching
        // the arguments the search lambda passes.
        const auto scan = [&](const std::optional<QString> &peer) {
            std::string sql =
                "SELECT m.*, c.title AS conv_title, c.alarm_type AS conv_alarm_type, c.data_id AS conv_data_id\n"
                "FROM messages m\n"
                "LEFT JOIN conversations c\n"
                "  ON (c.data_id = m.to_id AND c.alarm_type = CASE WHEN m.chat_type = 2 THEN 9 ELSE 4 END)\n"
                "  OR (m.chat_type = 0 AND c.data_id = m.from_uid AND c.alarm_type = 4)\n"
                "WHERE m.msg_type IN (0, 90) AND m.content LIKE ? ESCAPE '\\'";
            if (peer)
                sql += " AND (m.to_id = ? OR m.from_uid = ?) AND m.chat_type = ?";
            sql += "\nORDER BY m.time_ms DESC\nLIMIT ?\n";
            auto st = raw.prepare(sql);
            // Counts parameter positions, since the peer adds three. With a peer the order is
            // keyword, peer, peer, chat type and limit at 5; without one the limit is at 2.
            int i = 1;
            st.bind(i++, QLatin1Char('%') + ChatDatabase::escapeLike(keyword.trimmed()) + QLatin1Char('%'));
            if (peer) {
                st.bind(i++, *peer);
                st.bind(i++, *peer);
                st.bind(i++, 0);
            }
            st.bind(i, ChatDatabase::SearchLimit);
            QStringList found;
            // Column 0 is the fingerprint, because m.* starts with the first column of the
            // messages table. A change of column order there would break this read.
            while (st.step() == qv::sqlite::Statement::Step::Row)
                found.append(st.columnText(0));
            return found;
        };
        const auto search = [&](const std::optional<QString> &peer) {
            QStringList found;
            const auto hits = peer ? wait(m_db->searchMessages(keyword, 0, *peer)) : wait(m_db->searchMessages(keyword));
            for (const auto &hit : hits.value())
                found.append(hit.message.fingerprint);
            return found;
        };
        // The lists are compared in order and with repeats, so a search that finds the right
        // messages but breaks ties differently at the limit still fails. The peer search is a
        // separate comparison because its narrowing could drop different rows.
        const QStringList expected = scan(std::nullopt);
        QVERIFY2(expected.size() >= atLeast, qPrintable(QString::number(expected.size())));
        QCOMPARE(search(std::nullopt), expected);
        QCOMPARE(search(QStringLiteral("p3")), scan(QStringLiteral("p3")));
    }

    // A file written before the search index existed: search scans while
    // the index is filled in steps, writes meanwhile land on the right side
    // of the mark, and the hits are the same before, during and after.
    void searchIndexFilledForOlderFile()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        const QString path = *m_db->filePathFor(QStringLiteral("me"));
        // Multiples of 3 hold "target", ten of the 30 rows. Rows 5, 15 and 25 are type 1, and of
        // these only 15 is a multiple of 3, which leaves the nine names expected below.
        for (int i = 0; i < 30; ++i)
            QVERIFY(wait(m_db->insertMessage(msg(QStringLiteral("m%1").arg(i), "p", "p", 0, i,
                                                 QStringLiteral("note %1 %2").arg(i % 3 ? "plain" : "target").arg(i),
                                                 i % 10 == 5 ? 1 : 0))));
        QVERIFY(wait(m_db->switchUser(QStringLiteral("other"))));
        {
            qv::sqlite::Database raw;
            QVERIFY(raw.open(path));
            // Removes all that search has added to the file, so that it looks like one written
            // without the index. The triggers go before the tables they serve, and the messages
            // themselves are left alone.
            for (const char *sql : {"DROP TRIGGER qv_messages_fts_insert", "DROP TRIGGER qv_messages_fts_delete",
                                    "DROP TRIGGER qv_messages_fts_update", "DROP TABLE qv_messages_fts",
                                    "DROP TABLE qv_search_index", "DROP TRIGGER qv_message_time_blocks_insert",
                                    "DROP TRIGGER qv_message_time_blocks_update", "DROP TABLE qv_message_time_blocks",
                                    "DROP INDEX qv_messages_last_two"})
                QVERIFY2(raw.exec(sql), sql);
        }
        // Searches in capitals for text stored in lower case. Case folding therefore has to agree
        // between the scan used while the index is incomplete and the index used later.
        const auto targets = [&] {
            QStringList found;
            const auto hits = wait(m_db->searchMessages(QStringLiteral("TARGET")));
            for (const auto &hit : hits.value())
                found.append(hit.message.fingerprint);
            return found;
        };
        const QStringList expected{"m27", "m24", "m21", "m18", "m12", "m9", "m6", "m3", "m0"}; // m15 is a picture

        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        // progress has a value only while filling is unfinished. The total of 30 counts rows,
        // pictures included. The exact values 0 here and 10 after the manual step also require
        // that no scheduled step has run in between.
        const auto pending = m_db->searchIndex().progress();
        QVERIFY(pending);
        QCOMPARE(pending->done, 0);
        QCOMPARE(pending->total, 30);
        QCOMPARE(targets(), expected);

        QVERIFY(m_db->searchIndex().fillStep(10));
        QCOMPARE(m_db->searchIndex().progress()->done, 10);
        // The two deletions fall on either side of the mark: m3 is in the ten rows already filled,
        // so its entry has to go, while m27 has no entry yet and must not gain one when filling
        // reaches its place. The insert after them is a new row that must be found at once.
        QVERIFY(wait(m_db->deleteMessageByFingerprint(QStringLiteral("m3")))); // indexed already
        QVERIFY(wait(m_db->deleteMessageByFingerprint(QStringLiteral("m27")))); // not yet
        QVERIFY(wait(m_db->insertMessage(msg("late", "p", "p", 0, 99, QStringLiteral("late target")))));
        QStringList now{"late", "m24", "m21", "m18", "m12", "m9", "m6", "m0"};
        QCOMPARE(targets(), now);

        // The rest is filled by the steps the database schedules itself.
        QTRY_VERIFY(!m_db->searchIndex().progress());
        QCOMPARE(targets(), now);
        // Inserting after the fill shows that the triggers are in place for normal use. The delete
        // for a peer without messages removes nothing and must leave the index as it was.
        QVERIFY(wait(m_db->insertMessage(msg("after", "p", "p", 0, 100, QStringLiteral("after target")))));
        QVERIFY(wait(m_db->deleteMessagesOfPeer(0, QStringLiteral("nobody"))));
        now.prepend(QStringLiteral("after"));
        QCOMPARE(targets(), now);

        QVERIFY(wait(m_db->switchUser(QStringLiteral("other"))));
        qv::sqlite::Database raw;
        QVERIFY(raw.open(path));
        // No stale entries: the index's own rows for the word are exactly the
        // searchable messages holding it.
        const auto rowids = [&](std::string_view sql) {
            auto st = raw.prepare(sql);
            QList<qint64> ids;
            while (st.step() == qv::sqlite::Statement::Step::Row)
                ids.append(st.columnInt(0));
            return ids;
        };
        // Asks the index directly, past any check the search makes against the message text, since
        // such a check could hide leftover entries. Nine entries are expected: the eight names in
        // the list plus "after". The row ids must equal those found by scanning, so a leftover for
        // m3 or a second entry for "late" would show.
        const auto indexed = rowids("SELECT rowid FROM qv_messages_fts WHERE qv_messages_fts MATCH 'target' ORDER BY rowid");
        QCOMPARE(indexed.size(), now.size());
        QCOMPARE(indexed, rowids("SELECT rowid FROM messages WHERE msg_type IN (0, 90) AND content LIKE '%target%'"
                                 " ORDER BY rowid"));
    }

    void clearAll()
    {
        QVERIFY(wait(m_db->switchUser(QStringLiteral("me"))));
        QVERIFY(wait(m_db->upsertConversation(conv(4, "p", 1))));
        QVERIFY(wait(m_db->insertMessage(msg("f", "p", "p", 0, 1))));
        QVERIFY(wait(m_db->clearAllLocalChat()));
        QVERIFY(wait(m_db->loadConversations())->isEmpty());
        QVERIFY(!wait(m_db->messageByFingerprint(QStringLiteral("f"))).value());
        // Both messages contain "hello", but only the one written after the clearing may be found.
        // One hit shows that the old text has left the search index and that the index still takes
        // new rows.
        QVERIFY(wait(m_db->insertMessage(msg("g", "p", "p", 0, 2, QStringLiteral("hello again")))));
        QCOMPARE(wait(m_db->searchMessages(QStringLiteral("hello"))).value().size(), 1);
    }

    // Failed marks are kept per user file, across opens (an existing file
    // without the table gets it), and go with their message or all chats.
    void failedSendMarks()
    {
        const QSet<QString> none;
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        QCOMPARE(wait(m_db->failedSends()).value(), none);
        QVERIFY(wait(m_db->insertMessage(msg("f1", "u1", "u2", 0, 1))));
        QVERIFY(wait(m_db->insertMessage(msg("f2", "u1", "u2", 0, 2))));
        // Marking twice is allowed and leaves one mark; unmarking f2 removes its mark entirely.
        // After the switch away and back only f1 is left, so the marks come from the file and not
        // from memory.
        QVERIFY(wait(m_db->setSendFailed(QStringLiteral("f1"), true)));
        QVERIFY(wait(m_db->setSendFailed(QStringLiteral("f1"), true)));
        QVERIFY(wait(m_db->setSendFailed(QStringLiteral("f2"), true)));
        QVERIFY(wait(m_db->setSendFailed(QStringLiteral("f2"), false)));
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u2"))));
        QCOMPARE(wait(m_db->failedSends()).value(), none);
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        QCOMPARE(wait(m_db->failedSends()).value(), QSet<QString>{QStringLiteral("f1")});
        // Deleting a message must take its mark along; otherwise the set would go on naming a
        // fingerprint with no message behind it.
        QVERIFY(wait(m_db->deleteMessageByFingerprint(QStringLiteral("f1"))));
        QCOMPARE(wait(m_db->failedSends()).value(), none);
        QVERIFY(wait(m_db->setSendFailed(QStringLiteral("f2"), true)));
        QVERIFY(wait(m_db->clearAllLocalChat()));
        QCOMPARE(wait(m_db->failedSends()).value(), none);
    }

    // Unacknowledged marks are kept like failed ones. Marking a message
    // failed ends its unacknowledged mark; the marks a finished run left
    // become failed, except those of messages still in flight.
    void unacknowledgedSendMarks()
    {
        const QSet<QString> none;
        const auto set = [](std::initializer_list<const char *> fps) {
            QSet<QString> s;
            for (const char *fp : fps)
                s.insert(QString::fromLatin1(fp));
            return s;
        };
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        // No message rows are stored, so a mark does not need one. Deleting "e" below still has to
        // remove its mark, although there is no message to delete.
        for (const char *fp : {"a", "b", "c", "d", "e"})
            QVERIFY(wait(m_db->setSendUnacknowledged(QString::fromLatin1(fp), true)));
        QVERIFY(wait(m_db->setSendUnacknowledged(QStringLiteral("a"), true)));
        QVERIFY(wait(m_db->setSendUnacknowledged(QStringLiteral("b"), false)));
        QVERIFY(wait(m_db->setSendFailed(QStringLiteral("c"), true)));
        QVERIFY(wait(m_db->deleteMessageByFingerprint(QStringLiteral("e"))));
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u2"))));
        QCOMPARE(wait(m_db->unacknowledgedSends()).value(), none);
        QVERIFY(wait(m_db->switchUser(QStringLiteral("u1"))));
        // Of the five marks, b was cleared, c moved to failed and e went with its deletion, which
        // leaves a and d. Marking a twice adds nothing.
        QCOMPARE(wait(m_db->unacknowledgedSends()).value(), set({"a", "d"}));
        QCOMPARE(wait(m_db->failedSends()).value(), set({"c"}));
        // The argument names the messages to spare, not those to fail. Sparing d turns only a into
        // a failed one, which joins c, and d stays unacknowledged.
        QVERIFY(wait(m_db->failUnacknowledgedSends(set({"d"}))));
        QCOMPARE(wait(m_db->unacknowledgedSends()).value(), set({"d"}));
        QCOMPARE(wait(m_db->failedSends()).value(), set({"a", "c"}));
        QVERIFY(wait(m_db->clearAllLocalChat()));
        QCOMPARE(wait(m_db->unacknowledgedSends()).value(), none);
    }

    void muteStorePerUser()
    {
        PreferenceStore prefs(m_dir->filePath(QStringLiteral("prefs.json")));
        ChatMuteStore mutes(prefs);
        QCOMPARE(ChatMuteStore::keyOf(9, QStringLiteral("g1")), QStringLiteral("9:g1"));
        mutes.switchUser(QStringLiteral("A"));
        // The list is stored as a JSON array of "kind:id" strings in the order of muting. The
        // third call repeats the first: it succeeds, but neither adds a second entry nor moves the
        // first to the end.
        QVERIFY(mutes.setMuted(9, QStringLiteral("g1"), true));
        QVERIFY(mutes.setMuted(4, QStringLiteral("u1"), true));
        QVERIFY(mutes.setMuted(9, QStringLiteral("g1"), true));
        QCOMPARE(prefs.getString(QStringLiteral("chat_muted_v1_A_keys")), QStringLiteral(R"(["9:g1","4:u1"])"));
        mutes.switchUser(QStringLiteral("B"));
        QVERIFY(!mutes.isMuted(9, QStringLiteral("g1")));
        // User B has not muted g1, and A's mute has to come back after the switch. The uid is part
        // of the preference key, so the users' lists do not mix.
        mutes.switchUser(QStringLiteral("A"));
        QVERIFY(mutes.isMuted(9, QStringLiteral("g1")));
        QVERIFY(mutes.setMuted(9, QStringLiteral("g1"), false));
        QCOMPARE(prefs.getString(QStringLiteral("chat_muted_v1_A_keys")), QStringLiteral(R"(["4:u1"])"));

        mutes.switchUser(QString());
        QCOMPARE(mutes.currentUid(), QStringLiteral("guest"));
        // Text that is not JSON and JSON that is not an array both count as an empty list. In a
        // mixed array the entries that are not strings are skipped and the rest still apply, so
        // "9:g" is muted although a 4 stands before it.
        QVERIFY(prefs.setString(QStringLiteral("chat_muted_v1_bad_keys"), QStringLiteral("{not json")));
        QVERIFY(prefs.setString(QStringLiteral("chat_muted_v1_obj_keys"), QStringLiteral(R"({"a":1})")));
        QVERIFY(prefs.setString(QStringLiteral("chat_muted_v1_num_keys"), QStringLiteral(R"([4, "9:g"])")));
        mutes.switchUser(QStringLiteral("bad"));
        QVERIFY(!mutes.isMuted(9, QStringLiteral("g1")));
        mutes.switchUser(QStringLiteral("obj"));
        QVERIFY(!mutes.isMuted(9, QStringLiteral("g1")));
        mutes.switchUser(QStringLiteral("num"));
        QVERIFY(mutes.isMuted(9, QStringLiteral("g")));
    }

    // The mute store writes through the window's preference store: it never
    // writes back other keys, and what another window muted stays muted.
    void muteStoreUsesTheWindowsPreferences()
    {
        const QString path = m_dir->filePath(QStringLiteral("shared.json"));
        PreferenceStore mainWindow(path);
        QVERIFY(mainWindow.setString(QStringLiteral("settings.locale"), QStringLiteral("en")));
        QVERIFY(mainWindow.setString(QStringLiteral("saved_user"), QStringLiteral("{\"uid\":\"A\"}")));
        ChatMuteStore mainMutes(mainWindow);
        mainMutes.switchUser(QStringLiteral("A"));
        // A second store on the same file plays another window of the program. Both windows load
        // user A before either mutes anything, so each one starts with a view that the other is
        // about to make outdated.
        PreferenceStore otherWindow(path);
        ChatMuteStore otherMutes(otherWindow);
        otherMutes.switchUser(QStringLiteral("A"));

        QVERIFY(mainMutes.setMuted(4, QStringLiteral("u1"), true));
        QVERIFY(otherMutes.setMuted(9, QStringLiteral("g1"), true));
        // Each window must see the mute made in the other. The second write must also add to the
        // first and not replace it with the list that window loaded earlier.
        QVERIFY(mainMutes.isMuted(9, QStringLiteral("g1")));
        QVERIFY(otherMutes.isMuted(4, QStringLiteral("u1")));

        // Sign-out removes the saved user; a guest mute afterwards keeps it absent.
        QVERIFY(mainWindow.remove(QStringLiteral("saved_user")));
        mainMutes.switchUser(QString());
        QVERIFY(mainMutes.setMuted(4, QStringLiteral("u2"), true));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the file itself, since asking either store could return values it holds in memory.
        // A's list has both windows' mutes in the order they were made, and the guest's mute is
        // under its own key.
        const auto onDisk = qv::json::parse(file.readAll());
        QVERIFY(onDisk && onDisk->is_object());
        QVERIFY(!onDisk->contains("saved_user"));
        QCOMPARE(onDisk->value("settings.locale", ""), "en");
        QCOMPARE(onDisk->value("chat_muted_v1_A_keys", ""), R"(["4:u1","9:g1"])");
        QCOMPARE(onDisk->value("chat_muted_v1_guest_keys", ""), R"(["4:u2"])");
    }

private:
    // The order matters: members are destroyed last to first, so the database closes its files
    // before the temporary folder is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ChatDatabase> m_db;
};

QV_TEST_GUILESS_MAIN(TstChatDatabase)

} // namespace tst_chat_database

#include "tst_chat_database.moc"
