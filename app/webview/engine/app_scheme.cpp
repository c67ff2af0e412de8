/*
 * Answers page requests for kAppScheme from the program's resources. A request passes through
 * resourceOf(), which maps its URL to a resource path or to an empty text, and mimeOf() then picks
 * the content type from the file's ending. Registration happens once for the process, while the
 * handler is attached per profile and shared between them.
 */
#include "app/webview/engine/app_scheme.h"

#include "app/webview/web_engine_port.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace qv::webview::engine {

namespace {

QByteArray mimeOf(const QString &path)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html"},  {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("css"), "text/css"},    {QStringLiteral("json"), "application/json"},
        {QStringLiteral("png"), "image/png"},   {QStringLiteral("svg"), "image/svg+xml"},
    };
    // "a/page.HTML" gives "html" and so text/html; a name without a dot, or with an ending not
    // listed, is sent as plain bytes.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return types.value(dot < 0 ? QString() : path.mid(dot + 1).toLower(), QByteArrayLiteral("application/octet-stream"));
}

// The resource a request names, or an empty text: one folder name as the host,
// a path of plain names (no "..", no empty or hidden segments).
QString resourceOf(const QUrl &url)
{
    static const QRegularExpression folder(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    static const QRegularExpression segment(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    const QString host = url.host().toLower();
    if (!folder.match(host).hasMatch())
        return {};
    // path() returns decoded text, so a percent-encoded ".." is tested in its plain form.
    const QString path = url.path();
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    // The path "/" splits into one empty part and is refused, so a folder has no default page;
    // "/a/b.js" gives "a" and "b.js".
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (!segment.match(part).hasMatch() || part.contains(QLatin1String("..")))
            return {};
    return QStringLiteral(":/webapp/") + host + path;
}

class AppSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString resource = resourceOf(job->requestUrl());
        QFile file(resource);
        if (resource.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job owns the buffer, which therefore lives as long as the engine may still read the
        // reply.
        auto *body = new QBuffer(job);
        body->setData(file.readAll());
        body->open(QIODevice::ReadOnly);
        job->reply(mimeOf(resource), body);
    }
};

AppSchemeHandler *handler()
{
    // The application object owns the handler; the QPointer turns null when it is deleted, so no
    // dangling pointer is handed out.
    static QPointer<AppSchemeHandler> instance;
    if (!instance)
        instance = new AppSchemeHandler(QCoreApplication::instance());
    return instance;
}

} // namespace

void registerAppScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void installAppScheme(QWebEngineProfile *profile)
{
    // A profile that already has a handler for the scheme keeps it, so a repeated call changes
    // nothing.
    if (!profile->urlSchemeHandler(kAppScheme))
        profile->installUrlSchemeHandler(kAppScheme, handler());
}

} // namespace qv::webview::engine
