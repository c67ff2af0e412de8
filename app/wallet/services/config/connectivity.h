#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace qv::wallet {

// The device's network connectivity as one kind: "none", "wifi", "ethernet",
// "mobile" or "other". Connected means any kind other than "none"; a platform
// that cannot tell counts as connected.
//
// system() follows QNetworkInformation; manual() holds what setKind() gives
// (tests, tools, platforms without a connectivity back end). Main thread only.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    static constexpr QStringView kNone = u"none";

    static std::unique_ptr<Connectivity> system(QObject *parent = nullptr);
    static std::unique_ptr<Connectivity> manual(const QString &kind = QStringLiteral("wifi"),
                                                QObject *parent = nullptr);
    ~Connectivity() override;
    Q_DISABLE_COPY(Connectivity)

    QString kind() const { return m_kind; }
    bool isConnected() const { return m_kind != kNone; }

    // Sets the kind; `changed` is emitted only when it differs from the current one.
    void setKind(const QString &kind);

Q_SIGNALS:
    void changed(const QString &kind);

private:
    explicit Connectivity(QString kind, QObject *parent) : QObject(parent), m_kind(std::move(kind)) {}
    void followSystem();

    QString m_kind;
};

} // namespace qv::wallet
