/*
 * Pairs JSON signing requests with the result a test compares against, in a table fixed at compile
 * time. The first three rows expect a digest and differ in how the domain is described: declared
 * in full beside a struct type the message does not use, or left out so that it has to be derived
 * from the domain's own keys. The last three rows expect a refusal. The table is inline constexpr,
 * so several test programs or source files can include it without duplicate definitions or
 * start-up work.
 */
#pragma once

// Typed-data requests as DApps send them, with the digest ethers.js v6 gives
// for each (empty: ethers refuses the request, and so does the wallet). The
// encoder's unit test and the page test through the injected provider share them.
struct DAppTypedRequest
{
    // Tells the rows apart in test output; it takes no part in the hash.
    const char *name;
    // The whole JSON text as a page would send it, with types, primaryType, domain and message.
    const char *request;
    // "0x" and 64 lower-case hex digits, or an empty string for a refusal. It is not null in the
    // rows below, so test for the empty text and not for a null pointer.
    const char *digest;
};

// The Order row lists its domain keys backwards, so a derived domain type has to follow the
// standard's field order and not the JSON's. The Permit row gives chainId as hex, 0x7a69 being
// 31337, and a null version, which ethers leaves out of the domain. Integers come both as numbers
// and as strings.
inline constexpr DAppTypedRequest kDAppTypedRequests[] = {
    {"textbook Mail with an unused Group",
     R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],"Person":[{"name":"name","type":"string"},{"name":"wallets","type":"address[]"}],"Mail":[{"name":"from","type":"Person"},{"name":"to","type":"Person[]"},{"name":"contents","type":"string"}],"Group":[{"name":"name","type":"string"},{"name":"members","type":"Person[]"}]},"primaryType":"Mail","domain":{"name":"Ether Mail","version":"1","chainId":1,"verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},"message":{"from":{"name":"Cow","wallets":["0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826","0xDeaDbeefdEAdbeefdEadbEEFdeadbeEFdEaDbeeF"]},"to":[{"name":"Bob","wallets":["0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB","0xB0BdaBea57B0BDABeA57b0bdABEA57b0BDabEa57","0xB0B0b0b0b0b0B000000000000000000000000000"]}],"contents":"Hello, Bob!"}})",
     "0xa85c2e2b118698e88db68a8105b794a8cc7cec074e89ef991cb4f5f533819cc2"},
    {"order without EIP712Domain",
     R"({"types":{"Order":[{"name":"maker","type":"address"},{"name":"tokenId","type":"uint256"},{"name":"price","type":"uint256"},{"name":"expiry","type":"uint64"},{"name":"nonce","type":"uint256"}]},"primaryType":"Order","domain":{"verifyingContract":"0x00000000000000ADc04C56Bf30aC9d3c0aAF14dC","chainId":31337,"version":"1.5","name":"Order Book"},"message":{"maker":"0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266","tokenId":"42","price":"1000000000000000000","expiry":1999999999,"nonce":0}})",
     "0xb4b41e24ad8bdb4745c9e173e4b670113922bad3753df47e79274a1537b20e83"},
    {"NFT permit without EIP712Domain, with a salt",
     R"({"types":{"Permit":[{"name":"spender","type":"address"},{"name":"tokenId","type":"uint256"},{"name":"nonce","type":"uint256"},{"name":"deadline","type":"uint256"}]},"primaryType":"Permit","domain":{"name":"Collection","chainId":"0x7a69","verifyingContract":"0x5FbDB2315678afecb367f032d93F642f64180aa3","salt":"0xabababababababababababababababababababababababababababababababab","version":null},"message":{"spender":"0x70997970C51812dc3A010C7d01b50e0d17dc79C8","tokenId":7,"nonce":"0","deadline":"1999999999"}})",
     "0xe2e0d8fe503e63f0e17e732ae8cd5aa2069e8ca8d6f8d20fc3dc467b39d9ade6"},
    {"primary type EIP712Domain",
     R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}]},"primaryType":"EIP712Domain","domain":{"chainId":1},"message":{"chainId":1}})",
     ""},
    {"int256 chainId below zero",
     R"({"types":{"EIP712Domain":[{"name":"chainId","type":"int256"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"chainId":-1},"message":{"v":1}})",
     ""},
    {"verifyingContract declared as a string",
     R"({"types":{"EIP712Domain":[{"name":"verifyingContract","type":"string"}],"T":[{"name":"v","type":"uint8"}]},"primaryType":"T","domain":{"verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},"message":{"v":1}})",
     ""},
};
