// Times ChatDatabase's queries on a large per-user file (10,000 conversations,
// 1,000,000 messages) against the same SQL statements run directly through
// the SQLite wrapper on the same file; the per-conversation reads against one
// indexed range read of 200 rows; searchMessages for keywords from rare to
// common against the scan it replaced, checking that both find the same
// messages. Prints the machine's load average before and after, since the
// times depend on it. Run by hand:
//   build/bin/bench_chat_db [folder]   (default: a new temporary folder)

#include "app/core/db/chat_database.h"
#include "platform/heap_tuning.h"
#include "testutil/program_usage.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

using qv::sqlite::Statement;

constexpr int kConversations = 10'000;
constexpr int kMessages = 1'000'000;
constexpr qint64 kBaseMs = 1'600'000'000'000;
const QString kSelf = QStringLiteral("me");

QString peerOf(int conversation)
{
    return conversation < 9'000 ? QStringLiteral("p%1").arg(conversation)
                                : QStringLiteral("g%1").arg(conversation - 9'000);
}

bool generate(const QString &path)
{
    qv::sqlite::Database db;
    if (!db.open(path))
        return false;
    qv::sqlite::Transaction tx(db);
    Statement conv = db.prepare("INSERT INTO conversations VALUES (?, ?, ?, ?, ?, 0, ?)");
    for (int c = 0; c < kConversations; ++c) {
        const bool group = c >= 9'000;
        conv.reset();
        conv.bind(1, group ? 9 : 4).bind(2, peerOf(c)).bind(3, QStringLiteral("Title %1").arg(c));
        conv.bind(4, QStringLiteral("last")).bind(5, kBaseMs + c).bind(6, c % 500 == 0 ? 1 : 0);
        if (!conv.exec())
            return false;
    }
    Statement msg = db.prepare("INSERT INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type, content,"
                               " nick_name, time_ms, is_outgoing) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kMessages; ++i) {
        const int c = i % kConversations;
        const bool group = c >= 9'000;
        const bool outgoing = i % 2 == 0;
        const QString peer = peerOf(c);
        msg.reset();
        msg.bind(1, QStringLiteral("fp%1").arg(i));
        msg.bind(2, outgoing ? kSelf : (group ? QStringLiteral("m%1").arg(i % 97) : peer));
        msg.bind(3, peer).bind(4, group ? 2 : 0).bind(5, i % 10 == 9 ? 1 : 0);
        msg.bind(6, QStringLiteral("message %1 about word%2").arg(i).arg(i % 1000));
        msg.bind(7, group ? std::optional<QString>(QStringLiteral("nick%1").arg(i % 97)) : std::nullopt);
        msg.bind(8, kBaseMs + qint64(i) * 1000).bind(9, outgoing ? 1 : 0);
        if (!msg.exec())
            return false;
    }
    return tx.commit();
}

// Steps a statement to its end, reading every column as the wrapper gives it.
int drain(Statement &st)
{
    int rows = 0;
    while (st.step() == Statement::Step::Row) {
        for (int c = 0; c < st.columnCount(); ++c)
            st.isNull(c) ? void() : void(st.columnText(c));
        ++rows;
    }
    return rows;
}

template <typename... Args>
int query(qv::sqlite::Database &db, std::string_view sql, const Args &...args)
{
    Statement st = db.prepare(sql);
    int i = 1;
    (st.bind(i++, args), ...);
    return drain(st);
}

double perCallMs(int reps, const std::function<void(int)> &fn)
{
    fn(0); // warm the page cache
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < reps; ++r)
        fn(r + 1);
    return double(t.nsecsElapsed()) / 1e6 / reps;
}

void report(const char *name, int reps, double viaDb, double direct)
{
    std::printf("%-28s %6d  %12.3f  %12.3f  %6.2f\n", name, reps, viaDb, direct, direct > 0 ? viaDb / direct : 0.0);
}

// Minor page faults of the process so far (memory the system hands out
// afresh, page by page).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times `viaDb` against `direct` (reps calls each) and says how many page
// faults each call of either took.
void reportWithFaults(const char *name, int reps, const std::function<void(int)> &viaDb,
                      const std::function<void(int)> &direct)
{
    long faults = minorFaults();
    const double dbMs = perCallMs(reps, viaDb);
    const long dbFaults = minorFaults() - faults;
    faults = minorFaults();
    const double directMs = perCallMs(reps, direct);
    const long directFaults = minorFaults() - faults;
    report(name, reps, dbMs, directMs);
    std::printf("%-28s %6s  %12ld  %12ld\n", "  page faults a call", "", dbFaults / (reps + 1),
                directFaults / (reps + 1));
}

// The 1, 5 and 15 minute load averages of the machine, as /proc gives them.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.mid(0, 3).join(' ');
}

template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

const char *const kUsage =
    "usage: bench_chat_db [FOLDER]\n"
    "Times the chat database's queries on a per-user file of 10,000 conversations and 1,000,000\n"
    "messages against the same statements run directly. FOLDER keeps that file (about 270 MB) for\n"
    "the next run; without it a new temporary folder is used and removed.\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 1);
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("load average at start: %s (%d cores)\n", loadAverage().constData(), QThread::idealThreadCount());
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();

    ChatDatabase chatDb(folder);
    const QString path = *chatDb.filePathFor(QStringLiteral("bench"));
    const bool fresh = !QFileInfo::exists(path);
    if (!wait(chatDb.switchUser(QStringLiteral("bench")))) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    if (fresh) {
        QElapsedTimer t;
        t.start();
        if (!generate(path)) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
        std::printf("generated %d conversations and %d messages in %.1f s\n", kConversations, kMessages,
                    double(t.elapsed()) / 1000.0);
    }
    if (const auto pending = chatDb.searchIndex().progress()) {
        // A file of an older build: its search index is filled once.
        QElapsedTimer t;
        t.start();
        chatDb.searchIndex().finish();
        std::printf("search index filled for %lld messages in %.1f s\n", pending->total, double(t.elapsed()) / 1000.0);
    }
    std::printf("database: %s (%.0f MB)\n\n", qPrintable(path), double(QFileInfo(path).size()) / 1048576.0);

    qv::sqlite::Database raw;
    if (!raw.open(path))
        return 1;
    raw.exec("PRAGMA synchronous=NORMAL"); // as the chat database's own connection
    {
        Statement count = raw.prepare("SELECT (SELECT COUNT(*) FROM conversations), (SELECT COUNT(*) FROM messages)");
        count.step();
        std::printf("rows: %lld conversations, %lld messages\n\n", count.columnInt(0), count.columnInt(1));
    }

    const QString peer = QStringLiteral("p42"); // 100 messages, both directions
    const int chatType = 0;
    const int limit = 50;
    const qint64 anchor = kBaseMs + qint64(42 + 50 * kConversations) * 1000;
    const QString keyword = QStringLiteral("word123 ");

    std::printf("%-28s %6s  %12s  %12s  %6s\n", "operation", "calls", "ChatDb ms", "direct ms", "ratio");

    // Beyond the direct query, loadConversations counts the rows (to make
    // its list at full size at once) and keeps every row as a Conversation:
    // three texts and a local date-time per row, about 2 MB for 10,000 rows,
    // where the direct query drops each row's texts at once. Freed between
    // reads, that memory goes back to the system under the C library's
    // default limits, and the next read faults it in again page by page; the
    // program (and this bench, from the second line on) keeps it for reuse
    // (tuneHeapForReuse). Goal: at most 2x.
    const auto loadList = [&](int) { wait(chatDb.loadConversations()); };
    const auto queryList = [&](int) {
        query(raw, "SELECT * FROM conversations ORDER BY always_top DESC, updated_at DESC");
    };
    reportWithFaults("loadConversations (libc)", 10, loadList, queryList);
    if (!qv::tuneHeapForReuse())
        std::printf("(no heap settings in this C library)\n");
    reportWithFaults("loadConversations", 10, loadList, queryList);

    // The same list with its times spread over two years (one conversation
    // about every two hours), as a real list has them; the times are put back
    // afterwards.
    raw.exec("UPDATE conversations SET updated_at = updated_at - (rowid - 1) * 6307200");
    reportWithFaults("loadConversations (2 years)", 10, loadList, queryList);
    raw.exec("UPDATE conversations SET updated_at = updated_at + (rowid - 1) * 6307200");

    // The yardstick of the per-conversation reads: one indexed range read of
    // 200 rows on the same file (goal: each read within 3x of it).
    const auto rangeRead200 = [&](int) {
        query(raw,
              "SELECT * FROM messages INDEXED BY idx_messages_peer WHERE to_id >= ?"
              " ORDER BY to_id, chat_type, time_ms LIMIT 200",
              peer);
    };
    report("loadMessages (limit 50)", 20, perCallMs(20, [&](int) { wait(chatDb.loadMessages(chatType, limit, peer)); }),
           perCallMs(20, rangeRead200));
    report("loadMessagesAround", 20,
           perCallMs(20, [&](int) { wait(chatDb.loadMessagesAround(chatType, peer, anchor)); }),
           perCallMs(20, rangeRead200));
    report("messageByFingerprintOrParent", 20,
           perCallMs(20, [&](int) { wait(chatDb.messageByFingerprintOrParent(QStringLiteral("missing"))); }),
           perCallMs(20, rangeRead200));

    const std::string searchSql =
        "SELECT m.*, c.title AS conv_title, c.alarm_type AS conv_alarm_type, c.data_id AS conv_data_id\n"
        "FROM messages m\n"
        "LEFT JOIN conversations c\n"
        "  ON (c.data_id = m.to_id AND c.alarm_type = CASE WHEN m.chat_type = 2 THEN 9 ELSE 4 END)\n"
        "  OR (m.chat_type = 0 AND c.data_id = m.from_uid AND c.alarm_type = 4)\n"
        "WHERE m.msg_type IN (0, 90) AND m.content LIKE ? ESCAPE '\\'\n"
        "ORDER BY m.time_ms DESC\n"
        "LIMIT ?\n";
    // Goal: the indexed search at most 20 ms; "direct" is the scan it replaced.
    report("searchMessages (all chats)", 3,
           perCallMs(3, [&](int) { wait(chatDb.searchMessages(keyword)); }),
           perCallMs(3, [&](int) {
               query(raw, searchSql, QStringLiteral("%word123%"), ChatDatabase::SearchLimit);
           }));
    // More keywords, from rare to common, each against the scan; every one
    // must find the same messages in the same order as the scan.
    std::printf("\n%-28s %6s  %12s  %12s  %6s  %s\n", "search keyword", "hits", "ChatDb ms", "scan ms", "ratio",
                "same hits");
    const QString keywords[] = {QStringLiteral("word123"), QStringLiteral("e 4242"), QStringLiteral("age 5"),
                                QStringLiteral("d99"), QStringLiteral("message"), QStringLiteral("zq"),
                                QStringLiteral("nothing like it")};
    for (const QString &word : keywords) {
        QStringList viaDb;
        QStringList scanned;
        const double dbMs = perCallMs(3, [&](int) {
            viaDb.clear();
            if (const auto hits = wait(chatDb.searchMessages(word)))
                for (const ChatSearchHit &hit : *hits)
                    viaDb << hit.message.fingerprint;
        });
        const double scanMs = perCallMs(3, [&](int) {
            scanned.clear();
            Statement st = raw.prepare(searchSql);
            st.bind(1, QLatin1Char('%') + ChatDatabase::escapeLike(word) + QLatin1Char('%'));
            st.bind(2, ChatDatabase::SearchLimit);
            const int fingerprint = 0;
            while (st.step() == Statement::Step::Row)
                scanned << st.columnText(fingerprint);
        });
        std::printf("%-28s %6lld  %12.3f  %12.3f  %6.2f  %s\n", qPrintable(u'"' + word + u'"'),
                    qint64(viaDb.size()), dbMs, scanMs, scanMs > 0 ? dbMs / scanMs : 0.0,
                    viaDb == scanned ? "yes" : "NO");
    }
    // In one conversation (100 messages): its own indexes against the scan of
    // the same statement with the conversation's condition.
    {
        const std::string scopedSql = std::string(searchSql).replace(
            searchSql.find("\nORDER BY"), 0, " AND (m.to_id = ? OR m.from_uid = ?) AND m.chat_type = ?");
        QStringList viaDb;
        QStringList scanned;
        const QString word = QStringLiteral("word42");
        const double dbMs = perCallMs(3, [&](int) {
            viaDb.clear();
            if (const auto hits = wait(chatDb.searchMessages(word, chatType, peer)))
                for (const ChatSearchHit &hit : *hits)
                    viaDb << hit.message.fingerprint;
        });
        const double scanMs = perCallMs(3, [&](int) {
            scanned.clear();
            Statement st = raw.prepare(scopedSql);
            st.bind(1, QStringLiteral("%word42%"));
            st.bind(2, peer);
            st.bind(3, peer);
            st.bind(4, chatType);
            st.bind(5, ChatDatabase::SearchLimit);
            while (st.step() == Statement::Step::Row)
                scanned << st.columnText(0);
        });
        std::printf("%-28s %6lld  %12.3f  %12.3f  %6.2f  %s\n", "\"word42\" in p42", qint64(viaDb.size()), dbMs,
                    scanMs, scanMs > 0 ? dbMs / scanMs : 0.0, viaDb == scanned ? "yes" : "NO");
    }
    std::printf("\n");

    const auto newMessage = [&](const QString &fp) {
        ChatMessage m;
        m.fingerprint = fp;
        m.fromUid = kSelf;
        m.toId = peer;
        m.content = QStringLiteral("new message");
        m.time = dateTimeFromMs(kBaseMs + qint64(kMessages) * 1000);
        m.isOutgoing = true;
        return m;
    };
    const std::string insertSql =
        "INSERT OR IGNORE INTO messages (fingerprint, from_uid, to_id, chat_type, msg_type, content, nick_name,"
        " parent_fp, time_ms, is_outgoing, local_path, quote_fp, quote_sender_uid, quote_sender_nick, quote_status,"
        " quote_content, quote_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    report("insertMessage", 1000,
           perCallMs(1000, [&](int r) { wait(chatDb.insertMessage(newMessage(QStringLiteral("a%1-%2").arg(stamp).arg(r)))); }),
           perCallMs(1000, [&](int r) {
               const ChatMessage m = newMessage(QStringLiteral("b%1-%2").arg(stamp).arg(r));
               Statement st = raw.prepare(insertSql);
               st.bind(1, m.fingerprint).bind(2, m.fromUid).bind(3, m.toId).bind(4, m.chatType).bind(5, m.msgType);
               st.bind(6, m.content).bind(7, m.nickName).bind(8, m.parentFp).bind(9, m.time.toMSecsSinceEpoch());
               st.bind(10, m.isOutgoing).bind(11, m.localPath).bind(12, m.quoteFp).bind(13, m.quoteSenderUid);
               st.bind(14, m.quoteSenderNick).bind(15, m.quoteStatus).bind(16, m.quoteContent).bind(17, m.quoteType);
               st.exec();
           }));
    std::printf("\nload average at end: %s\n", loadAverage().constData());
    return 0;
}
