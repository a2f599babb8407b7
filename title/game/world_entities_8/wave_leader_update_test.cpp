/*
 * Checks the wave leader's hop, activation, readiness, wave trigger, route loading and per-frame
 * update against simulated guest memory. StartHop, LoadPoint and TriggerWave are real here, so an
 * Update test runs through them down to the faked engine calls, and the call log shows which path
 * was taken. The functions share state through object offsets: 952 flags, 956 state, 588 event,
 * 1296 and 1300 radii, 1304 to 1316 route and wave progress, 1336 to 1338 the cleared, pending and
 * released bytes. The action table and the float zero have to be in memory before Update runs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/engine_data_packages.h"

namespace wave_leader_update_test {

using namespace entity8_support;
constexpr uint32_t kRoute = 0x780000;
constexpr uint32_t kEntries = 0x780100;
constexpr uint32_t kData = 0x781000;

class WaveLeaderUpdateTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 16, kNode);
    st32(guest_data::GameStateInGameScreen, kScreen);
    // StartHop and LoadPoint compare against this guest constant, so the tests fix its value.
    stf32(guest_data::FloatZero, 0.0f);
    // The action table: states 11..20.
    uint32_t b = guest_addr::WaveLeaderObject_Update;
    // Entries are absolute addresses built from Update's entry plus the action's offset. State 11
    // reads the first entry and state 20 the last; 13 to 16 share the action that does nothing.
    put_words(guest_data::WaveLeaderObject_Update_JumpTable,
              {b + 0x1B6, b + 0xA1, b + 0xBC, b + 0xBC, b + 0xBC, b + 0xBC, b + 0x8D, b + 0x8D, b + 0xD1, b + 0x112});
    // Update calls this slot first on each run. The fake leaves a float on the FPU stack, which
    // Update has to pop.
    slot_fake(34, "slot34").pops(4).returns_st0(0.5);
  }
  // Covers the three engine calls StartHop makes; the spawn happens at phase 0 alone.
  void hop_fakes() {
    fake(guest_addr::GameObject_RequestAnimation, "RequestAnimation").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "SetModelEntryValue").pops(8);
    fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  }
  // A route of `count` points at kEntries.
  void route(int32_t count) {
    st32(kObject + 1280, 0x0B000050);
    st32(kRoute + 72, static_cast<uint32_t>(count));
    // The entry pointer is relative to its own field: kEntries is 0x780100 and the field is at
    // 0x78004C, so 0xB4 is stored.
    st32(kRoute + 76, kEntries - (kRoute + 76));
    fake(guest_addr::LookupIdOrNone, "Lookup").does([](GuestContext& g, const FakeCall& f) {
      g.g_eax = f.args[0] == 0x0B000050 ? kRoute : 0u;
    });
  }
  void point(uint32_t i, float x, uint16_t approach, uint16_t trigger, int16_t next, uint32_t flags) {
    // Entries are 40 bytes apart: point 2 starts 80 bytes after kEntries.
    uint32_t e = kEntries + 40 * i;
    put_floats(e, {x, 2.0f, 3.0f});
    st16(e + 20, approach);
    st16(e + 22, trigger);
    // The successor is stored as raw 16 bits and read back as signed, so -2 goes in as 0xFFFE.
    st16(e + 24, static_cast<uint16_t>(next));
    st32(e + 28, flags);
  }
};

TEST_F(WaveLeaderUpdateTest, StartHopMovesOntoTheTargetOnlyAtPhaseZero) {
  for (float phase : {0.0f, 1.0f}) {
    clear_calls();
    hop_fakes();
    // The same three calls are faked again to get handles on their recorded arguments.
    auto& anim = fake(guest_addr::GameObject_RequestAnimation, "RequestAnimation").pops(4);
    auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "SetModelEntryValue").pops(8);
    auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
    put_floats(kObject + 740, {7.0f, 8.0f, 9.0f, 0.0f});
    // Different from the target in all four components, so both a move and the lack of one can be
    // seen.
    put_floats(kScene + 200, {1.0f, 1.0f, 1.0f, 1.0f});
    st8(kScene + 126, 1);
    // A left-over event, to prove that starting a hop clears it in both phases.
    st32(kObject + 588, 0x16000004);
    EXPECT_EQ(call_this(WaveLeaderObject_StartHop, kObject, phase), 4);
    EXPECT_EQ(ldf32(kObject + 1212), phase);
    EXPECT_EQ(ld32(kObject + 588), 0u);
    EXPECT_EQ(anim.call(0).args[0], 0x0900015Cu);
    // The model entry receives the address of the phase field, not the phase.
    EXPECT_EQ(entry.call(0).args[0], kObject + 1212);
    EXPECT_EQ(entry.call(0).args[1], 0u);
    if (phase == 0.0f) {
      EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
      EXPECT_EQ(ld8(kScene + 126), 0u);
      EXPECT_EQ(spawn.call(0).args[0], 0x04000178u);
      EXPECT_EQ(spawn.call(0).args[1], kScene);
      EXPECT_EQ(ld32(kObject + 956), 19u);
    } else {
      EXPECT_EQ(spawn.count(), 0u);
      EXPECT_EQ(ldf32(kScene + 200), 1.0f);
      EXPECT_EQ(ld32(kObject + 956), 20u);
    }
  }
}

TEST_F(WaveLeaderUpdateTest, ActivationShowsTheCounterAndHops) {
  hop_fakes();
  st32(kObject + 1324, 3);
  // The total is written as 16 bits; the screen gets it widened to 32 bits as 12.
  st16(kObject + 1320, 12);
  // Activate tests just whether the result is non-zero, so any non-zero value will do as the
  // model.
  auto& attach = fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0x1234);
  auto& mode = fake(guest_addr::GameObject_SetModeAndStep, "SetModeAndStep").pops(4);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  EXPECT_EQ(call_this(WaveLeaderObject_Activate, kObject), 0);
  const uint32_t args[] = {0x03000002, 0x010000A5, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(attach.call(0).args[i], args[i]);
  // Three components carry the model scale, while the fourth stays 1.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.0f}));
  EXPECT_EQ(mode.call(0).args[0], 0u);
  EXPECT_EQ(ld8(kScreen + 584), 1u);
  EXPECT_EQ(ld32(kScreen + 608), 3u);
  EXPECT_EQ(ld32(kScreen + 600), 0u);
  EXPECT_EQ(ld32(kScreen + 604), 12u);
  EXPECT_EQ(group.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(group.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObject + 952), 0x4000u);
  EXPECT_EQ(ld32(kObject + 956), 19u);  // the hop with phase 0
}

TEST_F(WaveLeaderUpdateTest, ActivationWithoutAModelStaysInactive) {
  fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0);
  call_this(WaveLeaderObject_Activate, kObject);
  EXPECT_EQ(ld32(kObject + 952), 0u);
  EXPECT_EQ(ld8(kScreen + 584), 0u);
  // The attach attempt is the single call: no mode change, no group mask and no hop follow.
  EXPECT_EQ(call_log().size(), 1u);
}

TEST_F(WaveLeaderUpdateTest, SlotThreeReadiness) {
  struct Case {
    uint32_t data, word;
    uint8_t al;
  } cases[] = {{kData, 1, 1}, {kData, 3, 0}, {kData, 0, 0}, {kData, 5, 1}, {0, 1, 0}};
  // Word 3 fails and word 5 passes, because the low two bits must equal 1 and the higher bits are
  // ignored. The last row has a good word but null resource data.
  for (const auto& k : cases) {
    st32(kData + 1020, k.word);
    auto& res = fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData").pops(8).returns(k.data);
    call_this(WaveLeaderObject_IsSlot3Ready, kObject);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(res.call(0).args[0], 3u);
    EXPECT_EQ(res.call(0).args[1], 1u);
  }
}

TEST_F(WaveLeaderUpdateTest, TriggerWaveFinishesReleasesOrWaits) {
  struct Case {
    uint32_t spawned, count, flags;
    bool finished;
    uint8_t released;
    size_t state12;
  } cases[] = {{0, 0, 0, true, 0, 0}, {1, 2, 0x4, false, 1, 0}, {1, 2, 0, false, 0, 1}};
  for (const auto& k : cases) {
    hop_fakes();
    auto& s12 = fake(guest_addr::BehaviourObject_EnterState12, "EnterState12").pops(4);
    st32(kObject + 1312, k.spawned);
    st32(kObject + 1316, k.count);
    st32(kObject + 952, k.flags);
    // Starts as cleared, so the check below proves that a trigger resets it on all three paths.
    st8(kObject + 1336, 1);
    st8(kObject + 1337, 0);
    st8(kObject + 1338, 0);
    st8(kScreen + 584, 1);
    st32(kScreen + 608, 2);
    call_this(WaveLeaderObject_TriggerWave, kObject);
    EXPECT_EQ(ld8(kObject + 1336), 0u);
    EXPECT_EQ(ld8(kObject + 1337), 1u);
    EXPECT_EQ(ld8(kObject + 1338), k.released);
    EXPECT_EQ((ld32(kObject + 952) & 0x8000) != 0, k.finished);
    EXPECT_EQ(ld8(kScreen + 584), k.finished ? 0u : 1u);
    EXPECT_EQ(ld32(kObject + 956), k.finished ? 20u : 0u);
    ASSERT_EQ(s12.count(), k.state12);
    if (k.state12 != 0) {
      EXPECT_EQ(s12.call(0).arg_f32(0), 0.0f);
    }
    // The finishing row changes the state, and the other rows expect to find 0.
    st32(kObject + 956, 0);
  }
}

TEST_F(WaveLeaderUpdateTest, LoadPointReadsTheEntry) {
  route(3);
  point(1, 5.0f, 0, 0, 7, 0x1);     // radii default, next clamped to the count
  point(2, 6.0f, 4, 9, -2, 0x2);    // next clamped to 0, final
  EXPECT_EQ(call_this(WaveLeaderObject_LoadPoint, kObject, 1u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kObject + 1296), 10.0f);
  EXPECT_EQ(ldf32(kObject + 1300), 20.0f);
  // The entry asked for 7, but the route has 3 points, so the index is cut to 3.
  EXPECT_EQ(ld32(kObject + 1308), 3u);
  EXPECT_EQ(floats_at(kObject + 740, 4), (std::vector<float>{5.0f, 2.0f, 3.0f, 0.0f}));
  // The point's flags are copied whole. Bit 0x1 marks a wave trigger and does not finish the
  // leader, unlike bit 0x2 on the next point.
  EXPECT_EQ(ld32(kObject + 1304), 1u);
  EXPECT_EQ(ld32(kObject + 952), 0u);
  call_this(WaveLeaderObject_LoadPoint, kObject, 2u);
  EXPECT_EQ(ldf32(kObject + 1296), 4.0f);
  EXPECT_EQ(ldf32(kObject + 1300), 9.0f);
  // The successor -2 is raised to 0.
  EXPECT_EQ(ld32(kObject + 1308), 0u);
  EXPECT_EQ(ld32(kObject + 952), 0x8000u);
}

TEST_F(WaveLeaderUpdateTest, LoadPointPastTheEndOrWithoutRouteFails) {
  route(3);
  // The next index, target and point flags are filled beforehand to show which of them a failed
  // load keeps.
  st32(kObject + 1308, 2);
  put_floats(kObject + 740, {1.0f, 1.0f, 1.0f, 1.0f});
  st32(kObject + 1304, 3);
  EXPECT_EQ(call_this(WaveLeaderObject_LoadPoint, kObject, 3u), 4);
  EXPECT_EQ(c.al(), 0);
  // 0xFF7FFFFF is the largest negative finite float, a radius that no distance can meet.
  EXPECT_EQ(ld32(kObject + 1296), 0xFF7FFFFFu);
  EXPECT_EQ(ld32(kObject + 1300), 0xFF7FFFFFu);
  EXPECT_EQ(ld32(kObject + 1304), 0u);
  EXPECT_EQ(ld32(kObject + 1308), 2u);
  EXPECT_EQ(ldf32(kObject + 740), 1.0f);
  // This ID does not resolve, so even index 0 fails.
  st32(kObject + 1280, 0x0B000000);
  call_this(WaveLeaderObject_LoadPoint, kObject, 0u);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(WaveLeaderUpdateTest, UpdateCountsMarksAndSpawnsWhileActive) {
  // The rows cover a count of 0x100, whose low byte is zero and so means cleared; an unmarked and
  // a marked group; a pending wave not yet released; and a released wave whose spawn succeeds or
  // fails. The failing row ends before the camera step and answers 0xFFFFFFFF.
  struct Case {
    uint8_t pending, released;
    uint32_t counted, marked, spawn;
    std::vector<std::string> log;
    uint8_t cleared;
    uint32_t eax;
  } cases[] = {
      {0, 0, 0x100, 0xFFFFFFFFu, 2, {"slot34", "CountLinked", "ApplyCameraAxes"}, 1, 2},
      {0, 0, 2, 0xFFFFFFFFu, 2, {"slot34", "CountLinked", "MarkNearest", "ApplyCameraAxes"}, 0, 2},
      {0, 0, 2, 4, 2, {"slot34", "CountLinked", "ApplyCameraAxes"}, 0, 2},
      {1, 0, 2, 4, 2, {"slot34", "ApplyCameraAxes"}, 0, 2},
      {1, 1, 2, 4, 2, {"slot34", "slot126", "ApplyCameraAxes"}, 0, 2},
      {1, 1, 2, 4, 0xFFFFFFFFu, {"slot34", "slot126"}, 0, 0xFFFFFFFFu},
  };
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 952, 0x4000);
    st32(kObject + 956, 13);  // a state with no action
    st8(kObject + 1336, 0);
    st8(kObject + 1337, k.pending);
    st8(kObject + 1338, k.released);
    st32(kObject + 1328, k.marked);
    slot_fake(34, "slot34").pops(4).returns_st0(0.5);
    fake(guest_addr::WaveLeaderObject_CountLinked, "CountLinked").returns(k.counted);
    fake(guest_addr::WaveLeaderObject_MarkNearestLinked, "MarkNearest");
    slot_fake(126, "slot126").returns(k.spawn);
    auto& camera = fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    uint32_t depth = c.g_fpu_top;
    EXPECT_EQ(call_this(WaveLeaderObject_Update, kObject), 0);
    EXPECT_EQ(c.g_fpu_top, depth);  // slot 34's value was dropped
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld8(kObject + 1336), k.cleared);
    // A successful spawn clears the pending and released bytes; a failed one leaves both set.
    if (k.released != 0) {
      EXPECT_EQ(ld8(kObject + 1337), k.spawn == 2 ? 0u : 1u);
      EXPECT_EQ(ld8(kObject + 1338), k.spawn == 2 ? 0u : 1u);
    }
    if (camera.count() != 0) {
      // The camera step gets the address of the parameter block inside the object, not a copy.
      EXPECT_EQ(camera.call(0).args[0], kObject + 1020);
    }
  }
  // Inactive: no bookkeeping at all.
  clear_calls();
  // The last row left pending and released set, so the absence of slot126 shows that the active
  // flag guards the spawn as well as the count.
  st32(kObject + 952, 0);
  call_this(WaveLeaderObject_Update, kObject);
  EXPECT_EQ((call_log()), (std::vector<std::string>{"slot34", "ApplyCameraAxes"}));
}

TEST_F(WaveLeaderUpdateTest, ActionsOfTheStates) {
  const float far = std::numeric_limits<float>::max();
  // States 10 and 21 lie just outside the table's 11 to 20, so even a matching event does nothing
  // there. State 12 reacts to event 0x16000004 but not to 0x16000005.
  struct Case {
    uint32_t state, event;
    std::vector<std::string> log;
    uint32_t eax;
  } cases[] = {
      {12, 0x16000004, {"slot34", "EnterState11", "ApplyCameraAxes"}, 2},
      {12, 0x16000005, {"slot34", "ApplyCameraAxes"}, 2},
      {11, 0x1600001A, {"slot34", "ApplyCameraAxes"}, 2},
      {11, 0x16000004, {"slot34", "EnterState11", "ApplyCameraAxes"}, 2},
      {19, 0x16000004, {"slot34", "Spawn", "RequestAnimation", "SetModelEntryValue", "Spawn", "ApplyCameraAxes"}, 2},
      {17, 0, {"slot34", "GetResourceData", "ApplyCameraAxes"}, 2},
      {21, 0x16000004, {"slot34", "ApplyCameraAxes"}, 2},
      {10, 0x16000004, {"slot34", "ApplyCameraAxes"}, 2},
  };
  for (const auto& k : cases) {
    clear_calls();
    hop_fakes();
    // Without the finished flag the hop end in state 19 starts another hop, which is why Spawn
    // appears twice: once before the move and once from StartHop.
    st32(kObject + 952, 0);
    st32(kObject + 956, k.state);
    st32(kObject + 588, k.event);
    st8(kObject + 1338, 0);
    slot_fake(34, "slot34").pops(4).returns_st0(0.5);
    auto& s11 = fake(guest_addr::BehaviourObject_EnterState11, "EnterState11").pops(8);
    // Null resource data means not ready, so state 17 asks and then goes no further towards
    // activation.
    fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData").pops(8).returns(0);
    fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    call_this(WaveLeaderObject_Update, kObject);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(call_log(), k.log) << k.state;
    if (s11.count() != 0) {
      EXPECT_EQ(s11.call(0).arg_f32(0), far);
      EXPECT_EQ(s11.call(0).args[1], 0u);
    }
    // The release event sets the released byte and is consumed. No spawn follows here, since the
    // bookkeeping comes earlier in Update and this leader is inactive.
    if (k.state == 11 && k.event == 0x1600001A) {
      EXPECT_EQ(ld8(kObject + 1338), 1u);
      EXPECT_EQ(ld32(kObject + 588), 0u);
    }
  }
}

TEST_F(WaveLeaderUpdateTest, AFinishedLeaderEndsAtItsLastHop) {
  hop_fakes();
  // The finished flag turns the same event that restarts the hop elsewhere into the end of the
  // leader.
  st32(kObject + 952, 0x8000);
  st32(kObject + 956, 19);
  st32(kObject + 588, 0x16000004);
  auto& note = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
  auto& camera = fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
  call_this(WaveLeaderObject_Update, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(note.call(0).args[0], kObject);
  // The listeners get the object and message 4 before Update answers 0xFFFFFFFF.
  EXPECT_EQ(note.call(0).args[1], 4u);
  EXPECT_EQ(note.call(0).args[2], 0u);
  // The finishing path returns early and leaves out the camera step.
  EXPECT_EQ(camera.count(), 0u);
}

TEST_F(WaveLeaderUpdateTest, WatchDrivesTheRoute) {
  // Comparisons with NaN are false, so neither radius is met and the cleared flag alone decides.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The radii are 4 for approach and 9 for trigger, both inclusive: 9.0 triggers and 9.5 does not.
  // A point acts as a trigger when its bit is set and next equals spawned + 1, as with 2 and 1.
  // With next 3 and spawned 1 the bit is ignored and the approach radius applies.
  struct Case {
    uint32_t point_flags, next, spawned;
    uint8_t cleared;
    double d;
    std::vector<std::string> log;
  } cases[] = {
      // A wave-trigger point: only the trigger radius counts.
      {0x1, 2, 1, 0, 9.0, {"Distance", "EnterState12"}},
      {0x1, 2, 1, 0, 9.5, {"Distance"}},
      {0x1, 2, 1, 1, 9.5, {"Distance"}},
      // Elsewhere: the approach radius loads the next point and hops.
      {0x1, 3, 1, 0, 4.0, {"Distance", "Lookup", "RequestAnimation", "SetModelEntryValue"}},
      {0x0, 1, 0, 0, 4.0, {"Distance", "Lookup", "RequestAnimation", "SetModelEntryValue"}},
      {0x0, 1, 0, 1, 4.5, {"Distance", "EnterState12"}},
      {0x0, 1, 0, 0, 4.5, {"Distance"}},
      {0x0, 1, 0, 1, nan, {"Distance", "EnterState12"}},
  };
  // Four points make the indexes 1 and 3 used by the approach rows valid, so the load succeeds and
  // a hop follows.
  route(4);
  point(1, 5.0f, 6, 6, 2, 0);
  point(2, 5.0f, 6, 6, 3, 0);
  point(3, 5.0f, 6, 6, 0, 0);
  for (const auto& k : cases) {
    clear_calls();
    hop_fakes();
    route(4);
    st32(kObject + 952, 0);
    st32(kObject + 956, 20);
    // Set again for each row, because a successful LoadPoint in an earlier row has overwritten the
    // radii, the point flags and the next index.
    stf32(kObject + 1296, 4.0f);
    stf32(kObject + 1300, 9.0f);
    st32(kObject + 1304, k.point_flags);
    st32(kObject + 1308, k.next);
    st32(kObject + 1312, k.spawned);
    // More waves than any row has spawned, so TriggerWave does not finish. With the flags at 0 it
    // goes through EnterState12, the call seen in the log.
    st32(kObject + 1316, 3);
    st8(kObject + 1336, k.cleared);
    slot_fake(34, "slot34").pops(4).returns_st0(0.5);
    auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Distance").returns_st0(k.d);
    fake(guest_addr::BehaviourObject_EnterState12, "EnterState12").pops(4);
    fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    call_this(WaveLeaderObject_Update, kObject);
    ASSERT_GE(call_log().size(), 2u) << "slot 34 first, the camera last";
    // The first and last entries, slot 34 and the camera step, are the same in each row and are
    // cut off before comparing.
    std::vector<std::string> log(call_log().begin() + 1, call_log().end() - 1);
    EXPECT_EQ(log, k.log) << k.point_flags << " " << k.d;
    // The distance is measured from the leader's present scene position, not from the target
    // point.
    EXPECT_EQ(dist.call(0).args[0], kScene + 200);
    EXPECT_EQ(dist.call(0).arg_f32(1), 0.0f);
  }
}

}  // namespace wave_leader_update_test
