/*
 * Converts random bytes to a word phrase, checks such phrases and stretches them into seeds. Each
 * word stands for 11 bits, its position in a list that is split once and then shared by both
 * directions. generateMnemonic feeds entropyToMnemonic, and validateMnemonic undoes the same bit
 * layout to recompute the checksum. mnemonicToSeed works on the text alone and never consults the
 * list.
 */
#include "app/wallet/storage/keys/bip39.h"

#include "app/wallet/storage/keys/crypto_hash.h"

#include <QString>

#include <algorithm>

namespace qv::wallet::detail {
// Must be zero-terminated, since splitList builds its view from the bare pointer.
extern const char kBip39EnglishText[];
} // namespace qv::wallet::detail

namespace qv::wallet::bip39 {

namespace {

constexpr int kWordCount = 2048;
constexpr int kSeedRounds = 2048;

// The words are views into the compiled-in text, not copies. Lines may end in LF or CRLF, and
// blank ones are skipped.
std::vector<std::string_view> splitList()
{
    std::vector<std::string_view> words;
    std::string_view text(detail::kBip39EnglishText);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view word = text.substr(0, end);
        if (!word.empty() && word.back() == '\r')
            word.remove_suffix(1);
        if (!word.empty())
            words.push_back(word);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    // The list is sorted; a damaged one is refused as a whole.
    if (words.size() != kWordCount || !std::is_sorted(words.begin(), words.end()))
        words.clear();
    return words;
}

// Cuts at each single space and keeps empty pieces, so a doubled, leading or trailing space yields
// an empty part that wordIndex later rejects.
std::vector<std::string_view> splitWords(std::string_view phrase)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= phrase.size()) {
        const std::size_t end = phrase.find(' ', start);
        out.push_back(phrase.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// NFKD form of UTF-8 text; ASCII text is already normalised.
SecureBytes normalised(std::string_view text)
{
    if (isAscii(text))
        return secureCopy(text);
    QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString n = q.normalized(QString::NormalizationForm_KD);
    SecureBytes out = secureUtf8(n);
    // Both Qt strings hold the secret text in ordinary memory, so they are wiped once the result
    // has been made.
    wipe(q);
    wipe(n);
    return out;
}

} // namespace

const std::vector<std::string_view> &englishWords()
{
    // Built on the first call, with initialisation that C++ makes thread-safe; the reference stays
    // valid afterwards.
    static const std::vector<std::string_view> words = splitList();
    return words;
}

std::optional<int> wordIndex(std::string_view word)
{
    const auto &words = englishWords();
    // The binary search relies on the sort order that splitList checks. The comparison is by
    // bytes, so capitals do not match, and an empty list finds nothing.
    const auto it = std::lower_bound(words.begin(), words.end(), word);
    if (it == words.end() || *it != word)
        return std::nullopt;
    return static_cast<int>(it - words.begin());
}

Result<SecureBytes> entropyToMnemonic(ByteView entropy)
{
    const auto &words = englishWords();
    if (words.empty())
        return fail(QStringLiteral("BIP-39 word list unavailable"));
    const std::size_t n = entropy.size();
    if (n < 16 || n > 32 || n % 4 != 0)
        return fail(QStringLiteral("entropy must be 16 to 32 bytes, a multiple of 4"));

    const Hash32 digest = sha256(entropy);
    // One checksum bit per 32 bits of entropy: 16 bytes give 128 + 4 = 132 bits, or 12 words; 32
    // bytes give 256 + 8 = 264 bits, or 24 words.
    const std::size_t checksumBits = n / 4;
    const std::size_t totalBits = n * 8 + checksumBits;
    // Reads the entropy followed by the digest as one bit string, highest bit of each byte first.
    auto bitAt = [&](std::size_t i) -> int {
        const unsigned char byte = i < n * 8 ? entropy[i / 8] : digest[(i - n * 8) / 8];
        return (byte >> (7 - i % 8)) & 1;
    };

    SecureBytes out;
    out.reserve(totalBits / 11 * 9);
    for (std::size_t w = 0; w < totalBits / 11; ++w) {
        int index = 0;
        // Eleven bits give 0 to 2047, so the index always fits a list that passed the size check.
        for (std::size_t b = 0; b < 11; ++b)
            index = index << 1 | bitAt(w * 11 + b);
        if (w)
            out.push_back(' ');
        const std::string_view word = words[static_cast<std::size_t>(index)];
        out.insert(out.end(), word.begin(), word.end());
    }
    return out;
}

Result<SecureBytes> generateMnemonic()
{
    auto entropy = secureRandomBytes(16);
    if (!entropy)
        return fail(entropy.error());
    return entropyToMnemonic(entropy.value());
}

bool validateMnemonic(std::string_view phrase)
{
    const std::vector<std::string_view> parts = splitWords(phrase);
    const std::size_t count = parts.size();
    if (count < 12 || count > 24 || count % 3 != 0)
        return false;

    // The reverse of the sizes in entropyToMnemonic: 12 words are 132 bits, 132 / 33 = 4 of them
    // checksum, leaving 128 bits or 16 bytes.
    const std::size_t totalBits = count * 11;
    const std::size_t checksumBits = totalBits / 33;
    const std::size_t entropyBytes = (totalBits - checksumBits) / 8;
    // Holds one bit per byte, so that the 11-bit words can be regrouped into 8-bit bytes by plain
    // indexing.
    SecureBytes bits(totalBits);
    for (std::size_t w = 0; w < count; ++w) {
        const auto index = wordIndex(parts[w]);
        if (!index)
            return false;
        for (std::size_t b = 0; b < 11; ++b)
            bits[w * 11 + b] = static_cast<unsigned char>((*index >> (10 - b)) & 1);
    }
    SecureBytes entropy(entropyBytes, 0);
    for (std::size_t i = 0; i < entropyBytes * 8; ++i)
        entropy[i / 8] = static_cast<unsigned char>(entropy[i / 8] | bits[i] << (7 - i % 8));
    const Hash32 digest = sha256(entropy);
    // There are at most 8 checksum bits, for 24 words, so only the first digest byte is compared.
    for (std::size_t i = 0; i < checksumBits; ++i) {
        if (((digest[i / 8] >> (7 - i % 8)) & 1) != bits[entropyBytes * 8 + i])
            return false;
    }
    return true;
}

Result<SecureBytes> mnemonicToSeed(std::string_view words, std::string_view passphrase)
{
    // The phrase is the password, and "mnemonic" plus the passphrase is the salt. A mistyped word
    // or passphrase therefore gives a different seed, not an error.
    const SecureBytes password = normalised(words);
    SecureBytes salt = secureCopy(std::string_view("mnemonic"));
    const SecureBytes extra = normalised(passphrase);
    salt.insert(salt.end(), extra.begin(), extra.end());
    return pbkdf2HmacSha512(password, salt, kSeedRounds, 64);
}

} // namespace qv::wallet::bip39
