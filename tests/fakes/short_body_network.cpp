/*
 * Answers requests without a network: createRequest() hands the manager's current body and
 * announced length to a new reply, which emits its signals from the event loop and serves the
 * bytes through readData().
 */
#include "fakes/short_body_network.h"

#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

class ShortBodyReply : public QNetworkReply
{
public:
    ShortBodyReply(const QNetworkRequest &request, QByteArray body, qint64 announced, QObject *parent)
        : QNetworkReply(parent)
        , m_body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QByteArrayLiteral("OK"));
        // Not checked against the body: with "AMR" and 4000, a reader gets 3 bytes while the
        // header says 4000.
        setHeader(QNetworkRequest::ContentLengthHeader, announced);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Delivered from the event loop, as a real reply is.
        QTimer::singleShot(0, this, [this, announced] {
            emit metaDataChanged();
            if (!m_body.isEmpty())
                emit readyRead();
            emit downloadProgress(m_body.size(), announced);
            // Must precede finished(), so that its slots see isFinished() as true and a drained
            // readData() gives -1.
            setFinished(true);
            emit finished();
        });
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_read);
        // On a sequential device 0 means nothing yet, -1 the end.
        if (n <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

} // namespace

ShortBodyNetwork::ShortBodyNetwork(QByteArray body_, qint64 announced_, QObject *parent)
    : QNetworkAccessManager(parent)
    , body(std::move(body_))
    , announced(announced_)
{
}

QNetworkReply *ShortBodyNetwork::createRequest(Operation, const QNetworkRequest &request, QIODevice *)
{
    ++m_requests;
    // The reply keeps its own copy of the body, so changing the public fields affects later
    // requests only.
    return new ShortBodyReply(request, body, announced, this);
}
