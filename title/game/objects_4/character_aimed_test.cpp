/*
 * Checks the four character-aimed routines against guest memory whose callees are fakes. The
 * fixture builds an object, its vtable, a scene node and the active character's node, and writes
 * small case tables so that Update can find its bodies. Each test calls one routine, then compares
 * the call log, the records captured inside the fakes and the object words left behind. Several
 * tests go on from the state of their earlier steps, so the order of the steps within a test
 * matters.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_6.h"

namespace character_aimed_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kAsset = 0x550000;
// Each faked vtable slot gets its own code address 16 bytes apart from its neighbours', so slot 34
// lands at 0x560220.
constexpr uint32_t kSlots = 0x560000;
// The event IDs are written out here instead of shared with the routines, so a changed value on
// one side makes the tests fail.
constexpr uint32_t kHit = 0x16000004;
constexpr uint32_t kSpawn = 0x16000023;

class CharacterAimedTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // The serial number; it must turn up again in the launch request and in the spawn record.
    st32(kObj + 8, 0x4321);
    for (uint32_t slot : {34u, 40u, 43u}) st32(kVtable + 4 * slot, kSlots + 16 * slot);
    // Update pops one float after this slot, so the fake has to leave one on the x87 stack.
    fake(kSlots + 16 * 34, "Slot34").pops(4).returns_st0(0.0);
    fake(kSlots + 16 * 40, "Slot40");
    fake(kSlots + 16 * 43, "Slot43");
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {5, 6, 7, 8});
    // A round 1.5 in place of the true half pi keeps the placement angle exact in float.
    stf32(guest_data::FloatHalfPi, 1.5f);
    // VectorRoutineC: the midpoint of A and B, for the test.
    vec_ = &fake(guest_addr::VectorRoutineC, "Vector").does([](GuestContext& g, const FakeCall& k) {
      // With A at zero and B at (2, 4, 6, 8) the result is (1, 2, 3, 4). Four different components
      // show up any that are swapped or dropped.
      for (int i = 0; i < 4; ++i) {
        stf32(k.args[0] + 4 * i, (ldf32(k.args[1] + 4 * i) + ldf32(k.args[2] + 4 * i)) / 2);
      }
      g.g_eax = k.args[0];
    });
    state5_ = &fake(guest_addr::BehaviourObject_EnterState5, "State5").pops(4);
    // The update's tables: state 4 + s uses body s % 7, bodies 16 bytes apart inside the routine.
    for (uint32_t s = 0; s < 13; ++s) st8(guest_data::CharacterAimedObject_Update_CaseIndex + s, s % 7);
    // The targets rise with the index, so the rank of an entry among them equals its index, and
    // indexes 0 to 6 mean bodies a to g.
    for (uint32_t i = 0; i < 7; ++i) {
      st32(guest_data::CharacterAimedObject_Update_JumpTable + 4 * i, guest_addr::CharacterAimedObject_Update + 16 + 16 * i);
    }
    put_floats(kObj + 1228, {0, 0, 0, 0});
    put_floats(kObj + 1244, {2, 4, 6, 8});
  }
  FakeGuestFunction* vec_;
  FakeGuestFunction* state5_;
};

TEST_F(CharacterAimedTest, TransferFromTheAssetToTheAimPoint) {
  auto& lookup = fake(guest_addr::LookupIdOrNone, "Lookup").returns(kAsset);
  // Captured as raw words, so floats, IDs and cleared fields can be compared in one vector, down
  // to the sign of a zero. 18 words make up the 72 bytes of the request.
  std::vector<uint32_t> req;
  fake(guest_addr::ProjectileObject_Launch, "Launch").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 18; ++i) req.push_back(ld32(k.args[0] + 4 * i));
  });
  // The offset counts from its own word at +76, so the first point is read from +108.
  st32(kAsset + 76, 0x20);
  put_floats(kAsset + 76 + 0x20, {9, 10, 11, 12});
  // Bit 0x10 must go and bit 0 must stay. The byte at +126 below starts at 1 so that its clearing
  // can be seen.
  st32(kObj + 1220, 0x11);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(CharacterAimedObject_Transfer, kObj, 0x05000001u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Lookup", "Vector", "Launch"}));
  EXPECT_EQ(lookup.call(0).args[0], 0x05000001u);
  EXPECT_EQ(floats_at(vec_->call(0).args[3], 4), (std::vector<float>{5, 6, 7, 8}));
  // Words 0 to 3 are the start, with the asset's w of 12 replaced by 0; 4 to 7 are the target, 8
  // and 9 speed and gravity. Words 10 to 14 must still be 0 from the fill, and the serial number,
  // model type and spawn ID close the record.
  EXPECT_EQ(req, (std::vector<uint32_t>{bits(9), bits(10), bits(11), 0, bits(1), bits(2), bits(3), bits(4),
                                        bits(0.15f), bits(-0.03f), 0, 0, 0, 0, 0, 0x4321, 0x010000C1,
                                        0x04000200}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 1220), 0x1u);
  EXPECT_EQ(ld32(kObj + 956), 4u);
  // An unknown asset: state 5.
  clear_calls();
  // The log must hold no Vector call this time: the lookup comes first, and its failure leaves at
  // once.
  lookup.returns(0);
  EXPECT_EQ(call_this(CharacterAimedObject_Transfer, kObj, 0x0B000000u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Lookup", "State5"}));
  EXPECT_EQ(state5_->call(0).args[0], 1u);
}

TEST_F(CharacterAimedTest, SetupPlacesTheEndPointsAndEnters) {
  auto& attach = fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(1);
  // Writes the home position at +672 only when called. The end points can become (1, 2, 3, 4) only
  // if Setup copies them after this call, since the fixture gave them other values.
  fake(guest_addr::Object_SaveModelTransform, "Save").does([](GuestContext&, const FakeCall& k) {
    const float h[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) stf32(k.ecx + 672 + 4 * i, h[i]);
  });
  std::vector<uint32_t> place;
  fake(guest_addr::TwinPointBehaviourObject_Place, "Place").pops(4).does([&](GuestContext&, const FakeCall& k) {
    place = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)};
  });
  fake(guest_addr::GameObject_SetFullScaleMode, "FullScale");
  fake(guest_addr::GameObject_ShrinkModelToPoint, "Shrink");
  // The failed lookup sends Transfer straight to state 5, so the log shows that Transfer was
  // entered without needing a launch.
  fake(guest_addr::LookupIdOrNone, "Lookup").returns(0);
  stf32(kScene + 220, 2.0f);
  st32(kObj + 16, kNode);
  // The record's 0x2 joins the object's 0x1. The union 0x3 is what Place must receive, and its 0x2
  // bit selects the transfer.
  put_words(kNode + 36, {0x2});
  put_words(kNode + 52, {bits(3.0f), 0x05000002, bits(6.0f)});
  st32(kObj + 952, 0x1);
  st32(kObj + 1220, 0);
  EXPECT_EQ(call_this(CharacterAimedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Save", "Place", "FullScale", "Shrink", "Lookup", "State5"}));
  EXPECT_EQ(attach.call(0).args[1], 0x010000C1u);
  EXPECT_EQ(floats_at(kObj + 1228, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kObj + 1244, 4), (std::vector<float>{1, 2, 3, 4}));
  // The angle is 2.0 - 1.5 = 0.5. The extents come from +52 and +60 of the record, passing over
  // the asset ID between them.
  EXPECT_EQ(place, (std::vector<uint32_t>{bits(0.5f), bits(3.0f), bits(6.0f), 0x3}));
  EXPECT_EQ(ldf32(kObj + 1208), 15.0f);
  EXPECT_EQ(ldf32(kObj + 1204), 30.0f);
  EXPECT_EQ(ld32(kObj + 1220), 0x7004u);
  // Without a record: state 5 directly; with bits 7 and 17: refused.
  clear_calls();
  st32(kObj + 16, 0);
  // The merged flags were stored by the first run. Without this reset the transfer bit would still
  // be set, and Lookup would appear in the log.
  st32(kObj + 952, 0);
  EXPECT_EQ(call_this(CharacterAimedObject_Setup, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Save", "FullScale", "Shrink", "State5"}));
  clear_calls();
  st32(kObj + 16, kNode);
  // 0x20080 is bit 17 with bit 7. The refusal falls after Attach and Save but before Place.
  st32(kNode + 36, 0x20080);
  EXPECT_EQ(call_this(CharacterAimedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Save"}));
  clear_calls();
  attach.returns(0);
  EXPECT_EQ(call_this(CharacterAimedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Attach is still failing here as well, so this run checks the answer for a missing scene node
  // but not which test gave it.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(CharacterAimedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(CharacterAimedTest, SpawnAtCharacter) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  std::vector<uint32_t> rec;
  fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 20; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
  });
  // The shot bit 0x2 must be cleared even though the query finds no muzzle point and nothing is
  // spawned.
  st32(kObj + 1220, 0x3);
  EXPECT_EQ(call_this(CharacterAimedObject_SpawnAtCharacter, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  EXPECT_EQ(ld32(kObj + 1220), 0x1u);
  (void)query;
  // Replaces the first fake with one that fills the out buffer with 0, 1, 2, 3, values that differ
  // from the node's and the character's positions.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    for (int i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, static_cast<float>(i));
    g.g_eax = 1;
  });
  clear_calls();
  st32(kObj + 1220, 0x3);
  EXPECT_EQ(call_this(CharacterAimedObject_SpawnAtCharacter, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Spawn"}));
  // Word 0 is the scene node, 1 to 4 the muzzle point, 5 the arc distance, 6 to 9 the character's
  // position. Two pairs of type and spawn ID follow; words 14 to 16 and 18 must still be 0 from
  // the fill.
  EXPECT_EQ(rec, (std::vector<uint32_t>{kScene, bits(0), bits(1), bits(2), bits(3), bits(50.0f), bits(5), bits(6),
                                        bits(7), bits(8), 0x010000C1, 0x04000067, 0x010000C1, 0x0400016D, 0, 0, 0,
                                        bits(0.3f), 0, 0x4321}));
  EXPECT_EQ(ld32(kObj + 1220), 0x1u);
}

TEST_F(CharacterAimedTest, UpdateBodies) {
  // Jumps to the goal in one step, so the position after an aiming update is exact.
  fake(guest_addr::EaseFloatTowards, "Ease").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], k.arg_f32(1));
    g.set_al(1);
  });
  auto& s11 = fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
  fake(guest_addr::TwinPointBehaviourObject_ReactToCharacter, "Choose");
  auto& grow = fake(guest_addr::GameObject_RestoreModelScale, "Grow").pops(8).returns(1);
  fake(guest_addr::Object_SetModelGroupMask, "Group").pops(4);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  auto& spawn_at = fake(guest_addr::BehaviourObject_SpawnAtPoint, "SpawnAtPoint").pops(4).returns(0xFFFFFFFFu);
  // No muzzle point is found, so a spawn event in body e shows in the log as Query alone.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  const std::vector<std::string> aim = {"Vector", "Ease", "Ease", "Slot34"};
  // Puts Slot43 before the body's calls and the given tail after them, since a normal update opens
  // and closes with these slots.
  auto with = [](std::vector<std::string> body, const std::vector<std::string>& tail) {
    std::vector<std::string> all = {"Slot43"};
    all.insert(all.end(), body.begin(), body.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  struct Case {
    uint32_t state, event, f1220;
    std::vector<std::string> log;
  };
  // The log of body c on a hit: the reaction comes first, then the aiming.
  std::vector<std::string> a_aim = {"Choose"};
  a_aim.insert(a_aim.end(), aim.begin(), aim.end());
  std::vector<std::string> e_aim = {"Query"};
  e_aim.insert(e_aim.end(), aim.begin(), aim.end());
  std::vector<std::string> e_hit = {"State11"};
  e_hit.insert(e_hit.end(), aim.begin(), aim.end());
  // States 4 to 10 run bodies a to g in turn. States 3 and 17 lie just outside the indexed range,
  // so only the two slots may be called, even with a hit waiting.
  const std::vector<Case> cases = {
      {4, 0, 0x10, with({"State5"}, {"Slot40"})},
      {4, 0, 0x0, with({}, {"Slot40"})},
      {5, 0, 0, with({"Grow", "Group", "SetFlags", "Choose"}, {"Slot40"})},
      {6, kHit, 0, with(a_aim, {"Slot40"})},
      {6, 0, 0, with(aim, {"Slot40"})},
      {7, kHit, 0, with({}, {"Slot40"})},
      {8, kSpawn, 0x2, with(e_aim, {"Slot40"})},
      {8, kHit, 0, with(e_hit, {"Slot40"})},
      {9, kHit, 0, with({"State11"}, {"Slot40"})},
      {10, 0, 0, with({}, {"Slot40"})},
      {11, 0, 0x10, with({"State5"}, {"Slot40"})},  // s = 7: body a again
      {3, kHit, 0, with({}, {"Slot40"})},
      {17, kHit, 0, with({}, {"Slot40"})},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Rewritten on each pass, because an aiming case moves the node.
    put_floats(kScene + 200, {0, 9, 0, 1});
    st32(kObj + 956, k.state);
    st32(kObj + 588, k.event);
    st32(kObj + 1220, k.f1220);
    st32(kObj + 952, 0);
    EXPECT_EQ(call_this(CharacterAimedObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u) << k.state;
    EXPECT_EQ(call_log(), k.log) << k.state << " " << k.event;
    // Slot34 in the last place but one marks the cases that aimed. In those, x and z reach the
    // target while y keeps its 9 and w its 1.
    if (k.log.size() > 3 && k.log[k.log.size() - 2] == "Slot34") {
      EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 3, 4}));
      EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 9, 3, 1}));
    }
  }
  // Both passes run body b; bit 0x4 of +952 swaps the whole flag set passed on and does not add to
  // it.
  for (uint32_t f952 : {0x0u, 0x4u}) {
    clear_calls();
    st32(kObj + 956, 5);
    st32(kObj + 952, f952);
    call_this(CharacterAimedObject_Update, kObj);
    EXPECT_EQ(grow.call(0).arg_f32(0), 10.0f);
    EXPECT_EQ(grow.call(0).args[1], 1u);
    EXPECT_EQ(flags.call(0).args[0], f952 != 0 ? 0x03800000u : 0x866u);
  }
  // Still growing (an answer in AL alone): body b does nothing more.
  grow.returns(0);
  clear_calls();
  st32(kObj + 956, 5);
  call_this(CharacterAimedObject_Update, kObj);
  EXPECT_EQ(call_log(), with({"Grow"}, {"Slot40"}));
  grow.returns(1);
  clear_calls();
  st32(kObj + 956, 9);
  st32(kObj + 588, kHit);
  call_this(CharacterAimedObject_Update, kObj);
  EXPECT_EQ(s11.call(0).arg_f32(0), std::bit_cast<float>(0x7F7FFFFFu));
  // Body g: the closing hit ends the update with the spawn's answer.
  clear_calls();
  st32(kObj + 956, 10);
  st32(kObj + 588, kHit);
  EXPECT_EQ(call_this(CharacterAimedObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Slot40 is absent: the closing hit leaves the update before the after step.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot43", "SpawnAtPoint"}));
  EXPECT_EQ(spawn_at.call(0).args[0], 1u);
  // Finished: -1 at once.
  clear_calls();
  // The state and the hit from the previous step are still in place, so the empty log shows that
  // the finished bit is tested before either of them.
  st32(kObj + 1220, 0x200);
  EXPECT_EQ(call_this(CharacterAimedObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace character_aimed_test
