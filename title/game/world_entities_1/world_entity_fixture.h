// Test support for the world entities: an entity with a scene object and a virtual table whose
// slots can be faked one by one, and the title-image floats the routines read.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_entities_1.h"

namespace world_entity_fixture {

inline constexpr uint32_t kEnt = 0x500000;
inline constexpr uint32_t kScene = 0x510000;
inline constexpr uint32_t kVt = 0x520000;
inline constexpr uint32_t kSlotCode = 0x530000;  // the code of virtual slot n at +16 n
inline constexpr uint32_t kSlots = 200;

class WorldEntityTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kEnt, kVt);
    st32(kEnt + RegisteredObject::kSceneObject, kScene);
    for (uint32_t n = 0; n < kSlots; ++n) st32(kVt + 4 * n, kSlotCode + 16 * n);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatPi, {3.1415927f});
    put_floats(guest_data::FloatQuarterPi, {0.7853982f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::RandomFloatScale, {4.656613e-10f});
  }
  // A fake at virtual slot n of the entity.
  FakeGuestFunction& slot(uint32_t n, uint32_t pops = 0) {
    return fake(kSlotCode + 16 * n, "slot" + std::to_string(n)).pops(pops);
  }
};

}  // namespace world_entity_fixture
