#include "app/wallet/storage/kv/wallet_folders.h"

#include <QDir>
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
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
