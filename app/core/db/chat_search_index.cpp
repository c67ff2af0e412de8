#include "app/core/db/chat_search_index.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <algorithm>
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
// Rows added to the index per step while it is being filled on the UI thread.
constexpr int kSearchIndexStepRows = 5'000;
// How the index is asked (see searchIndexFilter): the keyword's trigrams
// looked up at most, the newest index entries read of each to judge how
// common it is, and the trigrams the filter holds at most.
constexpr int kMaxProbedTrigrams = 16;
constexpr int kTrigramSample = 64;
constexpr int kMaxFilterTrigrams = 4;
// A keyword whose rarest trigram is in more than one message in this many
// is searched by a scan: reading that many candidates by rowid costs more.
constexpr int kDenseTrigramShare = 16;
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
// more than kMaxScopedCandidates).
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
    if (rarest > (scoped ? kMaxScopedCandidates : messages / kDenseTrigramShare))
        return std::nullopt;
    QStringList chosen;
    for (const Probe &probe : probes) {
        if (chosen.size() == kMaxFilterTrigrams || probe.messages > rarest * 4)
            break;
        chosen << probe.term;
    }
    return chosen.join(" AND "_L1);
}

