// Test support for the placed entities: an object with a scene object, a model item as its first
// attachment and a virtual table whose slots can be faked one by one, and the title's plain floats.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace placed_fixture {

inline constexpr uint32_t kObj = 0x500000;
inline constexpr uint32_t kScene = 0x510000;
inline constexpr uint32_t kVt = 0x520000;
inline constexpr uint32_t kSlotCode = 0x530000;  // the code of virtual slot n at +16 n
inline constexpr uint32_t kItem = 0x540000;      // the model item (first attachment)
inline constexpr uint32_t kNode = 0x550000;      // the ResourceNode
inline constexpr uint32_t kSlots = 200;

class PlacedTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    for (uint32_t n = 0; n < kSlots; ++n) st32(kVt + 4 * n, kSlotCode + 16 * n);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FloatHalfPi, {1.5707964f});
    put_floats(guest_data::FloatPi, {3.1415927f});
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
  }
  // The model item as the scene object's first attachment (list node at item + 4).
  void attach_item() { st32(kScene + SceneObject::kAttachHead, kItem + 4); }
  // A fake at virtual slot n of the object.
  FakeGuestFunction& slot(uint32_t n, uint32_t pops = 0) {
    return fake(kSlotCode + 16 * n, "slot" + std::to_string(n)).pops(pops);
  }
};

}  // namespace placed_fixture
