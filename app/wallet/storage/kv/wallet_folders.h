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
    WalletFolders(QString appSupportDir, QString documentsDir, QString sharedDocumentsDir = {})
        : m_appSupport(std::move(appSupportDir)), m_documents(std::move(documentsDir)),
          m_sharedDocuments(std::move(sharedDocumentsDir)) {}

    // Resolves the application-support folder if it is not yet known.
    void initDirectory();
    bool isInitialized() const { return !m_appSupport.isEmpty(); }

    // Empty until initDirectory() has run.
    const QString &appSupportDir() const { return m_appSupport; }
    // The user's documents folder as the platform reports it (a named
    // profile's own, see platform/user_folders.h).
    QString documentsDir() const;
    // The documents folder every profile used before profiles had their own.
    QString sharedDocumentsDir() const;

    // A profile that kept a wallet while its store lay in the shared documents
    // folder keeps what its files rely on: when `documents` holds no store yet,
    // `shared` holds one and `appSupport` holds the database that store's
    // installation id names, the store (without the remembered current account,
    // which may be another profile's) and the boxes are copied into
    // `documents`. Otherwise nothing happens. `storeName` is the store's file name.
    static void adoptSharedFiles(const QString &documents, const QString &shared, const QString &appSupport,
                                 const QString &storeName);

    // True for a plain file or folder name: not empty, not "." or "..", no path
    // separator, no NUL.
    static bool isSafeName(const QString &name);

    // `dir` + "/" + `name` when `name` is a safe name; none otherwise.
    static std::optional<QString> childPath(const QString &dir, const QString &name);

private:
    QString m_appSupport;
    QString m_documents;
    QString m_sharedDocuments;
};

} // namespace qv::wallet
