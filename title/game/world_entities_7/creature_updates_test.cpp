/*
 * Checks the per-frame updates of two creature classes by comparing the logged order of their
 * faked helpers and virtual slots. A full update consumes the event, clears the step flag and
 * returns the state word; an update without a model item returns -1 and leaves both as they were.
 * The variant, the event and the target pointer are written into the object before each call, and
 * the object keeps its bytes between calls, which the event test relies on.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace creature_updates_test {

using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kItem = 0x540000;

class CreatureUpdateTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    slot(33, 4);
    // The 7 is an arbitrary state word, expected later both at +944 and in EAX.
    fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(7);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    for (uint32_t s : {40u, 122u, 123u, 124u, 125u, 173u}) slot(s);
    ask_ = &slot(175).returns(0);
    fake(guest_addr::WorldEntity331458_UpdatePointObjects, "Points");
    fake(guest_addr::WorldEntity331748_UpdatePointObject, "Point");
    mode_ = &fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
    // The list head holds the address of the item's node, 4 bytes into the item; a zero head means
    // that there is no model.
    st32(kScene + 316, kItem + 4);
  }
  FakeGuestFunction *ask_, *mode_;
};

TEST_F(CreatureUpdateTest, W331458VariantHooks) {
  const std::pair<int32_t, std::string> rows[] = {
      {0, "slot122"}, {1, "slot123"}, {2, "slot123"}, {3, "slot124"}, {-1, "slot124"}};
  for (const auto& r : rows) {
    clear_calls();
    st32(kObj + 1500, static_cast<uint32_t>(r.first));
    st32(kObj + 588, 0x16000001);
    st8(kObj + 1488, 1);
    EXPECT_EQ(call_this(WorldEntity331458_Update, kObj), 0);
    EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "Axes", r.second, "slot40", "Points"}));
    EXPECT_EQ(c.g_eax, 7u);
    EXPECT_EQ(ld32(kObj + 944), 7u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld8(kObj + 1488), 0);
  }
}

TEST_F(CreatureUpdateTest, W331458LevelEventFlagAndTargetQuery) {
  // Each pair is an event and the flag expected after it. The zero rows check that the flag
  // outlasts frames without an event, both as 1 and as 0.
  const std::pair<uint32_t, uint8_t> events[] = {{0x16000036, 1}, {0, 1}, {0, 1},
                                                 {0x16000001, 0}, {0, 0}, {0x16000036, 1}};
  for (const auto& e : events) {
    st32(kObj + 588, e.first);
    EXPECT_EQ(call_this(WorldEntity331458_Update, kObj), 0);
    EXPECT_EQ(ld8(kObj + 1524), e.second);
  }
  st32(kObj + 736, kObj + 740);
  // Only the low byte is tested, and 0x01 there lets slot 173 run.
  ask_->returns(0x101);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331458_Update, kObj), 0);
  EXPECT_EQ(call_log(),
            (Log{"slot33", "Enter", "slot175", "slot173", "Axes", "slot122", "slot40", "Points"}));
  // Bit 9 stops the query although the pointer is still set and the fake would still agree.
  st16(kObj + 1346, 0x0200);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331458_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "Axes", "slot122", "slot40", "Points"}));
}

TEST_F(CreatureUpdateTest, WithoutAModelBothKeepTheEvent) {
  st32(kScene + 316, 0);
  st32(kObj + 588, 0x16000036);
  st8(kObj + 1488, 1);
  EXPECT_EQ(call_this(WorldEntity331458_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter"}));
  // The flag follows the event even without a model, because it is set before the model check.
  EXPECT_EQ(ld8(kObj + 1524), 1);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331748_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "Mode"}));
  // After two updates the event and the step flag are both still there for a later frame.
  EXPECT_EQ(ld32(kObj + 588), 0x16000036u);
  EXPECT_EQ(ld8(kObj + 1488), 1);
}

TEST_F(CreatureUpdateTest, W331748VariantHooks) {
  for (uint32_t variant : {0u, 1u, 5u}) {
    clear_calls();
    st32(kObj + 1500, variant);
    st32(kObj + 588, 0x16000001);
    EXPECT_EQ(call_this(WorldEntity331748_Update, kObj), 0);
    EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "Mode", "Axes",
                               variant == 0 ? "slot122" : "slot125", "Point"}));
    EXPECT_EQ(c.g_eax, 7u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  EXPECT_EQ(mode_->calls()[0].args[0], 0u);
}

}  // namespace creature_updates_test
