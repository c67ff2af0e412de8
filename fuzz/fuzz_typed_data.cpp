// One typed-data request as a page sends it: its EIP-712 digest (versions 3
// and 4) and, read as a list of {type, name, value} fields, its legacy hash.

#include "fuzz_input.h"

#include "app/web3/provider/typed_data.h"

QV_FUZZ_TARGET(typed_data)
{
    using namespace qv::web3;
    const std::optional<Json> json = qv::json::parse(qv::fuzz::bytes(data, size));
    if (!json)
        return 0;
    RefusalReason error;
    (void)eip712Digest(*json, true, &error);
    (void)eip712Digest(*json, false, &error);
    if (json->is_array()) {
        QList<EthTypedDataField> fields;
        for (const Json &item : *json) {
            if (item.is_object())
                fields << EthTypedDataField{qv::json::toText(item.value("type", Json())),
                                            qv::json::toText(item.value("name", Json())),
                                            qv::json::toText(item.value("value", Json()))};
        }
        (void)legacyTypedDataHash(fields, &error);
    }
    return 0;
}
