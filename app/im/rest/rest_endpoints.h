#pragma once

#include <QString>

// URLs of the IM server's web API, all under the configured web base
// ("web.base", ending in the "/lumivorchat-pro" path).
namespace RestEndpoints {

// "<web base>/<servlet>"
QString servletUrl(const QString &servlet);

inline QString restPostUrl() { return servletUrl(QStringLiteral("rest_post")); }
inline QString msgImageUploadUrl() { return servletUrl(QStringLiteral("MsgImageUploader")); }
inline QString avatarUploadUrl() { return servletUrl(QStringLiteral("UserAvatarUploader")); }
inline QString voiceUploadUrl() { return servletUrl(QStringLiteral("MsgVoiceUploader")); }
inline QString bigFileUploadUrl() { return servletUrl(QStringLiteral("BigFileUploader")); }

// The web base with exactly one trailing "/" (the account probes append to it).
QString imWebBase();

} // namespace RestEndpoints
