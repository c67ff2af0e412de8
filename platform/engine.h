#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// One engine per window. It carries named method channels between the host
// program and the application library, with the values of the standard codec:
// null, bool, int, double, text, bytes, list and map (string keys).
//
// A channel has two sides. The host installs handlers for the calls the
// application makes (setMethodCallHandler / invokeMethod); the application
// installs handlers for the calls the host makes (setApplicationHandler /
// invokeApplicationMethod), e.g. "onClick" of the notification channel.

// The answer to one method call.
class MethodResult
{
public:
    enum class Kind {
        Success,        // value() holds the result
        Error,          // errorCode(), errorMessage(), errorDetails()
        NotImplemented, // the channel exists but does not know the method
        MissingChannel, // nothing listens on the channel
    };

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();
    static MethodResult missingChannel(const QString &channel);

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    const QVariant &value() const { return m_value; }
    const QString &errorCode() const { return m_code; }
    const QString &errorMessage() const { return m_message; }
    const QVariant &errorDetails() const { return m_details; }

private:
    Kind m_kind = Kind::Success;
    QVariant m_value;
    QString m_code;
    QString m_message;
    QVariant m_details;
};

struct MethodCall
{
    QString method;
    QVariant arguments;
};

using MethodReply = std::function<void(MethodResult)>;
// A handler answers each call exactly once through `reply`, now or later.
using MethodHandler = std::function<void(const MethodCall &call, MethodReply reply)>;

// True when `value` is made only of the standard codec's kinds.
bool isCodecValue(const QVariant &value);

class TextureRegistry;

class Engine : public QObject
{
    Q_OBJECT
public:
    explicit Engine(QString windowId, QObject *parent = nullptr);
    ~Engine() override;
    Q_DISABLE_COPY(Engine)

    const QString &windowId() const { return m_windowId; }

    // The window's video textures (ids handed to the application, pictures the view paints).
    TextureRegistry &textures() const { return *m_textures; }

    // Host side: installs the handler of `channel`; a null handler removes it.
    void setMethodCallHandler(const QString &channel, MethodHandler handler);
    bool hasHandler(const QString &channel) const;

    // Application -> host: calls `method` on `channel`. The handler runs on a later
    // turn of the event loop, never inside this call. Arguments that the codec
    // cannot carry give the error "invalid-argument" and reach no handler.
    void invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
                      MethodReply onResult);
    QCoro::Task<MethodResult> invokeMethod(QString channel, QString method, QVariant arguments = {});

    // Application side: the handler of calls the host makes on `channel`.
    void setApplicationHandler(const QString &channel, MethodHandler handler);
    bool hasApplicationHandler(const QString &channel) const;

    // Host -> application, with the same rules as invokeMethod(). `onResult` may
    // be empty when the host does not wait for the answer.
    void invokeApplicationMethod(const QString &channel, const QString &method, const QVariant &arguments = {},
                                 MethodReply onResult = {});

private:
    using HandlerMap = QHash<QString, MethodHandler>;
    void dispatch(HandlerMap Engine::*side, const QString &channel, const QString &method,
                  const QVariant &arguments, MethodReply onResult);

    QString m_windowId;
    std::unique_ptr<TextureRegistry> m_textures;
    HandlerMap m_handlers;
    HandlerMap m_appHandlers;
};

// A named channel on one engine, as the application sees it: invokeMethod()
// reaches the host's handler, setMethodCallHandler() answers the host's calls.
class MethodChannel
{
public:
    MethodChannel(Engine *engine, QString name)
        : m_engine(engine), m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler) { m_engine->setApplicationHandler(m_name, std::move(handler)); }
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariant arguments = {}) const
    {
        return m_engine->invokeMethod(m_name, std::move(method), std::move(arguments));
    }

private:
    Engine *m_engine;
    QString m_name;
};
