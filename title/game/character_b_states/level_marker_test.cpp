/*
 * Checks the level tests, the marker upkeep and the three wrapping handlers against a small object
 * graph in guest memory: the character points to a scene object, which points to a model record,
 * and a marker has a scene object of its own. The sync tests use a fake registry that knows the
 * marker only while it is alive, so creation, lookup and destruction show up as an ordered call
 * log. The wrapper tests fake the sync call and the inner handler too, which leaves only the
 * wrapper's own calls in the log.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace level_marker_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kMarker = 0x530000;
constexpr uint32_t kMarkerScene = 0x540000;

// Links the objects by the offsets the code follows: scene object at +4, model record at +328 of
// the scene, serial ID at +8 of the marker. The speed limit is -0.05, so a speed must be strictly
// lower than that to be raised to the floor.
class LevelMarkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_318B88, -0.05f);
    st32(kMarker + 4, kMarkerScene);
    st32(kMarker + 8, 77);
  }
  // The registry knows the marker under serial 77 while `alive`.
  void fake_registry(bool alive, uint32_t created) {
    // Reads alive_ at the time of the call, not when the fake is installed, so a creation between
    // two lookups changes the second answer. Any serial other than 77 finds nothing.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = (alive_ && k.args[0] == 77) ? kMarker : 0;
    });
    alive_ = alive;
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this, created](GuestContext& g, const FakeCall& k) {
      words.clear();
      // The callee is cdecl, so its twelve argument words start just above the return address at
      // esp. They are copied here to be compared after the call.
      for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
      // A successful creation makes the marker known to the registry, as the lookup that follows
      // it requires.
      if (created != 0) alive_ = true;
      g.g_eax = created;
    });
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  }
  bool alive_ = false;
  std::vector<uint32_t> words;
  // These point to fakes that exist only after fake_registry has run, so a test must call it
  // before reading them.
  FakeGuestFunction *find_, *create_, *destroy_;
};

TEST_F(LevelMarkerTest, TestByteBitTwoKeepsThePointerBytes) {
  // 0xFB has every bit set except bit 2 and must give 0, while 0x04 has only that bit and must
  // give 1.
  for (uint32_t b : {0x00u, 0x04u, 0xFBu, 0xFFu}) {
    st8(kMotion + 348, b);
    EXPECT_EQ(call_this(Character_TestModelByte348Bit2, kChar), 0);
    EXPECT_EQ(c.al(), (b >> 2) & 1u) << b;
  }
}

TEST_F(LevelMarkerTest, BelowLevelByDistanceAndState) {
  // Table: states 34.. map to entry 0 (test) except state 40 -> entry 1 (false).
  st32(guest_data::CharacterB_IsBelowModelLevel_JumpTable, guest_addr::CharacterB_IsBelowModelLevel + 0x2F);
  // The handler subtracts its own entry address from the table's target, so the offsets 0x2F and
  // 0x50 select the distance test and the false result.
  st32(guest_data::CharacterB_IsBelowModelLevel_JumpTable + 4, guest_addr::CharacterB_IsBelowModelLevel + 0x50);
  st8(guest_data::CharacterB_IsBelowModelLevel_CaseIndex + (40 - 34), 1);
  struct Case { uint8_t flags; uint32_t state; float level, y; uint32_t want; };
  const std::vector<Case> cases = {
      {0x04, 1, 5.0f, 4.0f, 1},     // 1.0 above 0.1
      {0x00, 1, 5.0f, 4.0f, 0},     // the level does not apply
      {0x04, 40, 5.0f, 4.0f, 0},    // excluded by the table
      {0x04, 41, 5.0f, 4.0f, 1},
      {0x04, 33, 5.0f, 4.0f, 1},    // below the table's range
      {0x04, 101, 5.0f, 4.0f, 1},   // above it
      {0x04, 1, 1.25f, 1.125f, 1},  // 0.125
      {0x04, 1, 0.1f, 0.0f, 0},     // equal is not above
      {0x04, 1, NAN, 1.0f, 0},
      {0x04, 1, 4.0f, 5.0f, 0},
  };
  for (const Case& k : cases) {
    // Single precision keeps 0.1 - 0.0 equal to the stored tenth, so the equal case fails the
    // strict comparison. The NaN level fails it as well.
    c.g_fpu_cw = 0x007F;
    st8(kMotion + 348, k.flags);
    st32(kChar + 2028, k.state);
    stf32(kMotion + 228, k.level);
    stf32(kScene + 204, k.y);
    EXPECT_EQ(call_this(CharacterB_IsBelowModelLevel, kChar), 0);
    EXPECT_EQ(c.al(), k.want) << k.state << " " << k.level;
  }
}

TEST_F(LevelMarkerTest, BelowLevelFollowsThePrecisionControl) {
  // 1 + 2^-30 stays above 1.0 in double precision and rounds to 1.0 in single precision.
  stf32(guest_data::FloatTenth, 1.0f);
  st8(kMotion + 348, 0x04);
  // State 1 lies below the table's first state, so the jump table and its index bytes need no
  // setup here.
  st32(kChar + 2028, 1);
  stf32(kMotion + 228, 1.0f);
  stf32(kScene + 204, -std::ldexp(1.0f, -30));
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(CharacterB_IsBelowModelLevel, kChar), 0);
    EXPECT_EQ(c.al(), cw == 0x037Fu ? 1 : 0) << cw;
  }
}

TEST_F(LevelMarkerTest, SyncCreatesAndPlacesTheMarker) {
  fake_registry(false, kMarker);
  st8(kMotion + 348, 0x04);
  // Serial 5 is stale: the first lookup finds nothing, the marker is created, its serial 77 is
  // stored, and the second lookup uses the new serial.
  st32(kChar + 1796, 5);
  put_floats(kScene + 200, {1.5f, 2.0f, -3.0f, 0.0f});
  st32(kScene + 212, 0x7FC00001u);   // the fourth word goes over as raw bits
  stf32(kMotion + 228, 10.0f);
  // Set beforehand so that the zero checked at the end proves the sync cleared the byte after
  // moving the marker.
  st8(kMarkerScene + 126, 1);
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(call_this(CharacterB_SyncLevelMarker, kChar, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Create", "Find"}));
  EXPECT_EQ(find_->calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->calls()[0].args[0], 5u);
  EXPECT_EQ(find_->calls()[0].args[1], 0u);
  EXPECT_EQ(find_->calls()[1].args[0], 77u);
  ASSERT_EQ(words.size(), 12u);
  EXPECT_EQ(words[0], 0x01000033u);
  EXPECT_EQ(words[1], 0x040000B0u);
  for (uint32_t i = 2; i < 11; ++i) EXPECT_EQ(words[i], 0u);
  EXPECT_EQ(words[11], 0x3F800000u);
  EXPECT_EQ(ld32(kChar + 1796), 77u);
  EXPECT_EQ(floats_at(kMarkerScene + 200, 3), (std::vector<float>{1.5f, 10.1f, -3.0f}));
  EXPECT_EQ(ld32(kMarkerScene + 212), 0x7FC00001u);
  EXPECT_EQ(ld8(kMarkerScene + 126), 0u);
}

// The second lookup runs even when the first one found the marker, so two finds and no creation
// are the normal per-frame pattern.
TEST_F(LevelMarkerTest, SyncKeepsAnExistingMarker) {
  fake_registry(true, 0);
  st8(kMotion + 348, 0x04);
  st32(kChar + 1796, 77);
  EXPECT_EQ(call_this(CharacterB_SyncLevelMarker, kChar, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find"}));
}

// With nothing created the old serial stays, the second lookup fails too, and the function returns
// before it touches any position.
TEST_F(LevelMarkerTest, SyncFailedCreationWritesNothing) {
  fake_registry(false, 0);
  st8(kMotion + 348, 0x04);
  st32(kChar + 1796, 5);
  stf32(kMarkerScene + 204, 9.0f);
  EXPECT_EQ(call_this(CharacterB_SyncLevelMarker, kChar, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Create", "Find"}));
  EXPECT_EQ(ld32(kChar + 1796), 5u);
  EXPECT_EQ(ldf32(kMarkerScene + 204), 9.0f);
}

TEST_F(LevelMarkerTest, SyncDestroysWhenDisabledOrFlagClear) {
  struct Case { uint8_t flags; uint32_t enable; bool alive; std::vector<std::string> log; };
  const std::vector<Case> cases = {
      {0x04, 0, true, {"Find", "Destroy"}},
      {0x00, 1, true, {"Find", "Destroy"}},
      {0x00, 1, false, {"Find"}},
  };
  for (const Case& k : cases) {
    // The log carries over between loop passes, so it is emptied before each case.
    clear_calls();
    fake_registry(k.alive, kMarker);
    st8(kMotion + 348, k.flags);
    st32(kChar + 1796, 77);
    EXPECT_EQ(call_this(CharacterB_SyncLevelMarker, kChar, k.enable), 4);
    EXPECT_EQ(call_log(), k.log);
    if (k.alive) {
      EXPECT_EQ(destroy_->calls()[0].ecx, kMarker);
    }
    // Destroying the marker does not clear the stored serial. The stale number does no harm to
    // later syncs, because each one looks it up again and treats an unknown serial as a missing
    // marker.
    EXPECT_EQ(ld32(kChar + 1796), 77u);
  }
}

// The caller's param 0x1234 must not reach the inner handler, which gets 0x8001 instead, while the
// phase goes through unchanged.
TEST_F(LevelMarkerTest, WrappersPassTheirOwnParamAndKeepTheMarker) {
  struct Wrap { GuestFn fn; uint32_t inner; };
  const std::vector<Wrap> wraps = {
      {CharacterB_StateHandler10F040, guest_addr::CharacterB_LaunchAimState},
      {CharacterB_StateHandler10F0C0, guest_addr::CharacterB_Action3HeldItemState},
      {CharacterB_StateHandler10F140, guest_addr::CharacterB_AimCameraStateHandler},
  };
  for (const Wrap& w : wraps) {
    for (uint32_t phase : {0u, 1u, 2u, 3u}) {
      clear_calls();
      float seen = 0.0f;
      auto& inner = fake(w.inner, "Inner").pops(8).does([&seen](GuestContext&, const FakeCall&) {
        // Samples the speed while the inner handler runs, which tells a floor applied before it
        // from one applied after it.
        seen = ldf32(kMotion + 124);
      });
      auto& sync = fake(guest_addr::CharacterB_SyncLevelMarker, "Sync").pops(4);
      fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
      auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
      stf32(kMotion + 124, -3.0f);
      st32(kChar + 1796, 77);
      EXPECT_EQ(call_this(w.fn, kChar, phase, 0x1234u), 8);
      EXPECT_EQ(seen, -0.1f);   // the floor applies before the inner handler, on every phase
      ASSERT_EQ(inner.calls().size(), 1u);
      EXPECT_EQ(inner.calls()[0].ecx, kChar);
      EXPECT_EQ(inner.calls()[0].args[0], phase);
      EXPECT_EQ(inner.calls()[0].args[1], 0x8001u);
      // Phases 1 and 3 add nothing to the inner call; phase 0 adds the sync, and phase 2 adds the
      // lookup and the destruction.
      std::vector<std::string> want = {"Inner"};
      if (phase == 0) want.push_back("Sync");
      if (phase == 2) want.insert(want.end(), {"Find", "Destroy"});
      EXPECT_EQ(call_log(), want) << phase;
      if (phase == 0) {
        EXPECT_EQ(sync.calls()[0].args[0], 1u);
      }
      if (phase == 2) {
        EXPECT_EQ(destroy.calls()[0].ecx, kMarker);
      }
    }
  }
}

// The comparison is a strict less-than, so a speed equal to the limit stays and so does a NaN.
// Phase 1 is used because it needs no marker calls.
TEST_F(LevelMarkerTest, WrapperFloorSparesNaNAndHigherSpeeds) {
  fake(guest_addr::CharacterB_LaunchAimState, "Inner").pops(8);
  for (float v : {NAN, -0.05f, 0.0f}) {
    stf32(kMotion + 124, v);
    EXPECT_EQ(call_this(CharacterB_StateHandler10F040, kChar, 1u, 0u), 8);
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(ldf32(kMotion + 124)));
    } else {
      EXPECT_EQ(ldf32(kMotion + 124), v);
    }
  }
}

}  // namespace level_marker_test
