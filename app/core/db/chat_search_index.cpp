#include "app/core/db/chat_search_index.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <vector>
#include <limits>

using namespace Qt::StringLiterals;
using qv::sqlite::Statement;

namespace {

// The message search index: an FTS5 table over the content of text messages
// and notices (the rows search can find), with trigram tokens, so that every
// keyword of three or more characters is found through the index instead of a
// scan. It holds no copy of the text: it reads `messages` by rowid (so this
// file must never be VACUUMed, which may renumber those rowids). A message is
// in the index when its rowid is below `qv_search_index.next_rowid`; the
// triggers keep that true on every write, and a file made before the index
// existed starts below its first rowid and is filled in steps
// (fillStep). Every step moves the mark past the rows it adds.
constexpr qint64 kSearchIndexComplete = std::numeric_limits<qint64>::max();
constexpr std::string_view kCreateSearchIndex[] = {
    "CREATE VIRTUAL TABLE qv_messages_fts USING fts5(content, content='messages', content_rowid='rowid',"
    " tokenize='trigram')",
    "CREATE TABLE qv_search_index (next_rowid INTEGER NOT NULL)",
    "INSERT INTO qv_search_index (next_rowid)"
    " VALUES (COALESCE((SELECT MIN(rowid) FROM messages), 9223372036854775807))",
    "CREATE TRIGGER qv_messages_fts_insert AFTER INSERT ON messages"
    " WHEN new.msg_type IN (0, 90) AND new.rowid < (SELECT next_rowid FROM qv_search_index)"
    " BEGIN INSERT INTO qv_messages_fts (rowid, content) VALUES (new.rowid, new.content); END",
    "CREATE TRIGGER qv_messages_fts_delete AFTER DELETE ON messages"
    " WHEN old.msg_type IN (0, 90) AND old.rowid < (SELECT next_rowid FROM qv_search_index)"
    " BEGIN INSERT INTO qv_messages_fts (qv_messages_fts, rowid, content) VALUES ('delete', old.rowid, old.content);"
    " END",
    "CREATE TRIGGER qv_messages_fts_update AFTER UPDATE OF content, msg_type ON messages BEGIN"
    " INSERT INTO qv_messages_fts (qv_messages_fts, rowid, content) SELECT 'delete', old.rowid, old.content"
    "  WHERE old.msg_type IN (0, 90) AND old.rowid < (SELECT next_rowid FROM qv_search_index);"
    " INSERT INTO qv_messages_fts (rowid, content) SELECT new.rowid, new.content"
    "  WHERE new.msg_type IN (0, 90) AND new.rowid < (SELECT next_rowid FROM qv_search_index);"
    " END",
};
// The newest time of the messages in each block of 1,024 rowids, kept by
// triggers (a delete leaves the block's time as it was: it stays an upper
// bound). A search walks its candidates from the newest rowid down and stops
// once no block below can hold a message newer than its oldest hit so far.
constexpr int kTimeBlockShift = 10;
constexpr std::string_view kCreateTimeBlocks[] = {
    "CREATE TABLE qv_message_time_blocks (block INTEGER PRIMARY KEY, max_time INTEGER)",
    "INSERT INTO qv_message_time_blocks (block, max_time) SELECT rowid >> 10, MAX(time_ms) FROM messages"
    " GROUP BY rowid >> 10",
    "CREATE TRIGGER qv_message_time_blocks_insert AFTER INSERT ON messages BEGIN"
    " INSERT INTO qv_message_time_blocks (block, max_time) VALUES (new.rowid >> 10, new.time_ms)"
    "  ON CONFLICT (block) DO UPDATE SET max_time = excluded.max_time"
    "  WHERE max_time IS NULL OR excluded.max_time > max_time;"
    " END",
    "CREATE TRIGGER qv_message_time_blocks_update AFTER UPDATE OF time_ms ON messages BEGIN"
    " INSERT INTO qv_message_time_blocks (block, max_time) VALUES (new.rowid >> 10, new.time_ms)"
    "  ON CONFLICT (block) DO UPDATE SET max_time = excluded.max_time"
    "  WHERE max_time IS NULL OR excluded.max_time > max_time;"
    " END",
    // A two-character keyword at the very end of a message is in none of its
    // trigrams that start with the keyword: this index finds those messages
    // (lower() and LIKE both fold ASCII only). Over every row: limited to
    // the searchable types, it would be the plan of a scan of them.
    "CREATE INDEX IF NOT EXISTS qv_messages_last_two ON messages(lower(substr(content, -2)))",
};
// A two-character keyword is looked up through the trigrams that start with
// it; with more of them than this, the messages are walked instead.
constexpr int kMaxPrefixTrigrams = 512;
// Rows added to the index per step while it is being filled on the UI thread.
constexpr int kSearchIndexStepRows = 5'000;
// How the index is asked (see searchIndexFilter): the keyword's trigrams
// looked up at most, the newest index entries read of each to judge how
// common it is, and the trigrams the filter holds at most.
constexpr int kMaxProbedTrigrams = 16;
constexpr int kTrigramSample = 64;
constexpr int kMaxFilterTrigrams = 4;
// A search in one conversation reads that conversation's messages through its
// indexes; the search index is asked besides only when it gives no more
// candidates than this (its whole list is read before the conversation's).
constexpr double kMaxScopedCandidates = 2'000;

template <typename... Args>
void bindIndexArgs(Statement &st, const Args &...args)
{
    int i = 1;
    (st.bind(i++, args), ...);
}

} // namespace

ChatSearchIndex::~ChatSearchIndex() = default;

void ChatSearchIndex::close()
{
    ++m_generation;
    m_fillContext.reset();
    m_mark = Statement();
    m_termsTable = false;
}

DbStatus ChatSearchIndex::open()
{
    // A REPLACE that removes a message fires its delete trigger only with
    // recursive triggers on.
    m_db.exec("PRAGMA recursive_triggers=ON");
    Statement exists = m_db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'qv_search_index'");
    if (exists.step() != Statement::Step::Row) {
        qv::sqlite::Transaction tx(m_db);
        if (!tx.isActive())
            return DbStatus::failure(m_db.lastError());
        for (auto sql : kCreateSearchIndex)
            if (!m_db.exec(sql))
                return DbStatus::failure(m_db.lastError());
        if (!tx.commit())
            return DbStatus::failure(m_db.lastError());
    }
    Statement blocks = m_db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'qv_message_time_blocks'");
    if (blocks.step() != Statement::Step::Row) {
        // Once per file: one pass over the messages.
        qv::sqlite::Transaction tx(m_db);
        if (!tx.isActive())
            return DbStatus::failure(m_db.lastError());
        for (auto sql : kCreateTimeBlocks)
            if (!m_db.exec(sql))
                return DbStatus::failure(m_db.lastError());
        if (!tx.commit())
            return DbStatus::failure(m_db.lastError());
    }
    if (progress())
        scheduleStep();
    return DbStatus();
}

std::optional<ChatSearchIndex::Progress> ChatSearchIndex::progress()
{
    if (!m_db.isOpen())
        return std::nullopt;
    if (!m_mark.isValid())
        m_mark = m_db.prepare("SELECT next_rowid, (SELECT MIN(rowid) FROM messages),"
                              " (SELECT MAX(rowid) FROM messages) FROM qv_search_index");
    Statement &mark = m_mark;
    mark.reset();
    if (mark.step() != Statement::Step::Row)
        return std::nullopt;
    const qint64 next = mark.columnInt(0);
    const qint64 first = mark.columnInt(1);
    const qint64 last = mark.columnInt(2);
    mark.reset();
    if (next == kSearchIndexComplete)
        return std::nullopt;
    Progress progress;
    progress.total = std::max<qint64>(0, last - first + 1);
    progress.done = std::clamp<qint64>(next - first, 0, progress.total);
    return progress;
}

bool ChatSearchIndex::fillStep(int rows)
{
    if (!m_db.isOpen())
        return false;
    qv::sqlite::Transaction tx(m_db);
    if (!tx.isActive())
        return false;
    Statement mark = m_db.prepare("SELECT next_rowid, (SELECT MAX(rowid) FROM messages) FROM qv_search_index");
    if (mark.step() != Statement::Step::Row)
        return false;
    const qint64 next = mark.columnInt(0);
    const qint64 last = mark.columnInt(1);
    if (next == kSearchIndexComplete)
        return false;
    const qint64 end = next + std::max(1, rows);
    Statement fill = m_db.prepare("INSERT INTO qv_messages_fts (rowid, content) SELECT rowid, content FROM messages"
                                  " WHERE rowid >= ? AND rowid < ? AND msg_type IN (0, 90)");
    bindIndexArgs(fill, next, end);
    // Past the last row the index is complete: from then on the triggers
    // index every new message.
    Statement move = m_db.prepare("UPDATE qv_search_index SET next_rowid = ?");
    bindIndexArgs(move, end > last ? kSearchIndexComplete : end);
    if (!fill.exec() || !move.exec() || !tx.commit())
        return false;
    return end <= last;
}

void ChatSearchIndex::finish()
{
    while (fillStep(kSearchIndexStepRows * 20)) {
    }
}

void ChatSearchIndex::scheduleStep()
{
    if (!QCoreApplication::instance())
        return;
    if (!m_fillContext) {
        m_fillContext = std::make_unique<QObject>();
        m_fillTimer.start();
        qv::log::line(qv::log::core(), u"", QStringLiteral("chat search index: filling"));
    }
    const quint64 file = m_generation;
    QTimer::singleShot(0, m_fillContext.get(), [this, file] {
        if (file != m_generation)
            return; // another user's file is open now; its own fill runs
        if (fillStep(kSearchIndexStepRows)) {
            scheduleStep();
            return;
        }
        qv::log::line(qv::log::core(), u"", QStringLiteral("chat search index: ready after %1 ms").arg(m_fillTimer.elapsed()));
        m_fillContext.reset();
    });
}

// The FTS5 query that narrows a search for `keyword` (already trimmed), or
// none when the index cannot help: the keyword has fewer than three
// characters (the index holds trigrams), or even its rarest trigram is in so
// many messages that a scan is cheaper (for a search in one conversation:
// more than kMaxScopedCandidates; a search of all chats walks the
// candidates newest first and stops early, so it always takes the index).
//
// A message whose content holds the keyword holds each of the keyword's
// trigrams, so any set of them finds every hit and the LIKE of the search
// still decides; the set only decides the speed. The index walks the whole
// list of each trigram it is given, and common trigrams ("the", "ing") are
// in most messages, so the query holds only the rarest few. How common a
// trigram is comes from the first kTrigramSample entries of its list (the
// index reads a list from its start at once): how far among the rowids they
// reach.
std::optional<QString> ChatSearchIndex::filterFor(const QString &keyword, bool scoped)
{
    qv::sqlite::Database &db = m_db;
    // In code points of the text as SQLite gets it: the index counts
    // characters, not UTF-16 units.
    const QList<uint> points = QString::fromUtf8(keyword.toUtf8()).toUcs4();
    QStringList terms;
    for (qsizetype i = 0; i + 3 <= points.size() && terms.size() < kMaxProbedTrigrams; ++i) {
        const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + i), 3);
        // One quoted string: the keyword's characters are data, never query syntax.
        const QString term = QLatin1Char('"') + QString(trigram).replace(QLatin1Char('"'), "\"\""_L1)
                             + QLatin1Char('"');
        if (!terms.contains(term))
            terms << term;
    }
    if (terms.isEmpty())
        return std::nullopt;
    Statement ends = db.prepare("SELECT (SELECT MIN(rowid) FROM messages), (SELECT MAX(rowid) FROM messages)");
    if (ends.step() != Statement::Step::Row || ends.isNull(0))
        return std::nullopt;
    const qint64 first = ends.columnInt(0);
    const double messages = double(ends.columnInt(1) - first + 1);
    Statement sample = db.prepare("SELECT rowid FROM qv_messages_fts WHERE qv_messages_fts MATCH ?"
                                  " ORDER BY rowid LIMIT ?");
    if (!sample.isValid())
        return std::nullopt;
    struct Probe
    {
        QString term;
        double messages = 0; // estimated number of messages that hold it
    };
    QList<Probe> probes;
    for (const QString &term : terms) {
        sample.reset();
        bindIndexArgs(sample, term, kTrigramSample);
        int seen = 0;
        qint64 reached = first;
        Statement::Step step;
        while ((step = sample.step()) == Statement::Step::Row) {
            ++seen;
            reached = sample.columnInt(0);
        }
        if (step == Statement::Step::Error)
            return std::nullopt;
        if (seen == 0)
            return term; // no message holds it: nothing can match
        const double reach = double(std::max<qint64>(1, reached - first + 1));
        probes.append({term, seen < kTrigramSample ? double(seen) : seen * (messages / reach)});
    }
    std::sort(probes.begin(), probes.end(), [](const Probe &a, const Probe &b) { return a.messages < b.messages; });
    const double rarest = probes.first().messages;
    if (scoped && rarest > kMaxScopedCandidates)
        return std::nullopt;
    QStringList chosen;
    for (const Probe &probe : probes) {
        if (chosen.size() == kMaxFilterTrigrams || probe.messages > rarest * 4)
            break;
        chosen << probe.term;
    }
    return chosen.join(" AND "_L1);
}


namespace {

// Where a message stands in the order of the search: by time, newest first,
// messages without a time last (as "ORDER BY time_ms DESC" puts NULL); of
// equal times the lower rowid first, as SQLite's sort of the scan keeps them.
struct Newest
{
    bool hasTime = false;
    qint64 time = 0;
    qint64 rowid = 0;
    bool operator<(const Newest &o) const
    {
        if (hasTime != o.hasTime)
            return !hasTime;
        if (hasTime && time != o.time)
            return time < o.time;
        return rowid > o.rowid;
    }
};

// One stream of candidates, newest rowid first: rowid, time_ms, and whether
// the time is an integer or NULL (anything else: the walk gives up).
class Candidates
{
public:
    Candidates() = default;
    explicit Candidates(Statement st) : m_st(std::move(st)) { advance(); }
    bool atEnd() const { return !m_row; }
    bool failed() const { return m_failed; }
    qint64 rowid() const { return m_st.columnInt(0); }
    bool plainTime() const { return m_st.columnInt(2) != 0; }
    Newest key() const { return {!m_st.isNull(1), m_st.columnInt(1), rowid()}; }
    void advance()
    {
        if (!m_st.isValid()) {
            m_row = false;
            return;
        }
        const Statement::Step step = m_st.step();
        m_row = step == Statement::Step::Row;
        m_failed = m_failed || step == Statement::Step::Error;
    }

private:
    Statement m_st;
    bool m_row = false;
    bool m_failed = false;
};

constexpr std::string_view kCandidateColumns =
    "m.rowid, m.time_ms, typeof(m.time_ms) IN ('integer', 'null')";
constexpr std::string_view kMatchCondition = "m.msg_type IN (0, 90) AND m.content LIKE ?2 ESCAPE '\\'";

// The text as one FTS5 string: its characters are data, never query syntax.
QString quotedTerm(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), "\"\""_L1) + QLatin1Char('"');
}

} // namespace

std::optional<QStringList> ChatSearchIndex::prefixTrigrams(const QList<uint> &pair)
{
    // The index folds case; LIKE folds ASCII only. A keyword of ASCII
    // characters and characters without case is folded the same way here.
    char32_t folded[2];
    for (int i = 0; i < 2; ++i) {
        const char32_t c = pair[i];
        if (c < 0x80)
            folded[i] = QChar::toLower(c);
        else if (QChar::toLower(c) != c || QChar::toUpper(c) != c || QChar::toTitleCase(c) != c || c >= 0x10FFFF)
            return std::nullopt;
        else
            folded[i] = c;
    }
    if (!m_termsTable) {
        m_termsTable = m_db.exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.qv_messages_fts_terms"
                                 " USING fts5vocab(main, qv_messages_fts, 'instance')");
        if (!m_termsTable)
            return std::nullopt;
    }
    // The terms after the keyword and below the keyword with its last
    // character raised by one: the index orders terms by their UTF-8 bytes,
    // the order of code points (no valid text lies inside the surrogates).
    char32_t raised[2] = {folded[0], folded[1] + 1};
    if (raised[1] >= 0xD800 && raised[1] < 0xE000)
        raised[1] = 0xE000;
    const QString upper = QString::fromUcs4(raised, 2);
    Statement nextTerm = m_db.prepare("SELECT term FROM temp.qv_messages_fts_terms WHERE term > ? AND term < ? LIMIT 1");
    if (!nextTerm.isValid())
        return std::nullopt;
    QStringList terms;
    QString after = QString::fromUcs4(folded, 2);
    for (;;) {
        nextTerm.reset();
        nextTerm.bind(1, after).bind(2, upper);
        const Statement::Step step = nextTerm.step();
        if (step == Statement::Step::Error)
            return std::nullopt;
        if (step != Statement::Step::Row)
            return terms;
        after = nextTerm.columnText(0);
        if (terms.size() == kMaxPrefixTrigrams)
            return std::nullopt;
        terms << quotedTerm(after);
    }
}

std::optional<QList<qint64>> ChatSearchIndex::newestMatches(const QString &keyword, const QString &likePattern,
                                                            int limit)
{
    if (!m_db.isOpen() || limit <= 0)
        return std::nullopt;
    const QList<uint> points = QString::fromUtf8(keyword.toUtf8()).toUcs4();
    const bool indexReady = !progress();
    std::vector<Candidates> streams;
    const auto open = [&](const std::string &sql, const QString &first) {
        Statement st = m_db.prepare(sql);
        if (!st.isValid())
            return false;
        st.bind(1, first).bind(2, likePattern);
        streams.emplace_back(std::move(st));
        return !streams.back().failed();
    };
    const auto fts = [&](const QString &query) {
        return open(std::string("SELECT ") + std::string(kCandidateColumns)
                        + " FROM qv_messages_fts f JOIN messages m ON m.rowid = f.rowid"
                          " WHERE qv_messages_fts MATCH ?1 AND "
                        + std::string(kMatchCondition) + " ORDER BY f.rowid DESC",
                    query);
    };
    const auto walk = [&] {
        streams.clear();
        return open(std::string("SELECT ") + std::string(kCandidateColumns) + " FROM messages m WHERE ?1 IS NOT NULL AND "
                        + std::string(kMatchCondition) + " ORDER BY m.rowid DESC",
                    keyword);
    };
    bool ok = false;
    if (indexReady && points.size() >= 3) {
        const std::optional<QString> filter = filterFor(keyword, false);
        ok = filter ? fts(*filter) : walk();
    } else if (indexReady && points.size() == 2) {
        const std::optional<QStringList> terms = prefixTrigrams(points);
        if (!terms) {
            ok = walk();
        } else {
            ok = (terms->isEmpty() || fts(terms->join(" OR "_L1)))
                 && open(std::string("SELECT ") + std::string(kCandidateColumns)
                             + " FROM messages m INDEXED BY qv_messages_last_two"
                               " WHERE lower(substr(m.content, -2)) = lower(?1) AND "
                             + std::string(kMatchCondition) + " ORDER BY m.rowid DESC",
                         keyword);
        }
    } else {
        ok = walk();
    }
    if (!ok)
        return std::nullopt;

    // The upper bound of the time of every message at or below a rowid: the
    // newest time of its block and of every block below.
    QList<std::pair<qint64, Newest>> bounds;
    {
        Statement blocks = m_db.prepare("SELECT block, max_time, typeof(max_time) IN ('integer', 'null')"
                                        " FROM qv_message_time_blocks ORDER BY block");
        if (!blocks.isValid())
            return std::nullopt;
        Newest running;
        bool unbounded = false;
        Statement::Step step;
        while ((step = blocks.step()) == Statement::Step::Row) {
            unbounded = unbounded || blocks.columnInt(2) == 0;
            const Newest here{!blocks.isNull(1), blocks.columnInt(1), 0};
            if (running < here)
                running = here;
            bounds.append({blocks.columnInt(0), unbounded ? Newest{true, std::numeric_limits<qint64>::max(), 0}
                                                          : running});
        }
        if (step == Statement::Step::Error)
            return std::nullopt;
    }
    const auto boundAt = [&](qint64 rowid) -> std::optional<Newest> {
        const qint64 block = rowid >> kTimeBlockShift;
        auto it = std::upper_bound(bounds.cbegin(), bounds.cend(), block,
                                   [](qint64 b, const auto &entry) { return b < entry.first; });
        if (it == bounds.cbegin())
            return std::nullopt; // no message was ever stored at or below it
        return std::prev(it)->second;
    };

    // The newest `limit` hits, oldest of them on top.
    std::vector<Newest> best;
    const auto older = [](const Newest &a, const Newest &b) { return b < a; };
    for (;;) {
        Candidates *next = nullptr;
        for (Candidates &s : streams)
            if (!s.atEnd() && (!next || s.rowid() > next->rowid()))
                next = &s;
        if (!next)
            break;
        const qint64 rowid = next->rowid();
        if (qsizetype(best.size()) == limit) {
            const std::optional<Newest> bound = boundAt(rowid);
            if (!bound)
                break;
            Newest reach = *bound;
            reach.rowid = std::numeric_limits<qint64>::min();
            if (reach < best.front())
                break; // nothing at or below this rowid is newer than the hits
        }
        if (!next->plainTime())
            return std::nullopt; // a time stored as text or real: the scan orders it
        const Newest key = next->key();
        if (qsizetype(best.size()) < limit) {
            best.push_back(key);
            std::push_heap(best.begin(), best.end(), older);
        } else if (best.front() < key) {
            std::pop_heap(best.begin(), best.end(), older);
            best.back() = key;
            std::push_heap(best.begin(), best.end(), older);
        }
        for (Candidates &s : streams)
            while (!s.atEnd() && s.rowid() == rowid)
                s.advance();
    }
    for (const Candidates &s : streams)
        if (s.failed())
            return std::nullopt;
    QList<qint64> rowids;
    rowids.reserve(qsizetype(best.size()));
    for (const Newest &n : best)
        rowids.append(n.rowid);
    return rowids;
}
