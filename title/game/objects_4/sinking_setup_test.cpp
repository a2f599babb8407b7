/*
 * Exercises the sinking behaviour object's constructor, set-up and two reactions on guest memory
 * laid out by hand. The base fixture supplies the object, its scene and node links, the ring
 * bounds and the clock; a second fixture adds the fakes and placement values that set-up needs to
 * succeed. Tests then alter single inputs and check the result register, the object's words by
 * offset and the order of the recorded calls. The reaction tests install their own fakes for the
 * state entries, since which state is entered, and with what number, is the outcome they check.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"

namespace sinking_setup_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kCharScene = 0x530000;

class SinkingSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    stf32(guest_data::FloatZero, 0.0f);
    // The reaction compares squared distances, so these bounds of 4, 16 and 64 stand for rings at
    // 2, 4 and 8.
    stf32(guest_data::Float_30039C, 4.0f);
    stf32(guest_data::Float_306484, 16.0f);
    stf32(guest_data::Float_2FE664, 64.0f);
    // An odd value, so that a timer stamp of 123.5 can only have come from the clock.
    stf32(guest_data::GameClock, 123.5f);
  }
};

class SinkingSetupStepsTest : public SinkingSetupTest {
 protected:
  void SetUp() override {
    SinkingSetupTest::SetUp();
    // The default results are all non-zero, which carries set-up past each check; the refusal test
    // sets one to 0.
    attach_ = &fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0x600000);
    area_ = &fake(guest_addr::AssetRefB_Create, "AreaRef").pops(8).returns(0x610000);
    linked_ = &fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(2);
    fake(guest_addr::GameObject_ShrinkScale, "Shrink");
    group_ = &fake(guest_addr::Object_SetModelGroupMask, "Group").pops(4);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    ensure_ = &fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
    state9_ = &fake(guest_addr::BehaviourObject_EnterState9, "State9").pops(8);
    stf32(kNode + 52, 12.0f);
    st32(kNode + 56, 0x05000042);
    st32(kNode + 60, 0x44000123);
    st32(kNode + 84, 0x0A000002);
    st32(kNode + 36, 0x300);
    stf32(kScene + 220, 0.75f);
  }
  FakeGuestFunction* attach_;
  FakeGuestFunction* area_;
  FakeGuestFunction* linked_;
  FakeGuestFunction* group_;
  FakeGuestFunction* flags_;
  FakeGuestFunction* ensure_;
  FakeGuestFunction* state9_;
};

TEST_F(SinkingSetupStepsTest, SetsUpFromThePlacement) {
  // Bits set beforehand prove that flags are merged, not replaced: 0x1 with the node's 0x300 gives
  // 0x301. In the same way 0x400 survives in 0x3404, so set-up itself must bring in 0x3004.
  st32(kObj + 952, 0x1);
  st32(kObj + 1220, 0x400);
  EXPECT_EQ(call_this(SinkingBehaviourObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "AreaRef", "Linked", "Shrink", "Group", "SetFlags",
                                                  "Ensure", "State9"}));
  EXPECT_EQ(attach_->call(0).args[0], 0x03000002u);
  EXPECT_EQ(attach_->call(0).args[1], 0x010000A0u);
  EXPECT_EQ(area_->call(0).args[0], 0x05000042u);
  EXPECT_EQ(area_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 1224), 0x610000u);
  EXPECT_EQ(ldf32(kObj + 1204), 12.0f);
  EXPECT_EQ(ldf32(kObj + 1208), 10.0f);
  EXPECT_EQ(ld32(kObj + 1276), 0x44000123u);
  EXPECT_EQ(linked_->call(0).args[0], 0x0A000002u);
  EXPECT_EQ(linked_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 952), 0x301u);
  EXPECT_EQ(group_->call(0).args[0], 1u);
  EXPECT_EQ(flags_->call(0).args[0], 1u);
  EXPECT_EQ(ensure_->call(0).args[0], 0u);
  EXPECT_EQ(ensure_->call(0).args[1], 0u);
  EXPECT_EQ(ensure_->call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure_->call(0).args[3], 0x0100000Du);
  // The home yaw is the scene's yaw at +220, copied unchanged.
  EXPECT_EQ(ldf32(kObj + 1192), 0.75f);
  EXPECT_EQ(ld32(kObj + 1220), 0x3404u);
  EXPECT_EQ(state9_->call(0).arg_f32(0), 55.0f);
  EXPECT_EQ(state9_->call(0).args[1], 0u);
}

TEST_F(SinkingSetupStepsTest, UnsetRangeAndEmptyFlagTakeTheirDefaults) {
  stf32(kNode + 52, 0.0f);
  // This value means no progress flag and must reach the object as 0, unlike 0x44000123, which is
  // stored as it is.
  st32(kNode + 60, 0x44000000);
  EXPECT_EQ(call_this(SinkingBehaviourObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1204), 40.0f);
  EXPECT_EQ(ld32(kObj + 1276), 0u);
}

TEST_F(SinkingSetupStepsTest, RefusesAtTheFirstFailingStepKeepingWhatCameBefore) {
  struct Case {
    const char* what;
    std::vector<std::string> log;
  };
  // Listed in the order set-up reaches its checks, so the logs grow by at most one call from case
  // to case. A missing model and a missing node share a log because the node is read only after
  // the model is attached.
  const std::vector<Case> cases = {
      {"no scene", {}},
      {"falling", {}},
      {"no model", {"Attach"}},
      {"no node", {"Attach"}},
      {"no area", {"Attach", "AreaRef"}},
      {"no linked object", {"Attach", "AreaRef", "Linked"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    std::string w = k.what;
    st32(kObj + 4, w == "no scene" ? 0 : kScene);
    st32(kObj + 16, w == "no node" ? 0 : kNode);
    st32(kObj + 952, w == "falling" ? 0x20u : 0u);
    // The radii are cleared and the two other fields get marker values, so a write by set-up can
    // be told from leftovers of the previous case.
    put_words(kObj + 1204, {0, 0});
    st32(kObj + 1224, 0xAAAA);
    st32(kObj + 1276, 0xBBBB);
    attach_->returns(w == "no model" ? 0 : 0x600000);
    area_->returns(w == "no area" ? 0 : 0x610000);
    linked_->returns(w == "no linked object" ? 0 : 2);
    EXPECT_EQ(call_this(SinkingBehaviourObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu) << w;
    EXPECT_EQ(call_log(), k.log) << w;
    // The node's 0x300 must not appear here: flags are merged only once nothing can refuse any
    // more.
    EXPECT_EQ(ld32(kObj + 952), w == "falling" ? 0x20u : 0u) << w;
    if (w == "no area") {
      // The failed result replaces the 0xAAAA marker, so the object is not left with a stale area
      // reference.
      EXPECT_EQ(ld32(kObj + 1224), 0u);
    }
    if (w == "no linked object") {
      // The latest refusal keeps the area, both radii and the progress flag, which shows that
      // set-up does not roll back.
      EXPECT_EQ(ld32(kObj + 1224), 0x610000u);
      EXPECT_EQ(ldf32(kObj + 1204), 12.0f);
      EXPECT_EQ(ldf32(kObj + 1208), 10.0f);
      EXPECT_EQ(ld32(kObj + 1276), 0x44000123u);
    }
  }
}

TEST_F(SinkingSetupTest, ReactToDistanceByRing) {
  auto& s12 = fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
  // The heights are 82 apart (77 against -5). Were height counted, its square alone, 6724, would
  // put each case outside the 64 bound.
  put_floats(kScene + 200, {0, 77, 0, 1});
  struct Case {
    float dx;      // the character at (dx, -5, 0): squared distance dx²
    uint8_t al;
    float param;
    bool far_ring;
  };
  // The values 2, 4 and 8 sit exactly on the bounds and must fall inside. 8.01 squares to about
  // 64.16 and gets no reaction, and neither does a NaN.
  for (const Case& k : {Case{2.0f, 1, 2.0f, false}, Case{2.5f, 1, 1.0f, false}, Case{4.0f, 1, 1.0f, false},
                        Case{5.0f, 1, 0.0f, true}, Case{8.0f, 1, 0.0f, true}, Case{8.01f, 0, 0, false},
                        Case{std::nanf(""), 0, 0, false}}) {
    clear_calls();
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {k.dx, -5, 0, 1});
    // Starting from state 12 and 3.0 on timer B shows that only the far ring writes them, giving
    // 17 and 0.
    st32(kObj + 956, 12);
    stf32(kObj + 1236, 3.0f);
    EXPECT_EQ(call_this(SinkingBehaviourObject_ReactToDistance, kObj), 0);
    EXPECT_EQ(c.al(), k.al) << k.dx;
    if (k.al != 0) {
      ASSERT_EQ(s12.count(), 1u);
      EXPECT_EQ(s12.call(0).arg_f32(0), k.param) << k.dx;
    } else {
      EXPECT_EQ(s12.count(), 0u);
    }
    EXPECT_EQ(ld32(kObj + 956), k.far_ring ? 17u : 12u);
    EXPECT_EQ(ldf32(kObj + 1236), k.far_ring ? 0.0f : 3.0f);
    s12.clear();
  }
  // Without an active character the answer is no, and no state is entered.
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(call_this(SinkingBehaviourObject_ReactToDistance, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(s12.count(), 0u);
}

// The rings compare the unrounded squared distance: the offsets (0.6, 0.8) (floats) are beyond
// the inner ring 1 at 53 bits (1 + 13421773 x 2^-48: the middle ring answers) and exactly on it at
// 24 bits (the inner ring). Worked out with exact fractions.
TEST_F(SinkingSetupTest, RingTestSeesTheUnroundedDistance) {
  auto& s12 = fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
  stf32(guest_data::Float_30039C, 1.0f);
  put_floats(kScene + 200, {0, 77, 0, 1});
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {0.6f, -5, 0.8f, 1});
  struct Case {
    uint16_t cw;
    float param;
  } cases[] = {{0x037F, 1.0f}, {0x007F, 2.0f}};
  // The excess over 1 is about 4.8e-8, less than half a float's step above 1 (about 6.0e-8), so it
  // survives only at the higher precision. The parameter tells the rings apart: 1.0 is the middle
  // one, 2.0 the inner.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 956, 12);
    EXPECT_EQ(call_this(SinkingBehaviourObject_ReactToDistance, kObj), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(s12.calls().back().arg_f32(0), k.param) << k.cw;
  }
}

TEST_F(SinkingSetupTest, ReactToHitStartsTimerAOrEntersState14) {
  auto& notify = fake(guest_addr::GameObject_NotifyCameraOwner, "Notify").pops(4);
  auto& s11 = fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
  auto& s14 = fake(guest_addr::BehaviourObject_EnterState14, "State14").pops(4);
  // Flag 0x2 is the one that turns the timer off. With it set, the timer pair must keep the zeros
  // written below; without it, the pair becomes 1.5 and the clock.
  for (uint32_t flags : {0x0u, 0x2u}) {
    clear_calls();
    put_floats(kObj + 1228, {0, 0});
    st32(kObj + 1220, flags);
    EXPECT_EQ(call_this(SinkingBehaviourObject_ReactToHit, kObj), 0);
    EXPECT_EQ(notify.calls().back().args[0], 0x1900000Au);
    if (flags == 0) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "State11"}));
      EXPECT_EQ(s11.calls().back().arg_f32(0), 25.0f);
      EXPECT_EQ(s11.calls().back().args[1], 0u);
      EXPECT_EQ(floats_at(kObj + 1228, 2), (std::vector<float>{1.5f, 123.5f}));
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "State14"}));
      EXPECT_EQ(s14.calls().back().args[0], 0u);
      EXPECT_EQ(floats_at(kObj + 1228, 2), (std::vector<float>{0, 0}));
    }
  }
}

}  // namespace sinking_setup_test

namespace sinking_setup_test {

TEST_F(SinkingSetupTest, ConstructStopsAndStampsBothTimers) {
  // The faked base constructor writes nothing, so the values checked below come from the derived
  // constructor alone.
  auto& base = fake(guest_addr::BehaviourObject_Construct, "Base");
  // Marks each word from +1224 to +1276, so a zero found later was written and not just left over.
  for (uint32_t o = 1224; o < 1280; o += 4) st32(kObj + o, 0xAAAAAAAA);
  st32(kObj + 952, 0x30);
  EXPECT_EQ(call_this(SinkingBehaviourObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::SinkingBehaviourObject_vtable);
  EXPECT_EQ(floats_at(kObj + 1228, 4), (std::vector<float>{0.0f, 123.5f, 0.0f, 123.5f}));
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  EXPECT_EQ(ld32(kObj + 1276), 0u);
  EXPECT_EQ(ld32(kObj + 952), 0u);
  EXPECT_EQ(ld32(kObj + 1264), 0x3E4CCCCDu);
  // The word after the extent keeps its marker: the constructor sets the one at +1264 and leaves
  // this one alone.
  EXPECT_EQ(ld32(kObj + 1268), 0xAAAAAAAAu);
}

}  // namespace sinking_setup_test
