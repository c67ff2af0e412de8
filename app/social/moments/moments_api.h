#pragma once

// The client of the moments service behind the IM server: every operation is
// one `rest_post` envelope of processor 1020, (job, action) selecting it and
// "newData" carrying its arguments (keys in a fixed order); pictures, videos
// and the cover go as multipart POSTs to the file servlets
// "MomentMediaUploader" and "MomentCoverUploader" with the bare IM token in
// "Authorization".
//
// One per window, made by the window's MomentsController. It keeps no state
// but its two arguments: the token is read afresh for every call, so a
// sign-out takes effect at the next one. Calls may overlap. Results carry a
// MomentsError instead of throwing.
//
// Main thread. The RestClient must outlive the api; a call does not touch the
// api after its first wait, so the api may go away while calls run.

#include "app/social/moments/moment_records.h"
#include "app/social/moments/moments_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class RestClient;

class MomentsApi
{
public:
    static constexpr int kProcessor = 1020;
    static constexpr int kLimit = 20;
    // Pictures are recompressed to this longer side and JPEG quality.
    static constexpr int kMaxSide = 2160;
    static constexpr int kJpegQuality = 85;

    // The texts of the service edge's own failures.
    static QString loginRequiredText();
    static QString requestFailedText();
    static QString decodeFailedText();
    static QString uploadFailedText(int status);

    using TokenSource = std::function<std::optional<QString>()>;
    MomentsApi(RestClient &rest, TokenSource token);

    // The token as the calls send it ("" when signed out) and whether there is one.
    QString token() const;
    bool ready() const { return !token().isEmpty(); }

    template <typename T>
    using Task = QCoro::Task<MomentsResult<T>>;
    using PostPage = MomentPage<MomentPost>;
    using NotificationPage = MomentPage<MomentNotification>;

    // --- envelope operations ----------------------------------------------------
    Task<PostPage> listFriendTimeline(QString cursor = {});
    Task<PostPage> listPosts(QString targetUid, QString cursor = {});
    // The draft's postId, "" when the reply names none. Visibility: 0 friends,
    // 1 only me, 2 only `audienceUids`, 3 all friends but them.
    Task<QString> createDraft(QString content, int visibilityType, QStringList audienceUids);
    Task<MomentPost> publish(QString postId);
    Task<MomentsDone> deletePost(QString postId);
    Task<MomentProfileHeader> profileHeader(QString targetUid);
    Task<MomentsDone> like(QString postId, bool liked);
    // The new commentId, "" when the reply names none.
    Task<QString> comment(QString postId, QString content, QString replyToCommentId);
    Task<MomentsDone> deleteComment(QString postId, QString commentId);
    // {"defaultVisibility", "visibleDays"} as the service keeps them.
    Task<Json> settings();
    Task<Json> updateSettings(int defaultVisibility, int visibleDays);
    // [{"userUid", "hideMyFromTarget", "hideTargetFromMe"}, ...]
    Task<QList<Json>> privacyCandidates();
    Task<MomentsDone> updateRelation(QString targetUid, bool hideMyFromTarget, bool hideTargetFromMe);
    Task<NotificationPage> notifications(QString cursor = {});
    Task<MomentsDone> markNotificationsRead();
    Task<qint64> unreadCount();

    // --- uploads ------------------------------------------------------------------
    // The picture at `path`, recompressed, to the post's draft.
    Task<MomentsDone> uploadMedia(QString postId, QString path);
    // The video as it is and its poster JPEG.
    Task<MomentsDone> uploadMomentVideo(qint64 durationMs, qint64 height, QString postId, QString thumbPath,
                                        QString videoPath, qint64 width);
    // The picture at `path`, recompressed, as the user's cover.
    Task<MomentsDone> uploadCover(QString path);

    // --- media --------------------------------------------------------------------
    // A "url", "thumbUrl", "coverUrl" or "postThumbUrl" value as an address:
    // "" stays "", "http..." as it is, anything else under the IM web base.
    static QString mediaUrl(const QString &path);
    // {"Authorization": token}.
    QVariantMap imageHeaders() const;
    // The headers to fetch `url` with: imageHeaders() for an address on the IM
    // web base's host, nothing for any other host (the token never leaves).
    QVariantMap headersFor(const QString &url) const;
    static bool isOnWebBaseHost(const QString &url);

    // "yyyy-MM-dd HH:mm:ss" (local time) or an ISO 8601 date-time; none for
    // an empty or unreadable text.
    static std::optional<QDateTime> parseMomentTime(const QString &text);

    // --- building blocks (tests) -----------------------------------------------
    // The envelope call: none for an absent or empty return value, the decoded
    // text, or the value itself.
    Task<std::optional<Json>> call(int job, int action, Json data);
    // Decodes, downsizes (longer side 2160, linear) and encodes (JPEG 85) a
    // picture; none when it cannot be decoded. Pure; runs on any thread.
    static std::optional<QByteArray> recompress(const QByteArray &bytes);

private:
    Task<MomentsDone> uploadPicture(QString servlet, std::optional<QString> postId, QString path);

    RestClient *m_rest;
    TokenSource m_token;
};
