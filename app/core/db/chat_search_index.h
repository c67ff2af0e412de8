#pragma once

// The message search index of one open chat file: an FTS5 trigram table kept
// in step with `messages` by triggers. A file made before the index existed
// is filled in steps on this thread after it opens; until it is complete,
// search walks the messages newest first instead, with the same results.
// Beside it: the newest time of each block of rows, which lets a search stop
// once it holds the newest hits, and an index of each message's last two
// characters for two-character keywords.
//
// Main thread. Owned by the chat database, on its open file.

#include "app/core/db/db_result.h"
#include "app/core/sqlite/sqlite.h"

#include <QElapsedTimer>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ChatSearchIndex
{
public:
    explicit ChatSearchIndex(qv::sqlite::Database &db) : m_db(db) {}
    ~ChatSearchIndex();
    ChatSearchIndex(const ChatSearchIndex &) = delete;
    ChatSearchIndex &operator=(const ChatSearchIndex &) = delete;

    // Creates the index in a file just opened when it has none, and starts
    // filling it when it is not complete.
    DbStatus open();
    // Before the file closes: a fill still running stops.
    void close();

    // While the index is being filled: how far it is.
    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
    };
    std::optional<Progress> progress();
    // Adds the next `rows` rowids to the index; false once it is complete.
    bool fillStep(int rows);
    // Fills the rest of the index at once (tools, benchmarks).
    void finish();

    // The FTS5 query that narrows a search for `keyword` (already trimmed),
    // or none when the index cannot help (see the definition).
    std::optional<QString> filterFor(const QString &keyword, bool scoped);

    // The rowids of the newest `limit` text messages and notices whose
    // content matches `likePattern` (LIKE ... ESCAPE '\\', made from
    // `keyword`, already trimmed), in no particular order; none when the
    // index cannot tell (the caller scans). Candidates come from the index
    // (trigrams; for two characters, the trigrams starting with them and the
    // messages ending with them) or, without one, from all messages, newest
    // rowid first, and the walk stops once no row below can be newer.
    std::optional<QList<qint64>> newestMatches(const QString &keyword, const QString &likePattern, int limit);

private:
    void scheduleStep();
    // The index's terms that start with the two characters, quoted for a
    // query; none when there are too many or the characters have case
    // outside ASCII.
    std::optional<QStringList> prefixTrigrams(const QList<uint> &pair);

    qv::sqlite::Database &m_db;
    qv::sqlite::Statement m_mark;
    // Counts the files closed, so that a fill step of a closed file stops.
    quint64 m_generation = 0;
    std::unique_ptr<QObject> m_fillContext;
    QElapsedTimer m_fillTimer;
    bool m_termsTable = false; // the connection's view of the index's terms exists
};
