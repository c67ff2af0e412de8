#pragma once

// Hashes of typed data for signing: the EIP-712 digest of a typed-data object
// (versions 3 and 4) and the legacy hash of a version-1 field list. The wallet
// computes them itself from the data the user is shown, never taking a digest
// from the page.

#include "app/core/json/json.h"
#include "app/web3/provider/provider_requests.h"

#include <QString>

#include <array>
#include <optional>

namespace qv::web3 {

using Digest32 = std::array<unsigned char, 32>;

// keccak256("\x19\x01" || domainSeparator || hashStruct(primaryType, message)).
// Version 3 refuses arrays. None (with `error` set) for data that does not
// follow the types.
std::optional<Digest32> eip712Digest(const Json &typedData, bool v4, QString *error = nullptr);

// The legacy (version 1) hash of a list of {type, name, value} fields.
std::optional<Digest32> legacyTypedDataHash(const QList<EthTypedDataField> &fields, QString *error = nullptr);

} // namespace qv::web3
