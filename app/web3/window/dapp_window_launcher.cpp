/*
 * Decides whether a DApp or an outside link can be shown in a desktop window and hands it to the
 * openWindow hook. A catalogue DApp goes through a coroutine that may wait for its detail, while
 * an outside link is turned into a made-up record synchronously. Both paths end in a bool, and a
 * failure shows a notice over the context widget if there still is one.
 */
#include "app/web3/window/dapp_window_launcher.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_snack_bar.h"
#include "platform/log.h"

#include <QPointer>
#include <QWidget>

namespace {

void show(QWidget *context, const QString &text)
{
    if (context)
        AppSnackBar::show(context, text, 4000);
}

} // namespace

DappWindowLauncher::DappWindowLauncher(Hooks hooks) : m_hooks(std::move(hooks)) {}

QCoro::Task<bool> DappWindowLauncher::open(QWidget *context, DappInfo dapp)
{
    // The context widget can be destroyed while the detail is awaited, so only this guard is used
    // afterwards. The launcher itself must outlive the task, since m_hooks is read again after the
    // wait.
    QPointer<QWidget> guard(context);
    std::optional<DappInfo> detail;
    if (dapp.scopes.isEmpty() && m_hooks.getDetail)
        detail = co_await m_hooks.getDetail(dapp.id);
    // A failed or skipped fetch leaves `detail` empty, and the launch goes on with the listed
    // record.
    const DappInfo target = detail ? detail->preferListedCapabilities(dapp) : dapp;
    if (!guard)
        co_return false;
    if (target.isNativeModule()) {
        show(guard, AppStrings::f(QStringLiteral("dapp.nativeOnly"), {{QStringLiteral("name"), target.name}}));
        co_return false;
    }
    if (!target.isWebUrl()) {
        show(guard, AppStrings::f(QStringLiteral("dapp.typeUnsupported"), {{QStringLiteral("type"), target.type}}));
        co_return false;
    }
    // A missing home URL and an empty one are refused alike.
    if (target.homeUrl.value_or(QString()).isEmpty()) {
        show(guard, AppStrings::s(QStringLiteral("dapp.noHomeUrl")));
        co_return false;
    }
    QString error;
    // Without an openWindow hook the call is skipped and `error` stays empty, so the log line
    // falls back to its fixed text.
    const bool opened = m_hooks.openWindow && m_hooks.openWindow(target, false, &error);
    if (!opened) {
        qv::log::line(qv::log::web3(), u"[DappLauncher] ", QStringLiteral("打开子窗口失败: ") +
                                              (error.isEmpty() ? QStringLiteral("no DApp window") : error));
        show(guard, AppStrings::s(QStringLiteral("dapp.openWindowFailed")));
        co_return false;
    }
    co_return true;
}

DappInfo DappWindowLauncher::untrustedDapp(const QUrl &url, const QString &name)
{
    DappInfo dapp;
    dapp.id = QStringLiteral("ad-") + url.host();
    dapp.clientId = QString();
    dapp.type = QStringLiteral("DAPP");
    const QString trimmed = name.trimmed();
    // A blank name gives way to the host: "  " with host "shop.test" yields the name "shop.test"
    // and the id "ad-shop.test".
    dapp.name = trimmed.isEmpty() ? url.host() : trimmed;
    dapp.homeUrl = url.toString();
    dapp.renderType = QStringLiteral("H5");
    return dapp;
}

bool DappWindowLauncher::openUntrusted(QWidget *context, const QString &url, const QString &name)
{
    const std::optional<QUrl> accepted = acceptedUrl(url);
    if (!accepted) {
        show(context, AppStrings::s(QStringLiteral("dapp.invalidUrl")));
        return false;
    }
    QString error;
    if (!m_hooks.openWindow || !m_hooks.openWindow(untrustedDapp(*accepted, name), true, &error)) {
        qv::log::line(qv::log::web3(), u"[DappLauncher] ", QStringLiteral("打开外链窗口失败: ") +
                                              (error.isEmpty() ? QStringLiteral("no DApp window") : error));
        show(context, AppStrings::s(QStringLiteral("dapp.openWebFailed")));
        return false;
    }
    return true;
}

void DappWindowLauncher::openUntrustedWeb(QWidget *context, const QString &url, const QString &name)
{
    openUntrusted(context, url, name);
}

bool DappWindowLauncher::trustedFromArgs(const Json &args)
{
    // A missing flag, the string "true" or the number 1 all return true; get<bool>() runs only
    // once the value is known to be a boolean.
    const Json *flag = qv::json::find(args, {"untrusted_web"});
    return !(flag && flag->is_boolean() && flag->get<bool>());
}
