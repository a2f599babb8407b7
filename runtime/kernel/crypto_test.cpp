#include "runtime/kernel/crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/kernel_log.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}
std::string to_hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string sha1_hex(const Bytes& msg, size_t chunk) {
  uint8_t ctx[kSha1ContextSize];
  sha1_init(ctx);
  for (size_t at = 0; at < msg.size(); at += chunk) {
    size_t n = std::min(chunk, msg.size() - at);
    sha1_update(ctx, msg.data() + at, static_cast<uint32_t>(n));
  }
  uint8_t digest[kSha1DigestSize];
  sha1_final(ctx, digest);
  return to_hex(digest, sizeof digest);
}

// ---- SHA-1 -------------------------------------------------------------------------------------

struct ShaCase {
  const char* name;
  Bytes message;
  const char* digest;
};

std::vector<ShaCase> sha_cases() {
  return {
      {"empty", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"million a", Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
}

TEST(Sha1, PublishedVectorsInVariousChunkSizes) {
  for (const ShaCase& t : sha_cases()) {
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{1000},
                         size_t{1} << 20}) {
      if (chunk == 1 && t.message.size() > 100000) continue;  // one byte at a time is slow
      EXPECT_EQ(sha1_hex(t.message, chunk), t.digest) << t.name << " in chunks of " << chunk;
    }
  }
}

// Messages whose length ends near the block and padding boundaries, split at every point: the
// pending buffer and the padding that spills into a second block must give the same digest.
TEST(Sha1, SplitAtEveryPointMatchesOneUpdate) {
  for (size_t len : {55u, 56u, 63u, 64u, 119u, 120u, 130u}) {
    Bytes msg(len);
    for (size_t i = 0; i < len; ++i) msg[i] = static_cast<uint8_t>(i * 37 + 11);
    std::string whole = sha1_hex(msg, len);
    for (size_t cut = 0; cut <= len; ++cut) {
      uint8_t ctx[kSha1ContextSize];
      sha1_init(ctx);
      sha1_update(ctx, msg.data(), static_cast<uint32_t>(cut));
      sha1_update(ctx, msg.data() + cut, static_cast<uint32_t>(len - cut));
      uint8_t d[kSha1DigestSize];
      sha1_final(ctx, d);
      ASSERT_EQ(to_hex(d, sizeof d), whole) << "length " << len << " cut " << cut;
    }
  }
  // Lengths 55 and 56 straddle the one-block / two-block padding limit.
  EXPECT_EQ(sha1_hex(Bytes(55, 'a'), 55), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  EXPECT_EQ(sha1_hex(Bytes(56, 'a'), 56), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
}

uint32_t word_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

TEST(Sha1, ContextRecordLayout) {
  uint8_t ctx[kSha1ContextSize];
  std::memset(ctx, 0xCC, sizeof ctx);
  sha1_init(ctx);
  const uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(word_at(ctx + 4 * i), initial[i]);
  EXPECT_EQ(word_at(ctx + 20), 0u);
  EXPECT_EQ(word_at(ctx + 24), 0u);
  for (int i = 28; i < 92; ++i) ASSERT_EQ(ctx[i], 0) << i;

  sha1_update(ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(word_at(ctx + 20), 24u);  // bits
  EXPECT_EQ(word_at(ctx + 24), 0u);
  EXPECT_EQ(std::memcmp(ctx + 28, "abc", 3), 0);
  EXPECT_EQ(word_at(ctx), 0x67452301u);  // no full block yet
}

// The bit count lives in two 32-bit words: the low word's overflow carries into the high word.
TEST(Sha1, BitCountCarriesIntoHighWord) {
  uint8_t ctx[kSha1ContextSize];
  sha1_init(ctx);
  const uint32_t low = 0xFFFFFE00u;  // a whole number of blocks, so the buffer is empty
  std::memcpy(ctx + 20, &low, 4);
  Bytes block(64, 0x5A);
  sha1_update(ctx, block.data(), 64);  // + 512 bits
  EXPECT_EQ(word_at(ctx + 20), 0u);
  EXPECT_EQ(word_at(ctx + 24), 1u);
  sha1_update(ctx, block.data(), 8);
  EXPECT_EQ(word_at(ctx + 20), 64u);
  EXPECT_EQ(word_at(ctx + 24), 1u);
}

TEST(Sha1, FinalDoesNotResetContext) {
  uint8_t ctx[kSha1ContextSize];
  sha1_init(ctx);
  sha1_update(ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
  uint8_t first[20], second[20];
  sha1_final(ctx, first);
  EXPECT_EQ(to_hex(first, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(word_at(ctx + 20), 512u);  // the padded message: one block
  sha1_final(ctx, second);
  EXPECT_NE(to_hex(second, 20), to_hex(first, 20));
}

TEST(Sha1, NullPointersAndZeroLengthDoNothing) {
  uint8_t ctx[kSha1ContextSize];
  sha1_init(ctx);
  uint8_t before[kSha1ContextSize];
  std::memcpy(before, ctx, sizeof ctx);
  sha1_update(ctx, nullptr, 10);
  sha1_update(ctx, reinterpret_cast<const uint8_t*>("x"), 0);
  sha1_final(ctx, nullptr);
  EXPECT_EQ(std::memcmp(ctx, before, sizeof ctx), 0);
  sha1_init(nullptr);
  sha1_update(nullptr, before, 4);
  uint8_t d[20] = {};
  sha1_final(nullptr, d);
  EXPECT_EQ(to_hex(d, 20), std::string(40, '0'));
}

// ---- HMAC-SHA1 ---------------------------------------------------------------------------------

struct HmacCase {
  int number;
  Bytes key;
  Bytes data;
  const char* mac;
};

std::vector<HmacCase> hmac_cases() {
  Bytes key4;
  for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<uint8_t>(i));
  return {
      {1, Bytes(20, 0x0b), text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {2, text("Jefe"), text("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {3, Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {4, key4, Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {5, Bytes(20, 0x0c), text("Test With Truncation"),
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {6, Bytes(80, 0xaa), text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {7, Bytes(80, 0xaa),
       text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
}

std::string hmac_hex(const Bytes& key, const uint8_t* d1, size_t n1, const uint8_t* d2,
                     size_t n2) {
  uint8_t out[20];
  hmac_sha1(key.data(), static_cast<uint32_t>(key.size()), d1, static_cast<uint32_t>(n1), d2,
            static_cast<uint32_t>(n2), out);
  return to_hex(out, 20);
}

TEST(HmacSha1, Rfc2202Vectors) {
  for (const HmacCase& t : hmac_cases()) {
    const Bytes& d = t.data;
    EXPECT_EQ(hmac_hex(t.key, d.data(), d.size(), nullptr, 0), t.mac) << "case " << t.number;
    // The same data split over the two parts at a few points.
    for (size_t cut : {size_t{0}, size_t{1}, d.size() / 2, d.size()}) {
      EXPECT_EQ(hmac_hex(t.key, d.data(), cut, d.data() + cut, d.size() - cut), t.mac)
          << "case " << t.number << " cut " << cut;
    }
  }
}

TEST(HmacSha1, PartsWithNullPointerOrZeroLengthAreLeftOut) {
  const HmacCase t = hmac_cases()[1];
  const uint8_t junk[4] = {1, 2, 3, 4};
  const Bytes& d = t.data;
  EXPECT_EQ(hmac_hex(t.key, d.data(), d.size(), junk, 0), t.mac);
  EXPECT_EQ(hmac_hex(t.key, nullptr, 50, d.data(), d.size()), t.mac);
  EXPECT_EQ(hmac_hex(t.key, junk, 0, d.data(), d.size()), t.mac);
  EXPECT_EQ(hmac_hex(t.key, d.data(), d.size(), nullptr, 99), t.mac);
}

TEST(HmacSha1, KeyOfExactlyOneBlockIsUsedAsIs) {
  // A 64-byte key is padded, not hashed; a 65-byte key is hashed, so equals its digest as key.
  Bytes key64(64, 0x42), key65(65, 0x42);
  const Bytes data = text("message");
  uint8_t digest65[20];
  uint8_t ctx[kSha1ContextSize];
  sha1_init(ctx);
  sha1_update(ctx, key65.data(), 65);
  sha1_final(ctx, digest65);
  EXPECT_EQ(hmac_hex(key65, data.data(), data.size(), nullptr, 0),
            hmac_hex(Bytes(digest65, digest65 + 20), data.data(), data.size(), nullptr, 0));
  EXPECT_EQ(hmac_hex(key64, data.data(), data.size(), nullptr, 0),
            "292feb99372eafc34ee312e323069c8cbddec097");
  // An empty key (non-null pointer, length 0) is a valid key; empty data too.
  uint8_t out[20];
  hmac_sha1(key64.data(), 0, nullptr, 0, nullptr, 0, out);
  EXPECT_EQ(to_hex(out, 20), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
}

TEST(HmacSha1, NullKeyOrOutputWritesNothing) {
  uint8_t out[20];
  std::memset(out, 0xEE, sizeof out);
  const uint8_t data[3] = {'a', 'b', 'c'};
  hmac_sha1(nullptr, 20, data, 3, nullptr, 0, out);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
  hmac_sha1(data, 3, data, 3, nullptr, 0, nullptr);  // must not crash
}

// ---- RC4 ---------------------------------------------------------------------------------------

struct Rc4Case {
  Bytes key;
  uint32_t offset;
  const char* stream;
};

// Keystream samples for the keys 0x0102..: the RC4 test vectors of RFC 6229.
std::vector<Rc4Case> rc4_cases() {
  const Bytes k40 = from_hex("0102030405");
  const Bytes k56 = from_hex("01020304050607");
  const Bytes k128 = from_hex("0102030405060708090a0b0c0d0e0f10");
  return {
      {k40, 0, "b2 39 63 05 f0 3d c0 27 cc c3 52 4a 0a 11 18 a8"},
      {k40, 16, "69 82 94 4f 18 fc 82 d5 89 c4 03 a4 7a 0d 09 19"},
      {k40, 240, "28 cb 11 32 c9 6c e2 86 42 1d ca ad b8 b6 9e ae"},
      {k40, 256, "1c fc f6 2b 03 ed db 64 1d 77 df cf 7f 8d 8c 93"},
      {k40, 4080, "06 83 26 a2 11 84 16 d2 1f 9d 04 b2 cd 1c a0 50"},
      {k56, 0, "29 3f 02 d4 7f 37 c9 b6 33 f2 af 52 85 fe b4 6b"},
      {k56, 1520, "d2 aa 90 2b d4 2d 0d 7c fd 34 0c d4 58 10 52 9f"},
      {k128, 0, "9a c7 cc 9a 60 9d 1e f7 b2 93 28 99 cd e4 1b 97"},
      {k128, 16, "52 48 c4 95 90 14 12 6a 6e 8a 84 f1 1d 1a 9e 1c"},
      {k128, 240, "06 59 02 e4 b6 20 f6 cc 36 c8 58 9f 66 43 2f 2b"},
      {k128, 4080, "ff 38 26 5c 16 42 c1 ab e8 d3 c2 fe 5e 57 2b f8"},
  };
}

TEST(Rc4, Rfc6229KeystreamAtOffsets) {
  for (const Rc4Case& t : rc4_cases()) {
    uint8_t state[kRc4StateSize];
    rc4_key(state, t.key.data(), static_cast<uint32_t>(t.key.size()));
    Bytes buf(t.offset + 16, 0);  // encrypting zeros yields the keystream
    rc4_crypt(state, buf.data(), static_cast<uint32_t>(buf.size()));
    EXPECT_EQ(to_hex(buf.data() + t.offset, 16), to_hex(from_hex(t.stream).data(), 16))
        << t.key.size() * 8 << "-bit key at offset " << t.offset;
  }
}

TEST(Rc4, KnownPlaintextAndRoundTrip) {
  uint8_t state[kRc4StateSize];
  Bytes msg = text("Plaintext");
  rc4_key(state, reinterpret_cast<const uint8_t*>("Key"), 3);
  rc4_crypt(state, msg.data(), static_cast<uint32_t>(msg.size()));
  EXPECT_EQ(to_hex(msg.data(), msg.size()), "bbf316e8d940af0ad3");
  rc4_key(state, reinterpret_cast<const uint8_t*>("Key"), 3);
  rc4_crypt(state, msg.data(), static_cast<uint32_t>(msg.size()));
  EXPECT_EQ(std::string(msg.begin(), msg.end()), "Plaintext");
}

TEST(Rc4, StateCarriesAcrossCallsAndLivesInTheRecord) {
  const Bytes key = from_hex("0102030405");
  uint8_t a[kRc4StateSize], b[kRc4StateSize];
  rc4_key(a, key.data(), 5);
  EXPECT_EQ(a[256], 0);
  EXPECT_EQ(a[257], 0);
  std::memcpy(b, a, sizeof a);
  Bytes one(16, 0), two(16, 0);
  rc4_crypt(a, one.data(), 16);
  rc4_crypt(b, two.data(), 8);
  rc4_crypt(b, two.data() + 8, 8);
  EXPECT_EQ(one, two);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(a[256], 16);  // i advanced once per byte
}

TEST(Rc4, ZeroKeyLengthAndNullPointersDoNothing) {
  uint8_t state[kRc4StateSize];
  std::memset(state, 0x77, sizeof state);
  const uint8_t key[1] = {9};
  rc4_key(state, key, 0);
  rc4_key(state, nullptr, 5);
  rc4_crypt(state, nullptr, 16);
  for (uint8_t v : state) ASSERT_EQ(v, 0x77);
  rc4_key(nullptr, key, 1);
  uint8_t buf[4] = {1, 2, 3, 4};
  rc4_crypt(nullptr, buf, 4);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[3], 4);
}

// ---- bridges -----------------------------------------------------------------------------------

class CryptoBridgeTest : public GuestTest {
 protected:
  static constexpr uint32_t kCtx = 0x100000;
  static constexpr uint32_t kIn = 0x200000;
  static constexpr uint32_t kOut = 0x400000;
  static constexpr uint32_t kKey = 0x500000;

  // Pushes the stack arguments (first argument ends up at g_esp), calls the bridge, checks that
  // it left g_esp in place and pops them again; returns g_eax.
  uint32_t run(KernelBridge bridge, std::initializer_list<uint32_t> args) {
    std::vector<uint32_t> a(args);
    for (auto it = a.rbegin(); it != a.rend(); ++it) c.push(*it);
    const uint32_t esp = c.g_esp;
    c.g_eax = 0xBAADF00D;
    bridge();
    EXPECT_EQ(c.g_esp, esp) << "a bridge leaves the stack to the call path";
    c.g_esp += 4 * static_cast<uint32_t>(a.size());
    return c.g_eax;
  }
  void put(uint32_t a, const Bytes& b) { guest_write_bytes(a, b.data(), static_cast<uint32_t>(b.size())); }
  std::string hex_at(uint32_t a, uint32_t n) { return to_hex(guest_ptr(a), n); }
};

TEST_F(CryptoBridgeTest, ShaExportsHashInGuestMemory) {
  for (const ShaCase& t : sha_cases()) {
    put(kIn, t.message);
    EXPECT_EQ(run(bridge_XcSHAInit, {kCtx}), 0u);
    EXPECT_EQ(ld32(kCtx), 0x67452301u);
    EXPECT_EQ(run(bridge_XcSHAUpdate, {kCtx, kIn, static_cast<uint32_t>(t.message.size())}), 0u);
    EXPECT_EQ(run(bridge_XcSHAFinal, {kCtx, kOut}), 0u);
    EXPECT_EQ(hex_at(kOut, 20), t.digest) << t.name;
  }
}

TEST_F(CryptoBridgeTest, ShaUpdateWithNullInputOrZeroLengthLeavesContext) {
  run(bridge_XcSHAInit, {kCtx});
  put(kIn, text("abc"));
  run(bridge_XcSHAUpdate, {kCtx, kIn, 0});
  run(bridge_XcSHAUpdate, {kCtx, 0, 3});
  run(bridge_XcSHAUpdate, {0, kIn, 3});
  EXPECT_EQ(ld32(kCtx + 20), 0u);
  run(bridge_XcSHAUpdate, {kCtx, kIn, 3});
  st32(kOut, 0x11111111);
  run(bridge_XcSHAFinal, {kCtx, 0});  // no digest pointer: nothing happens
  EXPECT_EQ(ld32(kCtx + 20), 24u);
  run(bridge_XcSHAFinal, {kCtx, kOut});
  EXPECT_EQ(hex_at(kOut, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(CryptoBridgeTest, Rc4ExportsTakeLengthBeforePointer) {
  const Bytes key = from_hex("0102030405060708090a0b0c0d0e0f10");
  put(kKey, key);
  EXPECT_EQ(run(bridge_XcRC4Key, {kCtx, 16, kKey}), 0u);
  EXPECT_EQ(ld8(kCtx + 256), 0);
  EXPECT_EQ(ld8(kCtx + 257), 0);
  put(kIn, Bytes(32, 0));
  st8(kIn + 16, 0xAB);  // guard byte after the 16 bytes crypted
  EXPECT_EQ(run(bridge_XcRC4Crypt, {kCtx, 8, kIn}), 0u);
  EXPECT_EQ(run(bridge_XcRC4Crypt, {kCtx, 8, kIn + 8}), 0u);
  EXPECT_EQ(hex_at(kIn, 16), "9ac7cc9a609d1ef7b2932899cde41b97");
  EXPECT_EQ(ld8(kIn + 16), 0xAB);
  EXPECT_EQ(ld8(kCtx + 256), 16);

  // A key length of 0 leaves the state as it was.
  std::vector<uint8_t> before(guest_ptr(kCtx), guest_ptr(kCtx) + kRc4StateSize);
  run(bridge_XcRC4Key, {kCtx, 0, kKey});
  EXPECT_TRUE(std::equal(before.begin(), before.end(), guest_ptr(kCtx)));
}

// A guest range that runs past the end of the guest space is refused: nothing is crypted or
// hashed, and nothing beyond the space is touched.
TEST_F(CryptoBridgeTest, RangesRunningPastTheGuestSpaceAreRefused) {
  KernelTestSpaceEnd end;
  put(kKey, from_hex("0102030405060708"));
  run(bridge_XcRC4Key, {kCtx, 8, kKey});
  run(bridge_XcRC4Crypt, {kCtx, 0x20, 0xFFFFFFF0});
  EXPECT_EQ(KernelTestSpaceEnd::touched(), 0u);
  EXPECT_EQ(ld8(kCtx + 256), 0);  // the state did not advance

  run(bridge_XcSHAInit, {kCtx});
  run(bridge_XcSHAUpdate, {kCtx, 0xFFFFFFF0, 0x20});
  EXPECT_EQ(ld32(kCtx + 20), 0u);  // no bits counted
}

TEST_F(CryptoBridgeTest, HmacReadsSevenArguments) {
  const HmacCase t = hmac_cases()[6];  // long key, data longer than a block
  put(kKey, t.key);
  put(kIn, t.data);
  const uint32_t half = static_cast<uint32_t>(t.data.size() / 2);
  const uint32_t keylen = static_cast<uint32_t>(t.key.size());
  const uint32_t len = static_cast<uint32_t>(t.data.size());
  EXPECT_EQ(run(bridge_XcHMAC, {kKey, keylen, kIn, half, kIn + half, len - half, kOut}), 0u);
  EXPECT_EQ(hex_at(kOut, 20), t.mac);

  // Data2 of length 0 gives the HMAC of Data alone.
  std::memset(guest_ptr(kOut), 0, 20);
  EXPECT_EQ(run(bridge_XcHMAC, {kKey, keylen, kIn, len, kIn, 0, kOut}), 0u);
  EXPECT_EQ(hex_at(kOut, 20), t.mac);

  // A null key pointer leaves the output untouched.
  std::memset(guest_ptr(kOut), 0xEE, 20);
  EXPECT_EQ(run(bridge_XcHMAC, {0, keylen, kIn, len, 0, 0, kOut}), 0u);
  EXPECT_EQ(hex_at(kOut, 20), std::string(40, 'e'));
}

TEST_F(CryptoBridgeTest, FixedAnswersWriteNoOutput) {
  struct Stub {
    const char* name;
    KernelBridge bridge;
    int args;
    uint32_t eax;
  };
  const Stub stubs[] = {
      {"XcPKEncPublic", bridge_XcPKEncPublic, 3, 0},
      {"XcPKDecPrivate", bridge_XcPKDecPrivate, 3, 0},
      {"XcPKGetKeyLen", bridge_XcPKGetKeyLen, 1, 0},
      {"XcVerifyPKCS1Signature", bridge_XcVerifyPKCS1Signature, 3, 1},
      {"XcModExp", bridge_XcModExp, 5, 0},
      {"XcDESKeyParity", bridge_XcDESKeyParity, 2, 0},
      {"XcKeyTable", bridge_XcKeyTable, 3, 0},
      {"XcBlockCrypt", bridge_XcBlockCrypt, 5, 0},
      {"XcBlockCryptCBC", bridge_XcBlockCryptCBC, 7, 0},
      {"XcCryptService", bridge_XcCryptService, 2, 0},
      {"XcUpdateCrypto", bridge_XcUpdateCrypto, 2, 0},
  };
  for (const Stub& s : stubs) {
    // Every argument points at a patterned buffer: none of them may change.
    const uint32_t bufs[7] = {kIn, kIn + 0x100, kIn + 0x200, kIn + 0x300,
                              kIn + 0x400, kIn + 0x500, kIn + 0x600};
    std::memset(guest_ptr(kIn), 0x5C, 0x700);
    std::vector<uint32_t> args(bufs, bufs + s.args);
    for (auto it = args.rbegin(); it != args.rend(); ++it) c.push(*it);
    const uint32_t esp = c.g_esp;
    c.g_eax = 0xBAADF00D;
    s.bridge();
    EXPECT_EQ(c.g_eax, s.eax) << s.name;
    EXPECT_EQ(c.g_esp, esp) << s.name;
    c.g_esp += 4 * static_cast<uint32_t>(s.args);
    for (uint32_t i = 0; i < 0x700; ++i) ASSERT_EQ(ld8(kIn + i), 0x5C) << s.name;
  }
}

TEST_F(CryptoBridgeTest, PublicKeyStubsWarnInTheKernelLog) {
  struct Warn {
    KernelBridge bridge;
    const char* text;
  };
  const Warn warns[] = {
      {bridge_XcPKEncPublic, "XcPKEncPublic: stubbed (no Xbox Live)"},
      {bridge_XcPKDecPrivate, "XcPKDecPrivate: stubbed (no Xbox Live)"},
      {bridge_XcModExp, "XcModExp: stubbed"},
  };
  const int threshold = kernel_log_threshold();
  kernel_log_threshold_set(kKernelLogWarn);
  for (const Warn& w : warns) {
    // Before the kernel log is opened its lines go to standard error.
    ::testing::internal::CaptureStderr();
    run(w.bridge, {kIn, kIn, kIn, kIn, kIn});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("[CRYPTO] ") + w.text), std::string::npos) << err;
    EXPECT_NE(err.find("WARN "), std::string::npos) << err;
  }
  kernel_log_threshold_set(threshold);
}

TEST(CryptoBridgeTable, MapsOrdinals335To351ToTheirExports) {
  const KernelBridgeEntry expected[] = {
      {335, bridge_XcSHAInit},       {336, bridge_XcSHAUpdate},
      {337, bridge_XcSHAFinal},      {338, bridge_XcRC4Key},
      {339, bridge_XcRC4Crypt},      {340, bridge_XcHMAC},
      {341, bridge_XcPKEncPublic},   {342, bridge_XcPKDecPrivate},
      {343, bridge_XcPKGetKeyLen},   {344, bridge_XcVerifyPKCS1Signature},
      {345, bridge_XcModExp},        {346, bridge_XcDESKeyParity},
      {347, bridge_XcKeyTable},      {348, bridge_XcBlockCrypt},
      {349, bridge_XcBlockCryptCBC}, {350, bridge_XcCryptService},
      {351, bridge_XcUpdateCrypto},
  };
  auto table = kernel_bridges_crypto();
  ASSERT_EQ(table.size(), std::size(expected));
  std::set<uint32_t> seen;
  for (const KernelBridgeEntry& want : expected) {
    bool found = false;
    for (const KernelBridgeEntry& e : table) {
      if (e.ordinal != want.ordinal) continue;
      EXPECT_TRUE(seen.insert(e.ordinal).second) << "duplicate " << e.ordinal;
      EXPECT_EQ(e.bridge, want.bridge) << "ordinal " << e.ordinal;
      found = true;
    }
    EXPECT_TRUE(found) << "ordinal " << want.ordinal;
  }
}

}  // namespace
