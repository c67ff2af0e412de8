/*
 * Reads and writes the argument list that tells a secondary window what to show. The main window
 * builds an object with the args functions and passes it as JSON text; the new window decodes it
 * with parse() and derives its title and frame from the route. Input that cannot be used ends as
 * an empty object, whose route is "", so it gets the default title and frame.
 */
#include "app/shell/windows/sub_window_args.h"

#include "app/core/l10n/app_strings.h"
#include "app/shell/shell_style.h"
#include "platform/log.h"

namespace SubWindowArgs {

bool isSubWindowArgs(const QStringList &args)
{
    return !args.isEmpty() && args.first() == u"multi_window";
}

Json parse(const QStringList &args)
{
    if (args.size() < 3)
        return Json::object();
    const QString text = args.at(2);
    // Valid JSON that is not an object, such as a list, is dropped here without a log line.
    if (const std::optional<Json> parsed = qv::json::parse(text))
        return parsed->is_object() ? *parsed : Json::object();
    // Not JSON (or nested too deep): say why.
    QString error = QStringLiteral("nested too deep");
    // The second parse serves only to obtain an error text: if it throws, its message replaces the
    // default, and if it succeeds the "nested too deep" default stands.
    try {
        (void)Json::parse(text.toStdString());
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("入口参数解析失败: ") + error);
    return Json::object();
}

QString route(const Json &args)
{
    return qv::json::text(args, {"route"});
}

QString titleFor(const Json &args)
{
    const QString r = route(args);
    if (r == u"dapp") {
        const Json *dapp = qv::json::find(args, {"dapp"});
        // A "dapp" member that is missing or not an object is treated like a record without a
        // name.
        const QString name = dapp && dapp->is_object() ? qv::json::text(*dapp, {"name"}) : QString();
        return name.isEmpty() ? QStringLiteral("DApp") : name;
    }
    if (r == u"moments")
        return AppStrings::s(QStringLiteral("moments.windowTitle"));
    if (r == u"call") {
        const QString peer = qv::json::text(args, {"peerName"});
        return peer.isEmpty() ? AppStrings::s(QStringLiteral("call.windowTitle")) : peer;
    }
    return QStringLiteral("Qv.Vuru");
}

Frame frameFor(const Json &args)
{
    if (route(args) != u"call")
        return {};
    using namespace ShellStyle::Windows;
    // The type is compared as text: "1" gives the video sizes, while any other value, or none,
    // gives the voice sizes.
    const bool video = qv::json::text(args, {"voipType"}) == u"1";
    const QSize size = video ? kVideoCall : kVoiceCall;
    const QSize least = video ? kVideoCallMin : kVoiceCallMin;
    return {double(size.width()), double(size.height()), double(least.width()), double(least.height())};
}

Json momentsArgs()
{
    Json args = Json::object();
    args["route"] = "moments";
    return args;
}

Json dappArgs(const Json &dappRecord, bool untrustedWeb)
{
    Json args = Json::object();
    args["route"] = "dapp";
    args["dapp"] = dappRecord;
    args["untrusted_web"] = untrustedWeb;
    return args;
}

} // namespace SubWindowArgs
