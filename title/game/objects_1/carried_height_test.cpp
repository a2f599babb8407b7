/*
 * Runs the set-up and update of a carried object, and the height platform's start values, set-up,
 * state loading and height changes, on simulated guest memory. One fixture supplies the object,
 * its method table, scene and resource node, and the engine calls are fakes that write to a shared
 * log. The tests compare raw field offsets before and after a call, and the part of the log that
 * the call added. Several tests run again without the node or the scene to fix what still happens
 * then.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace carried_height_test {

constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kNode = 0x533000;
// Addresses given to the two virtual slots that HeightPlatform_Setup calls, so they can be faked.
constexpr uint32_t kSlot37 = 0x560000, kSlot41 = 0x560100;

// The object's first word points to the table, +4 to the scene and +16 to the node. Only slots 37
// and 41 of the table are filled; the other entries are 0.
class CarriedHeightTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots(42, 0);
    slots[37] = kSlot37;
    slots[41] = kSlot41;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // The log keeps growing within a test, so a caller takes its size just before a call and gets
  // back only what came after. The mark must not be larger than the log.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(CarriedHeightTest, CarriedSetupClearsTheOffsetAndTakesThePlacementRotation) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  put_floats(kObj + 1176, {1, 2, 3, 4});
  // Only three words of the node's rotation are used. The scene's fourth starts at 9 and has to
  // end as 0.
  put_floats(kNode + 132, {0.5f, 1.5f, 2.5f});
  put_floats(kScene + 216, {9, 9, 9, 9});
  st8(kScene + 126, 1);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(CarriedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Model", "Mask"}));
  EXPECT_EQ(model.calls()[0].args[0], kNode);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  EXPECT_EQ(floats_at(kObj + 1176, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // No node: only the mask.
  st32(kObj + 16, 0);
  mark = call_log().size();
  call_this(CarriedObject_Setup, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Mask"}));
}

// With an offset of (0, 1, 0, 0) the scene's y goes 20, 21, 22 over two updates, which shows that
// the offset is neither consumed nor scaled.
TEST_F(CarriedHeightTest, CarriedUpdateMovesByTheOffsetEveryUpdate) {
  fake(guest_addr::GameObject_SnapshotTransform, "Snap");
  fake(guest_addr::Object_ClearModelSlotA, "A");
  fake(guest_addr::Object_ClearModelSlotB, "B");
  auto& carry = fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
  put_floats(kScene + 200, {10, 20, 30, 1});
  put_floats(kObj + 1024, {1, 2, 3, 0.5f});
  put_floats(kObj + 1176, {0, 1, 0, 0});
  for (int i = 1; i <= 2; ++i) {
    st8(kScene + 126, 1);
    size_t mark = call_log().size();
    EXPECT_EQ(call_this(CarriedObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(since(mark), (std::vector<std::string>{"Snap", "A", "B", "Carry"}));
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10, 20.0f + i, 30, 1}));
    // The moved position less the reference at +1024. In the first update that is (10 - 1, 21 - 2,
    // 30 - 3, 1 - 0.5), or (9, 19, 27, 0.5).
    EXPECT_EQ(floats_at(kObj + 1096, 4), (std::vector<float>{9, 18.0f + i, 27, 0.5f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
  EXPECT_EQ(carry.calls()[0].ecx, kObj);
  // The carrier's offset must survive the updates, since nothing in them sets it again.
  EXPECT_EQ(floats_at(kObj + 1176, 4), (std::vector<float>{0, 1, 0, 0}));
}

// The node gives the two heights at +52 and +56 and a speed at +60. The speed is taken when it is
// not zero and the word at +64 is 0; the other cases here give 0.03.
TEST_F(CarriedHeightTest, HeightInitTakesHeightsAndSpeed) {
  struct Case {
    float p60;
    uint32_t p64;
    float speed;
  } cases[] = {{0.0f, 0, 0.03f}, {0.5f, 1, 0.03f}, {0.5f, 0, 0.5f}};
  for (const Case& k : cases) {
    put_floats(kNode + 52, {7.0f, -3.0f, k.p60});
    st32(kNode + 64, k.p64);
    EXPECT_EQ(call_this(HeightPlatform_Init, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kObj + 1020), 7.0f);
    EXPECT_EQ(ldf32(kObj + 1024), -3.0f);
    EXPECT_EQ(ldf32(kObj + 1028), k.speed) << k.p60 << " " << k.p64;
  }
  // A NaN counts as given.
  st32(kNode + 60, 0x7FC00000u);
  st32(kNode + 64, 0);
  call_this(HeightPlatform_Init, kObj);
  // A NaN does not compare equal to zero, so it is not replaced by the default and arrives with
  // its bits unchanged.
  EXPECT_EQ(ld32(kObj + 1028), 0x7FC00000u);
  // No node: both heights are the scene's y.
  st32(kObj + 16, 0);
  stf32(kScene + 204, 4.25f);
  call_this(HeightPlatform_Init, kObj);
  EXPECT_EQ(ldf32(kObj + 1020), 4.25f);
  EXPECT_EQ(ldf32(kObj + 1024), 4.25f);
  // The bits of 0.03, the default speed, which applies without a node as well.
  EXPECT_EQ(ld32(kObj + 1028), 0x3CF5C28Fu);
}

// The model comes first, then slot 41, the group mask and slot 37.
TEST_F(CarriedHeightTest, HeightSetupCalls) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(kSlot41, "S41");
  auto& s37 = fake(kSlot37, "S37").pops(8);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(HeightPlatform_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Model", "S41", "Mask", "S37"}));
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(s37.calls()[0].args[0], 1u);
  EXPECT_EQ(s37.calls()[0].args[1], 0u);
  // Without a scene the model, slot 41 and the mask are all skipped, but slot 37 is still called.
  st32(kObj + 4, 0);
  mark = call_log().size();
  call_this(HeightPlatform_Setup, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"S37"}));
}

TEST_F(CarriedHeightTest, HeightSaveKeepsANonZeroPositionAgainstALoadedZero) {
  constexpr uint32_t kStream = 0x53C000;
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  // Loading: the stream writes the loaded words.
  std::vector<uint32_t> loaded;
  // Each call writes the next prepared word to the address it is given. Once the list is empty it
  // leaves memory as it was.
  auto& s32 = fake(guest_addr::BitStream_Serialize32, "S32").pops(4).does(
      [&](GuestContext&, const FakeCall& k) {
        if (!loaded.empty()) {
          st32(k.args[0], loaded.front());
          loaded.erase(loaded.begin());
        }
      });
  struct Case {
    float before, loaded_target, loaded_y, y, target;
    bool invalidated;
  } cases[] = {
      {5.0f, 0.0f, 0.0f, 5.0f, 5.0f, true},   // zero loaded over 5: 5 kept
      {5.0f, 2.0f, 3.0f, 3.0f, 2.0f, false},  // non-zero taken as it comes
      {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, false},  // was zero: nothing restored
  };
  for (const Case& k : cases) {
    stf32(kScene + 204, k.before);
    st8(kScene + 126, 1);
    // The order matters: the function passes the target at +1032 first and the scene's y second,
    // as the last two checks confirm.
    loaded = {bits(k.loaded_target), bits(k.loaded_y)};
    EXPECT_EQ(call_this(HeightPlatform_SerializeState, kObj), 0);
    EXPECT_EQ(ldf32(kScene + 204), k.y);
    EXPECT_EQ(ldf32(kObj + 1032), k.target);
    // The valid byte is cleared only in the case where the old height is put back over a loaded
    // zero.
    EXPECT_EQ(ld8(kScene + 126), k.invalidated ? 0u : 1u);
  }
  EXPECT_EQ(s32.calls()[0].ecx, kStream);
  EXPECT_EQ(s32.calls()[0].args[0], kObj + 1032);
  EXPECT_EQ(s32.calls()[1].args[0], kScene + 204);
}

TEST_F(CarriedHeightTest, SetHeightPlacesAtOnceAndTriggerSetsTheTarget) {
  // The scene already stands at 2.0, so the cleared valid byte shows that an equal height is still
  // written and not skipped.
  stf32(kScene + 204, 2.0f);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(HeightPlatform_SetHeight, kObj, 2.0f), 4);
  EXPECT_EQ(ldf32(kObj + 1032), 2.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  call_this(HeightPlatform_SetHeight, kObj, -1.5f);
  EXPECT_EQ(ldf32(kScene + 204), -1.5f);
  EXPECT_EQ(ldf32(kObj + 1032), -1.5f);

  constexpr uint32_t kParams = 0x53D000, kValues = 0x53E000;
  // The parameters point at +24 to a list of values, and the second of them is the height.
  st32(kParams + 24, kValues);
  stf32(kValues + 4, 8.0f);
  EXPECT_EQ(call_this(HeightPlatform_Trigger, kObj, 0u, kParams), 8);
#if RECOMP_GUEST_CHECKS
  EXPECT_EQ(c.g_eax, kGuestClobberEax) << "no result";
#endif
  EXPECT_EQ(ldf32(kObj + 1032), 8.0f);
  // A trigger changes only the target. The scene's y stays at -1.5, while SetHeight moves both at
  // once.
  EXPECT_EQ(ldf32(kScene + 204), -1.5f);
  // Null parameters are accepted and leave the target at 8.0.
  EXPECT_EQ(call_this(HeightPlatform_Trigger, kObj, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kObj + 1032), 8.0f);
}

}  // namespace carried_height_test
