#pragma once

// The chat composer's disk and picture work, run on the thread pool so that
// the UI thread never waits for it: reading a picked or pasted file, encoding
// a picture as JPEG, and staging bytes as a file in the composer's private
// folder (qv::sentFilesFolder, or the one used in its place) under the names
// the send paths give them. Callers drop results that arrive after their page
// went away.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ComposerFiles {

// The file's bytes; none when it cannot be read.
QCoro::Task<std::optional<QByteArray>> read(QString path);

// The picture as JPEG (scaled down as chat pictures are); none when it is not a picture.
QCoro::Task<std::optional<QByteArray>> encodeJpeg(QByteArray bytes);

// Writes `bytes` as the new file `fileName`, with mode 0600, into `folder` or
// the folder used in its place when that is not one only this user can enter,
// through a handle of the folder checked just before (qv::writeNewPrivateFile),
// and answers the whole path; none when the name is not a plain file name,
// when no private folder can be had or when the file cannot be written.
QCoro::Task<std::optional<QString>> stage(QByteArray bytes, QString folder, QString fileName);

// Removes a staged file that nothing needs any more, off the UI thread.
void discard(QString path);

// The staged files' names: a pasted or edited picture, a file sent as a file
// (separators in its name become "_"), the pictures of a merged album, and a
// picture sent as it was picked (its base name, "image.jpg" without one).
QString pastedImageName(qint64 stamp);
QString fileName(qint64 stamp, const QString &name);
QString albumImageName(qint64 stamp, int index);
QString imageName(qint64 stamp, const QString &name);

} // namespace ComposerFiles
