/*
 * Runs the swarm object's guest functions against simulated guest memory and checks the registers,
 * the memory they leave and the order of the calls they make. Fakes stand in for the guest
 * functions underneath, return chosen results and record their arguments, so a test steers the
 * code through a fake's result or a word stored beforehand. The shared fixture gives the object a
 * scene object, a resource node and an entry table. Two derived fixtures add the fakes for
 * spawning and for the per-frame update. The call log builds up across calls, so a test that runs
 * the code again clears it first.
 */
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/swarm.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"

namespace swarm_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kRange = 0x531000;
constexpr uint32_t kList = 0x532000;
constexpr uint32_t kEntries = 0x533000;  // entry i at +40 i
// Room for the 25 members a swarm can hold: member 24 starts at 0x558000 and its 0x1000 bytes end
// below kChar.
constexpr uint32_t kMember0 = 0x540000;  // created member n at +0x1000 n
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharScene = 0x570000;

class SwarmTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    st32(kObj + RegisteredObject::kResourceNode, kNode);
    stf32(guest_data::FloatHalf, 0.5f);
    // Turns the index argument into an entry address whichever list is asked, so index 2 gives
    // kEntries + 80. Tests place entry data with the same 40-byte stride.
    fake(guest_addr::ListAsset_GetEntry, "GetEntry").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = kEntries + 40 * k.args[0]; });
  }
};

TEST_F(SwarmTest, ConstructCreateAndDelete) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  // MemAlloc hands back kObj, so this fill is what the constructor finds in its new block. It runs
  // past offset 1124 to show both that the words before it are zeroed and that the zeroing stops
  // there.
  guest_fill32(kObj + 1020, 0xFFFFFFFFu, 30);
  st32(kObj + Swarm::kChosen, 7);
  // Calls through the alias address, while the failure case below calls Swarm_Create directly. The
  // call helpers return the argument bytes the callee popped: 0 here, 4 for the destructor with
  // its one argument.
  EXPECT_EQ(icall_std(guest_addr::Swarm_CreateAlias), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct"}));
  EXPECT_EQ(alloc.call(0).args[0], 1192u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::Swarm_vtable);
  // The 26 words cover offsets 1020 to 1123: the 25 member slots, slot n at 1020 + 4 n, and one
  // word more.
  for (uint32_t i = 0; i < 26; ++i) EXPECT_EQ(ld32(kObj + 1020 + 4 * i), 0u) << i;
  EXPECT_EQ(ld32(kObj + 1124), 0xFFFFFFFFu);  // the parameters are left to the set-up
  EXPECT_EQ(ld32(kObj + Swarm::kMemberMask), 0u);
  EXPECT_EQ(ld32(kObj + Swarm::kChosen), 0xFFFFFFFFu);
  clear_calls();
  // A failed allocation must give 0 without running the base constructor, which would otherwise
  // work on a null block.
  alloc.returns(0);
  EXPECT_EQ(call_std(Swarm_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));

  clear_calls();
  fake(guest_addr::Swarm_Destruct, "Destruct");
  fake(guest_addr::MemFree, "MemFree");
  // Bit 0 of the argument asks for the memory to be freed after destruction. With 0 the object is
  // destructed but its block stays allocated.
  EXPECT_EQ(call_this(Swarm_DeletingDestructor, kObj, 1u), 4);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (Log{"Destruct", "MemFree"}));
  clear_calls();
  EXPECT_EQ(call_this(Swarm_DeletingDestructor, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"Destruct"}));
}

class SwarmSpawnTest : public SwarmTest {
 protected:
  void SetUp() override {
    SwarmTest::SetUp();
    // The words are copied during the call because the block belongs to the caller. The check then
    // sees what the block held on entry, not what became of it later.
    process_ = &fake(guest_addr::GameObject_ProcessNodeWord144, "ProcessNodeWord144").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { colour_ = {ld32(k.args[0]), ld32(k.args[0] + 4),
                                                              ld32(k.args[0] + 96), ld32(k.args[0] + 100),
                                                              ld32(k.args[0] + 112), ld32(k.args[0] + 116),
                                                              ld32(k.args[0] + 120), ld32(k.args[0] + 132),
                                                              ld32(k.args[0] + 140)}; });
    factory_ = &fake(guest_addr::ObjectFactory_Create, "ObjectFactory_Create").pops(20).does(
        [this](GuestContext& g, const FakeCall&) {
          // Failed creations are numbered too, so the address shows which call made a member: the
          // third call gives kMember0 + 0x2000 even when the second returned 0.
          uint32_t n = created_++;
          g.g_eax = n == fail_create_ ? 0 : kMember0 + 0x1000 * n;
        });
    // Failure is 0x100, not 0: the result is a byte in the low part of EAX and the bits above it
    // carry no meaning. A caller that tested the whole register would take this failure for
    // success.
    init_ = &fake(guest_addr::SwarmMember_Init, "SwarmMember_Init").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == fail_init_ ? 0x100 : 1; });
  }
  FakeGuestFunction *process_, *factory_, *init_;
  std::vector<uint32_t> colour_;
  // By default nothing fails: creation 99 lies beyond the limit of 25 members, and no member has
  // address 0.
  uint32_t created_ = 0, fail_create_ = 99, fail_init_ = 0;
};

TEST_F(SwarmSpawnTest, SpawnMembers) {
  st32(kObj + Swarm::kMemberCount, 5);
  st32(kObj + Swarm::kMemberMask, 0x2);  // slot 1 not again
  fail_create_ = 1;                      // the second creation (slot 2) fails
  fail_init_ = kMember0 + 0x2000;        // the third member (slot 3) cannot be set up
  EXPECT_EQ(call_this(Swarm_SpawnMembers, kObj), 0);
  // Of slots 0 to 4, slot 1 is masked out, which leaves four creations: number 0 for slot 0, 1 for
  // slot 2, 2 for slot 3 and 3 for slot 4. A failure does not stop the loop.
  EXPECT_EQ(factory_->count(), 4u);
  EXPECT_EQ(ld32(kObj + 1020), kMember0);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  // A member that was created but could not be set up is kept out of its slot and has this byte
  // set instead.
  EXPECT_EQ(ld8(kMember0 + 0x2000 + 1211), 1u);
  EXPECT_EQ(ld32(kObj + 1036), kMember0 + 0x3000);
  const auto& f = factory_->call(0);
  EXPECT_EQ(f.ecx, guest_data::ObjectFactory);
  EXPECT_EQ(std::vector<uint32_t>(f.args, f.args + 5), (std::vector<uint32_t>{0x41000062, 0x42000002, 0, 0, 0}));
  EXPECT_EQ(init_->call(0).args[0], kObj + 1124);
  // The member receives the same colour block that the node word was processed into, so that
  // processing has to come before the first creation.
  EXPECT_EQ(init_->call(0).args[1], process_->call(0).args[0]);
  EXPECT_EQ(process_->call(0).ecx, kObj);
  // the colour block has the constructor's values when the placement fills it
  EXPECT_EQ(colour_, (std::vector<uint32_t>{guest_data::ObjectParamBlock_vtable, 0, 0, 0x3F000000, 0x3F800000,
                                            0x3F000000, std::bit_cast<uint32_t>(0.08f), 1, 0}));
  // The stack pointer is back where it started, so locals and callee-popped arguments balance on
  // the failure paths too.
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(SwarmSpawnTest, MemberCountLimits) {
  // A count above 25 is cut to 25 and written back. The count is signed: -3 creates nothing and
  // stays stored as it is.
  const struct {
    int32_t count, stored;
    uint32_t created;
  } cases[] = {{30, 25, 25}, {25, 25, 25}, {0, 0, 0}, {-3, -3, 0}};
  for (const auto& k : cases) {
    clear_calls();
    created_ = 0;
    st32(kObj + Swarm::kMemberCount, static_cast<uint32_t>(k.count));
    st32(kObj + Swarm::kMemberMask, 0);
    EXPECT_EQ(call_this(Swarm_SpawnMembers, kObj), 0);
    EXPECT_EQ(lds32(kObj + Swarm::kMemberCount), k.stored);
    EXPECT_EQ(factory_->count(), k.created) << k.count;
    EXPECT_EQ(process_->count(), 1u);
  }
}

TEST_F(SwarmSpawnTest, SetUp) {
  auto& create = fake(guest_addr::AssetRefB_Create, "AssetRefB_Create").pops(8).returns(kRange);
  auto& lookup = fake(guest_addr::LookupIdOrNone, "LookupIdOrNone").returns(kList);
  // These words land at node offsets 52 to 76: the entry list ID, two words for the asset
  // reference, the member count 3, the chase radius 0, then the exclusion list and its mask.
  const uint32_t words[] = {0x301, 0x0B000005, 0x77, 3, 0, 0x0C000009, 0x15};
  for (uint32_t i = 0; i < 7; ++i) st32(kNode + 52 + 4 * i, words[i]);
  st32(kNode + 36, 0x16);
  // Entry 0 gives the centre (1, 2, 3), then 8 for the minimum radius and 4 for the height spread.
  // Halved, the spread is 2, which lifts the centre's height from 2 to 4. The 12 in entry 1
  // becomes the maximum radius 6.
  put_floats(kEntries, {1.0f, 2.0f, 3.0f, 8.0f, 4.0f});
  put_floats(kEntries + 40 + 12, {12.0f});
  EXPECT_EQ(call_this(Swarm_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"AssetRefB_Create", "LookupIdOrNone", "GetEntry", "GetEntry", "ProcessNodeWord144",
                             "ObjectFactory_Create", "SwarmMember_Init", "ObjectFactory_Create",
                             "SwarmMember_Init", "ObjectFactory_Create", "SwarmMember_Init"}));
  EXPECT_EQ(create.call(0).args[0], 0x0B000005u);
  EXPECT_EQ(create.call(0).args[1], 0x77u);
  EXPECT_EQ(lookup.call(0).args[0], 0x301u);
  EXPECT_EQ(ld32(kObj + Swarm::kAssetRef), kRange);
  // The node holds a radius of 0, which is replaced by the default 15.
  EXPECT_EQ(ldf32(kObj + Swarm::kChaseRadius), 15.0f);
  EXPECT_EQ(ld32(kObj + Swarm::kExclusionList), 0x0C000009u);
  EXPECT_EQ(ld32(kObj + Swarm::kExclusionMask), 0x15u);
  EXPECT_EQ(ld32(kObj + 952), 0x16u);
  EXPECT_EQ(ld32(kObj + Swarm::kFlags), 0x16u);
  // centre from entry 0, raised by the height spread; radii and spread halved
  EXPECT_EQ(floats_at(kObj + Swarm::kCentre, 4), (Floats{1.0f, 4.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + Swarm::kMinRadius), 4.0f);
  EXPECT_EQ(ldf32(kObj + Swarm::kMaxRadius), 6.0f);
  EXPECT_EQ(ldf32(kObj + Swarm::kHeightSpread), 2.0f);

  // a placed chase radius, also a NaN, is kept
  for (float radius : {7.5f, std::numeric_limits<float>::quiet_NaN()}) {
    stf32(kNode + 68, radius);
    call_this(Swarm_SetUp, kObj);
    // Compared as bits because a NaN is unequal to itself. The NaN case also catches a zero test
    // that takes an unordered comparison for equal and would put in the default.
    EXPECT_EQ(ld32(kObj + Swarm::kChaseRadius), std::bit_cast<uint32_t>(radius));
  }
}

// The rows fail one step later each time, and the log shows how far the set-up came. All give -1
// and spawn nothing. The first has bit 31 of the member mask set, the mark the update leaves once
// no member remains.
TEST_F(SwarmSpawnTest, SetUpFailures) {
  auto& create = fake(guest_addr::AssetRefB_Create, "AssetRefB_Create").pops(8).returns(kRange);
  auto& lookup = fake(guest_addr::LookupIdOrNone, "LookupIdOrNone").returns(kList);
  const struct {
    uint32_t mask, scene, node, range, list;
    Log log;
  } cases[] = {
      {0x80000000u, kScene, kNode, kRange, kList, {}},
      {0, 0, kNode, kRange, kList, {}},
      {0, kScene, 0, kRange, kList, {}},
      {0, kScene, kNode, 0, kList, {"AssetRefB_Create"}},
      {0, kScene, kNode, kRange, 0, {"AssetRefB_Create", "LookupIdOrNone"}},
  };
  for (const auto& k : cases) {
    clear_calls();
    st32(kObj + Swarm::kMemberMask, k.mask);
    st32(kObj + RegisteredObject::kSceneObject, k.scene);
    st32(kObj + RegisteredObject::kResourceNode, k.node);
    create.returns(k.range);
    lookup.returns(k.list);
    EXPECT_EQ(call_this(Swarm_SetUp, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log(), k.log);
  }
}

class SwarmUpdateTest : public SwarmTest {
 protected:
  void SetUp() override {
    SwarmTest::SetUp();
    // Both answers have bit 9 set and differ in the low byte alone, so the update must test that
    // byte and not the whole of EAX.
    remove_ = &fake(guest_addr::Swarm_RemoveFinishedMembers, "RemoveFinished").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = none_left_ ? 0x201 : 0x200; });
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & char_flags_; });
    record_ = &fake(guest_addr::TestActiveCharacterAgainstRecord, "RecordTest").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = in_record_ ? 1 : 0x100; });
    choose_ = &fake(guest_addr::Swarm_ChooseNearestMember, "ChooseNearest");
    st32(kObj + Swarm::kAssetRef, kRange);
    st32(kObj + Swarm::kChosen, 0xFFFFFFFFu);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  }
  int update() {
    clear_calls();
    return call_this(Swarm_Update, kObj);
  }
  // With these defaults members remain, the character passes both tests and an update gets as far
  // as choosing a member.
  bool none_left_ = false, in_record_ = true;
  uint32_t char_flags_ = 0;
  FakeGuestFunction *remove_, *flags_, *record_, *choose_;
};

TEST_F(SwarmUpdateTest, EndsWhenNoMemberIsLeft) {
  none_left_ = true;
  st32(kObj + Swarm::kMemberMask, 0x5);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished"}));
  // The end mark is bit 31, added to the mask without losing the slot bits: 0x5 becomes
  // 0x80000005.
  EXPECT_EQ(ld32(kObj + Swarm::kMemberMask), 0x80000005u);
  EXPECT_EQ(remove_->call(0).ecx, kObj);
}

TEST_F(SwarmUpdateTest, CentreFollowsTheCharacter) {
  st32(kObj + Swarm::kFlags, 1);
  stf32(kObj + Swarm::kHeightSpread, 0.5f);
  stf32(kObj + Swarm::kMaxRadius, 9.0f);
  auto& clampf = fake(guest_addr::AssetRefB_ClampHeight, "ClampHeight").pops(12).does(
      [this](GuestContext&, const FakeCall& k) { put_floats(k.args[1], {5.0f, 3.0f, 7.0f, 1.0f}); });
  auto& project = fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[1], 4.0f); });
  // Set beforehand so that the clearing shows: after the scene object's position is changed, this
  // byte must be 0.
  st8(kScene + 126, 1);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished", "ClampHeight", "Project", "TestFlags", "RecordTest", "ChooseNearest"}));
  EXPECT_EQ(clampf.call(0).ecx, kRange);
  EXPECT_EQ(clampf.call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(project.call(0).args[0], clampf.call(0).args[1]);
  // Projection works in place on the buffer the height clamp filled. The fake changes X alone, so
  // (5, 3, 7, 1) becomes (4, 3, 7, 1), and that goes to both the centre and the scene object.
  EXPECT_EQ(project.call(0).args[1], clampf.call(0).args[1]);
  EXPECT_EQ(project.call(0).arg_f32(2), 9.0f);
  EXPECT_EQ(floats_at(kObj + Swarm::kCentre, 4), (Floats{4.0f, 3.0f, 7.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (Floats{4.0f, 3.0f, 7.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(record_->call(0).ecx, kRange);
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
}

TEST_F(SwarmUpdateTest, WaitsForTheCharacter) {
  // 0x2 is among the bits of 0x203 that the update asks about, so the character counts as
  // unavailable and the record test is not reached.
  char_flags_ = 0x2;
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished", "TestFlags"}));
  char_flags_ = 0;
  in_record_ = false;
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished", "TestFlags", "RecordTest"}));
  // no active character: no flag test
  st32(guest_data::ActiveCharacter, 0);
  in_record_ = true;
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished", "RecordTest", "ChooseNearest"}));
  // A member is already chosen, so the update makes no second choice although the character
  // passes.
  st32(kObj + Swarm::kChosen, 3);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished", "RecordTest"}));
}

TEST_F(SwarmUpdateTest, ExclusionPoints) {
  st32(kObj + 952, 0x8);
  st32(kObj + Swarm::kExclusionList, 0x0C000009);
  st32(kObj + Swarm::kExclusionMask, 0x5);  // entries 0 and 2
  stf32(guest_data::Float_30F3FC, 2.0f);
  auto& lookup = fake(guest_addr::LookupIdOrNone, "LookupIdOrNone").returns(kList);
  st32(kList + 72, 3);
  double distance = 0;
  auto& flat = fake(guest_addr::FlatDistanceFromActiveCharacter, "FlatDistance").does(
      [&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(floats_at(k.args[0], 4), (Floats{1.0f, 5.0f, 3.0f, 0.0f}));
        // The distance is returned on the floating-point stack as a double, so 1.9 reaches the
        // comparison without being rounded to a float.
        g.fpush(distance);
      });
  put_floats(kEntries, {1.0f, 6.0f, 3.0f});       // entry 0: level with the character (y 6)
  put_floats(kEntries + 40, {1.0f, 0.0f, 3.0f});  // entry 1: not in the mask
  put_floats(kEntries + 80, {1.0f, 5.0f, 3.0f});  // entry 2: below
  const struct {
    double distance;
    Log log;
  } cases[] = {
      {1.9, {"RemoveFinished", "TestFlags", "RecordTest", "LookupIdOrNone", "GetEntry", "GetEntry", "FlatDistance"}},
      {2.0, {"RemoveFinished", "TestFlags", "RecordTest", "LookupIdOrNone", "GetEntry", "GetEntry", "FlatDistance",
             "ChooseNearest"}},
  };
  // Entry 0 is skipped for its height and entry 1 by the mask, so entry 2 alone is measured. At
  // 1.9 it prevents a choice; at exactly 2.0 it no longer does, so the limit itself lies outside
  // the excluded area.
  for (const auto& k : cases) {
    distance = k.distance;
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log) << k.distance;
  }
  EXPECT_EQ(lookup.call(0).args[0], 0x0C000009u);
  EXPECT_EQ(flat.count(), 1u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(SwarmUpdateTest, ChaseAllSkipsBlockedMembers) {
  // With this bit set the update releases the members together by setting byte 1209 in them, and
  // ChooseNearest is not called. A member whose byte 1210 is set, here the one in slot 7, is
  // passed over.
  st32(kObj + 952, 0x4);
  st32(kObj + 1020, kMember0);
  st32(kObj + 1020 + 4 * 7, kMember0 + 0x1000);
  st8(kMember0 + 0x1000 + 1210, 1);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(call_log(), (Log{"RemoveFinished", "TestFlags", "RecordTest"}));
  EXPECT_EQ(ld8(kMember0 + 1209), 1u);
  EXPECT_EQ(ld8(kMember0 + 0x1000 + 1209), 0u);
}

}  // namespace swarm_test
