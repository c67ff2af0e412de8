/*
 * Writes a provider error out twice: as JSON for the page, and as the line the constructor keeps
 * for what().
 */
#include "app/web3/provider/provider_rpc_error.h"

#include "app/core/json/json.h"

namespace qv::web3 {

QString ProviderRPCError::toJson() const
{
    Json j = Json::object();
    j["message"] = json::utf8(m_message);
    j["code"] = m_code;
    j["data"] = nullptr;
    return json::dumpText(j);
}

QString ProviderRPCError::text() const
{
    return QStringLiteral("ProviderRPCError: %1, code: %2, data: null").arg(m_message).arg(m_code);
}

} // namespace qv::web3
