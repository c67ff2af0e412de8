#pragma once

#include "app/core/json/json.h"
#include "app/core/sqlite/sqlite.h"
#include "fakes/fake_rest_server.h"

#include <QDir>
#include <QString>

#include <functional>
#include <optional>

class DevStore;

// The moments service of the development server: processor 1020 of the
// `rest_post` envelope (timelines, drafts and publishing, likes, comments,
// settings, per-friend hide relations, notifications), the upload servlets
// "MomentMediaUploader" and "MomentCoverUploader", and the download servlet
// "MomentMediaDownloader" the posts' media addresses name. State lives in
// tables of its own in the server's SQLite file; files in "<files>/moments".
//
// A post is seen by its author and by the author's friends as its visibility
// allows (0 friends, 1 only the author, 2 only the audience, 3 friends but the
// audience), unless either side hides it (the relations), and within the
// author's visible days.
class DevMoments
{
public:
    // `uidOfToken`: the signed-in user of an IM access token, none when invalid.
    using Authenticate = std::function<std::optional<QString>(const QString &token)>;

    DevMoments(DevStore &store, Authenticate authenticate);
    ~DevMoments();

    // Opens its tables in `database` and keeps files under `files`/moments.
    bool open(const QString &database, const QDir &files);
    const QString &lastError() const { return m_db.lastError(); }
    // Registers the envelope handlers and the servlets.
    void install(FakeRestServer &rest);

    std::function<void(const QString &)> log;

    // The largest upload the servlets take (413 above it).
    qint64 maxUploadBytes = 64LL * 1024 * 1024;

private:
    using Reply = FakeRestServer::Reply;
    using Envelope = FakeRestServer::Envelope;

    Reply handle(const Envelope &e, int job, int action);
    Reply timeline(const QString &me, const Json &d);
    Reply listPosts(const QString &me, const Json &d);
    Reply createDraft(const QString &me, const Json &d);
    Reply publish(const QString &me, const Json &d);
    Reply deletePost(const QString &me, const Json &d);
    Reply profileHeader(const QString &me, const Json &d);
    Reply like(const QString &me, const Json &d, bool liked);
    Reply comment(const QString &me, const Json &d);
    Reply deleteComment(const QString &me, const Json &d);
    Reply settings(const QString &me);
    Reply updateSettings(const QString &me, const Json &d);
    Reply privacyCandidates(const QString &me);
    Reply updateRelation(const QString &me, const Json &d);
    Reply notifications(const QString &me, const Json &d);
    Reply markRead(const QString &me);
    Reply unreadCount(const QString &me);

    Reply uploadMedia(const FakeRestServer::Upload &u);
    Reply uploadCover(const FakeRestServer::Upload &u);
    Reply download(const FakeRestServer::Request &r);

    struct Post
    {
        qint64 id = 0;
        QString authorUid;
        QString content;
        int visibility = 0;
        QStringList audience;
        int status = 0; // 0 draft, 1 published
        qint64 createdMs = 0;
        qint64 publishedMs = 0;
    };
    std::optional<Post> post(qint64 id);
    bool canSee(const QString &viewer, const Post &p);
    bool hides(const QString &owner, const QString &target, bool mine);
    int visibleDays(const QString &uid);
    Json postJson(const Post &p, const QString &viewer);
    // Posts visible to `viewer` among `authors`, newest first, before `cursor`.
    Json postPage(const QString &viewer, const QStringList &authors, const QString &cursor, qint64 limit);
    void notify(const QString &target, int type, const QString &actor, qint64 postId, qint64 commentId);
    QString nickname(const QString &uid);
    QString storeFile(const QByteArray &bytes, const QString &ext);
    std::optional<QString> uploader(const FakeRestServer::Upload &u);
    void say(const QString &line) const;

    DevStore &m_store;
    Authenticate m_authenticate;
    qv::sqlite::Database m_db;
    QDir m_files;
};
