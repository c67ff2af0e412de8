#pragma once

// The body of the chat search dialog: the query field, then recent searches,
// "no matching results" or the grouped hits. Typing searches 260 ms after the
// last change; Enter searches at once and remembers the term. A result that
// arrives after the field has changed is dropped (a newer search follows).
// Opening a hit remembers the query and asks for its conversation to be
// shown located at the message (located()).
//
// Main thread.

#include "app/core/models/chat_search_hit.h"
#include "app/core/models/conversation.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ChatSearchResultsModel;
class ChatsPort;
class AppIconButton;
class AppLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QHBoxLayout;
class QVBoxLayout;

class ChatSearchPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 260;
    static constexpr int kMaxHits = 200;

    // `scope`: one conversation, or none for all of them.
    ChatSearchPanel(ChatsPort &port, std::optional<Conversation> scope, QWidget *parent = nullptr);

    enum class View { RecentEmpty, Recent, NoResults, Results };
    View view() const;

    QLineEdit *field() const { return m_field; }
    QListView *resultsList() const { return m_results; }
    ChatSearchResultsModel *resultsModel() const { return m_model; }
    AppLabel *countLabel() const { return m_count; }
    AppLabel *indexingLabel() const { return m_indexing; }
    const QTimer &debounceTimer() const { return m_debounce; }
    bool searching() const { return m_searching; }
    bool searched() const { return m_searched; }
    const QString &lastQuery() const { return m_lastQuery; }
    const QList<ChatSearchHit> &hits() const { return m_hits; }
    const QStringList &recent() const { return m_recent; }

    // The field changed: restart the pause, or reset for an empty text.
    void scheduleSearch(const QString &text);
    // Enter: search now and remember the term.
    void submit();
    QCoro::Task<void> search(QString query);
    void rememberSearch(const QString &term);
    void removeRecent(const QString &term);
    void clearRecent();
    // A recent term tapped: into the field, remembered, searched at once.
    void pickRecent(const QString &term);
    void openHit(const ChatSearchHit &hit);

signals:
    void located(const Conversation &conversation, const QString &fingerprint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *buildHeader();
    QWidget *buildIndexing();
    QWidget *buildRecentPage();
    QWidget *buildResultsPage();
    void wire();
    void render();
    // Shows how far the search index is filled, while it is.
    void showIndexing();
    void rebuildRecent();

    QPointer<ChatsPort> m_port;
    std::optional<Conversation> m_scope;
    QLineEdit *m_field;
    QTimer m_debounce;
    QStackedLayout *m_stack;
    QWidget *m_recentEmpty;
    QWidget *m_recentPage;
    QVBoxLayout *m_recentRows;
    AppIconButton *m_clearAll;
    QWidget *m_noResults;
    QWidget *m_resultsPage;
    AppLabel *m_count;
    AppLabel *m_indexing;
    QTimer m_indexingPoll;
    QListView *m_results;
    ChatSearchResultsModel *m_model;

    QList<ChatSearchHit> m_hits;
    QStringList m_recent;
    bool m_searching = false;
    bool m_searched = false;
    QString m_lastQuery;
};
