// Test support for the effect code: the title-image constants and key tables it reads, an
// instance with its definition and particle block, and the title's global random step.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace effect_test {

constexpr uint32_t kInst = 0x500000;
constexpr uint32_t kDef = 0x510000;
constexpr uint32_t kBlock = 0x520000;
constexpr float kPi = 3.14159265f;

// One step of the title's global random step: the new seed.
inline uint32_t next_seed(uint32_t s) { return s * 1664525u + 1013904223u; }

// Values of the constants the effect code reads from the title image.
constexpr float kK1 = 1.0f / 1073741824.0f;  // signed unit draw scale: u / 2^30 - 1
constexpr float kColourMax = 255.0f;
constexpr float kNoOverride = -1.0f;
constexpr float kRotWrap = 2.0f * kPi;

// Signed unit value of a draw as the title computes it.
inline float unit(uint32_t seed_after) { return static_cast<float>(seed_after >> 1) * kK1 - 1.0f; }

class EffectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundred, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatColourMax, kColourMax);
    stf32(guest_data::SignedDrawScale, kK1);
    stf32(guest_data::FloatMinusOne, kNoOverride);
    stf32(guest_data::FloatTwoPi, kRotWrap);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
    stf32(guest_data::EffectRotationRandomScale, 2.0f * kPi / 2147483648.0f);
    stf32(guest_data::FloatPi, kPi);
    stf32(guest_data::EffectDirectionOffset, kPi / 2);
    stf32(guest_data::EffectDirectionWrap, 2.0f * kPi);
    stf32(guest_data::EffectRandomScale, 1.0f / 2147483648.0f);
    // The key walks' jump tables hold their case entries.
    put_words(guest_data::EffectInstance_ApplyKeys_JumpTable,
              {ApplyKeysCase::kSet64, ApplyKeysCase::kSet68, ApplyKeysCase::kRotate,
               ApplyKeysCase::kJitter48, ApplyKeysCase::kJitter52, ApplyKeysCase::kJitter56,
               ApplyKeysCase::kSet80, ApplyKeysCase::kSet84, ApplyKeysCase::kSet88,
               ApplyKeysCase::kSet92});
    put_words(guest_data::EffectInstance_ApplyKeysNoColour_JumpTable,
              {ApplyKeysNoColourCase::kSet64, ApplyKeysNoColourCase::kSet68,
               ApplyKeysNoColourCase::kRotate, ApplyKeysNoColourCase::kJitter48,
               ApplyKeysNoColourCase::kJitter52, ApplyKeysNoColourCase::kJitter56,
               ApplyKeysNoColourCase::kNone, ApplyKeysNoColourCase::kNone,
               ApplyKeysNoColourCase::kNone, ApplyKeysNoColourCase::kSet92});
    put_words(guest_data::EffectInstance_ApplyColourKeysAt_JumpTable,
              {ColourKeysCase::kChannel0, ColourKeysCase::kChannel1, ColourKeysCase::kChannel2,
               ColourKeysCase::kChannel3});
    st32(kInst + EffectInstance::kDef, kDef);
    st32(kInst + EffectInstance::kParticles, kBlock);
    for (uint32_t i = 0; i < 4; ++i) stf32(kInst + EffectInstance::kScale + 4 * i, 1.0f);
    end_keys(0);
  }

  uint32_t particle(uint32_t i) const { return kBlock + EffectParticle::kSize * i; }
  void set_seed(uint32_t s) { st32(guest_data::RandomSeed, s); }
  uint32_t seed() const { return ld32(guest_data::RandomSeed); }

  // Key i of the definition's list.
  void key(uint32_t i, int32_t kind, float time, float value, float slope) {
    uint32_t k = kDef + EffectDef::kKeys + EffectKey::kSize * i;
    st32(k, static_cast<uint32_t>(kind));
    stf32(k + 4, time);
    stf32(k + 8, value);
    stf32(k + 12, slope);
  }
  void end_keys(uint32_t i) { key(i, -1, 0, 0, 0); }

  float f(uint32_t a) const { return ldf32(a); }

  // MemAlloc, MemRealloc and MemFree as fakes over a bump allocator (blocks filled with 0x51,
  // freed blocks remembered); `fail_alloc` makes the next allocations answer 0.
  void install_heap() {
    alloc_ =
        &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
          g.g_eax = fail_alloc_ ? 0 : take(k.args[0]);
          alloc_flags_.push_back(k.args[1]);
        });
    realloc_ = &fake(guest_addr::MemRealloc, "MemRealloc")
                    .does([this](GuestContext& g, const FakeCall& k) {
                      if (fail_alloc_) {
                        g.g_eax = 0;
                        return;
                      }
                      uint32_t q = take(k.args[1]);
                      if (k.args[0] != 0) {
                        uint32_t old = sizes_.at(k.args[0]);
                        for (uint32_t i = 0; i < old && i < k.args[1]; ++i)
                          st8(q + i, ld8(k.args[0] + i));
                        freed_.push_back(k.args[0]);
                      }
                      g.g_eax = q;
                    });
    free_ = &fake(guest_addr::MemFree, "MemFree").does([this](GuestContext&, const FakeCall& k) {
      if (k.args[0] != 0) freed_.push_back(k.args[0]);
    });
  }
  uint32_t take(uint32_t size) {
    uint32_t p = next_;
    next_ = (next_ + size + 16 + 15) & ~15u;
    for (uint32_t i = 0; i < size; ++i) st8(p + i, 0x51);
    sizes_[p] = size;
    return p;
  }

  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* realloc_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
  bool fail_alloc_ = false;
  uint32_t next_ = 0x1000000;
  std::map<uint32_t, uint32_t> sizes_;
  std::vector<uint32_t> freed_;
  std::vector<uint32_t> alloc_flags_;
};

}  // namespace effect_test
