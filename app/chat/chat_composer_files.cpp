/*
 * Moves the composer's file reads, JPEG encoding and staging to the global thread pool, each as a
 * coroutine that hands its result back to the awaiting caller. The workers hold copies of their
 * arguments. stage() refuses names with separators, and the name functions below replace them or
 * cut them off.
 */
#include "app/chat/chat_composer_files.h"

#include "app/chat/chat_media_files.h"
#include "app/media/chat_image_encode.h"
#include "platform/private_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrentRun>

namespace ComposerFiles {

QCoro::Task<std::optional<QByteArray>> read(QString path)
{
    auto future = QtConcurrent::run([path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // An empty file gives empty bytes, not none.
        return file.readAll();
    });
    co_return co_await future;
}

QCoro::Task<std::optional<QByteArray>> encodeJpeg(QByteArray bytes)
{
    auto future = QtConcurrent::run([bytes] { return ChatImageEncode::toJpeg(bytes); });
    co_return co_await future;
}

QCoro::Task<std::optional<QString>> stage(QByteArray bytes, QString folder, QString fileName)
{
    // Checked before any worker starts: a separator or ".." would lead out of the folder.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        co_return std::nullopt;
    auto future = QtConcurrent::run([folder, fileName, bytes]() -> std::optional<QString> {
        // Written through the handle of the folder just found private; the log says why not.
        QString path = qv::writeNewPrivateFile(folder, fileName, bytes);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(std::move(path));
    });
    co_return co_await future;
}

void discard(QString path)
{
    // Nobody waits for the removal or learns its outcome.
    QThreadPool::globalInstance()->start([path] { QFile::remove(path); });
}

QString pastedImageName(qint64 stamp)
{
    return QStringLiteral("chat_%1.jpg").arg(stamp);
}

QString fileName(qint64 stamp, const QString &name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_')).remove(QChar(0));
    // The name goes in last, so a "%1" inside it is not replaced. Stamp 17 and "a/b.txt" give
    // "chat_file_17_a_b.txt".
    return QStringLiteral("chat_file_%1_%2").arg(stamp).arg(safe);
}

QString albumImageName(qint64 stamp, int index)
{
    // The index keeps pictures with the same stamp apart.
    return QStringLiteral("chat_album_%1_%2.jpg").arg(stamp).arg(index);
}

QString imageName(qint64 stamp, const QString &name)
{
    // Only the last path part stays: 17 and "pics/cat.png" give "chat_17_cat.png".
    return QStringLiteral("chat_%1_%2").arg(stamp).arg(safeBaseName(name, QStringLiteral("image.jpg")));
}

} // namespace ComposerFiles
