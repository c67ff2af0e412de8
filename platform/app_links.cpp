/*
 * Finds the link in a command line, announces later links by signal, and keeps a weak pointer to
 * the one object that may act on them.
 */
#include "platform/app_links.h"

#include <QUrl>

AppLinks &AppLinks::instance()
{
    static AppLinks links;
    return links;
}

std::optional<QString> AppLinks::linkIn(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument.trimmed(), QUrl::StrictMode);
        // One-letter schemes are drive letters, "file" and "multi_window" no links.
        if (url.isValid() && url.scheme().size() > 1 && url.scheme() != QLatin1String("file")
            && argument.contains(QLatin1String("://")))
            return argument.trimmed();
    }
    return std::nullopt;
}

void AppLinks::deliver(const QString &link)
{
    emit linkReceived(link);
}

bool AppLinks::claim(QObject *consumer)
{
    // The pointer clears itself when the consumer is destroyed, so the next claimant succeeds
    // without a release(). A repeated claim by the holder stays true.
    if (!m_consumer)
        m_consumer = consumer;
    return m_consumer == consumer;
}

void AppLinks::release(QObject *consumer)
{
    if (m_consumer == consumer)
        m_consumer = nullptr;
}
