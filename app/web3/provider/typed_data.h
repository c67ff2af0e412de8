#pragma once

// Hashes of typed data for signing: the EIP-712 digest of a typed-data object
// (versions 3 and 4) and the legacy hash of a version-1 field list. The wallet
// computes them itself from the data the user is shown, never taking a digest
// from the page.

#include "app/core/json/json.h"
#include "app/web3/provider/provider_requests.h"
#include "app/web3/provider/refusal_reason.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace qv::web3 {

using Digest32 = std::array<unsigned char, 32>;

// Told now and then while a digest is computed, on the computing thread: how
// many of the request's values are done, of how many. Returning false stops
// the computation (the digest is then none).
using DigestProgress = std::function<bool(qint64 done, qint64 total)>;

// The reason (its key) of a request whose types cost too much to encode, and
// of one whose work was stopped.
inline constexpr const char *kTypedDataTooLarge = "web3.reason.typesTooLarge";
inline constexpr const char *kTypedDataStopped = "web3.reason.stopped";

// keccak256("\x19\x01" || domainSeparator || hashStruct(primaryType, message)),
// in time linear in the request's size. Only the types the primary type
// reaches are encoded; a request without an EIP712Domain type has the domain
// type of the domain's own fields (name, version, chainId, verifyingContract,
// salt, in that order). Version 3 refuses arrays. None (with `error` set) for
// data that ethers.js 6 refuses or would read otherwise: types that are
// circular, unknown or malformed (also inside an empty array), a field name
// twice in a type, an absent or null value, a domain name ethers.js does not
// know or declared with another type than its own, EIP712Domain as the
// primary type.
// `signedData`, when given, gets the request as it is signed: the types
// encoded, and of the domain and the message the declared fields only.
std::optional<Digest32> eip712Digest(const Json &typedData, bool v4, RefusalReason *error = nullptr,
                                     const DigestProgress &progress = {}, Json *signedData = nullptr);

// The legacy (version 1) hash of a list of {type, name, value} fields.
std::optional<Digest32> legacyTypedDataHash(const QList<EthTypedDataField> &fields, RefusalReason *error = nullptr);

} // namespace qv::web3
