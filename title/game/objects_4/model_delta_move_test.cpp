/*
 * Checks that the model's offset is turned by the scene object's rotation before the object is
 * moved, and that the release jump reaches MemFree as if the caller had called it directly. The
 * fakes supply a local offset and a rotation matrix, and the translation fake copies the vector it
 * gets, because that vector lives on the callee's stack.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace model_delta_move_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;

class ModelDeltaMoveTest : public GuestTest {};

TEST_F(ModelDeltaMoveTest, MovesAlongTheTurnedDelta) {
  st32(kObj + 4, kScene);
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    // The caller has cleared the vector, so the local offset is (0, 0, -1, 0).
    stf32(k.args[0] + 8, -1.0f);  // forward along local -z
  });
  // A quarter turn: local z becomes world x (row 2 = (1, 0, 0, 0)).
  auto& rot = fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
    const float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, m[i]);
  });
  std::vector<float> moved;
  auto& tr = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
  });
  EXPECT_EQ(call_this(GameObject_MoveLocalAndSnap, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Offset", "Rotation", "Translate"}));
  EXPECT_EQ(rot.call(0).args[0], kScene + 216);
  EXPECT_EQ(rot.call(0).args[1], 4u);
  EXPECT_EQ(tr.call(0).ecx, kScene);
  // -1 times row 2 of the matrix, (1, 0, 0, 0), gives a move of -1 along world x.
  EXPECT_EQ(moved, (std::vector<float>{-1, 0, 0, 0}));
}

TEST_F(ModelDeltaMoveTest, ReleaseJumpIsMemFree) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  uint32_t esp0 = c.g_esp;
  c.push(0x600000u);
  c.call(kTestReturn, MemFreeJump);
  EXPECT_EQ(c.g_esp, esp0 - 4);  // the caller removes the argument
  c.g_esp = esp0;
  EXPECT_EQ(mem_free.call(0).args[0], 0x600000u);
  // MemFree sees the test's own return address. A nested call would have pushed another one and
  // moved the argument out of place.
  EXPECT_EQ(mem_free.call(0).ret, kTestReturn);
}

}  // namespace model_delta_move_test
