#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The local EVM node's files in the server's state folder:
// - the state (`stateFile`), which the node loads at its start. It is only
//   ever replaced whole (written beside it and renamed), so a reader never
//   finds it half-written;
// - the node's own dump (`dumpFile`), which the node rewrites in place every
//   few seconds and as it ends. A dump that parses as a whole JSON object is
//   copied over the state; one cut short (the node killed while writing) is
//   left, and the state keeps the last whole one;
// - the process id of the node running on this state (`pidFile`), so that a
//   server finds a node an earlier one left running (the server was killed
//   before it could stop it) and ends it before it starts its own: two nodes
//   never run on one state.
class DevNodeState
{
public:
    explicit DevNodeState(QString stateFile);

    const QString &stateFile() const { return m_stateFile; }
    const QString &dumpFile() const { return m_dumpFile; }
    const QString &pidFile() const { return m_pidFile; }

    // The node's arguments that load the state (when there is one) and dump it
    // every `intervalSeconds` into the dump file.
    QStringList nodeArguments(int intervalSeconds) const;

    // Copies the dump over the state when it is whole and differs from what
    // was taken last. True when the state was written.
    bool takeDump();

    // A state file that is not a whole JSON object is renamed to
    // `<state>.damaged` (the node could not load it, and the chain would be
    // lost without a word): the line that says so, or empty when the state is
    // whole or absent.
    QString setAsideDamagedState();

    // Ends the node an earlier server left running on this state: the process
    // named in the pid file, when its command line dumps into this state's
    // dump file (any other process of that id is left alone). It is given a
    // moment to end by itself (it may be ending already, its server gone),
    // then asked to end (SIGTERM: it writes its dump), then killed. The line
    // that says so, or empty when none ran.
    QString endLeftOverNode();

    // Removes the state, the dump and a state set aside as damaged: the next
    // node starts a new chain. Only while no node runs on this state (after
    // endLeftOverNode). An empty text, or the line that says what could not go.
    QString discard();

    // Records the running node's process id; forgets it once the node ended.
    void recordNode(qint64 pid) const;
    void forgetNode() const;

    // Waits while a left-over node is ending (tests shorten them).
    int ownEndWaitMs = 2000;
    int termWaitMs = 10000;

    // Whether process `pid`'s command line holds `--dump-state <dumpFile>`.
    bool isNodeOfThisState(qint64 pid) const;

private:
    QString m_stateFile;
    QString m_dumpFile;
    QString m_pidFile;
    QByteArray m_takenHash; // of the dump last copied
};
