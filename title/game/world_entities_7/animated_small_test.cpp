/*
 * Runs small guest routines on one fixture object and checks what they call and store. Each test
 * puts named fakes in place of the engine functions and vtable slots a routine reaches, writes the
 * input fields at raw offsets from kObj, runs the routine through call_this, and then compares the
 * call log, the arguments and the fields. The number call_this gives back is the count of argument
 * bytes the routine pops. Loops that check calls clear the log first, so a row does not see the
 * calls of the row before it.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace animated_small_test {

using creature_fixture::kObj;
using creature_fixture::kSlotCode;

class AnimatedSmallTest : public creature_fixture::CreatureTest {};

TEST_F(AnimatedSmallTest, ModeStepOnlyMovesEightToNine) {
  const int32_t cases[][2] = {{8, 9}, {9, 9}, {0, 0}, {7, 7}, {-1, -1}};
  for (const auto& k : cases) {
    st32(kObj + 1500, static_cast<uint32_t>(k[0]));
    EXPECT_EQ(call_this(AnimatedEntity_AdvanceMode8To9, kObj), 0);
    // Read back as signed, so that the -1 row compares as -1 and not as 0xFFFFFFFF.
    EXPECT_EQ(lds32(kObj + 1500), k[1]);
  }
}

TEST_F(AnimatedSmallTest, StartersPickTheVariantFromTheHealth) {
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& bind = fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  struct Row {
    void (*fn)();
    uint32_t anim;
    float above, otherwise;
  } rows[] = {{AnimatedEntity_StartAnim129Variant02, 0x09000129, 0.0f, 2.0f},
              {AnimatedEntity_StartAnim129Variant13, 0x09000129, 1.0f, 3.0f},
              {AnimatedEntity_StartAnim1C6Variant02, 0x090001C6, 0.0f, 2.0f},
              {AnimatedEntity_StartAnim1C6Variant13, 0x090001C6, 1.0f, 3.0f}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Row& r : rows) {
    // The compare with 1.0 is strict, so 1.0 itself takes the otherwise value; a NaN health fails
    // the compare and lands there too.
    for (float health : {1.5f, 1.0f, 0.5f, nan}) {
      clear_calls();
      stf32(kObj + 1436, health);
      // No row expects -7, so a starter that leaves this field alone fails the check below.
      stf32(kObj + 1440, -7.0f);
      EXPECT_EQ(call_this(r.fn, kObj), 0);
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Bind"}));
      EXPECT_EQ(restart.calls().back().args[0], r.anim);
      EXPECT_EQ(bind.calls().back().args[0], kObj + 1440);
      EXPECT_EQ(bind.calls().back().args[1], 0u);
      EXPECT_EQ(ldf32(kObj + 1440), health > 1.0f ? r.above : r.otherwise) << health;
    }
  }
}

TEST_F(AnimatedSmallTest, ForwardersCallTheirSlots) {
  auto& s141 = slot(141, 4).returns(0x55);
  EXPECT_EQ(call_this(AnimatedEntity_ForwardSlot141, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
  // The bits of 1.0f: the slot gets its float as a raw word.
  EXPECT_EQ(s141.calls()[0].args[0], 0x3F800000u);

  clear_calls();
  auto& bits = fake(guest_addr::GameObject_SetLinkedWordBits, "Bits").pops(4);
  auto& s128 = slot(128, 4).returns(7);
  EXPECT_EQ(call_this(AnimatedEntity_MarkLinkedAndSlot128, kObj), 0);
  // The slot answers 7, so the 2 is the routine's own return value and not the slot's passed on.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Bits", "slot128"}));
  EXPECT_EQ(bits.calls()[0].args[0], 1u);
  EXPECT_EQ(s128.calls()[0].args[0], 0x41200000u);
}

// Down-step 0.25 and up-step 0.5 for the free mover, 0.01 both ways for the bounded one.
TEST_F(AnimatedSmallTest, MoversEaseTheSpeedByOneStepAndMoveBackwards) {
  // Unequal steps up and down show which constant each direction reads.
  put_floats(guest_data::ProximityStrengthScale, {0.25f});
  put_floats(guest_data::WindClothMeshWindY, {0.5f});
  put_floats(guest_data::FloatHundredth, {0.01f});
  auto& local = fake(guest_addr::GameObject_MoveLocal, "Move").pops(4);
  auto& bounded = fake(guest_addr::GameObjectP_MoveForwardInArea, "Bounded").pops(4).returns(1);
  struct Row {
    bool free;
    float speed, target, expect;
  } rows[] = {
      {true, 2.0f, 1.0f, 1.75f},          // down by 0.25
      {true, 1.1f, 1.0f, 1.0f},           // lands on the target
      {true, 1.0f, 2.0f, 1.5f},           // up by 0.5
      {true, 1.8f, 2.0f, 2.0f},           // clamped at the target
      {true, 3.0f, 3.0f, 3.0f},           // equal: left alone
      {false, 1.0f, 0.0f, 1.0f - 0.01f},  // bounded: 0.01 steps
      {false, 0.0f, 0.005f, 0.005f},     {false, -1.0f, -1.0f, -1.0f},
  };
  for (const Row& r : rows) {
    clear_calls();
    stf32(kObj + 1504, r.speed);
    stf32(kObj + 1508, r.target);
    EXPECT_EQ(call_this(r.free ? WorldEntity331D28_EaseSpeedAndMove
                               : WorldEntity331D28_EaseSpeedAndMoveBounded,
                        kObj),
              0);
    float want = r.expect;
    EXPECT_EQ(ldf32(kObj + 1504), want);
    auto& mover = r.free ? local : bounded;
    EXPECT_EQ(call_log(), (std::vector<std::string>{r.free ? "Move" : "Bounded"}));
    // The mover gets the speed after easing, negated: 2.0 heading for 1.0 becomes 1.75, and the
    // move is -1.75.
    EXPECT_EQ(mover.calls().back().arg_f32(0), -want);
    if (!r.free) {
      EXPECT_EQ(c.al(), 1u);  // the bounded move's answer
    }
  }
}

TEST_F(AnimatedSmallTest, EventStepSettlesOnItsEvent) {
  slot(176, 8);
  auto& s128 = slot(128, 4);
  auto& cam = fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
  fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap");
  // The match is on the whole word: 0x16000001 differs only in its low digits and still counts as
  // a miss.
  for (uint32_t event : {0x16000017u, 0x16000001u, 0u}) {
    clear_calls();
    st32(kObj + 588, event);
    // Nonzero start values make the clearing on a hit visible, and prove on a miss that nothing
    // was cleared.
    stf32(kObj + 1552, 3.0f);
    stf32(kObj + 1512, 4.0f);
    // The routine pops its one argument, hence the 4.
    EXPECT_EQ(call_this(WorldEntity331A38_EventStep, kObj, 0xDEADu), 4);
    bool hit = event == 0x16000017u;
    EXPECT_EQ(call_log(), hit ? (std::vector<std::string>{"slot176", "Camera", "slot128", "Snap"})
                              : (std::vector<std::string>{"slot176", "Snap"}));
    EXPECT_EQ(ldf32(kObj + 1552), hit ? 0.0f : 3.0f);
    EXPECT_EQ(ldf32(kObj + 1512), hit ? 0.0f : 4.0f);
    EXPECT_EQ(ld32(kObj + 588), event);
    // Camera and slot 128 are called on a hit only, so a first call to look at exists only here.
    if (hit) {
      EXPECT_EQ(cam.calls()[0].args[0], 0x1900000Au);
      EXPECT_EQ(s128.calls()[0].args[0], 0x41200000u);
    }
  }
}

}  // namespace animated_small_test
