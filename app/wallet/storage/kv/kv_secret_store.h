#pragma once

#include <QString>

#include <optional>

namespace qv::wallet {

// Where the key-value store keeps the entries that are secrets (the backend
// bearer token) instead of its plain file. The window's secure storage
// implements it.
class KvSecretStore
{
public:
    virtual ~KvSecretStore() = default;
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual bool write(const QString &key, const QString &value) = 0;
};

} // namespace qv::wallet
