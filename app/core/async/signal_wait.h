#pragma once

// Waiting in a coroutine for one emission of a signal of an object that may go
// away first.
//
// QCoro's signal wait (`co_await qCoro(obj, &T::signal)`) resumes through a
// queued call whose context is the sender itself: when the sender deletes
// itself right after emitting (a dialog with WA_DeleteOnClose, or one that calls
// deleteLater() in its finished handler), or is deleted without emitting, the
// queued call is dropped with it and the coroutine never resumes — the flow
// after the dialog silently does nothing. This wait resumes in both cases,
// always later from the event loop (never inside the emission), with the
// signal's arguments, or with nothing when the object was destroyed first.
//
// Keep the wait in a named local (g++ 12 may destroy a temporary awaiter of a
// co_await expression twice):
//
//   auto finished = qv::signalOrGone(dialog.data(), &QDialog::finished);
//   const std::optional<int> code = co_await finished;   // nullopt: the dialog was deleted

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace qv {

namespace detail {

template <class>
struct SignalResult;

template <class R, class T, class... Args>
struct SignalResult<R (T::*)(Args...)>
{
    // One argument bare (as QCoro gives it), none or several as a tuple.
    using type = std::conditional_t<sizeof...(Args) == 1, std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args..., void>>>,
                                    std::tuple<std::remove_cvref_t<Args>...>>;
};

template <class R, class T>
struct SignalResult<R (T::*)()>
{
    using type = std::tuple<>;
};

} // namespace detail

template <class T, class Signal>
class SignalWait
{
public:
    using Result = typename detail::SignalResult<Signal>::type;

    SignalWait(T *object, Signal signal)
        : m_object(object)
        , m_signal(signal)
        , m_state(std::make_shared<State>())
    {
    }
    // Copies share one wait (the coroutine machinery may copy an awaiter);
    // when the last copy goes (the waiting frame was destroyed), nothing is
    // resumed any more.

    bool await_ready() const noexcept { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        State &state = *m_state;
        state.handle = handle;
        state.waiting = true;
        state.fired = false;
        std::weak_ptr<State> weak = m_state;
        state.emitted = QObject::connect(
            m_object.data(), m_signal, m_object.data(),
            [weak](auto &&...args) {
                const std::shared_ptr<State> s = weak.lock();
                if (!s || s->fired)
                    return;
                s->result.emplace(std::forward<decltype(args)>(args)...);
                finish(s);
            },
            Qt::DirectConnection);
        state.destroyed = QObject::connect(m_object.data(), &QObject::destroyed, [weak] {
            const std::shared_ptr<State> s = weak.lock();
            if (s && !s->fired)
                finish(s);
        });
    }

    std::optional<Result> await_resume() { return std::move(m_state->result); }

private:
    struct State
    {
        State() = default;
        State(const State &) = delete;
        State &operator=(const State &) = delete;
        ~State() { disconnect(*this); }

        std::optional<Result> result;
        std::coroutine_handle<> handle;
        bool fired = false;
        bool waiting = false;
        QMetaObject::Connection emitted;
        QMetaObject::Connection destroyed;
    };

    static void disconnect(State &s)
    {
        QObject::disconnect(s.emitted);
        QObject::disconnect(s.destroyed);
    }

    // Resumes from the event loop, on the application object (which outlives
    // every window), so the sender may be deleted in between.
    static void finish(const std::shared_ptr<State> &s)
    {
        s->fired = true;
        disconnect(*s);
        std::weak_ptr<State> weak = s;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                const std::shared_ptr<State> state = weak.lock();
                if (state && state->waiting && state->handle) {
                    state->waiting = false;
                    state->handle.resume();
                }
            },
            Qt::QueuedConnection);
    }

    QPointer<T> m_object;
    Signal m_signal;
    std::shared_ptr<State> m_state;
};

// The wait for one emission of `signal` of `object`, or for its destruction.
template <class T, class Signal>
SignalWait<T, Signal> signalOrGone(T *object, Signal signal)
{
    return SignalWait<T, Signal>(object, signal);
}

} // namespace qv
