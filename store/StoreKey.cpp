#include "store/StoreKey.h"

#include <QFile>

#include <array>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

// The low-level hash interface is deprecated in favour of the EVP one, whose
// contexts are heap objects: copying one per round is what made the engine's
// own derivation slow. SHA_CTX is a plain struct, copied for free.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace lumivex::storekey {

namespace {

constexpr int kBlockBytes = 64;  // SHA-1's input block
constexpr int kDigestBytes = SHA_DIGEST_LENGTH;

// The engine's default derivation for a store (its format 3 settings).
constexpr int kSaltBytes = 16;
constexpr int kRounds = 64000;
constexpr int kKeyBytes = 32;
constexpr int kMinimumFileBytes = 1024;

using Digest = std::array<unsigned char, kDigestBytes>;

// The two hash states of HMAC-SHA1 under one key, after its inner and outer
// pads; each round starts from a copy of them.
struct HmacStates {
    SHA_CTX inner;
    SHA_CTX outer;
};

HmacStates hmacStates(const QByteArray& key) {
    unsigned char padded[kBlockBytes] = {};
    if (key.size() > kBlockBytes) {
        SHA1(reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()), padded);
    } else {
        std::memcpy(padded, key.constData(), size_t(key.size()));
    }
    unsigned char innerPad[kBlockBytes];
    unsigned char outerPad[kBlockBytes];
    for (int i = 0; i < kBlockBytes; ++i) {
        innerPad[i] = padded[i] ^ 0x36;
        outerPad[i] = padded[i] ^ 0x5c;
    }
    HmacStates states;
    SHA1_Init(&states.inner);
    SHA1_Update(&states.inner, innerPad, kBlockBytes);
    SHA1_Init(&states.outer);
    SHA1_Update(&states.outer, outerPad, kBlockBytes);
    return states;
}

// Output block `index` (from 1) of PBKDF2: U1 ^ U2 ^ ... ^ Un.
Digest pbkdf2Block(const HmacStates& hmac, const QByteArray& salt, int iterations, quint32 index) {
    const unsigned char counter[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                      static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    Digest u;
    SHA_CTX ctx = hmac.inner;
    SHA1_Update(&ctx, salt.constData(), size_t(salt.size()));
    SHA1_Update(&ctx, counter, sizeof counter);
    SHA1_Final(u.data(), &ctx);
    ctx = hmac.outer;
    SHA1_Update(&ctx, u.data(), u.size());
    SHA1_Final(u.data(), &ctx);
    Digest sum = u;
    for (int round = 1; round < iterations; ++round) {
        ctx = hmac.inner;
        SHA1_Update(&ctx, u.data(), u.size());
        SHA1_Final(u.data(), &ctx);
        ctx = hmac.outer;
        SHA1_Update(&ctx, u.data(), u.size());
        SHA1_Final(u.data(), &ctx);
        for (int i = 0; i < kDigestBytes; ++i) {
            sum[size_t(i)] ^= u[size_t(i)];
        }
    }
    return sum;
}

}  // namespace

QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    if (iterations < 1 || length < 1) {
        return {};
    }
    const HmacStates hmac = hmacStates(password);
    const int blocks = (length + kDigestBytes - 1) / kDigestBytes;
    std::vector<Digest> out(static_cast<size_t>(blocks));
    const auto compute = [&](int b) { out[size_t(b)] = pbkdf2Block(hmac, salt, iterations, quint32(b + 1)); };
    {
        // Block 1 here, the others beside it: each is a chain of its own.
        // Where no thread can be had, the block is computed here after all.
        std::vector<std::jthread> helpers;
        for (int b = 1; b < blocks; ++b) {
            try {
                helpers.emplace_back(compute, b);
            } catch (const std::system_error&) {
                compute(b);
            }
        }
        compute(0);
    }
    QByteArray key;
    key.reserve(blocks * kDigestBytes);
    for (const Digest& d : out) {
        key.append(reinterpret_cast<const char*>(d.data()), kDigestBytes);
    }
    key.truncate(length);
    return key;
}

namespace {

// The salt the store file starts with; empty when the file cannot be read,
// is too short or starts like an unencrypted database.
QByteArray saltOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kMinimumFileBytes) {
        return {};
    }
    const QByteArray salt = file.read(kSaltBytes);
    if (salt.size() != kSaltBytes || salt.startsWith("SQLite format 3")) {
        return {};
    }
    return salt;
}

QByteArray rawKey(const QByteArray& password, const QByteArray& salt) {
    QByteArray key = pbkdf2Sha1(password, salt, kRounds, kKeyBytes).toHex();
    key.prepend("x'");
    key.append('\'');
    return key;
}

}  // namespace

QByteArray rawKeyFor(const QString& path, const QByteArray& password) {
    const QByteArray salt = password.isEmpty() ? QByteArray() : saltOf(path);
    if (salt.isEmpty()) {
        return {};
    }
    return rawKey(password, salt);
}

}  // namespace lumivex::storekey
