#pragma once

// The injected provider's error (EIP-1193 and JSON-RPC codes), thrown by the
// wallet side of a page request and written back to the page.

#include <QString>

#include <exception>
#include <string>

namespace qv::web3 {

class ProviderRPCError : public std::exception
{
public:
    ProviderRPCError(int code, QString message) : m_code(code), m_message(std::move(message)), m_what(text().toStdString()) {}

    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    // {"message":...,"code":...,"data":null}
    QString toJson() const;
    // "ProviderRPCError: <message>, code: <code>, data: null"
    QString text() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    static ProviderRPCError invalidRequest() { return {-32600, QStringLiteral("Invalid request")}; }
    static ProviderRPCError methodNotFound() { return {-32601, QStringLiteral("The method is not supported by the Provider")}; }
    static ProviderRPCError invalidParams() { return {-32602, QStringLiteral("Invalid parameters")}; }
    static ProviderRPCError userRejectedRequest() { return {4001, QStringLiteral("User rejected the request")}; }
    // The page named an account it was not given (EIP-1193 "Unauthorized").
    static ProviderRPCError unauthorized()
    {
        return {4100, QStringLiteral("The requested account and/or method has not been authorized by the user")};
    }
    static ProviderRPCError accountAccessRejected() { return {4101, QStringLiteral("Account access rejected")}; }
    static ProviderRPCError accountNotExist() { return {4103, QStringLiteral("Account not exist")}; }
    static ProviderRPCError unrecognizedChainId() { return {4902, QStringLiteral("Unrecognized chain ID")}; }

private:
    int m_code;
    QString m_message;
    std::string m_what;
};

// Any other failure of a request, written back as text ("Exception: " + text).
class ProviderFailure : public std::exception
{
public:
    explicit ProviderFailure(QString text) : m_text(std::move(text)), m_what(m_text.toStdString()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

} // namespace qv::web3
