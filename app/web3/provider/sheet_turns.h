#pragma once

// One question of a page at a time: the requests that open a sheet (connect,
// sign, send, add a network) wait for their turn here, in the order they
// came, so the sheets never stack and each is answered before the next opens.
//
// Main thread.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace qv::web3 {

class SheetTurns : public QObject
{
    Q_OBJECT
public:
    // Held while a request's sheet is up; giving it back lets the next one in.
    class Turn
    {
    public:
        Turn() = default;
        explicit Turn(SheetTurns *owner) : m_owner(owner) {}
        Turn(Turn &&other) noexcept : m_owner(std::move(other.m_owner)) { other.m_owner.clear(); }
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }
        void release();

    private:
        QPointer<SheetTurns> m_owner;
    };

    // Waits until every earlier request gave its turn back. A turn taken
    // when the queue is gone holds nothing.
    static QCoro::Task<Turn> take(QPointer<SheetTurns> turns);

    // Requests waiting or holding a turn (tests).
    int waiting() const { return int(m_next - m_serving); }

signals:
    void advanced();

private:
    quint64 m_next = 0;
    quint64 m_serving = 0;
};

} // namespace qv::web3
