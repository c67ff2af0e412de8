#include "app/webview/dapp_launcher.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/window_hooks.h"
#include "app/ui/app_snack_bar.h"
#include "platform/log.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace {

void notify(QWidget *context, const QString &key)
{
    if (context)
        AppSnackBar::show(context, AppStrings::s(key));
}

} // namespace

DappLauncher &DappLauncher::of(const QWidget *context)
{
    static NullDappLauncher standIn;
    DappLauncher *launcher = hooksOf<DappLauncherHooks>(context).launcher.get();
    return launcher ? *launcher : standIn;
}

std::optional<QUrl> DappLauncher::acceptedUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (parsed.host().isEmpty() || !parsed.userInfo().isEmpty())
        return std::nullopt;
    return parsed;
}

void NullDappLauncher::openUntrustedWeb(QWidget *context, const QString &url, const QString &name)
{
    Q_UNUSED(name);
    if (!acceptedUrl(url)) {
        notify(context, QStringLiteral("dapp.invalidUrl"));
        return;
    }
    qv::log::warning(qv::log::webview(), u"[DappLauncher] ", QStringLiteral("打开外链窗口失败: no DApp browser"));
    notify(context, QStringLiteral("dapp.openWebFailed"));
}
