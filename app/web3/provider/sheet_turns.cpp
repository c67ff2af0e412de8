/*
 * Serves requests by ticket: take() draws a number and waits until m_serving reaches it, and
 * releasing a Turn raises m_serving and wakes the waiters.
 */
#include "app/web3/provider/sheet_turns.h"

#include "app/core/async/signal_wait.h"

namespace qv::web3 {

SheetTurns::Turn &SheetTurns::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::move(other.m_owner);
        other.m_owner.clear();
    }
    return *this;
}

void SheetTurns::Turn::release()
{
    if (!m_owner)
        return;
    SheetTurns *owner = m_owner.data();
    m_owner.clear();
    ++owner->m_serving;
    emit owner->advanced();
}

QCoro::Task<SheetTurns::Turn> SheetTurns::take(QPointer<SheetTurns> turns)
{
    if (!turns)
        co_return Turn();
    const quint64 mine = turns->m_next++;
    // One signal wakes all waiters, so the number is checked again; a destroyed queue ends the
    // wait too.
    while (turns && turns->m_serving != mine) {
        auto advanced = qv::signalOrGone(turns.data(), &SheetTurns::advanced);
        co_await advanced;
    }
    co_return Turn(turns.data());
}

} // namespace qv::web3
