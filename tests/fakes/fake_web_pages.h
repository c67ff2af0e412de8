#pragma once

#include "fakes/fake_http_responder.h"

#include <QHash>

// Web pages for tests of the web views: each path answers its page (HTML by
// default); other paths answer 404.
class FakeWebPages : public FakeHttpResponder
{
    Q_OBJECT
public:
    using FakeHttpResponder::FakeHttpResponder;

    void setPage(const QString &path, const QByteArray &body, const QByteArray &contentType = "text/html; charset=utf-8")
    {
        m_pages.insert(path, Reply{200, body, contentType});
    }
    // "http://127.0.0.1:<port>" + path
    QString url(const QString &path) const { return origin() + path; }
    // The same page under "localhost": another origin for the page.
    QString otherOriginUrl(const QString &path) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(port()).arg(path);
    }

protected:
    Reply handle(const Request &request) override
    {
        const auto it = m_pages.constFind(request.path);
        if (it == m_pages.constEnd())
            return Reply{404, "not found", "text/plain"};
        return *it;
    }

private:
    QHash<QString, Reply> m_pages;
};
