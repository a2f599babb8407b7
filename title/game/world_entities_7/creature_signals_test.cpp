/*
 * Checks the signal to the active character, the lookup of the model point 0x10000005 and the slow
 * turn towards a steered point. Each helper routine and virtual slot is a fake that logs its name,
 * so most cases compare the exact call order with the returned AL and the bytes written. The fakes
 * also capture what is gone after the call, such as the contents of the query record on the guest
 * stack. The turn test borrows the point-lookup fixture only for its creature and scene.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_7.h"

namespace creature_signals_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kCharVt = 0x571000;
constexpr uint32_t kSettings = 0x5A0000;
constexpr uint32_t kOut = 0x580000;
constexpr uint32_t kLinked = 0x590000;
constexpr uint32_t kLinkedScene = 0x591000;

class SignalTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    // The character gets its own small vtable in which only slot 121 is filled, with the address
    // faked further down.
    st32(kCharVt + 4 * 121, 0x572000);
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    // The mask at +56 and the flags at +68 are read during the call, because the record is a stack
    // local that is released before the method returns.
    bcast_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Broadcast")
                  .returns(1)
                  .does([this](GuestContext&, const FakeCall& k) {
                    mask_ = ld32(k.args[1] + 56);
                    flags_ = ld32(k.args[1] + 68);
                  });
    s32_ = &slot(32, 4).returns(0x66);
    // Five 4-byte arguments make the 20 bytes popped.
    call_ = &fake(0x572000, "slot121").pops(20);
  }
  void run() {
    clear_calls();
    // Reset on each run, so a set bit 4 can only come from the call that follows.
    st8(kObj + 1348, 0);
    // The first argument is never read by the method; the second, 0x1234, is the value handed on
    // to the character.
    EXPECT_EQ(call_this(AnimatedEntity_SignalActiveCharacter, kObj, 0xDEADu, 0x1234u), 8);
  }
  // The flags start at 1 so that reading 0 proves the method wrote them.
  uint32_t mask_ = 0, flags_ = 1;
  FakeGuestFunction *test_, *bcast_, *s32_, *call_;
};

TEST_F(SignalTest, CallsTheCharacterWithTheEvent) {
  run();
  EXPECT_EQ(call_log(), (Log{"Test", "Broadcast", "slot32", "slot121"}));
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  EXPECT_EQ(mask_, 0xFFFFFFFFu);
  EXPECT_EQ(flags_, 0u);
  EXPECT_EQ(bcast_->calls()[0].args[0], kScene);
  EXPECT_EQ(s32_->calls()[0].args[0], 1u);
  const FakeCall& k = call_->calls()[0];
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ(k.args[0], 0x1234u);
  EXPECT_EQ(k.args[1], 1u);
  EXPECT_EQ(k.args[2], 1u);
  // The character receives a pointer 4 bytes into the same record the touch query was given, so it
  // sees what that query filled in.
  EXPECT_EQ(k.args[3], bcast_->calls()[0].args[1] + 4);
  // The answer of the creature's own slot 32 is passed on as the last argument.
  EXPECT_EQ(k.args[4], 0x66u);
}

TEST_F(SignalTest, FlaggedSuppressedOrUndelivered) {
  // A flagged character marks the creature as signalled but ends the method before the touch
  // query, and AL stays 0.
  test_->returns(0x200);
  run();
  EXPECT_EQ(call_log(), (Log{"Test"}));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  test_->returns(0);
  // The settings byte is looked at only after the touch query succeeded, so the mark is made
  // although nobody is called.
  st8(kSettings + 308, 1);
  run();
  EXPECT_EQ(call_log(), (Log{"Test", "Broadcast"}));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  st8(kSettings + 308, 0);
  // Only the low byte of the answer counts: 0x100 has AL = 0 and is taken as not touched, so no
  // mark is made.
  bcast_->returns(0x100);
  run();
  EXPECT_EQ(call_log(), (Log{"Test", "Broadcast"}));
  EXPECT_EQ(ld8(kObj + 1348), 0);
}

// Without an active character the broadcast may still be delivered; nobody is called.
TEST_F(SignalTest, NoActiveCharacterIsNotCalled) {
  st32(guest_data::ActiveCharacter, 0);
  run();
  // No flag test is logged because the helper returns early without a character. Slot 32 is still
  // asked, since the character pointer is checked only after it.
  EXPECT_EQ(call_log(), (Log{"Broadcast", "slot32"}));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
}

class Point05Test : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    // Answers by the scene object asked, so the linked model and the creature's own can succeed or
    // fail separately.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query")
                  .pops(16)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    g.g_eax = k.ecx == kLinkedScene ? linked_answer_ : own_answer_;
                  });
    copy_ = &fake(guest_addr::AttachPointRecord_Copy, "Copy").pops(4);
  }
  uint32_t linked_answer_ = 1, own_answer_ = 1;
  FakeGuestFunction *query_, *copy_;
};

TEST_F(Point05Test, LinkedModelFirstThenOwn) {
  st32(kObj + 636, kLinked);
  st32(kLinked + 4, kLinkedScene);
  EXPECT_EQ(call_this(AnimatedEntity_GetPoint05, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_log(), (Log{"Query", "Copy"}));
  EXPECT_EQ(query_->calls()[0].args[0], 0x10000005u);
  // The linked model is asked with flags 0x20 and the creature's own with 0.
  EXPECT_EQ(query_->calls()[0].args[2], 0x20u);
  EXPECT_EQ(copy_->calls()[0].ecx, kOut);
  // The copy reads from the very buffer the query was given and writes to the caller's record.
  EXPECT_EQ(copy_->calls()[0].args[0], query_->calls()[0].args[1]);
  // When the linked model has no such point, the lookup falls back to the creature's own scene
  // object.
  linked_answer_ = 0;
  clear_calls();
  EXPECT_EQ(call_this(AnimatedEntity_GetPoint05, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_log(), (Log{"Query", "Query", "Copy"}));
  EXPECT_EQ(query_->calls()[1].ecx, kScene);
  EXPECT_EQ(query_->calls()[1].args[2], 0u);
  own_answer_ = 0;
  clear_calls();
  EXPECT_EQ(call_this(AnimatedEntity_GetPoint05, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0);
  // A linked object without a scene object is passed over; no scene object at all: nothing.
  st32(kLinked + 4, 0);
  own_answer_ = 1;
  clear_calls();
  EXPECT_EQ(call_this(AnimatedEntity_GetPoint05, kObj, kOut), 4);
  EXPECT_EQ(call_log(), (Log{"Query", "Copy"}));
  // Without a scene object of its own the creature returns before it looks at any link, so not
  // even a query is made.
  st32(kObj + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(AnimatedEntity_GetPoint05, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Point05Test, TurnsATenthTowardsTheSteeredPoint) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& steer = fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer")
                    .pops(4)
                    .does([](GuestContext&, const FakeCall& k) {
                      floats_into(k.args[0], {9.0f, 9.0f, 9.0f, 9.0f});
                    });
  auto& yaw = fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(1.0);
  // The result is canned: 0.25 only shows that whatever the interpolation returns is stored as the
  // yaw.
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.25);
  put_floats(kOut, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kScene + 220, 0.125f);
  // Starts as valid, so that the clearing after a yaw change can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(AnimatedEntity_TurnTowardsSteeredPoint, kObj, kOut), 4);
  EXPECT_EQ(call_log(), (Log{"Timer"}));
  EXPECT_EQ(timer.calls()[0].ecx, kObj + 1492);
  EXPECT_EQ(ldf32(kScene + 220), 0.125f);
  // The first call had the timer answer 0 and left the yaw alone; only a non-zero answer lets the
  // turn go ahead.
  timer.returns(1);
  EXPECT_EQ(call_this(AnimatedEntity_TurnTowardsSteeredPoint, kObj, kOut), 4);
  EXPECT_EQ(steer.calls()[0].args[0], yaw.calls()[0].args[0]);
  EXPECT_NE(steer.calls()[0].args[0], kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(lerp.calls()[0].arg_f32(0), 0.125f);
  EXPECT_EQ(lerp.calls()[0].arg_f32(1), 1.0f);
  // A tenth of the way from the current yaw of 0.125 towards 1.0 is asked for.
  EXPECT_EQ(lerp.calls()[0].arg_f32(2), 0.1f);
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_EQ(ld8(kScene + 126), 0);
}

}  // namespace creature_signals_test
