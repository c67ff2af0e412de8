#pragma once

#include <QString>

#include <sys/stat.h>

namespace qv::test {

// The permission bits of a file (e.g. 0600), or -1 when it cannot be read.
inline int fileMode(const QString &path)
{
    struct stat st{};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace qv::test
