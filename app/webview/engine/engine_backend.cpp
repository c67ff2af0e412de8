// The web engine module's entry: profiles by name and the views made in them.
// Loaded by WebEngineLoader on first use; nothing here runs at program start.

#include "app/webview/engine/app_scheme.h"
#include "app/webview/engine/engine_web_view.h"
#include "app/webview/web_engine_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>
#include <vector>

namespace qv::webview::engine {

namespace {

// Blocks every request whose URL matches one of the profile's patterns.
class UrlBlocker : public QWebEngineUrlRequestInterceptor
{
public:
    UrlBlocker(const QStringList &patterns, QObject *parent) : QWebEngineUrlRequestInterceptor(parent)
    {
        for (const QString &pattern : patterns) {
            QRegularExpression re(pattern);
            if (re.isValid())
                m_patterns.push_back(re);
        }
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString url = info.requestUrl().toString();
        for (const QRegularExpression &re : m_patterns) {
            if (re.match(url).hasMatch()) {
                info.block(true);
                return;
            }
        }
    }

private:
    std::vector<QRegularExpression> m_patterns;
};

void configure(QWebEngineProfile *profile, const WebProfileOptions &options)
{
    installAppScheme(profile);
    if (!options.userAgent.isEmpty())
        profile->setHttpUserAgent(options.userAgent);
    if (!options.blockedUrlPatterns.isEmpty())
        profile->setUrlRequestInterceptor(new UrlBlocker(options.blockedUrlPatterns, profile));
}

class Backend : public WebEngineBackend
{
public:
    // Made on the module's first entry, before any profile exists: the only
    // moment the engine still takes new schemes.
    Backend() { registerAppScheme(); }

    int portVersion() const override { return kWebEnginePortVersion; }

    QString defaultUserAgent() const override { return QWebEngineProfile::defaultProfile()->httpUserAgent(); }

    WebViewPort *createView(const WebViewOptions &options, QWidget *parent) override
    {
        QWebEngineProfile *profile = nullptr;
        std::unique_ptr<QWebEngineProfile> own;
        if (options.profile.name.isEmpty()) {
            own = std::make_unique<QWebEngineProfile>();
            configure(own.get(), options.profile);
            profile = own.get();
        } else {
            profile = named(options.profile);
        }
        auto *view = new EngineWebView(profile, options, parent);
        if (own) {
            // The private profile must outlive the page; both go with the view.
            QWebEngineProfile *raw = own.release();
            QObject::connect(view, &QObject::destroyed, raw, [raw] { raw->deleteLater(); });
        }
        return view;
    }

private:
    QWebEngineProfile *named(const WebProfileOptions &options)
    {
        if (QWebEngineProfile *existing = m_profiles.value(options.name))
            return existing;
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             + QStringLiteral("/webengine/") + options.name;
        QDir().mkpath(base);
        auto *profile = new QWebEngineProfile(options.name, QCoreApplication::instance());
        profile->setPersistentStoragePath(base + QStringLiteral("/storage"));
        profile->setCachePath(base + QStringLiteral("/cache"));
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        configure(profile, options);
        m_profiles.insert(options.name, profile);
        return profile;
    }

    QHash<QString, QPointer<QWebEngineProfile>> m_profiles;
};

} // namespace

} // namespace qv::webview::engine

extern "C" Q_DECL_EXPORT qv::webview::WebEngineBackend *qv_web_engine_backend()
{
    static qv::webview::engine::Backend backend;
    return &backend;
}
