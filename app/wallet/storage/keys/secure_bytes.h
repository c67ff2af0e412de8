#pragma once

// Buffers for secrets (seeds, private keys, phrases, passwords). Every block
// the allocator hands back is wiped with OPENSSL_cleanse before it is freed,
// so a secret never survives in freed heap memory, also when a vector grows.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qv::wallet {

// Wipes `size` bytes at `data` (never optimised away).
void secureWipe(void *data, std::size_t size);

template <typename T>
struct SecureAllocator
{
    using value_type = T;

    SecureAllocator() noexcept = default;
    template <typename U>
    SecureAllocator(const SecureAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T *p, std::size_t n) noexcept
    {
        secureWipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }

    template <typename U>
    bool operator==(const SecureAllocator<U> &) const noexcept { return true; }
};

// The wallet's byte strings: `Bytes` for ordinary data (hashes' inputs, call
// data, encodings), `SecureBytes` for secrets, `ByteView` to read either.
// QByteArray appears only where Qt hands bytes in or out (files, network).
using Bytes = std::vector<unsigned char>;

// Bytes of a secret; text secrets hold their UTF-8 bytes.
using SecureBytes = std::vector<unsigned char, SecureAllocator<unsigned char>>;

using ByteView = std::span<const unsigned char>;

[[nodiscard]] inline ByteView bytesOf(std::string_view text)
{
    return {reinterpret_cast<const unsigned char *>(text.data()), text.size()};
}

[[nodiscard]] inline ByteView bytesOf(const QByteArray &data)
{
    return {reinterpret_cast<const unsigned char *>(data.constData()), static_cast<std::size_t>(data.size())};
}

[[nodiscard]] inline std::string_view textOf(const SecureBytes &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

[[nodiscard]] inline SecureBytes secureCopy(ByteView bytes)
{
    return SecureBytes(bytes.begin(), bytes.end());
}

[[nodiscard]] inline SecureBytes secureCopy(std::string_view text)
{
    return secureCopy(bytesOf(text));
}

// The UTF-8 bytes of `text` in a self-wiping buffer (the temporary copy is wiped too).
[[nodiscard]] SecureBytes secureUtf8(const QString &text);

// Overwrites the contents of Qt containers that held a secret (when not shared).
void wipe(QByteArray &data);
void wipe(QString &text);

} // namespace qv::wallet
