#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// Lets one instance of the program run per user. The first start listens on a
// local socket in the user's private runtime folder; a later start finds it,
// hands over "showMain" with its arguments, and ends. The listen is the lock:
// starts that race are put in line by a file lock around the decision, so
// exactly one of them ends up listening. A socket file left by a crashed
// instance answers nobody and is replaced.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The fixed name the hand-over is known by.
    static QString showMainName() { return QStringLiteral("com.quorvex.quorvexDesktop.showMain"); }
    // The socket of this user: <runtime folder (0700)>/<showMainName()>.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY(SingleInstance)

    enum class Outcome {
        Primary,    // this process runs the program; showMainRequested() reports later starts
        HandedOver, // another instance runs and was told to show its main window
        Failed,     // neither (the socket could not be set up); the program runs unguarded
    };
    // Decides, at start-up, before any window exists. Blocks for at most a few seconds.
    Outcome claim(const QStringList &arguments);

    const QString &socketPath() const { return m_path; }

signals:
    void showMainRequested(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments);
    void readHandOver();

    QString m_path;
    QLocalServer *m_server = nullptr;
};
