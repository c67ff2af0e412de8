#include "app/wallet/storage/kv/wallet_folders.h"

#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/kv/kv_file_store.h"
#include "platform/log.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv::wallet {

void WalletFolders::initDirectory()
{
    if (!m_appSupport.isEmpty())
        return;
    m_appSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString WalletFolders::documentsDir() const
{
    if (!m_documents.isEmpty())
        return m_documents;
    return qv::documentsFolder();
}

QString WalletFolders::sharedDocumentsDir() const
{
    if (!m_documents.isEmpty())
        return m_sharedDocuments;
    return qv::desktopDocumentsFolder();
}

void WalletFolders::adoptSharedFiles(const QString &documents, const QString &shared, const QString &appSupport,
                                     const QString &storeName)
{
    if (documents.isEmpty() || shared.isEmpty() || appSupport.isEmpty()
        || QDir(documents).absolutePath() == QDir(shared).absolutePath())
        return;
    const QString store = QDir(documents).filePath(storeName);
    const QString sharedStore = QDir(shared).filePath(storeName);
    if (QFileInfo::exists(store) || QFileInfo::exists(store + QStringLiteral(".bak")) || !QFileInfo::exists(sharedStore))
        return;
    std::optional<QString> dbUuid;
    {
        KvFileStore view(sharedStore);
        if (!view.load())
            return;
        dbUuid = view.text("db_uuid");
    }
    if (!dbUuid || dbUuid->isEmpty()
        || !QFileInfo::exists(QDir(appSupport).filePath(hash256(*dbUuid) + QStringLiteral(".sqlite"))))
        return;
    if (!QDir().mkpath(documents) || !QFile::copy(sharedStore, store))
        return;
    QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        KvFileStore view(store);
        if (view.load()) {
            view.remove("current_account");
            (void)view.flush();
        }
    }
    const QStringList boxes = QDir(shared).entryList({QStringLiteral("*.qvbox")}, QDir::Files);
    for (const QString &box : boxes) {
        const QString target = QDir(documents).filePath(box);
        if (!QFileInfo::exists(target) && QFile::copy(QDir(shared).filePath(box), target))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", QStringLiteral("profile %1 took its wallet's store from the shared documents folder").arg(qv::profileName()));
}

bool WalletFolders::isSafeName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<QString> WalletFolders::childPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty() || !isSafeName(name))
        return std::nullopt;
    return QDir(dir).filePath(name);
}

} // namespace qv::wallet
