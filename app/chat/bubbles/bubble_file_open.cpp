/*
 * Turns a request to open a received file into a download with one of three endings: the desktop
 * opens the file, the user is offered its folder, or, after a failed download, the address itself
 * goes to the desktop. The work is one coroutine that suspends twice, for the download and for the
 * dialog. The widget it serves may be destroyed during either wait, so the guarded pointer is
 * tested after each. The choice between opening and showing the folder rests on the file name
 * alone.
 */
#include "app/chat/bubbles/bubble_file_open.h"

#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubble_services.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/file_open_rules.h"
#include "app/media/media_cache.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "platform/log.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace BubbleFileOpen {

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

Action actionFor(const QString &fileName)
{
    return FileOpenRules::canOpenDirectly(fileName) ? Action::OpenDirectly : Action::ShowInFolder;
}

QCoro::Task<void> open(QPointer<QWidget> context, FileMeta meta, QString myUid)
{
    // Without a hash there is no address to build, so the request ends silently.
    if (meta.fileMd5.isEmpty())
        co_return;
    const QString url = MediaUrlHelper::bigFileDownloadUrl(meta.fileMd5, myUid);
    const QString ext = MediaCache::safeExtension(BubbleMetrics::extensionOf(meta.fileName));
    const QString kind = QStringLiteral("files");
    auto download = BubbleServices::of(context).mediaCache().ensure(url, ext, kind);
    const MediaFileResult result = co_await download;
    if (!context)
        co_return;
    const BubbleServices &services = BubbleServices::of(context);
    if (!result.ok()) {
        qv::log::warning(qv::log::chat(), u"", QStringLiteral("file download failed: ") + result.error);
        const QUrl address(url);
        if (isWebAddress(address))
            services.openWithDesktop(address);
        co_return;
    }
    // Owner read/write only, whatever the file had.
    QFile::setPermissions(result.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (actionFor(meta.fileName) == Action::OpenDirectly) {
        // A launch that fails falls through to the dialog, like a type that is not opened
        // directly.
        if (services.openWithDesktop(QUrl::fromLocalFile(result.path)))
            co_return;
    }
    // No application opens it (or it is not opened directly): say so, and
    // offer its folder instead of doing nothing.
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("chat.fileShowInFolder"));
    options.confirmKey = QStringLiteral("file-show-in-folder");
    options.dialogKey = QStringLiteral("file-cannot-open");
    // A file sent without a name is shown under its name in the cache.
    const QString name = meta.fileName.isEmpty() ? QFileInfo(result.path).fileName() : meta.fileName;
    auto ask = showAppConfirmDialog(context, AppStrings::s(QStringLiteral("chat.fileCannotOpen")),
                                    AppStrings::f(QStringLiteral("chat.fileCannotOpenHint"), {{QStringLiteral("name"), name}}),
                                    options);
    // An empty answer is treated like a refusal.
    const std::optional<bool> show = co_await ask;
    if (!context || !show || !*show)
        co_return;
    const QString folder = QFileInfo(result.path).absolutePath();
    if (!BubbleServices::of(context).openWithDesktop(QUrl::fromLocalFile(folder)))
        AppSnackBar::show(context, AppStrings::f(QStringLiteral("chat.folderCannotOpen"), {{QStringLiteral("path"), folder}}));
}

} // namespace BubbleFileOpen
