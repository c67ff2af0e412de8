#pragma once

// A test's temporary folder that the program under test may write into again
// after the test removed it: a save that was still waiting on another service
// when the test ended, or the web engine's profiles, which live as long as the
// program and write their disk cache's index when it closes. Such a folder is
// removed once more when the process ends (after main() returned: the
// application object, and with it the web engine, is gone by then).

#include <QDir>
#include <QString>
#include <QStringList>

namespace qv::test {

inline void removeAgainAtExit(const QString &path)
{
    struct Folders
    {
        QStringList paths;
        ~Folders()
        {
            for (const QString &path : std::as_const(paths))
                QDir(path).removeRecursively();
        }
    };
    static Folders folders;
    if (!path.isEmpty() && !folders.paths.contains(path))
        folders.paths.append(path);
}

} // namespace qv::test
