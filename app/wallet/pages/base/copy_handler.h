#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace qv::wallet {

class DoToast;
class ThrottleUtil;

// Copies a text to the clipboard and confirms it with a toast; a second copy
// within the throttle interval is dropped.
class CopyHandler
{
public:
    using ClipboardWriter = std::function<void(const QString &)>;
    static constexpr std::chrono::milliseconds kDefaultInterval{1000};

    // `writeClipboard` puts plain text on the system clipboard (the UI passes it).
    // Without one, copy() logs the failure and shows no toast.
    CopyHandler(ThrottleUtil &throttle, DoToast &toast, ClipboardWriter writeClipboard)
        : m_throttle(throttle), m_toast(toast), m_writeClipboard(std::move(writeClipboard)) {}

    void copy(const QString &text, const QString &toast);

    // The window's UI installs the clipboard once it exists.
    void setClipboardWriter(ClipboardWriter writeClipboard) { m_writeClipboard = std::move(writeClipboard); }

    // Tests scale the interval.
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

private:
    ThrottleUtil &m_throttle;
    DoToast &m_toast;
    ClipboardWriter m_writeClipboard;
    std::chrono::milliseconds m_interval = kDefaultInterval;
};

} // namespace qv::wallet
