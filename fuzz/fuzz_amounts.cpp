// Amount texts and decimals: the first byte gives the decimals (as a signed
// byte, spread over the int range), the rest is the text.

#include "fuzz_input.h"

#include "app/wallet/services/chain/amount.h"

#include <limits>

QV_FUZZ_TARGET(amounts)
{
    using namespace qv::wallet;
    if (size == 0)
        return 0;
    const int8_t d = int8_t(data[0]);
    const int decimals = d == std::numeric_limits<int8_t>::min() ? std::numeric_limits<int>::min()
                         : d == std::numeric_limits<int8_t>::max() ? std::numeric_limits<int>::max()
                                                                   : int(d) * 3;
    const QString text = qv::fuzz::text(data + 1, size - 1);
    if (const auto value = parseBigInt(text)) {
        (void)toDecimalText(*value);
        (void)toHexQuantity(*value);
        (void)bigIntToDecimal(*value, decimals);
        (void)bigIntStrMul(*value, text);
    }
    if (const auto value = decimalToBigInt(text, decimals)) {
        // Exact both ways: the decimal text of a value reads back as it.
        const QString back = bigIntToDecimal(*value, decimals);
        if (decimals >= 0 && decimals <= 255 && decimalToBigInt(back, decimals) != value)
            __builtin_trap();
    }
    (void)bigIntStrMul(BigInt(1000000007), text);
    return 0;
}
