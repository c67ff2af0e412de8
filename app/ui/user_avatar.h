#pragma once

// The avatar of a user or group: the picture from the IM file server on the
// shared image cache, else a placeholderBlue square with the name's first
// letter (or a person / group icon). Rounded to half the size when `circle`,
// else to 6.
//
// The user avatar's cache-bust value, when not given, comes from the window's
// AvatarDirectory (the session's roster), looked up when the avatar is shown.

#include "app/ui/cached_net_image.h"

#include <QString>
#include <QWidget>

#include <optional>

class WindowContext;

// What a window knows about avatars: the signed-in user's id and the avatar
// file names of the roster. The session registers one per window with
// window.set<AvatarDirectory>(...).
class AvatarDirectory
{
public:
    virtual ~AvatarDirectory() = default;
    virtual QString signedInUid() const = 0;
    virtual std::optional<QString> avatarFileName(const QString &uid) const = 0;
};

struct UserAvatarInfo
{
    QString id;
    QString name;
    int size = 40;
    bool isGroup = false;
    QString groupId;
    QString groupAvatarFileName;
    QString authToken;
    bool circle = false;
    std::optional<QString> avatarFileName;
};

class UserAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit UserAvatar(UserAvatarInfo info, QWidget *parent = nullptr);

    // The first character (grapheme) of `name`, upper-cased; "?" when empty.
    static QString initialOf(const QString &name);
    // The picture's URL, "" for none. `directory` may be null.
    static QString urlFor(const UserAvatarInfo &info, const AvatarDirectory *directory);
    // The request headers: "Authorization" with the token when there is one.
    static QVariantMap headersFor(const UserAvatarInfo &info);

    const UserAvatarInfo &info() const { return m_info; }
    void setInfo(UserAvatarInfo info);
    // The picture widget, or null without a URL.
    CachedNetImage *image() const { return m_image; }
    // Another image cache than the shared one (tests, shots).
    void setCache(AppImageCache *cache) { m_cache = cache; }
    QString url() const { return m_url; }
    // Looks the picture up again when the window's AvatarDirectory now gives
    // another URL (the person changed their avatar).
    void refreshUrl();

    QSize sizeHint() const override { return {m_info.size, m_info.size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void resolve();
    void paintFallback(QPainter &p, const QRectF &box, bool withImage) const;
    qreal radius() const { return m_info.circle ? m_info.size / 2.0 : 6.0; }

    UserAvatarInfo m_info;
    QString m_url;
    CachedNetImage *m_image = nullptr;
    AppImageCache *m_cache = nullptr;
    bool m_resolved = false;
};
