// eth_call answers of a token contract, decoded as each ERC-20 read.

#include "fuzz_input.h"

#include "app/wallet/services/chain/erc20_abi.h"

QV_FUZZ_TARGET(erc20_output)
{
    using namespace qv::wallet;
    const Bytes output(data, data + size);
    (void)erc20::decodeUint256(output);
    (void)erc20::decodeBool(output);
    (void)erc20::decodeString(output);
    return 0;
}
