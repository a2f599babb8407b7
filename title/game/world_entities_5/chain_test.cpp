/*
 * Runs routines of a stretching segment and of a leader that follows a path, picks targets and
 * plays animations, against a simulated 32-bit memory. A test writes object fields as offsets from
 * made-up addresses, replaces the callees with fakes, calls one routine with call_this, then
 * checks memory, registers and the recorded calls. The fixtures build on one another: a SetUp runs
 * its parent's first, then adds its own constants, fakes and pointers, so a test may override what
 * it inherited. Where the result of call_this is checked, it equals four bytes per argument after
 * the object.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/common/random_step.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"

namespace chain_test {

using namespace family_fixture;
using V = std::vector<std::string>;

// Blocks are at least 0x1000 bytes apart, while the largest field offset used here is 1224, so
// writes to one object cannot land in another.
constexpr uint32_t kPrev = 0x600000;
constexpr uint32_t kPrevScene = 0x601000;
constexpr uint32_t kFollower = 0x610000;
constexpr uint32_t kCacheItem = 0x611000;
constexpr uint32_t kAsset = 0x612000;
constexpr uint32_t kTracked = 0x620000;
constexpr uint32_t kPoint = 0x630000;
constexpr uint32_t kSegment = 0x640000;

class ChainTest : public FamilyTest {
 protected:
  // The routines read their float constants from guest memory, so these must be stored before a
  // call. 12.5 is the reciprocal of 0.08: a time of 0.08 gives the factor 1, a time of 0.04 gives
  // 0.5. The clock value 3.0 later shows up as the second float of each timer that was started.
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::Float_2EEC70, 0.08f);
    stf32(guest_data::Float_32DFD4, 12.5f);
    stf32(guest_data::GameClock, 3.0f);
    // pops gives the bytes of stack arguments the callee removes, here one and two words. A wrong
    // count would leave the simulated stack out of balance after the call.
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  FakeGuestFunction *request_, *entry_;
};

class SegmentTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    prev_ = &fake(guest_addr::ListNode_PrevPayload, "Prev").returns(kPrev);
    st32(kPrev + 4, kPrevScene);
    // The result goes out through the pointer in the second argument, and eax = 1 reports success;
    // the tests replace this fake when they need another anchor.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[1], 0.0f);
      stf32(k.args[1] + 4, 3.0f);
      stf32(k.args[1] + 8, 4.0f);
      stf32(k.args[1] + 12, 1.0f);
      g.g_eax = 1;
    });
    put_floats(kPrev + 740, {0.0f, 3.0f, 0.0f, 1.0f});
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    // The time left comes back on the floating-point stack, not in eax. Halfway through 0.08 it
    // gives the first phase 12.5 x (0.08 - 0.04) = 0.5 of the full length.
    remaining_ = &fake(guest_addr::CountdownTimer_UpdateB, "Remaining").returns_st0(0.04);
    // Virtual slots 121 and 122 need fakes because the step calls through the object's table; the
    // log records them as "slot" plus the number.
    slot(121);
    slot(122);
  }
  FakeGuestFunction *prev_, *query_, *tick_, *remaining_;
};

TEST_F(SegmentTest, FirstPhaseStretchesTowardThePredecessorsTarget) {
  // Anchor (0, 3, 4), target (0, 3, 0): d = (0, 0, 4); S = 4 + 2 = 6; scale = 6 x 12.5 x (0.08 - 0.04).
  st32(kSelf + 964, 0);
  EXPECT_EQ(call_this(StretchSegment_Step, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(prev_->call(0).args[0], kSelf + 1044);  // the node, pushed
  EXPECT_EQ(query_->call(0).ecx, kPrevScene);
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{0.0f, 3.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 3.0f, 4.0f, 1.0f}));
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(std::atan2(0.0, 4.0)));
  // With dy = 0 the pitch is atan2(-0.0, 4.0), a negative zero. EXPECT_EQ treats both zeros as
  // equal, so the sign of the zero is not checked here.
  EXPECT_EQ(ldf32(kScene + 216), static_cast<float>(std::atan2(-0.0, 4.0)));
  float scale = ldf32(kScene + 240);
  // A tolerance is needed because 0.08 is stored as a float while the 0.04 is a double, so the
  // difference is not exactly 0.04 and the product can miss 3.0 by a rounding step.
  EXPECT_NEAR(scale, 3.0f, 1e-5f);
  // With a scale above zero, slot 122 is the last call of the step; a zero scale leaves it out, as
  // the phase test shows.
  EXPECT_EQ(call_log().back(), "slot122");
}

// Anchor (0.3, 3.7, 4.1), target (0.1, 1.3, 0.7), C2 = 12.7, the timer's 0.04: d as floats, yaw
// atan2(dx, dz), pitch atan2(-dy, h), S = |d| + 2 as a float, scale = S x (C2 x (0.08 - 0.04)).
// Expected bits with each step rounded once by the control word (the arctangents of the C
// library), worked out apart with exact fractions; S kept as a double gives 0x40487C7F at 0x037F.
TEST_F(SegmentTest, StretchAtBothPrecisions) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {0.3f, 3.7f, 4.1f, 1.0f});
    g.g_eax = 1;
  });
  put_floats(kPrev + 740, {0.1f, 1.3f, 0.7f, 1.0f});
  stf32(guest_data::Float_32DFD4, 12.7f);
  // 0x037F selects 64-bit significands on the x87 and 0x007F selects 24-bit ones. The two scales
  // differ only in the last bit, so a port that ignores the control word fails one of the rows.
  const struct {
    uint16_t cw;
    uint32_t scale;
  } cases[] = {{0x037F, 0x40487C80}, {0x007F, 0x40487C7F}};
  for (const auto& k : cases) {
    // A failure prints the control word in decimal: 895 for the first row, 127 for the second.
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    st32(kSelf + 964, 0);
    call_this(StretchSegment_Step, kSelf);
    // Here d = (0.2, 2.4, 3.4), so the yaw is about 0.0588, the pitch about -0.614, and S about
    // 6.17, which gives a scale near 3.13. The angles must have the same bits in both rows.
    EXPECT_EQ(ld32(kScene + 220), 0x3D70A9F4u);
    EXPECT_EQ(ld32(kScene + 216), 0xBF1D253Eu);
    EXPECT_EQ(ld32(kScene + 240), k.scale);
  }
}

// Phase 0 grows the segment, phase 1 shrinks it, and the value -1 in eax reports the end. The same
// object is stepped throughout, so the order of the calls matters.
TEST_F(SegmentTest, PhaseChangesAndTheEnd) {
  tick_->returns(0);
  st32(kSelf + 964, 0);
  call_this(StretchSegment_Step, kSelf);
  EXPECT_EQ(ld32(kSelf + 964), 1u);
  // When the timer runs out in phase 0 it is started again for phase 1, with length 0.08 and the
  // clock's 3.0, and the scale is set to the full S = 4 + 2 = 6.
  EXPECT_EQ(floats_at(kSelf + 1036, 2), (std::vector<float>{0.08f, 3.0f}));
  EXPECT_EQ(ldf32(kScene + 240), 6.0f);
  call_this(StretchSegment_Step, kSelf);  // phase 1 with the timer run out
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // 9.0 is a marker: phase 2 must return -1 without writing the scale.
  stf32(kScene + 240, 9.0f);
  st32(kSelf + 964, 2);
  call_this(StretchSegment_Step, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kScene + 240), 9.0f);
  tick_->returns(1);
  remaining_->returns_st0(0.0);  // phase 1: S x 12.5 x 0 = 0: no slot 122
  st32(kSelf + 964, 1);
  clear_calls();
  call_this(StretchSegment_Step, kSelf);
  EXPECT_EQ(ldf32(kScene + 240), 0.0f);
  EXPECT_NE(call_log().back(), "slot122");
}

// A null predecessor means no query; the stored anchor at 1020 is used instead. The z values 1 and
// 5 tell anchor from target, so the position (1, 1, 1) proves which one was placed.
TEST_F(SegmentTest, WithoutPredecessorKeepsItsAnchor) {
  prev_->returns(0);
  put_floats(kSelf + 1020, {1.0f, 1.0f, 1.0f, 1.0f});
  put_floats(kSelf + 740, {1.0f, 1.0f, 5.0f, 1.0f});
  st32(kSelf + 964, 0);
  call_this(StretchSegment_Step, kSelf);
  EXPECT_EQ(query_->count(), 0u);
  EXPECT_EQ(floats_at(kScene + 200, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

// Uses the plain fixture and sets its own fakes, as neither attaching nor destruction needs a
// predecessor.
TEST_F(ChainTest, SegmentAttachAndDestruct) {
  constexpr uint32_t kOwner = 0x650000;
  constexpr uint32_t kOwnerScene = 0x651000;
  constexpr uint32_t kOwnerModel = 0x652000;
  st32(kOwner + 4, kOwnerScene);
  // The stored pointer lands 4 bytes inside the model block, so the 0xAB at model + 28 lies 24
  // bytes beyond it. That value must arrive as the first argument of the item creation.
  st32(kOwnerScene + 316, kOwnerModel + 4);
  st32(kOwnerModel + 28, 0xAB);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Item").returns(0x660000);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {1.0f, 2.0f, 3.0f, 1.0f});
    g.g_eax = 1;
  });
  auto& setpos = fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  // A nonzero phase is planted so that the 0 expected below can only come from the attach
  // resetting it.
  st32(kSelf + 964, 7);
  EXPECT_EQ(call_this(StretchSegment_AttachToOwner, kSelf, kOwner), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(create.call(0).args[0], 0xABu);
  EXPECT_EQ(create.call(0).args[1], 0x020000B7u);
  EXPECT_EQ(floats_at(kSelf + 1020, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(setpos.call(0).args[0], kSelf + 1020);
  EXPECT_EQ(attach.call(0).args[0], 0x660000u);
  EXPECT_EQ(floats_at(kSelf + 1036, 2), (std::vector<float>{0.08f, 3.0f}));
  EXPECT_EQ(ld32(kSelf + 964), 0u);
  // Both a failed item creation and a null owner end with -1 in eax.
  create.returns(0);
  call_this(StretchSegment_AttachToOwner, kSelf, kOwner);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  call_this(StretchSegment_AttachToOwner, kSelf, 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  auto& base = fake(guest_addr::GameObject_Destruct, "BaseDtor");
  clear_calls();
  call_this(StretchSegment_Destruct, kSelf);
  // The node at 1044 must leave its list before the base destructor runs, or the list would still
  // point into a destroyed object.
  EXPECT_EQ(call_log(), (V{"Unlink", "BaseDtor"}));
  EXPECT_EQ(unlink.call(0).ecx, kSelf + 1044);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  // The faked base destructor writes nothing, so the first word still holds the table that the
  // segment's own destructor stored.
  EXPECT_EQ(ld32(kSelf), guest_data::LinkedTimerObject_vtable);
}

// The leader has its own layout: 1020 holds the follower pointer where a segment keeps its anchor,
// and 1036 holds the two view ranges where a segment keeps its timer. The asset is reached through
// follower + 4 and then the cache item.
class LeaderTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    st32(kSelf + 1020, kFollower);
    st32(kFollower + 4, kCacheItem);
    st32(kCacheItem + AssetRefCacheItem::kAsset, kAsset);
  }
};

// Of the two ranges only the second is replaced, 8 by 4, while 20 stays. The planted 9 and
// 0xFFFFFFFF show that 952 is cleared and 1048 is copied over.
TEST_F(LeaderTest, CopyResourceParams) {
  st32(kSelf + 16, kPoint);
  st32(kSelf + 952, 9);
  put_floats(kSelf + 1036, {20.0f, 8.0f});
  st32(kSelf + 1048, 0xFFFFFFFF);
  stf32(kPoint + 56, 4.0f);
  st32(kPoint + 68, 0x0B000123);
  call_this(ChainLeader_CopyResourceParams, kSelf);
  EXPECT_EQ(ld32(kSelf + 952), 0u);
  EXPECT_EQ(floats_at(kSelf + 1036, 2), (std::vector<float>{20.0f, 4.0f}));
  EXPECT_EQ(ld32(kSelf + 1048), 0x0B000123u);
}

TEST_F(LeaderTest, EnsureFollowerOnceAndReversedAtIndexZero) {
  st32(kSelf + 1020, 0);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  // The constructor fake returns its own object pointer in eax, since the caller goes on with that
  // result.
  fake(guest_addr::PathFollower_Construct, "Construct").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
  st16(kFollower + 56, 0x0001);
  st8(kFollower + 59, 1);
  EXPECT_EQ(call_this(ChainLeader_EnsurePathFollower, kSelf, 0x0B000010u, 4u), 8);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(alloc.call(0).args[0], 60u);
  EXPECT_EQ(std::vector<uint32_t>(init.call(0).args, init.call(0).args + 3), (std::vector<uint32_t>{0x0B000010, 4, 1}));
  EXPECT_EQ(place.call(0).args[4], kScene);
  // The flag word goes from 0x0001 to 0x0005: bit 2 is added and bit 0 survives. The direction
  // byte goes from 1 to 0xFF, which is -1 as a signed byte.
  EXPECT_EQ(ld16(kFollower + 56), 0x0005u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(ld8(kSelf + 561), 1u);
  // A second request returns the existing follower and does not place the object again, hence the
  // count of 1.
  call_this(ChainLeader_EnsurePathFollower, kSelf, 0x0B000010u, 4u);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(place.count(), 1u);
  // An id whose low part is zero gives a null result even though a follower was made by the calls
  // before.
  call_this(ChainLeader_EnsurePathFollower, kSelf, 0x0B000000u, 4u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(LeaderTest, FailedInitDeletesTheFollower) {
  st32(kSelf + 1020, 0);
  fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "Construct").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0);
  // The first word of the follower points to a function table whose first entry is faked as
  // Delete, so the indirect call made after a failed Init can be observed.
  st32(kFollower, 0x613000);
  st32(0x613000, 0x614000);
  auto& del = fake(0x614000, "Delete").pops(4);
  call_this(ChainLeader_EnsurePathFollower, kSelf, 0x0B000010u, 4u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  // The leader must not keep a pointer to the deleted follower.
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
}

// The offset's z of 0.5 reaches Advance negated, as -0.5. The scene object then takes the
// follower's position from offset 8 and its heading from 28, and reaching the end flips the
// direction byte from 1 to -1.
TEST_F(LeaderTest, AdvanceReversesAtTheEndAndReturnsThePointWord) {
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0] + 8, 0.5f);
  });
  auto& adv = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  auto& end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(1);
  put_floats(kFollower + 8, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(kFollower + 28, 0.75f);
  st32(kFollower + 52, 0);
  st8(kFollower + 59, 1);
  st8(kSelf + 560, 3);
  st32(kAsset + 76, 4);
  // With the follower's index at 0, the entry starts at asset + 80, and its word at 28 is the
  // value returned.
  st32(kAsset + 80 + 28, 0x99);
  EXPECT_EQ(call_this(ChainLeader_AdvanceOnPath, kSelf, 1u), 4);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(adv.call(0).arg_f32(0), -0.5f);
  EXPECT_EQ(ld8(kSelf + 560), 2u);
  EXPECT_EQ(ld8(kSelf + 1028), 1u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  // Second run: not at the end, argument 0, and a zero word at asset + 76. The result is 0, and
  // the heading cleared here must not be overwritten with 0.75.
  end.returns(0);
  stf32(kScene + 220, 0.0f);
  st32(kAsset + 76, 0);
  call_this(ChainLeader_AdvanceOnPath, kSelf, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);
  // Without a follower the call returns 0 even when the argument is 1.
  st32(kSelf + 1020, 0);
  call_this(ChainLeader_AdvanceOnPath, kSelf, 1u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(LeaderTest, PathRequestAndModeChange) {
  // Only the low 16 bits are kept: 0x12345 is stored at 1030 and returned in ax as 0x2345.
  EXPECT_EQ(call_this(ChainLeader_SetPathRequest, kSelf, 0x12345u, 7u), 8);
  EXPECT_EQ(c.ax(), 0x2345u);
  EXPECT_EQ(ld16(kSelf + 1030), 0x2345u);
  st8(kSelf + 561, 1);
  st32(kFollower + 52, 0);
  // A request equal to the mode byte at 561 starts nothing; the 2 stored afterwards differs from
  // it, so the animation is requested and the byte at 560 becomes 1.
  st16(kSelf + 1030, 1);
  call_this(ChainLeader_StartAnimation11OnModeChange, kSelf);
  EXPECT_EQ(request_->count(), 0u);
  st16(kSelf + 1030, 2);
  call_this(ChainLeader_StartAnimation11OnModeChange, kSelf);
  EXPECT_EQ(request_->call(0).args[0], 0x09000011u);
  EXPECT_EQ(ld8(kSelf + 560), 1u);
  EXPECT_EQ(entry_->call(0).args[0], kSelf + 1224);
}

TEST_F(LeaderTest, SpawnLinksBehindTheHead) {
  auto& make = fake(guest_addr::ObjectFactory_Create, "Make").pops(20).returns(kSegment);
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  // The segment's attach fails early (no scene object): the link is still made.
  EXPECT_EQ(call_this(ChainLeader_SpawnSegment, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSegment);
  EXPECT_EQ(make.call(0).args[0], 0x41000072u);
  EXPECT_EQ(make.call(0).args[1], 0x42000001u);
  // The list head lies inside the leader at 1208. The inserted node is the one at segment + 1044,
  // the same address the segment uses to find its predecessor and to unlink itself.
  EXPECT_EQ(link.call(0).ecx, kSelf + 1208);
  EXPECT_EQ(link.call(0).args[0], kSegment + 1044);
  // If the factory returns null there is nothing to link, so the count of links stays at 1.
  make.returns(0);
  call_this(ChainLeader_SpawnSegment, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(link.count(), 1u);
}

// Places the leader at the origin, so a point's x is its distance, and puts the angle under the
// test's control. View A reaches 20 and view B reaches 8.
class ViewTest : public LeaderTest {
 protected:
  void SetUp() override {
    LeaderTest::SetUp();
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
    // angle_ is read when the fake is called, not when it is set up, so a test can change the
    // member between calls.
    fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) { g.fpush(angle_); });
    put_floats(kSelf + 1036, {20.0f, 8.0f});
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  bool view(GuestFn fn, float x) {
    put_floats(kPoint, {x, 0.0f, 0.0f, 1.0f});
    call_this(fn, kSelf, kPoint);
    // The answer is a byte in al; the upper bits of eax are not part of it.
    return c.al() != 0;
  }
  double angle_ = 1.0;
};

// The ranges are exclusive: 19 is inside view A but exactly 20 is not, and exactly 8 is outside
// view B. An angle of 2.0 is too wide for A while B still accepts it.
TEST_F(ViewTest, RangesAndAngles) {
  EXPECT_TRUE(view(ChainLeader_IsPointInViewA, 19.0f));
  EXPECT_FALSE(view(ChainLeader_IsPointInViewA, 20.0f));
  EXPECT_FALSE(view(ChainLeader_IsPointInViewB, 8.0f));
  angle_ = 2.0;
  EXPECT_FALSE(view(ChainLeader_IsPointInViewA, 5.0f));
  EXPECT_TRUE(view(ChainLeader_IsPointInViewB, 5.0f));
  angle_ = 1.0;
  st32(guest_data::ActiveCharacter, 0x670000);
  // With an active character, a nonzero flag test hides the point from both views. The masks share
  // 0x003 and differ in one bit, 0x200 for A and 0x100 for B.
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(1);
  EXPECT_FALSE(view(ChainLeader_IsPointInViewA, 5.0f));
  EXPECT_EQ(flags.call(0).args[0], 0x203u);
  EXPECT_FALSE(view(ChainLeader_IsPointInViewB, 5.0f));
  EXPECT_EQ(flags.call(1).args[0], 0x103u);
}

TEST_F(ViewTest, TargetChoice) {
  auto& value = fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  auto& target = fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
  // Stands in for the real routine with its visible effect: the four floats passed by value are
  // copied to 740, and 736 is pointed at them.
  fake(guest_addr::GameObject_SetTargetPointOnly, "Store").pops(16).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(kSelf + 740 + 4 * i, k.args[i]);
    st32(kSelf + 736, kSelf + 740);
  });
  constexpr uint32_t kA = 0x680000, kB = 0x681000;
  // The two points differ only in x, so the x found at 740 tells which one was chosen: 5 for the
  // first, 6 for the second. Both are within range, and the first wins.
  put_floats(kA, {5.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kB, {6.0f, 0.0f, 0.0f, 1.0f});
  call_this(ChainLeader_SelectTarget, kSelf, kA, kB);  // no character object: no target
  EXPECT_EQ(ld32(kSelf + 736), 0u);
  EXPECT_EQ(value.call(0).arg_f32(0), 0.05f);
  EXPECT_EQ(target.call(0).args[1], 0u);
  st32(guest_data::CurrentThirteenModeObject, kTracked);
  call_this(ChainLeader_SelectTarget, kSelf, kA, kB);
  EXPECT_EQ(ldf32(kSelf + 740), 5.0f);
  EXPECT_EQ(ld8(kSelf + 1052), 1u);
  // The controller value is 0.15 with a target and 0.05 without one.
  EXPECT_EQ(value.call(1).arg_f32(0), 0.15f);
  st32(kTracked + 1188, 7);  // pointA never considered
  call_this(ChainLeader_SelectTarget, kSelf, kA, kB);
  EXPECT_EQ(ldf32(kSelf + 740), 6.0f);
  // At 50 the first point is beyond the range of 20, so the choice falls to the second although
  // the first may be considered again.
  put_floats(kA, {50.0f, 0.0f, 0.0f, 1.0f});
  st32(kTracked + 1188, 0);
  call_this(ChainLeader_SelectTarget, kSelf, kA, kB);  // through the stored-target routine
  EXPECT_EQ(ldf32(kSelf + 740), 6.0f);
  EXPECT_EQ(ld32(kSelf + 736), kSelf + 740);
}

TEST_F(ViewTest, StartersAndReceivers) {
  call_this(ChainLeader_StartAnimation29On, kSelf);
  EXPECT_EQ(request_->call(0).args[0], 0x09000029u);
  EXPECT_EQ(ldf32(kSelf + 1224), 1.0f);
  call_this(ChainLeader_StartAnimation27, kSelf);
  // Animation 27 leaves the model entry alone, so the count still comes from the start before it.
  EXPECT_EQ(entry_->count(), 1u);
  call_this(ChainLeader_StartAnimation62, kSelf, 0.25f);
  EXPECT_EQ(ldf32(kSelf + 1224), 0.25f);
  // Slot 33 writes a position through its argument; an x of 5 puts the point within the limit of
  // 10.0 passed below. The angle then decides: 1.0 gives animation 2A, 3.0 gives 02.
  slot(33, 4).does([](GuestContext&, const FakeCall& k) { stf32(k.args[0], 5.0f); });
  call_this(ChainLeader_StartAnimationByView, kSelf, 10.0f);
  EXPECT_EQ(request_->calls().back().args[0], 0x0900002Au);
  angle_ = 3.0;
  call_this(ChainLeader_StartAnimationByView, kSelf, 10.0f);
  EXPECT_EQ(request_->calls().back().args[0], 0x09000002u);
  // Bit 19 of the word at 64 decides the hit result: 1 in eax when set, 2 when clear.
  st32(kPoint + 64, 1u << 19);
  EXPECT_EQ(call_this(ChainLeader_StartHitAnimation, kSelf, kPoint), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kSelf + 1224), 1.0f);
  st32(kPoint + 64, 0);
  call_this(ChainLeader_StartHitAnimation, kSelf, kPoint);
  EXPECT_EQ(c.g_eax, 2u);

  stf32(guest_data::RandomFloatScale, 0.5f);
  st32(guest_data::RandomSeed, 3);
  st32(kPoint + 12, 0x16000001);
  EXPECT_EQ(call_this(ChainLeader_ReceiveEvent, kSelf, kPoint, 0u), 8);
  // Two draws are made and their order matters: the first seed gives the float and the second the
  // count. Swapping them would change both results.
  uint32_t s1 = next_random_seed(3u), s2 = next_random_seed(s1);
  EXPECT_EQ(ldf32(kSelf + 1224), static_cast<float>(static_cast<double>(s1 >> 1) * 0.5));
  // The two low bits give 0 to 3, so the count is between 5 and 8.
  EXPECT_EQ(ld32(kSelf + 968), (s2 & 3) + 5);
  uint32_t before = ld32(kSelf + 968);
  // While a count is pending, an event takes one off it and stores the fixed 10.0 instead of
  // drawing again.
  call_this(ChainLeader_ReceiveEvent, kSelf, kPoint, 0u);
  EXPECT_EQ(ld32(kSelf + 968), before - 1);
  EXPECT_EQ(ldf32(kSelf + 1224), 10.0f);
}

TEST_F(ChainTest, HandleAnimationEvent) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  slot(86);
  st32(kSelf + 588, 0x16000016);
  call_this(ChainLeader_HandleAnimationEvent, kSelf);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  // This event sets al to 1 and replaces the planted 2 at 944 with -1, whereas the event before it
  // spawned an object and left al at 0.
  st32(kSelf + 588, 0x16000020);
  st32(kSelf + 944, 2);
  call_this(ChainLeader_HandleAnimationEvent, kSelf);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kSelf + 944), 0xFFFFFFFFu);
}

// The step jumps through a byte table and an address table in guest memory, so both must be filled
// before a call. The byte table maps i to i, which makes animation 0x09000002 + i run block i:
// 0x09000006 runs block 4.
class BehaviourTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    fake(guest_addr::GetCharacterAuxObjectPosition, "Tracked").pops(4);
    slot(33, 4);
    fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
    fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
    st32(guest_data::CurrentThirteenModeObject, kTracked);
    const uint32_t blocks[9] = {0x5F, 0x93, 0x121, 0x1B5, 0x237, 0x2CA, 0x306, 0x372, 0x379};
    for (uint32_t i = 0; i < 9; ++i) {
      // An entry is the address of the routine plus the block's offset, so the order of the
      // offsets above has to match the block numbers.
      st32(guest_data::ChainLeader_BehaviourStep_JumpTable + 4 * i, guest_addr::ChainLeader_BehaviourStep + blocks[i]);
      st8(guest_data::ChainLeader_BehaviourStep_CaseIndex + i, static_cast<uint8_t>(i));
    }
  }
  // Sets the animation, the pending event and a marker at 944 for one step. The event must be zero
  // afterwards, so it is not handled twice.
  uint32_t run(uint32_t anim, uint32_t event) {
    st32(kSelf + 964, anim);
    st32(kSelf + 588, event);
    st32(kSelf + 944, 7);
    EXPECT_EQ(call_this(ChainLeader_BehaviourStep, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 588), 0u);
    return c.g_eax;
  }
};

TEST_F(BehaviourTest, BlocksByAnimation) {
  EXPECT_EQ(run(0x09000002, 0), 2u);  // block 0: start by view and timer 2.0
  EXPECT_EQ(floats_at(kSelf + 1200, 2), (std::vector<float>{2.0f, 3.0f}));
  auto& spawn = fake(guest_addr::ObjectFactory_Create, "Make").pops(20).returns(0);
  run(0x09000006, 0x1600001A);  // block 4: a segment, no timer restart
  EXPECT_EQ(spawn.count(), 1u);
  EXPECT_EQ(ldf32(kSelf + 1200), 2.0f);
  run(0x09000006, 0x16000001);
  EXPECT_EQ(ldf32(kSelf + 1200), 3.0f);
  // The tracked object's word at 1188 shortens the restarted timer from 3.0 to 1.0 for the same
  // animation and event.
  st32(kTracked + 1188, 7);
  run(0x09000006, 0x16000001);
  EXPECT_EQ(ldf32(kSelf + 1200), 1.0f);
  stf32(guest_data::FloatSixTenths, 0.6f);
  stf32(kSelf + 1224, 0.6f);
  stf32(kScene + 220, 0.5f);
  run(0x09000008, 0x16000018);  // block 6: turns half a turn
  // The sum is formed in double from the float value of pi and rounded once, which the exact
  // comparison relies on.
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(0.5 + static_cast<double>(3.1415927f)));
  fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  slot(86);
  // The event that makes the event handler set al ends the step with -1 here, while animation
  // 0x09000074 returns 2 for it.
  EXPECT_EQ(run(0x09000009, 0x16000020), 0xFFFFFFFFu);  // block 7
  EXPECT_EQ(run(0x09000074, 0x16000020), 2u);
}

TEST_F(BehaviourTest, CloseRangeCheckStartsAnimation27) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  st8(kSelf + 1052, 1);
  // Block 1 on event 0x16000001: the check needs view B of P1 (the fake leaves P1 at 0, the
  // object's own position: in range), the target byte and the run-out timer.
  fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8).does([](GuestContext&, const FakeCall&) {
    // Writing the byte again inside this call keeps it at 1 for the check, whatever was stored
    // there earlier in the step.
    st8(kSelf + 1052, 1);
  });
  angle_ = 0.0;
  run(0x09000003, 0x16000001);
  EXPECT_EQ(request_->calls().back().args[0], 0x09000027u);
  // One update shows that the check got as far as the timer.
  EXPECT_EQ(timer.count(), 1u);
  // Block 2 stores 10.0 on the event even when the check succeeds.
  stf32(kSelf + 1224, 0.0f);
  run(0x09000004, 0x16000001);
  EXPECT_EQ(ldf32(kSelf + 1224), 10.0f);
  EXPECT_EQ(request_->calls().back().args[0], 0x09000027u);
}

}  // namespace chain_test
