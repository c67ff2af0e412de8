#pragma once

// What a walletcli run found in its wallet folder, so that a run that ends
// without a wallet there leaves the folder as it found it: opening a folder
// writes the key-value store, the database and the vault files before a
// command knows whether it will succeed.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

class FolderGuard
{
public:
    explicit FolderGuard(const QString &dir)
        : m_dir(QDir::cleanPath(QDir(dir).absolutePath())), m_existed(QFileInfo(m_dir).isDir()),
          m_entries(QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    {
        m_hadWallet = !QDir(m_dir).entryList({QStringLiteral("*.sqlite")}, QDir::Files).isEmpty();
        // The outermost folder a run would create on the way to this one.
        m_created = m_dir;
        for (QString up = QFileInfo(m_dir).path(); up != m_created && !QFileInfo::exists(up);
             up = QFileInfo(up).path())
            m_created = up;
    }

    bool existed() const { return m_existed; }
    // A wallet database was in the folder when the run began.
    bool hadWallet() const { return m_hadWallet; }

    // Removes what the run added: the entries that were not there, and the
    // folder itself (with the folders made on the way to it) when it was not.
    // Never touches a folder that held a wallet.
    void restore() const
    {
        if (m_hadWallet)
            return;
        if (!m_existed) {
            QDir(m_created).removeRecursively();
            return;
        }
        QDir dir(m_dir);
        for (const QFileInfo &entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (m_entries.contains(entry.fileName()))
                continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                dir.remove(entry.fileName());
        }
    }

private:
    QString m_dir;
    QString m_created;
    bool m_existed;
    QStringList m_entries;
    bool m_hadWallet = false;
};
