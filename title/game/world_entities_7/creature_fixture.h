// Test support for the creature classes: an object with a scene object and a virtual table
// whose slots can be faked one by one, and the title-image floats these methods read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"

namespace creature_fixture {

inline constexpr uint32_t kObj = 0x500000;
inline constexpr uint32_t kScene = 0x510000;
inline constexpr uint32_t kVt = 0x520000;
inline constexpr uint32_t kSlotCode = 0x530000;  // the code of virtual slot n at +16 n
inline constexpr uint32_t kSlots = 200;

// Floats written from inside a fake's action.
inline void floats_into(uint32_t addr, std::initializer_list<float> values) {
  for (float v : values) {
    stf32(addr, v);
    addr += 4;
  }
}

class CreatureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + CreatureObj::kSceneObject, kScene);
    for (uint32_t n = 0; n < kSlots; ++n) st32(kVt + 4 * n, kSlotCode + 16 * n);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::RandomFloatScale, {4.656613e-10f});
  }
  // A fake at virtual slot n of the object.
  FakeGuestFunction& slot(uint32_t n, uint32_t pops = 0) {
    return fake(kSlotCode + 16 * n, "slot" + std::to_string(n)).pops(pops);
  }
};

}  // namespace creature_fixture
