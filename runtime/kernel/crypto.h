// Cryptographic exports: SHA-1, HMAC-SHA1 and RC4 computed in place on the title's records in
// guest memory, and fixed answers for the public-key, block-cipher and service exports.
//
// The host services work on host pointers (into guest memory or anywhere else). The records keep
// the layout the title allocates for them:
//
//   SHA-1 context, 92 bytes:  +0  H0..H4, five 32-bit words in host order
//                             +20 message length in bits, low 32 bits
//                             +24 message length in bits, high 32 bits
//                             +28 pending block buffer (64 bytes)
//   RC4 state, 258 bytes:     +0  the 256-byte permutation, +256 index i, +257 index j
//
// A null record, input or output pointer makes a service do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

inline constexpr uint32_t kSha1ContextSize = 92;
inline constexpr uint32_t kSha1DigestSize = 20;
inline constexpr uint32_t kSha1BlockSize = 64;
inline constexpr uint32_t kRc4StateSize = 258;

// SHA-1 (FIPS 180) on a 92-byte context record.
void sha1_init(uint8_t* ctx);
void sha1_update(uint8_t* ctx, const uint8_t* input, uint32_t length);
// Pads, appends the length and writes the 20-byte digest (big-endian words). The context is left
// as the padding made it, not reset: a second call gives a different digest.
void sha1_final(uint8_t* ctx, uint8_t* digest);
// The block function: one 64-byte block into the five state words.
void sha1_transform(uint32_t state[5], const uint8_t* block);

// HMAC-SHA1 (RFC 2104) of data1 followed by data2; each part takes part only when its pointer is
// not null and its length not 0. A key longer than 64 bytes is replaced by its digest. A null key
// or output pointer does nothing.
void hmac_sha1(const uint8_t* key, uint32_t key_length, const uint8_t* data1, uint32_t length1,
               const uint8_t* data2, uint32_t length2, uint8_t* out);

// RC4 key schedule into a 258-byte state record, then i = j = 0. A key length of 0 does nothing.
void rc4_key(uint8_t* state, const uint8_t* key, uint32_t key_length);
// XORs the keystream into buf in place; the state carries over to the next call.
void rc4_crypt(uint8_t* state, uint8_t* buf, uint32_t length);

// Bridges, one per export (arguments read from the guest stack).
void bridge_XcSHAInit();
void bridge_XcSHAUpdate();
void bridge_XcSHAFinal();
void bridge_XcRC4Key();
void bridge_XcRC4Crypt();
void bridge_XcHMAC();
void bridge_XcPKEncPublic();
void bridge_XcPKDecPrivate();
void bridge_XcPKGetKeyLen();
void bridge_XcVerifyPKCS1Signature();
void bridge_XcModExp();
void bridge_XcDESKeyParity();
void bridge_XcKeyTable();
void bridge_XcBlockCrypt();
void bridge_XcBlockCryptCBC();
void bridge_XcCryptService();
void bridge_XcUpdateCrypto();

std::span<const KernelBridgeEntry> kernel_bridges_crypto();
