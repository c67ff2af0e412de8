#pragma once

#include "tests/fakes/fake_http_responder.h"

#include <QList>
#include <QSet>
#include <QString>

// A JSON-RPC proxy on 127.0.0.1 in front of a real node (anvil) that
// misbehaves on purpose. Every request is passed on to the node unless a fault
// takes it:
// - sends ("eth_sendRawTransaction") meet the scripted send faults, front
//   first: the send is passed on and its answer lost (the connection closes),
//   it is answered with a made-up hash without being passed on (and that hash
//   then has a made-up successful receipt), or it is refused as underpriced;
// - with inflateFeeHistory, the fee history's base fees and rewards are
//   multiplied by a million.
class MisbehavingNodeProxy : public FakeHttpResponder
{
    Q_OBJECT
public:
    enum class SendFault { loseAnswer, fakeHash, underpriced };

    explicit MisbehavingNodeProxy(QString upstreamUrl, QObject *parent = nullptr);

    void scriptSends(const QList<SendFault> &faults) { m_sendFaults = faults; }
    bool inflateFeeHistory = false;

    int sendsPassedOn() const { return m_sendsPassedOn; }
    int sendsSeen() const { return m_sendsSeen; }

protected:
    Reply handle(const Request &request) override;

private:
    // The node's answer body to `body` (blocking, at most a few seconds); empty on failure.
    QByteArray forward(const QByteArray &body) const;

    QString m_upstreamHost;
    quint16 m_upstreamPort = 0;
    QList<SendFault> m_sendFaults;
    QSet<QString> m_fakeHashes;
    int m_sendsPassedOn = 0;
    int m_sendsSeen = 0;
};
