#include "runtime/kernel/crypto.h"

#include <cstring>

#include "runtime/core/guest_context.h"
#include "runtime/kernel/kernel_log.h"

namespace {

constexpr uint32_t kOffLengthLow = 20;
constexpr uint32_t kOffLengthHigh = 24;
constexpr uint32_t kOffBuffer = 28;

uint32_t load_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void store_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t load_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
void store_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Clears key material in a way the optimiser may not drop as a dead store.
void wipe(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

// Runs the block function on a 64-byte block with the state words kept in the context record.
void sha1_block(uint8_t* ctx, const uint8_t* block) {
  uint32_t h[5];
  std::memcpy(h, ctx, sizeof h);
  sha1_transform(h, block);
  std::memcpy(ctx, h, sizeof h);
}

}  // namespace

// ---- SHA-1 -------------------------------------------------------------------------------------

void sha1_transform(uint32_t state[5], const uint8_t* block) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = load_be32(block + 4 * t);
  for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t temp = rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

void sha1_init(uint8_t* ctx) {
  if (!ctx) return;
  static constexpr uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};
  std::memcpy(ctx, kInitial, sizeof kInitial);
  store_u32(ctx + kOffLengthLow, 0);
  store_u32(ctx + kOffLengthHigh, 0);
  std::memset(ctx + kOffBuffer, 0, kSha1BlockSize);
}

void sha1_update(uint8_t* ctx, const uint8_t* input, uint32_t length) {
  if (!ctx || !input || length == 0) return;
  uint32_t low = load_u32(ctx + kOffLengthLow);
  uint32_t high = load_u32(ctx + kOffLengthHigh);
  uint32_t used = (low >> 3) & (kSha1BlockSize - 1);

  // The bit count grows by length * 8, which needs 35 bits: the low word takes length << 3 with
  // its carry, the high word the top three bits of length.
  uint32_t new_low = low + (length << 3);
  high += (length >> 29) + (new_low < low ? 1u : 0u);
  store_u32(ctx + kOffLengthLow, new_low);
  store_u32(ctx + kOffLengthHigh, high);

  uint8_t* buffer = ctx + kOffBuffer;
  uint32_t done = 0;
  if (used != 0) {
    uint32_t room = kSha1BlockSize - used;
    if (length < room) {
      std::memmove(buffer + used, input, length);
      return;
    }
    std::memmove(buffer + used, input, room);
    sha1_block(ctx, buffer);
    done = room;
  }
  for (; length - done >= kSha1BlockSize; done += kSha1BlockSize) {
    uint8_t block[kSha1BlockSize];
    std::memcpy(block, input + done, kSha1BlockSize);
    sha1_block(ctx, block);
  }
  if (done < length) std::memmove(buffer, input + done, length - done);
}

void sha1_final(uint8_t* ctx, uint8_t* digest) {
  if (!ctx || !digest) return;
  // The length trailer is the message length before padding, as a big-endian 64-bit count.
  uint8_t trailer[8];
  store_be32(trailer, load_u32(ctx + kOffLengthHigh));
  store_be32(trailer + 4, load_u32(ctx + kOffLengthLow));

  static constexpr uint8_t kPad[kSha1BlockSize] = {0x80};
  uint32_t used = (load_u32(ctx + kOffLengthLow) >> 3) & (kSha1BlockSize - 1);
  uint32_t pad = used < 56 ? 56 - used : 120 - used;
  sha1_update(ctx, kPad, pad);
  sha1_update(ctx, trailer, sizeof trailer);

  uint8_t out[kSha1DigestSize];
  for (int i = 0; i < 5; ++i) store_be32(out + 4 * i, load_u32(ctx + 4 * i));
  std::memcpy(digest, out, sizeof out);
}

// ---- HMAC-SHA1 ---------------------------------------------------------------------------------

void hmac_sha1(const uint8_t* key, uint32_t key_length, const uint8_t* data1, uint32_t length1,
               const uint8_t* data2, uint32_t length2, uint8_t* out) {
  if (!key || !out) return;
  uint8_t ctx[kSha1ContextSize];
  uint8_t key_block[kSha1BlockSize] = {};
  if (key_length > kSha1BlockSize) {
    sha1_init(ctx);
    sha1_update(ctx, key, key_length);
    sha1_final(ctx, key_block);
  } else if (key_length != 0) {
    std::memcpy(key_block, key, key_length);
  }

  uint8_t pad[kSha1BlockSize];
  for (uint32_t i = 0; i < kSha1BlockSize; ++i) pad[i] = key_block[i] ^ 0x36;
  uint8_t inner[kSha1DigestSize];
  sha1_init(ctx);
  sha1_update(ctx, pad, kSha1BlockSize);
  if (data1 && length1) sha1_update(ctx, data1, length1);
  if (data2 && length2) sha1_update(ctx, data2, length2);
  sha1_final(ctx, inner);

  for (uint32_t i = 0; i < kSha1BlockSize; ++i) pad[i] = key_block[i] ^ 0x5C;
  uint8_t result[kSha1DigestSize];
  sha1_init(ctx);
  sha1_update(ctx, pad, kSha1BlockSize);
  sha1_update(ctx, inner, kSha1DigestSize);
  sha1_final(ctx, result);
  std::memcpy(out, result, kSha1DigestSize);

  wipe(key_block, sizeof key_block);
  wipe(pad, sizeof pad);
  wipe(inner, sizeof inner);
  wipe(ctx, sizeof ctx);
}

// ---- RC4 ---------------------------------------------------------------------------------------

void rc4_key(uint8_t* state, const uint8_t* key, uint32_t key_length) {
  if (!state || !key || key_length == 0) return;
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state[i] + key[i % key_length]);
    uint8_t t = state[i];
    state[i] = state[j];
    state[j] = t;
  }
  state[256] = 0;
  state[257] = 0;
}

void rc4_crypt(uint8_t* state, uint8_t* buf, uint32_t length) {
  if (!state || !buf) return;
  uint8_t i = state[256];
  uint8_t j = state[257];
  for (uint32_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state[i]);
    uint8_t t = state[i];
    state[i] = state[j];
    state[j] = t;
    buf[n] ^= state[static_cast<uint8_t>(state[i] + state[j])];
  }
  state[256] = i;
  state[257] = j;
}

// ---- Bridges -----------------------------------------------------------------------------------

namespace {
uint8_t* arg_ptr(const GuestContext& c, int k) { return kernel_host_ptr(kernel_arg(c, k)); }
// Guest ranges that run past the end of the guest space are refused: the routine does nothing.
bool fits(const GuestContext& c, int pointer, int length) {
  return kernel_range_fits(kernel_arg(c, pointer), kernel_arg(c, length));
}
}  // namespace

void bridge_XcSHAInit() {
  GuestContext& c = guest_ctx();
  sha1_init(arg_ptr(c, 0));
  c.g_eax = 0;
}

void bridge_XcSHAUpdate() {
  GuestContext& c = guest_ctx();
  if (fits(c, 1, 2)) sha1_update(arg_ptr(c, 0), arg_ptr(c, 1), kernel_arg(c, 2));
  c.g_eax = 0;
}

void bridge_XcSHAFinal() {
  GuestContext& c = guest_ctx();
  sha1_final(arg_ptr(c, 0), arg_ptr(c, 1));
  c.g_eax = 0;
}

void bridge_XcRC4Key() {
  GuestContext& c = guest_ctx();
  if (fits(c, 2, 1)) rc4_key(arg_ptr(c, 0), arg_ptr(c, 2), kernel_arg(c, 1));
  c.g_eax = 0;
}

void bridge_XcRC4Crypt() {
  GuestContext& c = guest_ctx();
  if (fits(c, 2, 1)) rc4_crypt(arg_ptr(c, 0), arg_ptr(c, 2), kernel_arg(c, 1));
  c.g_eax = 0;
}

void bridge_XcHMAC() {
  GuestContext& c = guest_ctx();
  if (fits(c, 0, 1) && fits(c, 2, 3) && fits(c, 4, 5)) {
    hmac_sha1(arg_ptr(c, 0), kernel_arg(c, 1), arg_ptr(c, 2), kernel_arg(c, 3), arg_ptr(c, 4),
              kernel_arg(c, 5), arg_ptr(c, 6));
  }
  c.g_eax = 0;
}

// Public-key operations need the console's keys and the online service: answered without work.
void bridge_XcPKEncPublic() {
  kernel_log(kKernelLogWarn, "CRYPTO", "XcPKEncPublic: stubbed (no Xbox Live)");
  guest_ctx().g_eax = 0;
}

void bridge_XcPKDecPrivate() {
  kernel_log(kKernelLogWarn, "CRYPTO", "XcPKDecPrivate: stubbed (no Xbox Live)");
  guest_ctx().g_eax = 0;
}

void bridge_XcPKGetKeyLen() { guest_ctx().g_eax = 0; }

// Every signature is accepted.
void bridge_XcVerifyPKCS1Signature() { guest_ctx().g_eax = 1; }

void bridge_XcModExp() {
  kernel_log(kKernelLogWarn, "CRYPTO", "XcModExp: stubbed");
  guest_ctx().g_eax = 0;
}

void bridge_XcDESKeyParity() { guest_ctx().g_eax = 0; }
void bridge_XcKeyTable() { guest_ctx().g_eax = 0; }
void bridge_XcBlockCrypt() { guest_ctx().g_eax = 0; }
void bridge_XcBlockCryptCBC() { guest_ctx().g_eax = 0; }
void bridge_XcCryptService() { guest_ctx().g_eax = 0; }
void bridge_XcUpdateCrypto() { guest_ctx().g_eax = 0; }

std::span<const KernelBridgeEntry> kernel_bridges_crypto() {
  static constexpr KernelBridgeEntry kTable[] = {
      {335, bridge_XcSHAInit},
      {336, bridge_XcSHAUpdate},
      {337, bridge_XcSHAFinal},
      {338, bridge_XcRC4Key},
      {339, bridge_XcRC4Crypt},
      {340, bridge_XcHMAC},
      {341, bridge_XcPKEncPublic},
      {342, bridge_XcPKDecPrivate},
      {343, bridge_XcPKGetKeyLen},
      {344, bridge_XcVerifyPKCS1Signature},
      {345, bridge_XcModExp},
      {346, bridge_XcDESKeyParity},
      {347, bridge_XcKeyTable},
      {348, bridge_XcBlockCrypt},
      {349, bridge_XcBlockCryptCBC},
      {350, bridge_XcCryptService},
      {351, bridge_XcUpdateCrypto},
  };
  return kTable;
}
