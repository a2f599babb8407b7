/*
 * Runs the wave functions against guest memory laid out by hand, with the game functions they call
 * replaced by fakes that record arguments and choose results. The fixture clears a pool of members
 * and gives each a scene address; its helpers then build a wave asset and a factory that hands out
 * those members in call order. Each test sets raw offsets in the leader, calls one function or the
 * spawner several times, and reads back link slots, member flags and counters. The helpers must
 * run before the spawner, since it reaches the asset and the members through their fakes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace wave_spawning_test {

using namespace entity8_support;
constexpr uint32_t kWave = 0x790000;
constexpr uint32_t kEntries = 0x790100;
constexpr uint32_t kMembers = 0x7A0000;  // members, 0x800 apart
constexpr uint32_t kMemberScenes = 0x7B0000;

// The spacing of 0x800 leaves room for the flag word at +1220, the highest member offset used
// here. Member 2 lies at 0x7A1000.
uint32_t member(uint32_t i) { return kMembers + 0x800 * i; }

class WaveSpawningTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(guest_data::GameStateInGameScreen, kScreen);
    // Twelve members are two more than the link slots, so a test can overfill a wave or use a
    // member that the new wave does not create.
    for (uint32_t i = 0; i < 12; ++i) {
      guest_fill32(member(i), 0u, 0x800 / 4);
      // The word at +4 is the scene object, from which the nearest-member search takes the
      // position.
      st32(member(i) + 4, kMemberScenes + 0x100 * i);
    }
  }
  // Fills only the first wave ID and makes the lookup answer to that ID alone, so any other ID
  // acts as a missing asset.
  void wave(int32_t count) {
    st32(kObject + 1264, 0x0B000061);
    st32(kWave + 72, static_cast<uint32_t>(count));
    // The offset counts from its own field: 0x790100 - 0x79004C = 0xB4.
    st32(kWave + 76, kEntries - (kWave + 76));
    // X is the entry's index, which lets a recorded position tell which entry it came from. All
    // twelve entries are filled whatever the count says.
    for (int32_t i = 0; i < 12; ++i) put_floats(kEntries + 40 * i, {float(i), 2.0f, 3.0f, 0.25f});
    fake(guest_addr::LookupIdOrNone, "Lookup").does([](GuestContext& g, const FakeCall& f) {
      g.g_eax = f.args[0] == 0x0B000061 ? kWave : 0u;
    });
  }
  // The factory makes member i for the i-th call, except the calls listed as failing.
  FakeGuestFunction& factory(std::vector<int> failing = {}) {
    // The five stack arguments take 20 bytes. The position is read during the call because it
    // lives in a local of the spawner. Failed calls advance n too, so member i always belongs to
    // entry i.
    return fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does([this, failing, n = 0](GuestContext& g, const FakeCall& f) mutable {
      positions_.push_back(floats_at(f.args[2], 4));
      int i = n++;
      bool fail = std::find(failing.begin(), failing.end(), i) != failing.end();
      g.g_eax = fail ? 0u : member(static_cast<uint32_t>(i));
    });
  }
  std::vector<std::vector<float>> positions_;
};

// The three entries take three paths: the first is linked, the second gets no object, and the
// third is created but let go when linking fails.
TEST_F(WaveSpawningTest, SpawnsLinksAndLetsThePreviousWaveGo) {
  wave(3);
  // A wave of three never writes slot 5, so a zero there afterwards can only come from the
  // release.
  st32(kObject + 1224 + 4 * 5, member(11));  // a member of the previous wave
  st32(kObject + 1292, 0x410000F7);
  put_words(kObject + 1284, {0xA, 0xB});
  st32(kObject + 1332, 0x77);
  auto& make = factory({1});
  auto& area = fake(guest_addr::PointWanderer_AttachAreaRef, "AttachAreaRef").pops(8).returns(2);
  auto& link = fake(guest_addr::GameObject_CreateLinkedObject, "CreateLinked").pops(8).does([](GuestContext& g, const FakeCall& f) {
    g.g_eax = f.ecx == member(2) ? 0u : 1u;  // the third member cannot be linked
  });
  EXPECT_EQ(call_this(WaveLeaderObject_SpawnWave, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(member(11) + 1220), 0x200u);
  EXPECT_EQ(ld32(kObject + 1224 + 4 * 5), 0u);
  ASSERT_EQ(make.count(), 3u);
  EXPECT_EQ(make.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(make.call(0).args[0], 0x410000F7u);
  EXPECT_EQ(make.call(0).args[1], 0x42000001u);
  EXPECT_EQ(positions_[2], (std::vector<float>{2.0f, 2.0f, 3.0f, 0.0f}));
  // Two calls for three entries, as the entry without an object is skipped before this step.
  ASSERT_EQ(area.count(), 2u);
  EXPECT_EQ(area.call(0).ecx, member(0));
  EXPECT_EQ(area.call(0).args[0], 0xAu);
  EXPECT_EQ(area.call(0).args[1], 0xBu);
  EXPECT_EQ(link.call(0).args[0], 0x77u);
  EXPECT_EQ(link.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObject + 1224), member(0));
  EXPECT_EQ(ld32(member(0) + 1220), 0x80u);
  EXPECT_EQ(ld32(kObject + 1228), 0u);  // the factory made nothing
  EXPECT_EQ(ld32(kObject + 1232), 0u);
  EXPECT_EQ(ld32(member(2) + 1220), 0x200u);
  EXPECT_EQ(ld32(kObject + 1312), 1u);
}

// The area step fails after the object was made, so the member must carry the let-go flag, and
// linking must not be tried.
TEST_F(WaveSpawningTest, AFailedAreaReferenceLetsTheMemberGo) {
  wave(1);
  st32(kObject + 1292, 0x41000101);
  factory();
  fake(guest_addr::PointWanderer_AttachAreaRef, "AttachAreaRef").pops(8).returns(0xFFFFFFFFu);
  auto& link = fake(guest_addr::GameObject_CreateLinkedObject, "CreateLinked").pops(8).returns(1);
  call_this(WaveLeaderObject_SpawnWave, kObject);
  EXPECT_EQ(ld32(member(0) + 1220), 0x200u);
  EXPECT_EQ(link.count(), 0u);
  EXPECT_EQ(ld32(kObject + 1224), 0u);
}

TEST_F(WaveSpawningTest, KindFourMembersGetTheSpawnRecord) {
  wave(1);
  st32(kObject + 1292, 0x410000FF);
  // These factors are exact in binary, so the record can be compared for equality.
  stf32(guest_data::FloatTwoPi, 0.5f);
  stf32(guest_data::Float_2F619C, 0.25f);
  stf32(guest_data::Float_31C75C, 10.0f);
  st16(kEntries + 20, 8);
  st16(kEntries + 22, 6);
  st32(kEntries + 28, 0x1234);
  factory();
  std::vector<float> record;
  uint32_t flags = 0;
  auto& place = fake(guest_addr::TwinPointBehaviourObject_Place, "Place").pops(4).does([&](GuestContext&, const FakeCall& f) {
    // The record is a local of the spawner too, so its contents are copied while the call runs.
    record = floats_at(f.args[0], 3);
    flags = ld32(f.args[0] + 12);
  });
  auto& area = fake(guest_addr::PointWanderer_AttachAreaRef, "AttachAreaRef").pops(8);
  fake(guest_addr::GameObject_CreateLinkedObject, "CreateLinked").pops(8).returns(1);
  call_this(WaveLeaderObject_SpawnWave, kObject);
  EXPECT_EQ(place.call(0).ecx, member(0));
  EXPECT_EQ(record, (std::vector<float>{9.0f, 0.25f, 6.0f}));  // 10 - 8 x 0.5 x 0.25
  EXPECT_EQ(flags, 0x1234u);
  EXPECT_EQ(area.count(), 0u);
  EXPECT_EQ(ld32(member(0) + 1220), 0x80u);
}

TEST_F(WaveSpawningTest, AtMostTenMembersAndEmptyWavesStillCount) {
  wave(12);
  st32(kObject + 1292, 0x41000101);
  auto& make = factory();
  fake(guest_addr::PointWanderer_AttachAreaRef, "AttachAreaRef").pops(8).returns(2);
  fake(guest_addr::GameObject_CreateLinkedObject, "CreateLinked").pops(8).returns(1);
  call_this(WaveLeaderObject_SpawnWave, kObject);
  EXPECT_EQ(make.count(), 10u);
  // Offset 1260 is 1224 + 4 x 9, the last link slot.
  EXPECT_EQ(ld32(kObject + 1260), member(9));
  // Back to wave 0, the only one with an asset; without this the second call would fail at the
  // lookup.
  st32(kObject + 1312, 0);
  st32(kWave + 72, 0);
  call_this(WaveLeaderObject_SpawnWave, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(make.count(), 10u);
  EXPECT_EQ(ld32(kObject + 1312), 1u);
}

TEST_F(WaveSpawningTest, NoWaveLeftOrNoAssetFails) {
  wave(1);
  st32(kObject + 1224, member(3));
  // Four is one past the last wave slot, so the call fails before any lookup.
  st32(kObject + 1312, 4);
  EXPECT_EQ(call_this(WaveLeaderObject_SpawnWave, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(member(3) + 1220), 0x200u);  // let go all the same
  st32(kObject + 1312, 0);
  // Now the slot is in range but the lookup gives 0, and the counter must stay at 0.
  st32(kObject + 1264, 0x0B000000);
  call_this(WaveLeaderObject_SpawnWave, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 1312), 0u);
}

TEST_F(WaveSpawningTest, CountUnlinksDoneMembersAndDrivesTheCounter) {
  st32(kObject + 1224, member(0));
  st32(kObject + 1224 + 4 * 3, member(3));
  st32(kObject + 1224 + 4 * 7, member(7));
  // Only state 16 means done; the members in states 11 and 2 remain linked and give the count of
  // 2.
  st32(member(3) + 956, 16);
  st32(member(0) + 956, 11);
  st32(member(7) + 956, 2);
  // The mark names the very slot that is about to be emptied, so it must turn into -1.
  st32(kObject + 1328, 3);
  st16(kObject + 1320, 20);
  st16(kObject + 1322, 4);
  st32(kObject + 1324, 2);
  EXPECT_EQ(call_this(WaveLeaderObject_CountLinked, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 1224 + 4 * 3), 0u);
  EXPECT_EQ(ld32(kObject + 1328), 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kObject + 1322), 5u);
  EXPECT_EQ(ld8(kScreen + 584), 1u);
  EXPECT_EQ(ld32(kScreen + 608), 2u);
  EXPECT_EQ(ld32(kScreen + 604), 20u);
  EXPECT_EQ(ld32(kScreen + 600), 5u);
  // The kind is written only while the screen's is 0; the counts every time.
  st32(kScreen + 608, 9);
  st8(kScreen + 584, 0);
  call_this(WaveLeaderObject_CountLinked, kObject);
  EXPECT_EQ(ld32(kScreen + 608), 9u);
  EXPECT_EQ(ld8(kScreen + 584), 0u);
  EXPECT_EQ(ld16(kObject + 1322), 5u);  // counted once
}

TEST_F(WaveSpawningTest, MarksTheNearestCandidate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases cover a tie at 3.0, which the lower slot wins, NaN distances around valid ones, and
  // NaN alone, where nothing is marked.
  struct Case {
    std::vector<double> d;  // per slot 0..3; all in state 11
    int best;
  } cases[] = {{{5.0, 3.0, 3.0, 4.0}, 1}, {{nan, 7.0, 2.0, nan}, 2}, {{nan, nan, nan, nan}, -1}};
  for (const auto& k : cases) {
    guest_fill32(kObject + 1224, 0u, 10);
    for (uint32_t i = 0; i < 4; ++i) {
      st32(kObject + 1224 + 4 * i, member(i));
      st32(member(i) + 956, 11);
      st32(member(i) + 1220, 0);
    }
    // The fifth member is linked but in another state, so the distance is asked for only four
    // times.
    st32(member(4) + 956, 12);  // not a candidate
    st32(kObject + 1224 + 16, member(4));
    st32(kObject + 1328, 0xFFFFFFFFu);
    auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "DistanceSq").does([&](GuestContext& g, const FakeCall& f) {
      // Turns the position address back into the member number: the scene at 0x7B0200 plus 200
      // gives 2.
      uint32_t i = (f.args[0] - 200 - kMemberScenes) / 0x100;
      g.fpush(k.d[i]);
    });
    call_this(WaveLeaderObject_MarkNearestLinked, kObject);
    EXPECT_EQ(dist.count(), 4u);
    EXPECT_EQ(dist.call(0).arg_f32(1), 0.0f);
    EXPECT_EQ(lds32(kObject + 1328), k.best);
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(ld32(member(i) + 1220), static_cast<int>(i) == k.best ? 0x100u : 0u);
  }
}

TEST_F(WaveSpawningTest, ReleaseLetsEveryLinkedMemberGo) {
  st32(kObject + 1224, member(0));
  // Slots 0 and 9 are the two ends of the array, so a loop that stops short would show.
  st32(kObject + 1224 + 36, member(9));
  // A flag already set must survive the release: 0x80 becomes 0x280.
  st32(member(9) + 1220, 0x80);
  EXPECT_EQ(call_this(WaveLeaderObject_ReleaseLinked, kObject), 0);
  EXPECT_EQ(ld32(member(0) + 1220), 0x200u);
  EXPECT_EQ(ld32(member(9) + 1220), 0x280u);
  EXPECT_EQ(ld32(kObject + 1224), 0u);
  EXPECT_EQ(ld32(kObject + 1260), 0u);
}

}  // namespace wave_spawning_test
