#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// Points TMPDIR (the process's temporary folder) at `folder` while it lives,
// then puts back what stood there before.
class TemporaryFolderOverride
{
public:
    explicit TemporaryFolderOverride(const QString &folder) : m_before(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderOverride()
    {
        if (m_before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_before);
    }
    TemporaryFolderOverride(const TemporaryFolderOverride &) = delete;
    TemporaryFolderOverride &operator=(const TemporaryFolderOverride &) = delete;

private:
    QByteArray m_before;
};

// A fresh temporary folder of a test's own, used as the process's temporary
// folder until this goes (the folder with it).
class OwnTemporaryFolder
{
public:
    OwnTemporaryFolder() : m_override(m_dir.path()) {}
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    TemporaryFolderOverride m_override;
};

} // namespace qv::test
