/*
 * Drives the switch post's functions on an object, scene, model item and character laid out by
 * hand in guest memory. The base fixture supplies an enabled post with three model entries, a
 * range and a cool-down; two derived fixtures add what the reachability test and the per-frame
 * update call. Most checks follow the animation ID at kObj + 964, which serves as the post's
 * state, and the linked bit at kObj + 1220, which hands work on to the base functions. Functions
 * of the post that call each other run for real, so an update test also passes through the show
 * and reachability code.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"

namespace switch_post_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kItemVtable = 0x531000;
constexpr uint32_t kNode = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharVtable = 0x551000;
constexpr uint32_t kData = 0x560000;
constexpr uint32_t kRecord = 0x570000;
constexpr uint32_t kShowSlot = 0x580000;
constexpr uint32_t kSlot32 = 0x581000;
constexpr uint32_t kSlot33 = 0x582000;
constexpr uint32_t kSlot35 = 0x583000;
constexpr uint32_t kSlot83 = 0x584000;
constexpr uint32_t kCharSlot = 0x585000;
// An address that is none of the update's own cases, used to show that an unknown table word is
// followed.
constexpr uint32_t kElsewhere = 0x586000;

// Slots are filled by index, as 4 x slot from the vtable address, and lead to addresses where the
// tests place fakes.
class SwitchPostTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatQuarterPi, 0.7853982f);
    stf32(guest_data::GameClock, 20.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 32, kSlot32);
    st32(kVtable + 4 * 33, kSlot33);
    st32(kVtable + 4 * 35, kSlot35);
    st32(kVtable + 4 * 83, kSlot83);
    st32(kObj + 4, kScene);
    // The attachment list points at the list node inside the item, 4 bytes in, and the post
    // subtracts that to find the item itself.
    st32(kScene + 316, kItem + 4);
    put_object(kItem, kItemVtable);
    put_vtable(kItemVtable, {});
    st32(kItemVtable + 4 * 6, kShowSlot);
    // The item's own package word, which must come back as the first argument of the show call.
    st32(kItem + 28, 0x77);
    // The idle, active and hit entries in that order; their consecutive values make a mixed-up
    // entry easy to spot.
    put_words(kObj + 1236, {0x04000175, 0x04000176, 0x04000177});
    // The range of 6 comes first, then the cool-down of 2.
    put_floats(kObj + 1212, {6.0f, 2.0f});
    st8(kObj + 1232, 1);
    put_object(kChar, kCharVtable);
    put_vtable(kCharVtable, {});
    st32(kCharVtable + 4 * 121, kCharSlot);
  }
  // As members these fakes are installed before SetUp runs and are shared by every test of this
  // fixture and those derived from it.
  FakeGuestFunction& show_ = fake(kShowSlot, "Show").pops(8);
  FakeGuestFunction& slot33_ = fake(kSlot33, "Point").pops(4);
};

TEST_F(SwitchPostTest, QueriesAnswerInALOnly) {
  // Each row holds the enabled byte, the animation ID and the expected answer of the first query.
  // The second query ignores the animation, so it must repeat the enabled byte.
  const uint32_t cases[][3] = {{1, 0x09000002, 1}, {0, 0x09000002, 0}, {1, 0x09000027, 0}};
  for (auto& k : cases) {
    st8(kObj + 1232, static_cast<uint8_t>(k[0]));
    st32(kObj + 964, k[1]);
    // Neither query reads the argument, but both must remove its 4 bytes from the stack.
    EXPECT_EQ(call_this(WorldEntity32EAF0_IsIdleAndEnabled, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k[2]);
    EXPECT_EQ(call_this(WorldEntity32EAF0_IsEnabled, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k[0]);
  }
}

TEST_F(SwitchPostTest, InitFromResourceTakesNonZeroEntriesAndTheLink) {
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x1234});
  // A zero entry in the node keeps what the object already has, so only the middle one changes and
  // the outer two stay 0x04000175 and 0x04000177.
  put_words(kNode + 72, {0, 0x04000200, 0});
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(kData);
  EXPECT_EQ(call_this(WorldEntity32EAF0_InitFromResource, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1024), 0x1234u);
  EXPECT_EQ(ld32(kObj + 1236), 0x04000175u);
  EXPECT_EQ(ld32(kObj + 1240), 0x04000200u);
  EXPECT_EQ(ld32(kObj + 1244), 0x04000177u);
  EXPECT_EQ(child.calls()[0].args[0], 0u);
  EXPECT_EQ(ld8(kObj + 1220), 1u);

  // The function only ever sets the linked bit, so the test has to clear it by hand before the
  // case without a child.
  st8(kObj + 1220, 0);
  st32(kObj + 16, 0);
  child.returns(0);
  call_this(WorldEntity32EAF0_InitFromResource, kObj);
  EXPECT_EQ(ld8(kObj + 1220), 0u);
  // Without a node the base flags are left alone and still hold the value from the first call.
  EXPECT_EQ(ld32(kObj + 1024), 0x1234u);
}

TEST_F(SwitchPostTest, InitAttachesJoinsAndContinuesInTheBaseWhenLinked) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& bits = fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  auto& params = fake(kSlot83, "Params").pops(4);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& base = fake(guest_addr::SwitchFollowerObject_Setup, "BaseInit").returns(0x51);
  // Initialising adds 0x100 to the flags already there: 0x3 becomes 0x103.
  st32(kObj + 1024, 0x3);
  EXPECT_EQ(call_this(WorldEntity32EAF0_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Bits", "Params", "Flags"}));
  EXPECT_EQ(attach.calls()[0].args[0], 0x04000002u);
  EXPECT_EQ(bits.calls()[0].args[1], 0x41u);
  EXPECT_EQ(params.calls()[0].args[0], kObj + 1068);
  EXPECT_EQ(flags.calls()[0].args[0], 0u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000004u);
  EXPECT_EQ(ld32(kObj + 1024), 0x103u);

  // A linked post ends by jumping to the base setup, so the answer is the base's 0x51 instead of
  // 2.
  st8(kObj + 1220, 1);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity32EAF0_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x51u);
  EXPECT_EQ(base.calls()[0].ecx, kObj);

  // With no model attached the function stops at once: no group bits, parameters or flags are
  // touched.
  attach.returns(0);
  clear_calls();
  call_this(WorldEntity32EAF0_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach"}));
  // The scene object is tested even before the attachment, so here the log stays empty.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(WorldEntity32EAF0_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SwitchPostTest, EntriesShowTheirModelEntryAndRecordTheAnimation) {
  // pops also tells the functions apart: only ShowIdle takes an argument, and the call below
  // passes one to match.
  struct Case { void (*fn)(); int pops; uint32_t entry; uint32_t anim; };
  const Case cases[] = {{WorldEntity32EAF0_ShowIdle, 4, 0x04000175, 0x09000002},
                        {WorldEntity32EAF0_ShowActive, 0, 0x04000176, 0x09000027},
                        {WorldEntity32EAF0_ShowHit, 0, 0x04000177, 0x09000028}};
  for (const Case& k : cases) {
    clear_calls();
    EXPECT_EQ(k.pops == 4 ? call_this(k.fn, kObj, 0u) : call_this(k.fn, kObj), k.pops);
    EXPECT_EQ(show_.calls().back().ecx, kItem);
    EXPECT_EQ(show_.calls().back().args[0], 0x77u);
    EXPECT_EQ(show_.calls().back().args[1], k.entry);
    EXPECT_EQ(ld32(kObj + 964), k.anim);
    // ShowActive alone also asks slot 33 for the point.
    EXPECT_EQ(slot33_.calls().size(), k.anim == 0x09000027 ? 1u : 0u);
  }
  // An empty attachment list means nothing can be shown, yet the animation ID must still change,
  // since the update chooses its case by it.
  st32(kScene + 316, 0);
  size_t shown = show_.calls().size();
  call_this(WorldEntity32EAF0_ShowHit, kObj);
  EXPECT_EQ(show_.calls().size(), shown);
  EXPECT_EQ(ld32(kObj + 964), 0x09000028u);
}

TEST_F(SwitchPostTest, ModesOneAndTwoDisableTheOthersEnable) {
  auto& set = fake(guest_addr::SceneObject_SetGroupBits, "Set").pops(8);
  auto& clr = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  auto& effect = fake(guest_addr::SwitchFollowerObject_AttachSlotItem, "Effect").pops(4);
  // Mode 0 enables: the range test subtracts 1 without sign, so 0 wraps to a huge number and falls
  // outside modes 1 and 2.
  const uint32_t cases[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 1}};
  for (auto& k : cases) {
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity32EAF0_SetMode, kObj, k[0]), 4);
    EXPECT_EQ(ld8(kObj + 1232), k[1]);
    // The group bits change before the base attaches the effect, and the effect is requested for
    // disabling modes too.
    EXPECT_EQ(call_log(), (std::vector<std::string>{k[1] ? "Set" : "Clear", "Effect"}));
    EXPECT_EQ(effect.calls().back().args[0], k[0]);
    if (!k[1]) {
      EXPECT_EQ(clr.calls()[0].args[1], 0x41u);
    }
  }
  EXPECT_EQ(set.calls()[0].args[0], guest_data::AssetManager);
}

TEST_F(SwitchPostTest, MessagesAreAlwaysRecorded) {
  auto& base = fake(guest_addr::SwitchFollowerObject_HandleItemMessage, "Base").pops(8).returns(1);
  st32(kRecord + 12, 0x16000001);
  // Old values in both event words, so the test sees the ID replaced and the word after it
  // cleared.
  put_words(kObj + 588, {0x16000009, 0x99});
  EXPECT_EQ(call_this(WorldEntity32EAF0_HandleMessage, kObj, kRecord, 5u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  EXPECT_EQ(ld32(kObj + 592), 0u);
  // An unlinked post answers 0 by itself and leaves the base handler out.
  EXPECT_TRUE(base.calls().empty());

  // Once linked, the post jumps to the base with the stack as it was, so the base sees the same
  // two arguments and the 8 bytes are popped once.
  st8(kObj + 1220, 1);
  EXPECT_EQ(call_this(WorldEntity32EAF0_HandleMessage, kObj, kRecord, 5u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(base.calls()[0].args[0], kRecord);
  EXPECT_EQ(base.calls()[0].args[1], 5u);
}

TEST_F(SwitchPostTest, ContactsHitOnlyAnEnabledPost) {
  // Without bit 0x80000 an enabled post answers 2; with it, either 0x800 or 0x1 counts as a hit,
  // and 0x80000 alone does nothing.
  const uint32_t cases[][4] = {
      // enabled, flags, result, hit
      {0, 0x80001, 0, 0}, {1, 0x00001, 2, 0}, {1, 0x80000, 0, 0}, {1, 0x80800, 0, 1},
      {1, 0x80001, 0, 1}};
  for (auto& k : cases) {
    st8(kObj + 1232, static_cast<uint8_t>(k[0]));
    st32(kRecord + 64, k[1]);
    // Cleared for each row, so the hit ID can only come from this contact.
    st32(kObj + 964, 0);
    EXPECT_EQ(call_this(WorldEntity32EAF0_HandleContact, kObj, kRecord), 4);
    EXPECT_EQ(c.g_eax, k[2]);
    EXPECT_EQ(ld32(kObj + 964), k[3] ? 0x09000028u : 0u);
  }
}

TEST_F(SwitchPostTest, ResetAnswersFromTheLinkedData) {
  fake(guest_addr::SwitchFollowerObject_Reset, "InitFields");
  fake(guest_addr::Object_SaveModelTransform, "Save");
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8);
  EXPECT_EQ(call_this(WorldEntity32EAF0_Reset, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // InitFromResource is called directly and not faked, so it shows up as its inner call Child,
  // ahead of the transform being saved.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"InitFields", "Child", "Save"}));

  // Reset runs InitFromResource, which sets the linked bit once a child is found; the test need
  // not set it.
  child.returns(kData);
  // A linked post must have a resource node, otherwise Reset stops on its precondition.
  st32(kObj + 16, kNode);
  // Linked data that is absent answers 1; when present, bit 0 of its flag byte chooses between 2
  // when clear and -1 when set.
  const uint32_t cases[][3] = {{0, 0, 1}, {kData, 0, 2}, {kData, 1, 0xFFFFFFFFu}};
  for (auto& k : cases) {
    data.returns(k[0]);
    st8(kData + 1020, static_cast<uint8_t>(k[1]));
    EXPECT_EQ(call_this(WorldEntity32EAF0_Reset, kObj), 0);
    EXPECT_EQ(c.g_eax, k[2]);
    EXPECT_EQ(data.calls().back().args[0], 0u);
    EXPECT_EQ(data.calls().back().args[1], 1u);
  }
}

// Starts with every gate open: no blocking flags, no running timer and an angle of 0.5 against a
// limit of about 0.785. Each test then closes one gate at a time.
class CanActivateTest : public SwitchPostTest {
 protected:
  void SetUp() override {
    SwitchPostTest::SetUp();
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.5f, 0.0f, 0.0f});
  }
  FakeGuestFunction& flags_ = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  FakeGuestFunction& tick_ = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  FakeGuestFunction& yaw_ = fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.25);
  FakeGuestFunction& diff_ = fake(guest_addr::AngleDifference, "Diff").returns_st0(-0.5);
  uint32_t ask(float x, float y, float z, float w) {
    put_floats(kRecord, {x, y, z, w});
    // Leaves a non-zero low byte in EAX, so a path that forgets to write AL fails instead of
    // passing for a refusal.
    c.g_eax = 0xABCDEF77u;
    EXPECT_EQ(call_this(WorldEntity32EAF0_CanActivate, kObj, kRecord), 4);
    return c.al();
  }
};

TEST_F(CanActivateTest, ReachableFacedPointActivates) {
  st32(guest_data::ActiveCharacter, kChar);
  // The differences are 3, 0, 4 and 0, so the root of 25 lies below the range of 6.
  EXPECT_EQ(ask(3.0f, 0.0f, 4.0f, 1.0f), 1u);  // distance 5
  EXPECT_EQ(flags_.calls()[0].ecx, kChar);
  EXPECT_EQ(flags_.calls()[0].args[0], 0x103u);
  EXPECT_EQ(tick_.calls()[0].ecx, kObj + 1224);
  EXPECT_EQ(yaw_.calls()[0].args[0], kRecord);
  // The scene's own yaw goes first and the yaw from the point second.
  EXPECT_EQ(diff_.calls()[0].args[0], bits(0.5f));
  EXPECT_EQ(diff_.calls()[0].args[1], bits(0.25f));
}

// The distance is compared as the x87 holds it: from (3.33, -2.65, -8.55, 7.16) to the point
// (-4.49, 3.34, -3.81, -8.59) it is 19.171922117... at 0x037F, below the range 19.1719226837
// (0x41996019), and exactly that range at 0x007F. Worked out with exact fractions, each
// difference, square, sum and the root rounded to 53 or 24 bits by the control word.
TEST_F(CanActivateTest, DistanceComparedUnrounded) {
  struct Case {
    uint16_t cw;
    uint32_t answer;
  } cases[] = {{0x037F, 1}, {0x007F, 0}};
  // Given as bits so that the range is exactly the float that the 24-bit root lands on; being
  // equal is not below, so that row is refused.
  st32(kObj + 1212, 0x41996019u);
  put_floats(kScene + 200, {3.33f, -2.65f, -8.55f, 7.16f});
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(ask(-4.49f, 3.34f, -3.81f, -8.59f), k.answer) << k.cw;
  }
}

TEST_F(CanActivateTest, EachGateRefuses) {
  // Exactly at the range (the w difference counts too): refused.
  EXPECT_EQ(ask(0.0f, 0.0f, 6.0f, 1.0f), 0u);
  EXPECT_EQ(ask(0.0f, 0.0f, 4.0f, -4.0f), 0u);  // sqrt(16 + 25) > 6
  // Both refusals came from the distance, so the yaw was never computed.
  EXPECT_TRUE(yaw_.calls().empty());
  // The angle has to be strictly below the limit, and this one is not.
  diff_.returns_st0(0.7853982);
  EXPECT_EQ(ask(1.0f, 0.0f, 1.0f, 1.0f), 0u);  // not facing closely enough
  // The sign is dropped before the comparison, so turning either way is accepted.
  diff_.returns_st0(-0.78);
  EXPECT_EQ(ask(1.0f, 0.0f, 1.0f, 1.0f), 1u);
  tick_.returns(1);
  EXPECT_EQ(ask(1.0f, 0.0f, 1.0f, 1.0f), 0u);
  tick_.returns(0);
  st32(guest_data::ActiveCharacter, kChar);
  // A result with any bit set blocks the post, whichever of the tested flags it is.
  flags_.returns(0x100);
  size_t ticks = tick_.calls().size();
  EXPECT_EQ(ask(1.0f, 0.0f, 1.0f, 1.0f), 0u);
  // The character's flags are tested before the timer, so a blocked character leaves the count of
  // timer calls unchanged.
  EXPECT_EQ(tick_.calls().size(), ticks);
}

class PostUpdateTest : public SwitchPostTest {
 protected:
  // The jump table holds guest code addresses, and the update recognises its cases by their
  // distance from its own start.
  static constexpr uint32_t kBase = guest_addr::WorldEntity32EAF0_Update;
  void SetUp() override {
    SwitchPostTest::SetUp();
    // Case table: 0 idle, 1 active, 2 hit, 3 set-up, 4 nothing.
    put_words(guest_data::WorldEntity32EAF0_Update_JumpTable,
              {kBase + 0x57, kBase + 0x87, kBase + 0x120, kBase + 0x12C, kBase + 0x135});
    // Covers IDs 0x09000002 to 0x09000073; whatever the lines below do not name falls to the case
    // that does nothing.
    for (uint32_t k = 0; k < 114; ++k) st8(guest_data::WorldEntity32EAF0_Update_CaseIndex + k, 4);
    st8(guest_data::WorldEntity32EAF0_Update_CaseIndex + 0, 0);     // 0x09000002 idle
    st8(guest_data::WorldEntity32EAF0_Update_CaseIndex + 2, 3);     // 0x09000004 set up
    st8(guest_data::WorldEntity32EAF0_Update_CaseIndex + 0x25, 1);  // 0x09000027 active
    st8(guest_data::WorldEntity32EAF0_Update_CaseIndex + 0x26, 2);  // 0x09000028 hit
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kChar);
  }
  // The update discards this result, but it must still pop it, which the stack check in update()
  // confirms.
  FakeGuestFunction& slot35_ = fake(kSlot35, "Float35").returns_st0(3.0);
  FakeGuestFunction& touch_ = fake(guest_addr::Object_TouchesActiveCharacter, "Touch")
                                  .does([](GuestContext& g, const FakeCall& k) {
                                    // Both words of the push record have to be set before the
                                    // touch test reads it. The fake then reports no touch, so
                                    // tests that want a hit replace it.
                                    EXPECT_EQ(ld32(k.args[1] + 56), 0xFFFFFFFFu);
                                    EXPECT_EQ(ld32(k.args[1] + 68), 0u);
                                    g.g_eax = 0;
                                  });
  FakeGuestFunction& tick_ = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  // Puts the post in the given state with one pending message, runs a single frame and answers
  // EAX. Since the state is written each time, calls do not build on each other's animation.
  uint32_t update(uint32_t anim, uint32_t message) {
    st32(kObj + 964, anim);
    st32(kObj + 588, message);
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(WorldEntity32EAF0_Update, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
};

TEST_F(PostUpdateTest, IdlePostActivatesOnTheActionMessageWhenReachable) {
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
  fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  // A message other than the action leaves the idle post as it is.
  EXPECT_EQ(update(0x09000002, 0x16000002), 2u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000002u);
  EXPECT_EQ(update(0x09000002, 0x16000001), 2u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000027u);
  // The message is consumed at the end of the frame, so one action cannot work the post twice.
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(show_.calls().back().args[1], 0x04000176u);
  // The point the post reacts to is the one slot 33 supplied.
  EXPECT_EQ(slot33_.calls()[0].ecx, kObj);

  // A running cool-down refuses.
  tick_.returns(1);
  EXPECT_EQ(update(0x09000002, 0x16000001), 2u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000002u);
}

TEST_F(PostUpdateTest, ActivePostPushesAndReturnsToIdleWithACooldown) {
  // Without a message the active post pushes on every frame and stays active.
  EXPECT_EQ(update(0x09000027, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Float35", "Touch"}));
  EXPECT_EQ(ld32(kObj + 964), 0x09000027u);

  clear_calls();
  EXPECT_EQ(update(0x09000027, 0x16000001), 2u);
  // The push still happens in the frame that ends the active state, before the idle entry is
  // shown.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Float35", "Touch", "Show"}));
  EXPECT_EQ(ld32(kObj + 964), 0x09000002u);
  // The timer starts with the cool-down of 2.0 as its remaining time and the clock's 20.0 as its
  // last reading.
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{2.0f, 20.0f}));

  stf32(kObj + 1216, 0.0f);
  stf32(kObj + 1224, 0.0f);
  EXPECT_EQ(update(0x09000027, 0x16000001), 2u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000027u);  // no cool-down: the message leaves it active
}

TEST_F(PostUpdateTest, ActivePushHitReachesTheCharacter) {
  // Reports a touch, which opens the path to slot 32 and then to the character.
  touch_.does([](GuestContext& g, const FakeCall&) { g.g_eax = 1; });
  auto& s32 = fake(kSlot32, "Slot32").pops(4).returns(0x3232);
  auto& hit = fake(kCharSlot, "Hit").pops(20);
  update(0x09000027, 0);
  EXPECT_EQ(s32.calls()[0].args[0], 0u);
  EXPECT_EQ(hit.calls()[0].ecx, kChar);
  EXPECT_EQ(hit.calls()[0].args[0], 32u);
  EXPECT_EQ(hit.calls()[0].args[2], 1u);
  // The character gets the record's body, 4 bytes into the same record that the touch test filled.
  EXPECT_EQ(hit.calls()[0].args[3], touch_.calls()[0].args[1] + 4);
  // The word slot 32 answered is passed on as the last argument, so slot 32 has to be called
  // first.
  EXPECT_EQ(hit.calls()[0].args[4], 0x3232u);
}

TEST_F(PostUpdateTest, HitAndSetUpReturnToIdle) {
  // The hit state waits for the action message, while the set-up state below goes to idle without
  // one.
  update(0x09000028, 0);
  EXPECT_EQ(ld32(kObj + 964), 0x09000028u);
  update(0x09000028, 0x16000001);
  EXPECT_EQ(ld32(kObj + 964), 0x09000002u);
  update(0x09000004, 0);
  EXPECT_EQ(ld32(kObj + 964), 0x09000002u);
}

TEST_F(PostUpdateTest, OutOfRangeIdsRunNoCaseAndLinkedPostsStepTheBase) {
  // Subtracting 0x09000002 makes the first ID wrap to a huge index and the second exactly 114, one
  // past the table. The third is inside, at index 1, but leads to the case that does nothing.
  for (uint32_t anim : {0x09000001u, 0x09000074u, 0x09000003u}) {
    clear_calls();
    EXPECT_EQ(update(anim, 0x16000001), 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Point"}));
    EXPECT_EQ(ld32(kObj + 964), anim);
    // The message is consumed even when no case ran.
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  st8(kObj + 1220, 1);
  fake(guest_addr::SwitchFollowerObject_Step, "Mode").returns(5);
  clear_calls();
  // For a linked post the base step's answer replaces the usual 2, both in the object's word at
  // 944 and in EAX.
  EXPECT_EQ(update(0x09000003, 0), 5u);
  EXPECT_EQ(ld32(kObj + 944), 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Mode"}));
}

TEST_F(PostUpdateTest, AnUnknownCaseWordIsFollowed) {
  fake(kElsewhere, "Elsewhere").returns(0x99);
  // Replaces the fifth table word, 4 x 4 bytes in, which is the one ID 0x09000032 selects through
  // index 0x30.
  st32(guest_data::WorldEntity32EAF0_Update_JumpTable + 16, kElsewhere);
  EXPECT_EQ(update(0x09000032, 0x16000001), 0x99u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);  // not consumed on that path
}

}  // namespace switch_post_test
