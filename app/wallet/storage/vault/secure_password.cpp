#include "app/wallet/storage/vault/secure_password.h"

#include "app/wallet/storage/keys/secure_bytes.h"

#include <openssl/rand.h>

#include <string>
#include <string_view>
#include <utility>

namespace qv::wallet {

namespace {

constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kSecurePasswordDigits = "0123456789";
constexpr std::string_view kSpecial = "!@#$%^&*()_+-=[]{}|;:,.<>?";
constexpr int kLength = 32;

// Uniform integer in [0, bound) from the secure generator (rejection sampling).
std::optional<unsigned> uniformBelow(unsigned bound)
{
    const unsigned limit = 0xffffffffu - 0xffffffffu % bound;
    for (;;) {
        unsigned value = 0;
        if (RAND_priv_bytes(reinterpret_cast<unsigned char *>(&value), sizeof value) != 1)
            return std::nullopt;
        if (value < limit)
            return value % bound;
    }
}

std::optional<char> pick(std::string_view set)
{
    const auto i = uniformBelow(static_cast<unsigned>(set.size()));
    if (!i)
        return std::nullopt;
    return set[*i];
}

} // namespace

Result<QString> generateSecurePassword()
{
    const std::string all = std::string(kLower) + std::string(kUpper) + std::string(kSecurePasswordDigits) + std::string(kSpecial);
    std::string chars;
    chars.reserve(kLength);
    for (std::string_view set : {kLower, kUpper, kSecurePasswordDigits, kSpecial, std::string_view(all)}) {
        const int times = set.size() == all.size() ? kLength - 4 : 1;
        for (int i = 0; i < times; ++i) {
            const auto c = pick(set);
            if (!c)
                return fail(QStringLiteral("secure random generator failed"));
            chars.push_back(*c);
        }
    }
    // Fisher-Yates with the same generator.
    for (int i = kLength - 1; i > 0; --i) {
        const auto j = uniformBelow(static_cast<unsigned>(i + 1));
        if (!j)
            return fail(QStringLiteral("secure random generator failed"));
        std::swap(chars[static_cast<std::size_t>(i)], chars[*j]);
    }
    QString out = QString::fromLatin1(chars.data(), kLength);
    secureWipe(chars.data(), chars.size());
    return out;
}

} // namespace qv::wallet
