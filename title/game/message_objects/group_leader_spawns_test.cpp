/*
 * Checks how the leader chooses among its members, takes hits, starts a round, turns, spawns and
 * asks for resources. Each routine runs on fabricated guest memory with its callees faked, and the
 * tests read results from leader fields, from recorded call arguments or from inside a fake while
 * the call is still running. Constants that the routines load from memory are written first, often
 * with round numbers that make the result easy to work out. Several tests repeat a case under two
 * x87 control words, 0x037F and 0x007F, because the expected bits depend on where a value is
 * rounded. Of the two, 0x007F selects 24-bit precision.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace group_leader_spawns_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kHud = 0x533000;
constexpr uint32_t kMemberVtable = 0x534000;

// Holds a leader with serial id 0x1234, an active character with its own scene object, and a HUD
// object that receives the health. Tests place things by writing a scene object's position at 200
// and its yaw at 220.
class GroupLeaderSpawnsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x1234);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharacterScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    st32(guest_data::GameStateInGameScreen, kHud);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::NormaliseMinLength, {0.001f});
    put_floats(guest_data::GameClock, {6.0f});
    // The fake does real arithmetic, since the directions under test depend on it. It multiplies a
    // row vector by the matrix, with the arguments in the order output, input, matrix. The input
    // must not overlap the output, which is written while the sum for the next component is still
    // to come.
    fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t j = 0; j < 4; ++j) {
        float s = 0;
        for (uint32_t i = 0; i < 4; ++i) s += ldf32(k.args[1] + 4 * i) * ldf32(k.args[2] + 16 * i + 4 * j);
        stf32(k.args[0] + 4 * j, s);
      }
    });
  }
  // Members on the chain: the leader's node, then members at the given ground positions.
  void chain(std::initializer_list<std::pair<float, uint32_t>> members) {
    // Members answer with the mover class through virtual slot 0, while the leader's own
    // descriptor is 0. That keeps the leader's node, which stands on the same chain, out of the
    // count.
    st32(kMemberVtable, 0x600000);
    fake(0x600000, "Descriptor").returns(guest_data::ReactiveMoverObject_TypeDescriptor);
    put_object(kSelf, kVtable);
    st32(kVtable, 0x601000);
    fake(0x601000, "SelfDescriptor").returns(0);
    uint32_t prev = kSelf + 884;
    // A node is three words: previous, next and the object that owns it.
    put_words(prev, {0, 0, kSelf});
    uint32_t i = 0;
    for (auto [x, state] : members) {
      // The index is raised here, before the id is written, so the ids start at 0x101 and follow
      // the order of the list.
      uint32_t m = 0x540000 + 0x2000 * i++;
      put_object(m, kMemberVtable);
      st32(m + 4, m + 0x1000);
      put_floats(m + 0x1000 + 200, {x, 0.0f, 0.0f, 0.0f});
      st32(m + 8, 0x100 + i);
      st32(m + 1124, state);
      put_words(m + 884, {prev, 0, m});
      // The new node already points back; this completes the link forwards from the one before it.
      st32(prev + 4, m + 884);
      prev = m + 884;
    }
    fake(guest_addr::ListNode_First, "First").pops(4).returns(kSelf + 884);
  }
};

// Four members carry the ids 0x101 to 0x104. Mode 1 takes the nearest and mode 2 the farthest, but
// the member at 0.5 is in state 1 and is passed over, so the nearest is 0x102 at distance 1. The
// farthest is 0x103 at 9.
TEST_F(GroupLeaderSpawnsTest, MembersAreCountedAndChosen) {
  chain({{5.0f, 2}, {1.0f, 3}, {9.0f, 2}, {0.5f, 1}});
  put_floats(kCharacterScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(GroupLeaderObject_CountMembers, kSelf), 0);
  EXPECT_EQ(c.g_eax, 4u);
  // No object is found for the old target id, so a new choice has to be made.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::Random_Int, "Random").returns(2);  // (2 >> 1) mod 4 = 1: the second candidate on
  constexpr uint32_t kRecord = 0x570000;
  struct Case { uint32_t mode; uint32_t want; };
  for (const Case& k : {Case{1, 0x102}, Case{2, 0x103}, Case{0, 0x103}}) {
    st32(kRecord, k.mode);
    // The target is reset before each mode, so an earlier choice cannot pass for a new one.
    st32(kSelf + 1380, 0xFFFFFFFF);
    EXPECT_EQ(call_this(GroupLeaderObject_ChooseTarget, kSelf, kRecord), 4);
    EXPECT_EQ(ld32(kSelf + 1380), k.want) << k.mode;
  }
  // A target that still exists stands.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x540000);
  st32(kSelf + 1380, 0x77);
  EXPECT_EQ(call_this(GroupLeaderObject_ChooseTarget, kSelf, kRecord), 4);
  EXPECT_EQ(ld32(kSelf + 1380), 0x77u);
  // Destroying asks every member to go.
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  EXPECT_EQ(call_this(GroupLeaderObject_DestroyMembers, kSelf), 0);
  // Destroying does not look at the state: the member in state 1, which was no candidate, is asked
  // as well.
  EXPECT_EQ(destroy.count(), 4u);
}

TEST_F(GroupLeaderSpawnsTest, NearestMemberComparesTheKeptDistance) {
  // The first member lies 2 away (4 squared, stored as the nearest); the second at dx = 2 - 2^-22,
  // dz = 2^-10 - 2^-34, whose squared distance is 4 - 2^-44 with 53-bit steps (nearer) and rounds
  // to 4 with 24-bit steps (not nearer). Exact fractions, each step rounded.
  chain({{2.0f, 2}, {0x1.fffffcp+0f, 2}});
  // chain() sets only x, so the second member's position is written again here to give it a z.
  put_floats(0x542000 + 0x1000 + 200, {0x1.fffffcp+0f, 0.0f, 0x1.fffffep-11f, 0.0f});
  put_floats(kCharacterScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::Random_Int, "Random").returns(0);
  constexpr uint32_t kRecord = 0x570000;
  st32(kRecord, 1);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x102}, {0x007F, 0x101}}) {
    c.g_fpu_cw = cw;
    // Without this reset the second control word could pass on the result of the first.
    st32(kSelf + 1380, 0xFFFFFFFF);
    EXPECT_EQ(call_this(GroupLeaderObject_ChooseTarget, kSelf, kRecord), 4);
    EXPECT_EQ(ld32(kSelf + 1380), want) << std::hex << cw;
  }
}

// A hit costs 0.25 of the health, shows the new value on the HUD and closes the leader. The third
// hit of a phase also moves the phase on and clears the hit count.
TEST_F(GroupLeaderSpawnsTest, HitsLowerTheHealthAndMoveThePhase) {
  put_floats(guest_data::Float_31748C, {0.25f});
  put_words(kSelf + 1384, {1, 1});
  // Phase 0 with two hits already taken, so the next hit is the third.
  put_words(kSelf + 1028, {0, 2});
  stf32(kSelf + 1036, 1.0f);
  st8(kSelf + 1325, 1);
  EXPECT_EQ(call_this(GroupLeaderObject_OnNotify, kSelf, 2u, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1388), 22u);
  EXPECT_EQ(ld8(kSelf + 1325), 0u);
  EXPECT_EQ(ld8(kSelf + 1324), 1u);
  EXPECT_EQ(ldf32(kSelf + 1036), 0.75f);
  EXPECT_EQ(ldf32(kHud + 588), 0.75f);
  EXPECT_EQ(ld32(kSelf + 1028), 1u);  // the third hit of phase 0
  EXPECT_EQ(ld32(kSelf + 1032), 0u);
  // Closed to hits: nothing.
  EXPECT_EQ(call_this(GroupLeaderObject_TakeHit, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1036), 0.75f);
  // Phase 2's third hit: the sound, state 28, the linked object released.
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  put_words(kSelf + 1384, {1, 1});
  put_words(kSelf + 1028, {2, 2});
  // The leader is opened again by hand, or the hit would be ignored as above.
  st8(kSelf + 1325, 1);
  st32(kSelf + 1296, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_TakeHit, kSelf), 0);
  EXPECT_EQ(sound.call(0).args[0], 0x1B000017u);
  // The last phase asks for 28 where the earlier hit asked for 22.
  EXPECT_EQ(ld32(kSelf + 1388), 28u);
  EXPECT_EQ(ld32(kSelf + 1028), 3u);
  // Messages 3 and 4.
  EXPECT_EQ(call_this(GroupLeaderObject_OnNotify, kSelf, 3u, 0u), 8);
  EXPECT_EQ(ld8(kSelf + 1327), 0u);
  EXPECT_EQ(ld8(kSelf + 1328), 1u);
  EXPECT_EQ(call_this(GroupLeaderObject_OnNotify, kSelf, 4u, 0u), 8);
  EXPECT_EQ(ld8(kSelf + 1327), 1u);
}

// The id at offset 12 of a message decides what happens: one id creates and binds an object,
// another sets a flag, and an unhandled one is kept at 588. The base handler's result 0x44 comes
// back in EAX.
TEST_F(GroupLeaderSpawnsTest, MessagesSpawnTheLinkedObjectOnce) {
  auto& base = fake(guest_addr::EventObjectBase_OnMessage, "Base").pops(8).returns(0x44);
  // No linked object exists yet, which is the condition for creating one.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x560000);
  st32(0x560000 + 8, 0x99);
  fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  constexpr uint32_t kMessage = 0x570000;
  st32(kMessage + 12, 0x1600004B);
  EXPECT_EQ(call_this(GroupLeaderObject_OnMessage, kSelf, kMessage, 5u), 8);
  EXPECT_EQ(c.g_eax, 0x44u);
  EXPECT_EQ(create.call(0).args[1], 0x0400007Au);
  // The leader keeps the new object's id, read from its offset 8, and not its address.
  EXPECT_EQ(ld32(kSelf + 1296), 0x99u);
  // The handled id is not kept here, unlike 0x16000099 at the end of the test.
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(base.call(0).args[1], 5u);
  st32(kMessage + 12, 0x1600002F);
  EXPECT_EQ(call_this(GroupLeaderObject_OnMessage, kSelf, kMessage, 0u), 8);
  EXPECT_EQ(ld8(kSelf + 1322), 1u);
  st32(kMessage + 12, 0x16000099);
  EXPECT_EQ(call_this(GroupLeaderObject_OnMessage, kSelf, kMessage, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000099u);
}

// In phase 1 with a step of 0.25 the round starts at 1 - 0.25 * 1 = 0.75. The position comes from
// the looked-up asset: three floats are read and the fourth component becomes 0.
TEST_F(GroupLeaderSpawnsTest, RoundStartSetsTheHealthOfThePhaseAndPlacesTheObject) {
  put_floats(guest_data::PortalFadeScale, {0.25f});
  // With no resource set found, the round start must still finish.
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  fake(guest_addr::ListenerRegistry_NotifyKey, "Key").pops(16);
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  constexpr uint32_t kAsset = 0x580000;
  fake(guest_addr::LookupIdOrNone, "Lookup").returns(kAsset);
  st32(kAsset + 76, 4);
  put_floats(kAsset + 80 + 40, {7.0f, 8.0f, 9.0f});
  put_words(kSelf + 1028, {1});
  st32(kSelf + 1048, 3);
  EXPECT_EQ(call_this(GroupLeaderObject_StartRound, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1048), 3u);
  EXPECT_EQ(ldf32(kSelf + 1036), 0.75f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
}

// The round's health 1 - step x phase with the product rounded to a float before the
// difference: step 0.121 at phase 3 gives 0x3F23126E at both control words (0x3F23126F at 0x037F
// with the product kept). Worked out with exact fractions.
TEST_F(GroupLeaderSpawnsTest, RoundStartHealthRoundsTheProduct) {
  // At phase 3 the product is 0.363 and the health about 0.637; only the last bit tells the two
  // ways of rounding apart.
  put_floats(guest_data::PortalFadeScale, {0.121f});
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  fake(guest_addr::ListenerRegistry_NotifyKey, "Key").pops(16);
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  fake(guest_addr::RegisteredObject_GetResourceData, "Resource").pops(8);
  put_words(kSelf + 1028, {3});
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    // Cleared so that the second control word has to write the value again.
    st32(kSelf + 1036, 0);
    EXPECT_EQ(call_this(GroupLeaderObject_StartRound, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1036), 0x3F23126Eu) << std::hex << cw;
    // The HUD must get the same bits as the leader's own field.
    EXPECT_EQ(ld32(kHud + 588), 0x3F23126Eu) << std::hex << cw;
  }
}

// Inputs beyond the range count as its ends: 1.5 gives 0, as 1 does, and -2 gives pi, as -1 would.
// The range limits come from guest memory, so both constants have to be set.
TEST_F(GroupLeaderSpawnsTest, ClampedArcCosine) {
  put_floats(guest_data::FloatMinusOne, {-1.0f});
  struct Case { float x; double want; };
  for (const Case& k : {Case{1.5f, 0.0}, Case{-2.0f, std::numbers::pi}, Case{1.0f, 0.0}, Case{0.0f, std::numbers::pi / 2}}) {
    // A result of 0 means that the routine leaves its argument on the stack for the caller to
    // remove.
    EXPECT_EQ(call_std(PiecewiseFloatCurve, k.x), 0);
    // The angle is returned on the x87 stack, and popping it also keeps the stack level for the
    // next case.
    EXPECT_NEAR(c.fpop(), k.want, 1e-12) << k.x;
  }
}

// With yaw 0, the four points lie ahead, behind and to either side, and the animation and weight
// follow from the dot and the sign of the side.
TEST_F(GroupLeaderSpawnsTest, TurnTowardsPicksTheAnimationBySide) {
  put_floats(guest_data::Float_315094, {0.99f});
  put_floats(guest_data::Float_31749C, {2.0f});
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  put_floats(guest_data::FloatMinusOne, {-1.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kScene + 220, 0.0f);  // facing (0, 0, -1)
  constexpr uint32_t kPoint = 0x590000;
  // The point is 5 units up, yet it counts as straight ahead because the height is left out.
  put_floats(kPoint, {0.0f, 5.0f, -10.0f, 0.0f});
  EXPECT_EQ(call_this(GroupLeaderObject_TurnTowardsTarget, kSelf, kPoint), 4);
  EXPECT_EQ(anim.calls().back().args[0], 0x0900018Bu);
  EXPECT_EQ(ldf32(kSelf + 1316), 1.0f);
  // The dot is -1 here, so the arc cosine is pi and the factor 2 gives the weight. The side is 0,
  // which is not above zero and selects the second turning animation.
  put_floats(kPoint, {0.0f, 0.0f, 10.0f, 0.0f});  // behind: weight 2 pi
  EXPECT_EQ(call_this(GroupLeaderObject_TurnTowardsTarget, kSelf, kPoint), 4);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1316), 2.0f * static_cast<float>(std::numbers::pi));
  EXPECT_EQ(anim.calls().back().args[0], 0x090001CCu);
  put_floats(kPoint, {10.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(GroupLeaderObject_TurnTowardsTarget, kSelf, kPoint), 4);
  uint32_t right = anim.calls().back().args[0];
  put_floats(kPoint, {-10.0f, 0.0f, 0.0f, 0.0f});
  // The mirrored point changes the sign of the side, so the other turning animation must be asked
  // for.
  EXPECT_EQ(call_this(GroupLeaderObject_TurnTowardsTarget, kSelf, kPoint), 4);
  EXPECT_NE(anim.calls().back().args[0], right);
}

// The difference to the point and the direction made from it stay on the x87 stack into the dot,
// which is rounded once for the arc cosine. Worked out with exact fractions, each step rounded to
// the precision of the control word; rounding the difference and the direction to floats gives
// 0x400E3FE6 at 0x037F.
TEST_F(GroupLeaderSpawnsTest, TurnWeightKeepsTheDifferenceOnTheStack) {
  put_floats(guest_data::Float_315094, {0.99f});
  // A factor of 1 makes the stored weight the angle itself, so its bits can be compared directly.
  put_floats(guest_data::Float_31749C, {1.0f});
  put_floats(guest_data::FloatMinusOne, {-1.0f});
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  constexpr uint32_t kPoint = 0x590000;
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {-4.87f, 0.0f, 3.37f, 0.0f});
    stf32(kScene + 220, -2.61f);
    put_floats(kPoint, {-2.41f, 1.0f, -2.66f, 0.0f});
    EXPECT_EQ(call_this(GroupLeaderObject_TurnTowardsTarget, kSelf, kPoint), 4);
    EXPECT_EQ(ld32(kSelf + 1316), 0x400E3FE7u) << std::hex << cw;
    EXPECT_EQ(anim.calls().back().args[0], 0x090001CCu) << std::hex << cw;
  }
}

// The count is five less the phase, so phases 0, 2, 4 and 5 make 5, 3, 1 and 0 objects. The value
// 6 used for a full turn affects only the angles, which are not checked here.
TEST_F(GroupLeaderSpawnsTest, RingShrinksWithThePhase) {
  put_floats(guest_data::FloatTwoPi, {6.0f});
  put_floats(guest_data::FloatTen, {10.0f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 0.0f});
  std::vector<float> ys;
  auto& make = fake(guest_addr::ObjectFactory_Create, "Make").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    ys.push_back(ldf32(k.args[2] + 4));
    // Each creation returns the same address, so one byte at 1108 shows whether the flag was set
    // for any object of the ring.
    g.g_eax = 0x5A0000;
  });
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  struct Case { uint32_t phase; size_t count; };
  for (const Case& k : {Case{0, 5}, Case{2, 3}, Case{4, 1}, Case{5, 0}}) {
    make.clear();
    st32(kSelf + 1028, k.phase);
    // The byte is cleared before each case, or the 1 from phase 2 would remain for phase 4.
    st8(0x5A0000 + 1108, 0);
    EXPECT_EQ(call_this(GroupLeaderObject_SpawnRing, kSelf), 0);
    EXPECT_EQ(make.count(), k.count);
    EXPECT_EQ(ld8(0x5A0000 + 1108), k.phase == 2 ? 1u : 0u);
  }
  // The leader stands at height 2 and the ring one unit above it.
  EXPECT_EQ(ys[0], 3.0f);
  EXPECT_EQ(make.count(), 0u);
  EXPECT_EQ(link.calls().back().args[0], 0x5A0000u + 884);
}

TEST_F(GroupLeaderSpawnsTest, AimedObjectsFanRoundTheFacing) {
  put_floats(guest_data::Float_317F48, {0.5f});
  // The missing attachment does not stop the spawn; the objects are made from the initial
  // position.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  std::vector<float> dx;
  fake(guest_addr::ObjectFactory_Create, "Make").pops(20).returns(0x5B0000);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16).does([&](GuestContext&, const FakeCall&) {
    // The direction is read inside this fake because the three objects share one address and each
    // overwrites the one before. The routine stores the direction before it sets the target point,
    // so the value is already there.
    dx.push_back(ldf32(0x5B0000 + 1032));
  });
  stf32(kScene + 220, 0.0f);
  stf32(kScene + 204, 4.0f);
  constexpr uint32_t kPoint = 0x590000;
  put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(GroupLeaderObject_SpawnAimedObject, kSelf, kPoint, 3u), 8);
  ASSERT_EQ(dx.size(), 3u);
  // The first object is turned by yaw - delta = -0.5. The x component is minus the sine, halved,
  // which is about 0.24.
  EXPECT_FLOAT_EQ(dx[0], -0.5f * static_cast<float>(std::sin(-0.5)));
  EXPECT_EQ(dx[1], -0.0f);
  // The fourth component of the point is passed on as well.
  EXPECT_EQ(target.call(0).arg_f32(3), 4.0f);
  EXPECT_EQ(ldf32(0x5B0000 + 1020), 0.5f);
  EXPECT_EQ(ldf32(0x5B0000 + 1024), 2.0f);
  EXPECT_EQ(ld32(0x5B0000 + 1048), 0x1234u);
  EXPECT_EQ(ldf32(0x5B0000 + 1052), 4.0f);
  dx.clear();
  EXPECT_EQ(call_this(GroupLeaderObject_SpawnAimedObject, kSelf, kPoint, 4u), 8);
  // A count of 4 has no fan, so each object keeps the direction (0, 0, -1, 0) and its x is 0.
  EXPECT_EQ(dx, std::vector<float>(4, 0.0f));
}

// The fanned angles yaw -/+ delta go to the sine and cosine unrounded: with yaw -0.07 and delta
// 0.33 the directions' x and z halves below, worked out from the double sine and cosine of the
// angle rounded to the precision of the control word (the angles rounded to floats give
// x 0x3E4761D7 and 0xBE03A011 instead).
TEST_F(GroupLeaderSpawnsTest, AimedFanTakesTheAngleFromTheStack) {
  // The three words follow the angles -0.40, -0.07 and 0.26. The middle angle is the yaw itself
  // with no arithmetic done on it, so its words agree in both rows.
  const struct {
    uint16_t cw;
    uint32_t x[3];
    uint32_t z[3];
  } cases[] = {{0x037F, {0x3E4761D8u, 0x3D0F3E32u, 0xBE03A010u}, {0xBEEBCAA7u, 0xBEFF5F81u, 0xBEF76555u}},
               {0x007F, {0x3E4761D7u, 0x3D0F3E32u, 0xBE03A011u}, {0xBEEBCAA7u, 0xBEFF5F81u, 0xBEF76555u}}};
  put_floats(guest_data::Float_317F48, {0.33f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  fake(guest_addr::ObjectFactory_Create, "Make").pops(20).returns(0x5B0000);
  std::vector<uint32_t> xs, zs;
  fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16).does([&](GuestContext&, const FakeCall&) {
    xs.push_back(ld32(0x5B0000 + 1032));
    zs.push_back(ld32(0x5B0000 + 1040));
  });
  stf32(kScene + 220, -0.07f);
  constexpr uint32_t kPoint = 0x590000;
  put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    xs.clear();
    zs.clear();
    EXPECT_EQ(call_this(GroupLeaderObject_SpawnAimedObject, kSelf, kPoint, 3u), 8);
    EXPECT_EQ(xs, (std::vector<uint32_t>(k.x, k.x + 3))) << std::hex << k.cw;
    EXPECT_EQ(zs, (std::vector<uint32_t>(k.z, k.z + 3))) << std::hex << k.cw;
  }
}

// The leader stands at (0, 2, 0) and the character at (4, 9, 3). With an offset of 1 the first
// point is (4, 3, 3): ground position from the character, height from the leader.
TEST_F(GroupLeaderSpawnsTest, FormationAndMembers) {
  put_floats(guest_data::SpawnHeightOffset, {1.0f});
  stf64(guest_data::Double_317988, 0.0);
  put_floats(kScene + 200, {0.0f, 2.0f, 0.0f, 0.0f});
  put_floats(kCharacterScene + 200, {4.0f, 9.0f, 3.0f, 0.0f});
  std::vector<float> xs;
  std::vector<uint32_t> record;
  fake(guest_addr::ObjectFactory_Create, "Make").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    xs.push_back(ldf32(k.args[2]));
    EXPECT_EQ(ldf32(k.args[2] + 4), 3.0f);
    record.clear();
    // The record lies in the caller's guest locals, so it has to be read during the call.
    for (uint32_t i = 0; i < 5; ++i) record.push_back(ld32(k.args[4] + 4 * i));
    // Returning 0 means that no member was made, so there is nothing to link and the list routine
    // needs no fake.
    g.g_eax = 0;
  });
  EXPECT_EQ(call_this(GroupLeaderObject_SpawnMemberFormation, kSelf), 0);
  EXPECT_EQ(xs, (std::vector<float>{4.0f, 4.0f, 4.0f}));  // angle 0: all three at P1
  EXPECT_EQ(record, (std::vector<uint32_t>{0x010000E5, 0x020000F6, 0x010000E5, 0x04000108, 0x1AF005F9}));
}

// The resource routines are tried without a set and then with one of the right class. Without it
// the count must be 0.
TEST_F(GroupLeaderSpawnsTest, ResourceRequestsAndTheGate) {
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(GroupLeaderObject_CountLoadedResources, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The set needs a vtable whose slot 0 returns the zone control descriptor, or the class check
  // would reject it.
  put_object(0x5C0000, 0x5C1000);
  st32(0x5C1000, 0x602000);
  fake(0x602000, "Descriptor").returns(guest_data::ZoneControlSmallObject_TypeDescriptor);
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0x5C0000);
  auto& count = fake(guest_addr::SmallObject_CountActiveNodes, "Count").pops(8).returns(3);
  auto& load = fake(guest_addr::SmallObject_LoadMatchingNodes, "Load").pops(12);
  auto& phase = fake(guest_addr::IgnoreArgument, "Phase").pops(4);
  EXPECT_EQ(call_this(GroupLeaderObject_CountLoadedResources, kSelf), 0);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(count.call(0).args[0], 0x41000082u);
  EXPECT_EQ(call_this(GroupLeaderObject_LoadResources, kSelf, 2u), 4);
  EXPECT_EQ((std::vector<uint32_t>(load.call(0).args, load.call(0).args + 3)), (std::vector<uint32_t>{0x41000082, 0x42000001, 2}));
  st32(kSelf + 1028, 2);
  EXPECT_EQ(call_this(GroupLeaderObject_PassPhaseToResourceSet, kSelf), 0);
  EXPECT_EQ(phase.call(0).args[0], 2u);
  EXPECT_EQ(phase.call(0).ecx, 0x5C0000u) << "the phase goes to the resource set";
  struct Case { uint32_t state, hits; uint8_t open; uint32_t want; };
  // States 26 and 36 give 1 although a hit was taken and the leader is open. The other three show
  // that no hits and closed are both required: 25 fails on the hit, 35 on being open, and 29 meets
  // both.
  for (const Case& k : {Case{26, 1, 1, 1}, Case{36, 1, 1, 1}, Case{25, 1, 0, 0}, Case{29, 0, 0, 1}, Case{35, 0, 1, 0}}) {
    st32(kSelf + 1384, k.state);
    st32(kSelf + 1032, k.hits);
    st8(kSelf + 1325, k.open);
    EXPECT_EQ(call_this(GroupLeaderObject_TestModeGate, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.state;
  }
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  EXPECT_EQ(call_this(GroupLeaderObject_RequestAnimation1F2, kSelf), 0);
  EXPECT_EQ(anim.call(0).args[0], 0x090001F2u);
}

}  // namespace group_leader_spawns_test
