#pragma once

#include <QString>

namespace qv {

// Whether `url` is https, or plain http to this machine (127.0.0.0/8, ::1,
// "localhost").
bool isSecureOrLocal(const QString &url);

// The configured value of a service address ("web.base", "account.origin",
// "partner.origin") when isSecureOrLocal() holds for it; empty otherwise
// (logged once per value), so that no token or password travels in the
// clear to another host. The development server on 127.0.0.1 stays plain.
QString secureServiceBase(const QString &key);

} // namespace qv
