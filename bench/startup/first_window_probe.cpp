// Loaded into a program with LD_PRELOAD by bench_startup: when the program's
// first top-level window is shown, writes the CLOCK_MONOTONIC time (ns) to
// the file named by QV_FIRST_WINDOW_FILE.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWindow>

#include <ctime>

namespace {

class FirstWindowProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && watched->isWindowType()
            && (event->type() == QEvent::Expose || event->type() == QEvent::Show)) {
            const auto *window = static_cast<QWindow *>(watched);
            if (window->isTopLevel() && window->type() != Qt::ToolTip) {
                m_done = true;
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                QFile out(qEnvironmentVariable("QV_FIRST_WINDOW_FILE"));
                if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    out.write(QByteArray::number(qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec));
            }
        }
        return false;
    }

private:
    bool m_done = false;
};

void installProbe()
{
    if (qEnvironmentVariableIsEmpty("QV_FIRST_WINDOW_FILE"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstWindowProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
