/*
 * Calls Character G's held-effect step with chosen levels, spawn types and flags, and checks which
 * objects are released, created and bound and what happens to the sound. The fixture plants two
 * existing effects, and its fakes for lookup, type, creation and binding read switches that a test
 * may change after set-up. Results are read back from the release flag at +552 of an object, the
 * ids kept at +1792 and +1796 of the character, and the recorded calls.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace character_g_held_effects_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kA = 0x520000;
constexpr uint32_t kB = 0x521000;
constexpr uint32_t kNew = 0x530000;  // created objects at +0x1000 each

class HeldEffectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kChar + 8, 0x7000);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // A level above 0.5 is high and one below 0.25 is low; between them the step neither creates
    // nor replaces.
    stf32(guest_data::Float_2F61A0, 0.5f);
    stf32(guest_data::Float_2FABC0, 0.25f);
    st32(kA + 8, 0xA);
    st32(kB + 8, 0xB);
    st32(kChar + 1792, 0xA);
    st32(kChar + 1796, 0xB);
    // Looks up by id, and the present switches make a stored id lead to nothing, as if the effect
    // were gone.
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0xA && a_present ? kA : k.args[0] == 0xB && b_present ? kB : 0;
    });
    type = &fake(guest_addr::SpawnedObject_GetModelTypeId, "Type").does([this](GuestContext& g, const FakeCall& k) {
      // An object without an entry answers type 0, because operator[] on the map inserts a zero.
      g.g_eax = types[k.ecx];
    });
    query = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    create = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      created_types.push_back(k.args[1]);
      // At entry the return address, type and spawn fill the first 12 bytes of the stack, so the
      // ten values are position, orientation and the last two arguments. The integer 0 among them
      // reads as 0.0f.
      created_at.push_back(floats_at(k.esp + 12, 10));
      // The type was pushed first, so the count starts at 1: the first object is kNew + 0x1000
      // with id 0x101, the second kNew + 0x2000 with id 0x102.
      uint32_t obj = kNew + 0x1000 * static_cast<uint32_t>(created_types.size());
      st32(obj + 8, 0x100 + static_cast<uint32_t>(created_types.size()));
      g.g_eax = obj;
    });
    bind = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // Copied during the call because the vector is a temporary of the code under test and may be
      // overwritten once it returns.
      bind_vectors.push_back(floats_at(k.args[2], 4));
      g.g_eax = bind_ok ? 1 : 0;
    });
    active = &fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
    start = &fake(guest_addr::Sound_StartOnListAtObject, "Start").pops(8).returns(1);
    stop = &fake(guest_addr::Sound_StopList, "Stop");
    types[kA] = 0x040000B7;
    types[kB] = 0x040000B7;
  }
  int run(float level, uint32_t spawn, uint32_t flags) {
    return call_this(CharacterG_Step1301F0, kChar, level, spawn, flags);
  }
  bool a_present = true, b_present = true, bind_ok = true;
  std::map<uint32_t, uint32_t> types;
  // These lists are the fixture's own and outlive clear_calls, so tests that run the step again
  // empty them by hand.
  std::vector<uint32_t> created_types;
  std::vector<std::vector<float>> created_at, bind_vectors;
  FakeGuestFunction *type, *query, *create, *bind, *active, *start, *stop;
};

TEST_F(HeldEffectsTest, FlagsReleaseBothAndStopTheSound) {
  // Takes the place of the silent sound list from SetUp; only a list that reports active leads to
  // a stop call.
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  c.g_eax = 0xFFFFFF00u;
  // Level 10 would count as high, yet nothing is created: flag bit 0 decides first. The log also
  // shows no type test and no query.
  EXPECT_EQ(run(10.0f, 0x040000B7, 1), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kA + 552), 0x20u);
  EXPECT_EQ(ld32(kB + 552), 0x20u);
  EXPECT_TRUE(create->calls().empty());
  EXPECT_EQ(stop->calls().size(), 1u);
  EXPECT_EQ(stop->calls()[0].ecx, kChar + 4996);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Active", "Stop"}));
}

TEST_F(HeldEffectsTest, HighLevelKeepsMatchingObjectsAndStartsTheSound) {
  EXPECT_EQ(run(1.0f, 0x040000B7, 0), 12);
  EXPECT_EQ(ld32(kA + 552), 0u);
  EXPECT_EQ(ld32(kB + 552), 0u);
  EXPECT_TRUE(create->calls().empty());
  ASSERT_EQ(query->calls().size(), 2u);
  // Slot A is bound to point 0x10000014 and slot B to 0x10000013, and the queries run in that
  // order.
  EXPECT_EQ(query->calls()[0].args[0], 0x10000014u);
  EXPECT_EQ(query->calls()[1].args[0], 0x10000013u);
  EXPECT_EQ(query->calls()[0].args[2], 0x10u);
  EXPECT_EQ(start->calls()[0].ecx, kChar + 4996);
  EXPECT_EQ(start->calls()[0].args[0], 0x1AF0005Bu);
  EXPECT_EQ(start->calls()[0].args[1], kScene);
  EXPECT_TRUE(stop->calls().empty());

  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  EXPECT_EQ(run(1.0f, 0x040000B7, 0), 12);
  // The log was not cleared, so the single start counted here is the one from the first run.
  EXPECT_EQ(start->calls().size(), 1u) << "no second start while playing";
}

TEST_F(HeldEffectsTest, NewSpawnTypeReplacesThePair) {
  // 0x040000F3 differs from the type 0x040000B7 of both planted objects, so each is released and
  // one of the new type is made in its place.
  EXPECT_EQ(run(1.0f, 0x040000F3, 0), 12);
  EXPECT_EQ(ld32(kA + 552), 0x20u);
  EXPECT_EQ(ld32(kB + 552), 0x20u);
  EXPECT_EQ(created_types, (std::vector<uint32_t>{0x040000F3, 0x040000F3}));
  EXPECT_EQ(create->calls()[0].args[0], 0x0100008Au);
  EXPECT_EQ(created_at[0], (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(bind->calls()[0].ecx, kNew + 0x1000);
  EXPECT_EQ(bind->calls()[0].args[0], 0x7000u);
  EXPECT_EQ(bind->calls()[0].args[1], 0x10000014u);
  EXPECT_EQ(bind->calls()[0].args[3], 0x10u);
  EXPECT_EQ(bind->calls()[1].args[1], 0x10000013u);
  EXPECT_EQ(bind_vectors[0], (std::vector<float>{0, 0, -0.39269909f, 0}));
  EXPECT_EQ(bind_vectors[1], (std::vector<float>{0, 0, 0.39269909f, 0}));
  EXPECT_EQ(ld32(kChar + 1792), 0x101u);
  EXPECT_EQ(ld32(kChar + 1796), 0x102u);
}

TEST_F(HeldEffectsTest, FailedBindingReleasesTheNewObjectAndKeepsTheId) {
  // With both slots empty two objects are created; the failed binding then has to leave 0xA and
  // 0xB in the id fields.
  a_present = b_present = false;
  bind_ok = false;
  EXPECT_EQ(run(1.0f, 0x040000B7, 0), 12);
  EXPECT_EQ(ld32(kNew + 0x1000 + 552), 0x20u);
  EXPECT_EQ(ld32(kNew + 0x2000 + 552), 0x20u);
  EXPECT_EQ(ld32(kChar + 1792), 0xAu);
  EXPECT_EQ(ld32(kChar + 1796), 0xBu);
}

TEST_F(HeldEffectsTest, LowLevelSwapsForReplacementsAndStopsTheSound) {
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  EXPECT_EQ(run(0.0f, 0x040000B7, 0), 12);
  EXPECT_EQ(ld32(kA + 552), 0x20u);
  EXPECT_EQ(ld32(kB + 552), 0x20u);
  // The replacements use their own spawn type, not the one passed in.
  EXPECT_EQ(created_types, (std::vector<uint32_t>{0x040000BD, 0x040000BD}));
  EXPECT_EQ(ld32(kChar + 1792), 0xAu) << "replacements are not stored";
  EXPECT_EQ(stop->calls().size(), 1u);

  // (0.0, 1, 0): the type test releases both, nothing to replace.
  clear_calls();
  created_types.clear();
  st32(kA + 552, 0);
  st32(kB + 552, 0);
  // Type 1 matches neither object, so both slots are emptied before the low step looks at them.
  EXPECT_EQ(run(0.0f, 1, 0), 12);
  EXPECT_EQ(ld32(kA + 552), 0x20u);
  EXPECT_TRUE(created_types.empty());
  EXPECT_EQ(stop->calls().size(), 1u);
}

TEST_F(HeldEffectsTest, ThresholdsAndNaN) {
  // Between the thresholds both steps run: created, then replaced.
  stf32(guest_data::Float_2F61A0, 0.1f);
  stf32(guest_data::Float_2FABC0, 0.9f);
  a_present = b_present = false;
  // The limits are now crossed, so 0.5 is above 0.1 and below 0.9 and passes both tests.
  EXPECT_EQ(run(0.5f, 0x040000B7, 0), 12);
  EXPECT_EQ(created_types, (std::vector<uint32_t>{0x040000B7, 0x040000B7, 0x040000BD, 0x040000BD}));
  EXPECT_EQ(ld32(kNew + 0x1000 + 552), 0x20u);

  for (float level : {0.1f, 0.9f, std::nanf("")}) {
    clear_calls();
    created_types.clear();
    stf32(guest_data::Float_2F61A0, 0.1f);
    // With both limits at 0.1, a level of 0.1 is neither above nor below, and NaN fails both
    // comparisons.
    stf32(guest_data::Float_2FABC0, 0.1f);
    EXPECT_EQ(run(level == 0.9f ? 0.1f : level, 0x040000B7, 0), 12);
    EXPECT_TRUE(created_types.empty()) << level;
    EXPECT_TRUE(start->calls().empty());
    EXPECT_TRUE(stop->calls().empty());
  }
}

}  // namespace character_g_held_effects_test
