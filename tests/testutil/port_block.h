#pragma once

// Loopback ports of a test's own, outside the kernel's ephemeral range
// (/proc/sys/net/ipv4/ip_local_port_range).
//
// A port a test probes for (listen on port 0, note the port, close) lies in
// that range, from which the kernel hands ports to every other program too,
// for its outgoing connections and its own "any free port": one may have it
// by the time the test's program (a local node) listens there, which then
// fails with "address already in use", or a "closed" port may have a listener
// by the time the test connects to it. A port outside the range is handed to
// nobody; only a program asking for that very port takes it.
//
// A PortBlock is a block of such ports: its first port is held by a socket
// bound to it that never listens (no other program can listen there, and a
// connection to it is refused), so another test process, of this tree or any
// other, finds the block taken and looks further; the others were free when
// the block was taken.
//
//   const quint16 node = qv::test::ownFreePort();   // for a program the test starts
//   const quint16 closed = qv::test::closedPort();  // a port nothing listens on
//
// tests/testutil/devserver_ports.h gives each development server a block.

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace qv::test {

class PortBlock
{
public:
    static constexpr int kSize = 32;

    PortBlock() = default;
    PortBlock(const PortBlock &) = delete;
    PortBlock &operator=(const PortBlock &) = delete;
    ~PortBlock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Takes a block (the first call; later ones keep it): false when none is
    // free. Blocks lie from port 20000 up (below are the usual ports of other
    // services), outside the ephemeral range; the search starts at a place of
    // this process's own.
    bool reserve()
    {
        if (m_fd >= 0)
            return true;
        const auto [low, high] = ephemeralRange();
        QList<int> blocks;
        for (int first = 20000; first + kSize - 1 <= 65535; first += kSize)
            if (first + kSize - 1 < low || first > high)
                blocks.append(first);
        if (blocks.isEmpty())
            return false;
        const qsizetype start = qsizetype(QCoreApplication::applicationPid() % blocks.size());
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const int first = blocks.at((start + i) % blocks.size());
            const int fd = holdPort(quint16(first));
            if (fd < 0)
                continue;
            bool free = true;
            for (int port = first + 1; free && port < first + kSize; ++port)
                free = isFree(quint16(port));
            if (!free) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_first = quint16(first);
            return true;
        }
        return false;
    }

    // The held port (0 before reserve()): nothing listens on it and nothing
    // can, so a connection to it is refused.
    quint16 first() const { return m_first; }

    // Whether a program could listen on `port` of the loopback now.
    static bool isFree(quint16 port)
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

private:
    // A socket bound to `port` of the loopback, not listening and without
    // SO_REUSEADDR (no other socket binds the port while it is open), or -1.
    static int holdPort(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The kernel's ephemeral range (Linux's default when it cannot be read).
    static std::pair<int, int> ephemeralRange()
    {
        QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> parts = file.readAll().simplified().split(' ');
            bool okLow = false;
            bool okHigh = false;
            const int low = parts.value(0).toInt(&okLow);
            const int high = parts.value(1).toInt(&okHigh);
            if (okLow && okHigh && low <= high)
                return {low, high};
        }
        return {32768, 60999};
    }

    int m_fd = -1;
    quint16 m_first = 0;
};

// The block of this test process, taken at the first call and held until it
// ends. A test process that can have none ends here, saying why.
inline PortBlock &ownPortBlock()
{
    static PortBlock block;
    if (!block.reserve())
        qFatal("no block of ports outside the kernel's ephemeral range is free (tests/testutil/port_block.h)");
    return block;
}

// A port of this process's block for a program the test starts to listen on
// (a local node): free now, and the next call gives the next free one, so a
// test starting two programs gives each its own.
inline quint16 ownFreePort()
{
    PortBlock &block = ownPortBlock();
    static int next = 0;
    constexpr int ports = PortBlock::kSize - 1; // the first is the held one
    for (int i = 0; i < ports; ++i) {
        const quint16 port = quint16(block.first() + 1 + (next + i) % ports);
        if (PortBlock::isFree(port)) {
            next = (next + i + 1) % ports;
            return port;
        }
    }
    qFatal("every port of this test's block is taken (tests/testutil/port_block.h)");
    return 0;
}

// A loopback port that nothing listens on while this test process runs, and
// no other program can take: a connection to it is refused.
inline quint16 closedPort()
{
    return ownPortBlock().first();
}

} // namespace qv::test
