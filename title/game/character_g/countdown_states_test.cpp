/*
 * Runs the three countdown and watch handlers against objects laid out at fixed guest addresses,
 * with the functions they call replaced by recording fakes. The fixture links the objects and
 * loads the constants; each test then writes fields by raw offset, calls a handler with phase 0
 * (step), 1 (enter) or 2 (leave), and checks memory and recorded calls. The fakes registered by
 * the fixture return 0, apart from the one that creates objects, so a step runs past both state
 * checks unless a test changes that. Each handler call must also report 8 bytes popped.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace character_g_countdown_states_test {

// The blocks are spaced so that the largest offset used, 2336 from kChar, stays well inside its
// own block.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x541000;
constexpr uint32_t kSpawned = 0x550000;
constexpr uint32_t kPads = 0x560000;

class CountdownTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // The head points 4 bytes into the item, at its list node, so the handler has to subtract that
    // offset to reach kItem.
    st32(kScene + 316, kItem + 4);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(guest_data::PadManagerObject, kPads);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_31EDC4, 0.5f);
    // A negative threshold lets a slightly falling direction count as across; (3, -1, 4) has a
    // unit y of about -0.196.
    stf32(guest_data::Float_31BDF0, -0.5f);
    stf32(guest_data::Float_31B6E0, 1.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    // The serial id that entering the frame countdown copies into the character.
    st32(kSpawned + 8, 0x5AA);
    // The last number is the bytes of stack arguments the callee removes, 4 for each argument
    // after the object itself, so SetState with three arguments pops 12. A wrong number would
    // leave the handler's stack out of balance.
    for (auto [name, addr, pops] : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
             {"Default", guest_addr::Character_ReturnToDefaultState, 0},
             {"Queued", guest_addr::Character_ApplyQueuedBehaviourState, 0},
             {"SetState", guest_addr::Character_SetBehaviourState, 12},
             {"Restart", guest_addr::Character_RestartAnimation, 4},
             {"AccumB", guest_addr::Character_AddFrameScaledVecToAccumB, 4},
             {"Rumble", guest_addr::PadManager_RequestRumble, 12},
             {"Notify", guest_addr::CharacterG_NotifyCursorEntry60, 0},
             {"Move", guest_addr::CharacterG_LargeStep130FB0, 4}}) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // No pop count is given because this function is called cdecl, where the caller removes the
    // arguments.
    create = &fake(guest_addr::CreateTypedObject, "Create").returns(kSpawned);
  }
  const std::vector<FakeCall>& calls(const std::string& name) { return fakes_.at(name)->calls(); }
  std::map<std::string, FakeGuestFunction*> fakes_;
  FakeGuestFunction* create;
  // The nearest-object fake reads this on each call, so a test can change the reported value
  // between steps without registering the fake again.
  float radius = 0.0f;
};

TEST_F(CountdownTest, FrameCountdownEnterBySpeed) {
  struct Case { const char* name; std::vector<float> v; uint32_t sub; float timer; std::vector<float> v_after; };
  // The slow case has a squared speed of 0.03, below 0.5. The up case passes the direction test
  // but then compares 0 with 1, so its velocity stays as it was. The w of 9 shows whether the
  // vector was rewritten: only the across case turns it into 0.
  const Case cases[] = {
      {"slow", {0.1f, 0.1f, 0.1f, 9.0f}, 1, 60.0f, {0.1f, 0.1f, 0.1f, 9.0f}},
      {"up", {0.0f, 5.0f, 0.0f, 9.0f}, 0, 60.0f, {0.0f, 5.0f, 0.0f, 9.0f}},
      // Mostly horizontal: y dropped, the horizontal speed kept (|(3, 4)| = 5).
      {"across", {3.0f, -1.0f, 4.0f, 9.0f}, 3, 300.0f, {3.0f, 0.0f, 4.0f, 0.0f}},
  };
  for (const Case& k : cases) {
    // Without this, index 0 below would still refer to the first case's calls.
    clear_calls();
    put_floats(kChar + 2324, {k.v[0], k.v[1], k.v[2], k.v[3]});
    // All bits set, so the later 0xFE shows that bit 0 alone was cleared.
    st8(kItem + 16, 0xFF);
    st32(kCamera + 904, 0);
    EXPECT_EQ(call_this(CharacterG_FrameCountdownStateHandler, kChar, 1u, 0u), 8) << k.name;
    EXPECT_EQ(calls("Restart")[0].args[0], 0x090000F6u);
    EXPECT_EQ(ld32(kChar + 2076), k.sub) << k.name;
    EXPECT_EQ(ldf32(kChar + 1744), k.timer) << k.name;
    std::vector<float> v = floats_at(kChar + 2324, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], k.v_after[i], 1e-5) << k.name << " " << i;
    EXPECT_EQ(calls("AccumB").size(), k.sub == 3 ? 1u : 0u) << k.name;
    EXPECT_EQ(create->calls()[0].args[0], 0x01000040u);
    EXPECT_EQ(create->calls()[0].args[1], 0x0400007Du);
    EXPECT_EQ(ld32(kChar + 1800), 0x5AAu);
    EXPECT_EQ(ld32(kCamera + 904), 0x8000u);
    EXPECT_EQ(ld8(kItem + 16), 0xFEu);
    EXPECT_EQ(ld32(kChar + 1904), 60u);
  }
  // Only the slow case writes this second timer, and the later cases leave its value in place.
  EXPECT_EQ(ldf32(kChar + 1748), 60.0f);
}

// h = |(V.x, V.z)| and the normalised horizontal direction stay on the x87 stack until V = Hn x h
// is stored. V = (1.7, -1.1, 2.3): rounding h and Hn first would give (0x3FD9999B, 0x40133334) at
// 53 bits. Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(CountdownTest, FrameCountdownScalesByTheUnroundedSpeed) {
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // The two control words select different x87 precisions. The first gives back the original x and
  // z exactly, while the second leaves z one unit higher in the last place.
  for (const Case& k : {Case{0x037F, 0x3FD9999Au, 0x40133333u}, Case{0x007F, 0x3FD9999Au, 0x40133334u}}) {
    c.g_fpu_cw = k.cw;
    // Written again on each pass because the handler replaces the vector. The unit y is about
    // -0.36 and x² is 2.89, so both passes reach the scaling branch.
    put_floats(kChar + 2324, {1.7f, -1.1f, 2.3f, 9.0f});
    EXPECT_EQ(call_this(CharacterG_FrameCountdownStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(ld32(kChar + 2076), 3u) << k.cw;
    EXPECT_EQ(ld32(kChar + 2324), k.x) << k.cw;
    EXPECT_EQ(ld32(kChar + 2328), 0u) << k.cw;
    EXPECT_EQ(ld32(kChar + 2332), k.z) << k.cw;
    EXPECT_EQ(ld32(kChar + 2336), 0u) << k.cw;
  }
}

TEST_F(CountdownTest, FrameCountdownCountsSixtyFrames) {
  // Seeds the counter directly, so the test doesn't depend on the enter phase.
  st32(kChar + 1904, 60);
  // Sixty steps take the count from 60 to 0, each with a rumble and none with a notification. The
  // extra step below finds 0 and finishes.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(call_this(CharacterG_FrameCountdownStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  EXPECT_TRUE(calls("Notify").empty());
  EXPECT_EQ(calls("Rumble").size(), 60u);
  EXPECT_EQ(calls("Rumble")[0].args[1], 128u);
  EXPECT_EQ(calls("Rumble")[0].args[2], 10u);
  EXPECT_EQ(call_this(CharacterG_FrameCountdownStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(calls("Notify").size(), 1u);
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  EXPECT_EQ(ld32(kChar + 1360) & 2u, 2u);

  clear_calls();
  // A non-zero answer from the queued-state check must end the step before the rumble.
  fakes_["Queued"]->returns(1);
  EXPECT_EQ(call_this(CharacterG_FrameCountdownStateHandler, kChar, 0u, 0u), 8);
  EXPECT_TRUE(calls("Rumble").empty());

  // Leave flags the spawned object when it still exists.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kSpawned);
  st32(kChar + 1800, 0x5AA);
  EXPECT_EQ(call_this(CharacterG_FrameCountdownStateHandler, kChar, 2u, 0u), 8);
  // The object pointer isn't counted among args, so index 0 is the id being looked up.
  EXPECT_EQ(find.calls()[0].args[0], 0x5AAu);
  EXPECT_EQ(ld32(kSpawned + 552), 0x20u);
}

TEST_F(CountdownTest, TimedCountdown) {
  st32(kChar + 1360, 0);
  EXPECT_EQ(call_this(CharacterG_TimedCountdownStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(create->calls()[0].args[0], 0x0100008Au);
  EXPECT_EQ(create->calls()[0].args[1], 0x040000F2u);
  EXPECT_EQ(ld32(kCamera + 904), 0x8000u);
  EXPECT_EQ(ld32(kChar + 1360), 8u);
  EXPECT_EQ(ldf32(kChar + 1744), 90.0f);
  // Makes each step worth 30, so the timer goes 90, 60, 30, 0 in three calls and the fourth
  // finishes.
  stf32(guest_data::BaseOverFrameRate, 30.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call_this(CharacterG_TimedCountdownStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
  EXPECT_TRUE(calls("Notify").empty());
  EXPECT_EQ(call_this(CharacterG_TimedCountdownStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(calls("Notify").size(), 1u);
  // The 8 set on entering is still there when the finish adds 2.
  EXPECT_EQ(ld32(kChar + 1360), 10u);
}

TEST_F(CountdownTest, ObjectWatch) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  auto& nearest = fake(guest_addr::Character_FindNearestKind99Object, "Nearest").pops(8).does(
      [this](GuestContext& g, const FakeCall& k) {
        put_floats(k.args[0], {3.0f, 9.0f, 4.0f, 0.0f});  // horizontal distance 5
        // Component 2 of the info vector, which the handler reads back after the search.
        stf32(k.args[1] + 8, radius);
        g.g_eax = 1;
      });
  st8(kRecord + 8, 0);
  // Starts non-zero so that the handler's reset to 0 can be seen.
  stf32(kRecord + 124, 2.0f);
  radius = 9.0f;  // 9 - 4 = 5: not above 5
  // The first animation of the chain; together with event bit 0 it should lead to a restart with
  // 0x090000F0.
  st32(kScene + 376, 0x09000005);
  st32(kChar + 1960, 1);
  EXPECT_EQ(call_this(CharacterG_NearestObjectWatchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ld32(kCamera + 904), 0x2000u);
  EXPECT_EQ(ld8(kRecord + 8), 1u);
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  EXPECT_EQ(calls("Move")[0].args[0], 1u);
  EXPECT_TRUE(calls("SetState").empty());
  EXPECT_EQ(calls("Restart")[0].args[0], 0x090000F0u);
  EXPECT_EQ(nearest.calls().size(), 1u);

  // 9.5 - 4 = 5.5 is above the distance of 5, so the state changes. Calls are not cleared in this
  // test, so this is SetState call 0 and the next one is call 1.
  radius = 9.5f;
  EXPECT_EQ(call_this(CharacterG_NearestObjectWatchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(calls("SetState")[0].args[0], 5u);
  EXPECT_EQ(calls("SetState")[0].args[2], 1u);

  // Replaces the fake with one that finds nothing, which must give the same state 5 but with a
  // last argument of 0.
  fake(guest_addr::Character_FindNearestKind99Object, "Nearest").pops(8).returns(0);
  EXPECT_EQ(call_this(CharacterG_NearestObjectWatchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(calls("SetState")[1].args[0], 5u);
  EXPECT_EQ(calls("SetState")[1].args[2], 0u);

  EXPECT_EQ(call_this(CharacterG_NearestObjectWatchStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(ld32(kCamera + 904), 0u);
}

// The horizontal distance is taken from the differences as the x87 leaves them. Object at
// (4, 9, -0.3), character at (0.83, 0, -2.1), R[2] = 7.6453943 (0x40F4A712): R[2] - 4 lies above
// the 53-bit distance 3.64539432 but below the one from rounded differences (3.64539440) and
// below the 24-bit distance. Worked out with exact fractions rounded to 53 or 24 bits.
TEST_F(CountdownTest, ObjectWatchDistanceFromUnroundedDifferences) {
  put_floats(kScene + 200, {0.83f, 0.0f, -2.1f, 0.0f});
  fake(guest_addr::Character_FindNearestKind99Object, "Nearest").pops(8).does(
      [this](GuestContext& g, const FakeCall& k) {
        put_floats(k.args[0], {4.0f, 9.0f, -0.3f, 0.0f});
        st32(k.args[1] + 8, 0x40F4A712u);
        g.g_eax = 1;
      });
  struct Case {
    uint16_t cw;
    size_t states;
  };
  // The same inputs must change the state under the first control word and leave it alone under
  // the second.
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    EXPECT_EQ(call_this(CharacterG_NearestObjectWatchStateHandler, kChar, 0u, 0u), 8);
    // An assertion rather than an expectation, so that the indexing below can't run on an empty
    // list.
    ASSERT_EQ(calls("SetState").size(), k.states) << k.cw;
    if (k.states != 0) {
      EXPECT_EQ(calls("SetState")[0].args[0], 5u);
      EXPECT_EQ(calls("SetState")[0].args[2], 1u);
    }
  }
}

}  // namespace character_g_countdown_states_test
