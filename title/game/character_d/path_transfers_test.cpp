/*
 * Checks the model record's path transfers and jump start against faked guest functions and
 * hand-filled guest memory. A base fixture supplies the float constants, empty path slots and
 * fakes for binding and moving a follower; a derived one adds a path table and the fakes that
 * place a scratch follower at chosen points. The fakes pass state to each other through guest
 * memory and fixture members: the Init fake notes the bound id and the Step fake looks up that
 * id's point. A successful call changes the follower, slots or offset, so tests that loop over
 * cases restore what the next round depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_character_f_states.h"

namespace path_transfers_test {

constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kFollower = 0x540000;
// Kept apart from kFollower so that a test can tell whether a call went to the old follower or to
// the one StartPath installed.
constexpr uint32_t kNewFollower = 0x541000;
constexpr uint32_t kItem = 0x542000;
constexpr uint32_t kAsset = 0x543000;
constexpr uint32_t kHeader = 0x550000;
constexpr uint32_t kTable = 0x550100;
// Has to equal the id the code takes for an empty slot, or the slot cases below would see filled
// slots.
constexpr uint32_t kNoPath = 0x0B000000;

// The fakes record arguments as 32-bit words, so a float argument is recovered by copying its
// bits.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Defaults describe the successful case: the follower is at an end and StartPath yields a new one.
// Tests switch single conditions off from there.
class PathTransfersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kModel + 496, kFollower);
    // All five slots start empty; the first is the default, the next two are the positive and
    // negative sides.
    for (uint32_t i = 0; i < 5; ++i) st32(kModel + 508 + 4 * i, kNoPath);
    // The code reads its bounds from guest memory, so the tests choose them. Round values such as
    // 2.5 and 5.0 can be hit exactly, which the cases on a bound rely on.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_31D7D0, {2.5f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::Float_2F1A24, {5.0f});
    put_floats(guest_data::Float_31D838, {2.0f});
    put_floats(guest_data::Float_2F0AA4, {0.2f});
    at_end_ = &fake(guest_addr::PathFollower_ReachedEitherEnd, "AtEnd").returns(1);
    // Stands in for the whole binding by writing only the follower field. Setting start_result_ to
    // 0 plays a path that could not be started.
    start_ = &fake(guest_addr::CharacterDModelRecord_StartPath, "StartPath").pops(4).does(
        [this](GuestContext&, const FakeCall&) { st32(kModel + 496, start_result_); });
    // The 7 is just a marker, checked later as the argument that reaches SetPoint.
    find_ = &fake(guest_addr::PathFollower_FindPointForPosition, "FindPoint").pops(4).returns(7);
    set_point_ = &fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4);
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  }
  uint32_t start_result_ = kNewFollower;
  FakeGuestFunction* at_end_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* set_point_ = nullptr;
  FakeGuestFunction* advance_ = nullptr;
};

// Runs each steer against filled and empty side slots; the default slot always holds the id ending
// in 1.
TEST_F(PathTransfersTest, ConnectedPathBySteering) {
  struct Case {
    float steer;
    uint32_t positive, negative, expected;
  };
  for (Case k : {Case{1.0f, 0x0B000002, 0x0B000003, 0x0B000002}, Case{-1.0f, 0x0B000002, 0x0B000003, 0x0B000003},
                 Case{1.0f, kNoPath, 0x0B000003, 0x0B000001},  // positive side empty: the default
                 Case{0.5f, 0x0B000002, 0x0B000003, 0x0B000001},  // on the window's bound
                 Case{2.5f, 0x0B000002, 0x0B000003, 0x0B000001}, Case{-3.0f, 0x0B000002, 0x0B000003, 0x0B000001}}) {
    // Refilled every round, because a successful transfer empties all the slots.
    st32(kModel + 508, 0x0B000001);
    st32(kModel + 512, k.positive);
    st32(kModel + 516, k.negative);
    EXPECT_EQ(call_this(CharacterDModelRecord_TakeConnectedPath, kModel, k.steer, 0.3f), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(start_->calls().back().args[0], k.expected) << k.steer;
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld32(kModel + 508 + 4 * i), kNoPath);
  }
  // Index 0 is the first round; its calls must go to the new follower, with the published position
  // at offset 104.
  EXPECT_EQ(find_->call(0).ecx, kNewFollower);
  EXPECT_EQ(find_->call(0).args[0], kModel + 104);
  EXPECT_EQ(set_point_->call(0).args[0], 7u);
  EXPECT_EQ(as_float(advance_->call(0).args[0]), 0.3f);
  EXPECT_EQ(advance_->call(0).args[1], 0u);
}

// Takes the three refusals in the order the code meets them: locked, not at an end, no follower
// after the start.
TEST_F(PathTransfersTest, ConnectedPathRefusals) {
  st8(kModel + 592, 1);
  EXPECT_EQ(call_this(CharacterDModelRecord_TakeConnectedPath, kModel, 1.0f, 0.3f), 8);
  EXPECT_EQ(c.al(), 0u);
  // The lock is tested before any guest call, so the log has to be empty.
  EXPECT_TRUE(call_log().empty());
  st8(kModel + 592, 0);
  at_end_->returns(0);
  call_this(CharacterDModelRecord_TakeConnectedPath, kModel, 1.0f, 0.3f);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(at_end_->call(0).ecx, kFollower);
  at_end_->returns(1);
  start_result_ = 0;
  st32(kModel + 508, 0x0B000001);
  call_this(CharacterDModelRecord_TakeConnectedPath, kModel, 1.0f, 0.3f);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kModel + 508), 0x0B000001u);  // the slots keep their values
}

// Puts the body at the origin, travelling along +z, so theta is 0 and a candidate's own angle is
// also its angle to the heading.
class SidePathTest : public PathTransfersTest {
 protected:
  void SetUp() override {
    PathTransfersTest::SetUp();
    put_floats(kFollower + 8, {0.0f, 0.0f, 0.0f, 0.0f});
    // Builds the chain the code follows to the current id: follower to item, item to asset,
    // asset's first word.
    st32(kFollower + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset, 0x0B000010);  // the current path
    put_floats(kModel + 120, {0.0f, 0.0f, 1.0f, 0.0f});  // travelling along +z: theta = 0
    header_ = &fake(guest_addr::AssetManager_GetSectionHeader, "SectionHeader").pops(4).returns(kHeader);
    // The table offset is relative to the field that holds it, hence the subtraction of kHeader +
    // 4.
    st32(kHeader + 4, kTable - (kHeader + 4));
    // Zeroing the scratch follower matters: its item word must be 0, or the first candidate would
    // trigger a release.
    fake(guest_addr::PathFollower_Construct, "Construct").does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 15; ++i) st32(k.ecx + 4 * i, 0);
      g.g_eax = k.ecx;
    });
    // Gives each id its own item, spaced by the low byte, with the id at +12 where the release
    // reads it. Id 0x0B000011 gets its item at 0x560220.
    init_ = &fake(guest_addr::PathFollower_Init, "Init").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      bound_ = k.args[0];
      st32(k.ecx + 4, 0x560000 + (bound_ & 0xFF) * 0x20);
      st32(0x560000 + (bound_ & 0xFF) * 0x20 + 12, bound_);
      g.g_eax = 1;
    });
    release_ = &fake(guest_addr::AssetRefCache_Release, "Release").pops(4);
    step_ = &fake(guest_addr::PathFollower_PlaceAtNearest, "Step").pops(20).does(
        [this](GuestContext&, const FakeCall& k) {
          // The new follower gets a fixed point with a height of 0.5, so that the test can see the
          // height left out of the offset. The scratch follower gets the point listed for the
          // bound id.
          std::vector<float> p = k.ecx == kNewFollower ? std::vector<float>{-1.5f, 0.5f, 0.0f, 0.0f} : points_[bound_];
          for (uint32_t i = 0; i < 4; ++i) stf32(k.ecx + 8 + 4 * i, p[i]);
        });
    // A plain difference without wrapping is enough, since theta is 0 and the code uses only the
    // size of the result.
    fake(guest_addr::AngleDifference, "AngleDifference").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[1])) - as_float(k.args[0]));
    });
    // Passing the angle through suffices because phi minus a theta of 0 is already within half a
    // turn either way.
    fake(guest_addr::WrapAngle, "WrapAngle").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(as_float(k.args[0]))); });
    reset_ = &fake(guest_addr::PathFollower_Reset, "Reset");
  }
  // Sets the count to i + 1, so records have to be added in ascending order or the later ones drop
  // out of the search.
  void put_record(uint32_t i, uint32_t id, uint32_t flags) {
    st32(kTable + 80 * i, id);
    st32(kTable + 80 * i + 16, flags);
    st16(kHeader, static_cast<uint16_t>(i + 1));
  }
  // Every marked id other than the current one needs an entry here: a lookup of an absent id would
  // insert an empty vector, which the Step fake then indexes.
  std::map<uint32_t, std::vector<float>> points_;
  uint32_t bound_ = 0;
  FakeGuestFunction* header_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* step_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
};

// Each record differs from the winner in one respect: current, farther, unmarked, wrong side, or
// equal but later.
TEST_F(SidePathTest, PicksTheNearestPathOnTheSteeringSide) {
  // Steering positive wants omega <= 0: a path to the -x side (phi = atan2(dx, dz) < 0).
  put_record(0, 0x0B000010, 0x100);  // the current path: never a candidate
  put_record(1, 0x0B000011, 0x100);  // 3 away on the -x side
  put_record(2, 0x0B000012, 0x000);  // not flagged
  put_record(3, 0x0B000013, 0x100);  // 2 away on the +x side: wrong side
  put_record(4, 0x0B000014, 0x100);  // 1.5 away on the -x side: the best
  put_record(5, 0x0B000015, 0x100);  // 1.5 away too: a tie keeps the earlier
  points_ = {{0x0B000011, {-3.0f, 0.0f, 0.0f, 0.0f}}, {0x0B000013, {2.0f, 0.0f, 0.0f, 0.0f}},
             {0x0B000014, {-1.5f, 0.0f, 0.0f, 0.0f}}, {0x0B000015, {-1.5f, 0.0f, 0.0f, 0.0f}}};
  // A height offset that is not zero beforehand, so the check below proves that the switch clears
  // it.
  put_floats(kModel + 564, {9.0f});
  EXPECT_EQ(call_this(CharacterDModelRecord_SwitchToSidePath, kModel, 1.0f, 0.25f), 8);
  EXPECT_EQ(c.g_eax, 1u);
  std::vector<uint32_t> inits;
  for (const auto& k : init_->calls()) inits.push_back(k.args[0]);
  EXPECT_EQ(inits, (std::vector<uint32_t>{0x0B000011, 0x0B000013, 0x0B000014, 0x0B000015}));
  // Four candidates are bound but only three released: the first finds nothing held and the last
  // is left to Reset.
  EXPECT_EQ(release_->calls().size(), 3u);
  EXPECT_EQ(release_->call(0).ecx, guest_data::AssetRefCache);
  EXPECT_EQ(release_->call(0).args[0], 0x0B000011u);
  ASSERT_EQ(start_->calls().size(), 1u);
  EXPECT_EQ(start_->call(0).args[0], 0x0B000014u);
  EXPECT_EQ(advance_->call(0).ecx, kNewFollower);
  // The new follower's point (-1.5, 0.5, 0, 0): offset = P - point, with the height offset 0.
  EXPECT_EQ(floats_at(kModel + 560, 4), (std::vector<float>{1.5f, 0.0f, 0.0f, 0.0f}));
  ASSERT_EQ(reset_->calls().size(), 1u);
  // The follower that is reset must be the scratch one the candidates were bound to, not the
  // record's.
  EXPECT_EQ(reset_->call(0).ecx, init_->call(0).ecx);
}

TEST_F(SidePathTest, NearerPathByTheKeptDistanceAtBothControlWords) {
  // Two paths on the -x side whose four-component distances part below a float step: with 53-bit
  // steps the second is nearer than the stored best of the first (its root kept, half a step below
  // that float); with 24-bit steps both come out as the same float and the first stays. Worked out
  // in python, each x87 step rounded to 53 or to 24 bits, the best distance stored as a float.
  put_record(0, 0x0B000011, 0x100);
  put_record(1, 0x0B000012, 0x100);
  points_ = {{0x0B000011, {-0x1.5f43eap+1f, 0x1.13fdf0p+1f, 0x1.44d0a8p+1f, 0x1.caba18p+0f}},
             {0x0B000012, {-0x1.44d0a2p+1f, 0x1.caba0cp+0f, 0x1.13fdf6p+1f, 0x1.5f43f0p+1f}}};
  struct Case {
    uint16_t cw;
    uint32_t chosen;
  };
  // 0x007F has the two precision-control bits clear, which selects 24-bit steps; 0x037F has both
  // set.
  for (const Case& k : {Case{0x037F, 0x0B000012}, Case{0x007F, 0x0B000011}}) {
    c.g_fpu_cw = k.cw;
    size_t mark = start_->calls().size();
    st32(kModel + 496, kFollower);  // the switch of the last round left the new follower and its offset
    // The first round leaves an x offset of 1.5, above the limit of 0.1, so without this the
    // second would be refused before its search.
    put_floats(kModel + 560, {0.0f, 0.0f, 0.0f, 0.0f});
    call_this(CharacterDModelRecord_SwitchToSidePath, kModel, 1.0f, 0.25f);
    EXPECT_EQ(c.g_eax, 1u);
    ASSERT_EQ(start_->calls().size(), mark + 1);
    EXPECT_EQ(start_->call(mark).args[0], k.chosen) << std::hex << k.cw;
  }
}

// One candidate at x = -1.5 throughout. The first four cases each break a single condition: x
// offset, z offset, steer on the window's bound, steer to the other side.
TEST_F(SidePathTest, GatesAndWindows) {
  put_record(0, 0x0B000014, 0x100);
  points_ = {{0x0B000014, {-1.5f, 0.0f, 0.0f, 0.0f}}};
  struct Case {
    float off_x, off_z, steer, advance;
    uint32_t result;
  };
  for (Case k : {Case{0.2f, 0.0f, 1.0f, 0.25f, 0}, Case{0.0f, 0.02f, 1.0f, 0.25f, 0},
                 Case{0.0f, 0.0f, 0.5f, 0.25f, 0}, Case{0.0f, 0.0f, -1.0f, 0.25f, 0},
                 Case{0.0f, 0.0f, -1.0f, -0.25f, 1},  // backwards: the steering is turned round
                 Case{0.0f, 0.0f, 1.0f, 0.25f, 1}}) {
    // The last case starts from the follower the case before it installed, whose point shares the
    // candidate's x and z. Its phi and omega are 0, which still counts as the positive side.
    put_floats(kModel + 560, {k.off_x, 0.0f, k.off_z, 0.0f});
    call_this(CharacterDModelRecord_SwitchToSidePath, kModel, k.steer, k.advance);
    EXPECT_EQ(c.g_eax, k.result) << k.off_x << " " << k.off_z << " " << k.steer << " " << k.advance;
  }
}

// The side test reads the wrapped angle as WrapAngle leaves it on the x87 stack: a tiny positive
// value (0 once rounded to a float) puts a -x path on the side of negative steering.
TEST_F(SidePathTest, SideTestReadsTheWrappedAngleUnrounded) {
  put_record(0, 0x0B000014, 0x100);
  points_ = {{0x0B000014, {-1.5f, 0.0f, 0.0f, 0.0f}}};
  // Replaces the fixture's pass-through for this test alone.
  fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall&) { g.fpush(1e-50); });
  // Had omega been rounded to float, it would be 0 and this call would switch; kept as a double it
  // is positive and does not suit a positive steer.
  call_this(CharacterDModelRecord_SwitchToSidePath, kModel, 1.0f, 0.25f);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(CharacterDModelRecord_SwitchToSidePath, kModel, -1.0f, 0.25f);
  EXPECT_EQ(c.g_eax, 1u);
}

// Three searches without a winner: distance exactly 5.0 against a limit of 5.0, an angle of about
// 2.36 against 2.0, and no section header at all.
TEST_F(SidePathTest, TooFarOrTooSteepIsNoCandidate) {
  put_record(0, 0x0B000014, 0x100);
  points_ = {{0x0B000014, {-5.0f, 0.0f, 0.0f, 0.0f}}};  // at the distance limit
  call_this(CharacterDModelRecord_SwitchToSidePath, kModel, 1.0f, 0.25f);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(start_->calls().size(), 0u);
  EXPECT_EQ(reset_->calls().size(), 1u);
  points_ = {{0x0B000014, {-1.0f, 0.0f, -1.0f, 0.0f}}};  // |delta| = 3/4 pi: above the angle limit
  call_this(CharacterDModelRecord_SwitchToSidePath, kModel, 1.0f, 0.25f);
  EXPECT_EQ(c.g_eax, 0u);
  header_->returns(0);
  call_this(CharacterDModelRecord_SwitchToSidePath, kModel, 1.0f, 0.25f);
  EXPECT_EQ(c.g_eax, 0u);
  // One reset per call: the scratch follower is built before the table is looked at, so it has to
  // be cleaned up even without a header.
  EXPECT_EQ(reset_->calls().size(), 3u);
}

// The last two cases share one speed because any upward velocity from 0.2 on earns the same 0.05.
TEST_F(PathTransfersTest, StartJump) {
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  struct Case {
    float up, speed;
  };
  for (Case k : {Case{0.0f, 0.35f}, Case{-1.0f, 0.35f}, Case{0.1f, 0.35f + 0.1f}, Case{0.2f, 0.35f + 0.05f},
                 Case{3.0f, 0.35f + 0.05f}}) {
    put_floats(kModel + 120, {0.0f, k.up, 0.0f, 0.0f});
    // The height and the remembered flag start non-zero every round, so the zeros checked below
    // must come from the call.
    put_floats(kModel + 480, {2.0f});
    st8(kModel + 612, 1);
    EXPECT_EQ(call_this(CharacterDModelRecord_StartJump, kModel, 0.35f), 4);
    EXPECT_FLOAT_EQ(ldf32(kModel + 484), k.speed) << k.up;
    EXPECT_EQ(ld32(kModel + 480), 0u);
    EXPECT_EQ(ld8(kModel + 612), 0u);
  }
  EXPECT_EQ(sound.call(0).args[0], 0x1AF000A6u);
  EXPECT_EQ(sound.call(0).args[1], kModel + 88);
}

}  // namespace path_transfers_test
