// A family object in guest memory for the tests: the object, its scene object with a model item
// and a vtable whose slots are fakes the tests read.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_5/world_entities_5.h"

namespace family_fixture {

inline constexpr uint32_t kSelf = 0x500000;
inline constexpr uint32_t kScene = 0x510000;
inline constexpr uint32_t kItem = 0x520000;
inline constexpr uint32_t kVtable = 0x530000;
inline constexpr uint32_t kSlotBase = 0x540000;  // fake for slot n at kSlotBase + 16 n

class FamilyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf, kVtable);
    st32(kSelf + EntityFamilyE::kSceneObject, kScene);
    st32(kScene + SceneObject::kAttachHead, kItem + AttachedItem::kNode);
    for (uint32_t n = 0; n < 200; ++n) st32(kVtable + 4 * n, kSlotBase + 16 * n);
  }
  // A fake at virtual slot n of the object.
  FakeGuestFunction& slot(uint32_t n, uint32_t pops = 0) {
    return fake(kSlotBase + 16 * n, "slot" + std::to_string(n)).pops(pops);
  }
  void no_model() { st32(kScene + SceneObject::kAttachHead, 4); }
};

}  // namespace family_fixture
