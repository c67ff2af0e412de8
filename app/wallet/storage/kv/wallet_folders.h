#pragma once

#include <QString>

#include <optional>

namespace qv::wallet {

// The folders of one window engine's wallet core. The application-support
// folder (vault files, database) is resolved once by initDirectory(); the
// documents folder holds the key-value store and the boxes. Nothing here creates
// a folder.
class WalletFolders
{
public:
    WalletFolders() = default;
    // Fixed folders, for tests and tools.
    WalletFolders(QString appSupportDir, QString documentsDir)
        : m_appSupport(std::move(appSupportDir)), m_documents(std::move(documentsDir)) {}

    // Resolves the application-support folder if it is not yet known.
    void initDirectory();
    bool isInitialized() const { return !m_appSupport.isEmpty(); }

    // Empty until initDirectory() has run.
    const QString &appSupportDir() const { return m_appSupport; }
    // The user's documents folder as the platform reports it.
    QString documentsDir() const;

    // True for a plain file or folder name: not empty, not "." or "..", no path
    // separator, no NUL.
    static bool isSafeName(const QString &name);

    // `dir` + "/" + `name` when `name` is a safe name; none otherwise.
    static std::optional<QString> childPath(const QString &dir, const QString &name);

private:
    QString m_appSupport;
    QString m_documents;
};

} // namespace qv::wallet
