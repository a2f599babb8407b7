/*
 * Checks the event step one reaction at a time, and the vector setter by itself. The fixture
 * builds an object with its scene object, constants and jump tables, so that five neighbouring
 * event numbers select the five reactions. A test stores an event at offset 588, runs the step and
 * compares the call log, EAX and the changed fields. The turn and the follow-on switch are fakes,
 * so their place in the log shows how the step ended.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"

namespace mode_stack_events_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;

class ModeStackEventsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x1234);
    // Eight floats in a row: the position at 200 and the rotation right after it at 216.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 0.1f, 0.2f, 0.3f, 0.4f});
    st32(guest_data::ActiveCharacter, kCharacter);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.001f});
    put_words(guest_data::ModeStackObject_CompanionKeys, {0x10000061, 0x10000062});
    const uint32_t b = guest_addr::ModeStackObject_StepReactToEvents;
    // In table order: respawn, no reaction, release, launch and end of mode. Event 0x16000004
    // therefore respawns and 0x16000008 ends the mode.
    const uint32_t bodies[5] = {b + 0x2B, b + 0x104, b + 0x118, b + 0x164, b + 0x2F1};
    for (uint32_t i = 0; i < 5; ++i) st32(guest_data::ModeStackObject_StepReactToEvents_JumpTable + 4 * i, bodies[i]);
    // Events 0x16000004 + e: e mod 5 picks the block.
    for (uint32_t e = 0; e <= 70; ++e) st8(guest_data::ModeStackObject_StepReactToEvents_CaseIndex + e, e % 5);
    fake(guest_addr::ModeStackObject_TurnToTarget, "Turn");
    // An answer other than 2 shows that the step passed on the switch's result and not its own.
    fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  }
};

TEST_F(ModeStackEventsTest, NoReactionOnlyTurns) {
  // One event below the range, one just past it (offset 71, where the last is 70) and one inside
  // it whose entry is the empty body. None of them is cleared.
  for (uint32_t event : {0u, 0x1600004Bu, 0x16000005u}) {
    clear_calls();
    st32(kSelf + 588, event);
    EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (Log{"Turn"}));
    EXPECT_EQ(ld32(kSelf + 588), event);
  }
  st32(kSelf + 588, 0x16000008);
  EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
}

TEST_F(ModeStackEventsTest, RespawnMakesTheMissingCompanion) {
  // Only ID 0x11 resolves, so the first companion counts as present and the second as missing.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x11 ? 0x540000 : 0;
  });
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x550000);
  // The new object's own ID, which the step has to copy into the second slot after the bind.
  st32(0x550000 + 8, 0x99);
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  put_words(kSelf + 1416, {0x11, 0x22});
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
  // Two lookups but one creation: the companion that was found is left alone.
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Create", "Bind", "Turn"}));
  const FakeCall& m = create.call(0);
  EXPECT_EQ(m.args[0], 0x01000167u);
  EXPECT_EQ(m.args[1], 0x040001FDu);
  // Arguments 2 to 5 are the position and 6 to 9 the rotation, so these two checks read the first
  // component of each.
  EXPECT_EQ(m.arg_f32(2), 1.0f);
  EXPECT_EQ(m.arg_f32(6), 0.1f);
  // The bind gets this object's ID and the key of the second slot, since the key goes by slot and
  // not by the number of objects made.
  EXPECT_EQ((std::vector<uint32_t>(bind.call(0).args, bind.call(0).args + 4)),
            (std::vector<uint32_t>{0x1234, 0x10000062, 0, 0}));
  EXPECT_EQ(ld32(kSelf + 1420), 0x99u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // A failed bind releases the new companion and keeps the old ID.
  fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(0);
  // The first run left 0x99 in the second slot, so both IDs are set again.
  put_words(kSelf + 1416, {0x11, 0x22});
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1420), 0x22u);
  EXPECT_EQ(ld32(0x550000 + 552) & 0x20, 0x20u);
}

TEST_F(ModeStackEventsTest, ReleaseAsksBothCompanionsToGo) {
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x11 ? 0x540000 : 0;
  });
  put_words(kSelf + 1416, {0x11, 0x22});
  st32(kSelf + 588, 0x16000006);
  EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
  // The companion that can't be found is passed over without a write, and the ID of the released
  // one stays stored.
  EXPECT_EQ(ld32(0x540000 + 552), 0x20u);
  EXPECT_EQ(ld32(kSelf + 1416), 0x11u);
}

TEST_F(ModeStackEventsTest, LaunchAimsAtTheCharacterOnTheGround) {
  constexpr uint32_t kShot = 0x560000;
  std::vector<float> at;
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    // The position is read inside the fake because the step's local copy lives only until the
    // launch block closes.
    for (uint32_t i = 0; i < 4; ++i) at.push_back(ldf32(k.args[2] + 4 * i));
    g.g_eax = kShot;
  });
  fake(guest_addr::Object_GetModelPosition, "Model").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // The same fake serves both calls and tells the character from the launching object by ECX. It
    // also returns the buffer's address, through which the step reads the result.
    bool character = k.ecx == kCharacter;
    stf32(k.args[0], character ? 4.0f : 1.0f);
    stf32(k.args[0] + 4, character ? 50.0f : 2.0f);
    stf32(k.args[0] + 8, character ? 7.0f : 3.0f);
    stf32(k.args[0] + 12, 0.0f);
    g.g_eax = k.args[0];
  });
  st32(kSelf + 588, 0x16000007);
  EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Factory", "Model", "Model", "Turn"}));
  EXPECT_EQ(factory.call(0).args[0], 0x4100019Du);
  EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // d = (3, 48, 4, 0): on the ground 5 long; scaled to 1 with y = 0.
  EXPECT_EQ(floats_at(kShot + 1020, 4), (std::vector<float>{0.6f, 0.0f, 0.8f, 0.0f}));
  // No shot: only the turn.
  clear_calls();
  // Without a launched object there is nothing to aim, so neither model position is asked for.
  fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(0);
  st32(kSelf + 588, 0x16000007);
  EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Factory", "Turn"}));
}

TEST_F(ModeStackEventsTest, LaunchDirectionFromTheKeptLength) {
  // d = character - self (stored floats) normalised by 1 / √((d.z² + d.w²) + d.x²) with the sum,
  // root and factor kept; the components (y 0) are stored. Expected bits from exact fractions,
  // each x87 step rounded to 53 or 24 bits, the stores to floats.
  constexpr uint32_t kShot = 0x560000;
  fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kShot);
  fake(guest_addr::Object_GetModelPosition, "Model").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    // These values make the rounding visible: the x and z results differ in their last bit between
    // the two precisions, while w comes out the same.
    if (k.ecx == kCharacter) {
      put_floats(k.args[0], {-0x1.7acdbp-1f, 0x1.79b9aep+1f, -0x1.68f944p+1f, -0x1.56c632p+0f});
    } else {
      put_floats(k.args[0], {0x1.5f161p+1f, -0x1.352e9ep+2f, -0x1.07e1a8p-1f, 0x1.109cbep+2f});
    }
    g.g_eax = k.args[0];
  });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> v;
  };
  // Bits 8 and 9 of the x87 control word select the precision. 0x007F has both clear, which means
  // 24 bits; 0x037F has both set.
  for (const Case& k : {Case{0x037F, {0xBEFF4C26, 0, 0xBEA8F1FB, 0xBF4D32AA}}, Case{0x007F, {0xBEFF4C27, 0, 0xBEA8F1FC, 0xBF4D32AA}}}) {
    // The launch clears the event, so it has to be stored again for the second control word.
    st32(kSelf + 588, 0x16000007);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ModeStackObject_StepReactToEvents, kSelf), 0);
    // Comparing words and not floats also pins the sign of the zero in y, as -0 would equal 0 as a
    // float.
    EXPECT_EQ(words_at(kShot + 1020, 4), k.v) << std::hex << k.cw;
  }
}

TEST_F(ModeStackEventsTest, SetVectorCopiesFourFloats) {
  put_floats(0x570000, {1.0f, -2.0f, 3.5f, 0.0f});
  // The 4 is the popped argument, the address of the source vector.
  EXPECT_EQ(call_this(SpawnedObject_SetVector, 0x560000, 0x570000u), 4);
  EXPECT_EQ(floats_at(0x560000 + 1020, 4), (std::vector<float>{1.0f, -2.0f, 3.5f, 0.0f}));
}

}  // namespace mode_stack_events_test
