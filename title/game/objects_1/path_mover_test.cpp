/*
 * Tests the path mover on hand-laid records in guest memory, with the engine routines it calls
 * replaced by fakes that log their names and arguments. Each test writes the fields the code
 * reads, makes the call, then checks registers, memory and the call log. The fields at 1032, 1036,
 * 1052, 1056 and 1060 of the object carry the state from one step to the next, so later steps
 * inside a test often build on values left by earlier ones. The view frame tests add a second
 * fixture with vector constants and a faked rotation.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace path_mover_test {

// The tests write as far as offset 1060 in the object, so the records stand at least 0x1000 apart
// and cannot run into each other.
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kNode = 0x533000;
constexpr uint32_t kFollower = 0x534000, kFollowerVtable = 0x535000, kDelete = 0x560000;
constexpr uint32_t kItem = 0x536000, kAsset = 0x537000;

class PathMoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_vtable(kFollowerVtable, {kDelete});
    st32(kFollower, kFollowerVtable);
    // The code under test takes its float constants from guest memory, so they have to be written
    // before it runs. The clock is 7.5 so that a clock stamp is easy to tell from the countdown
    // values used below.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 7.5f);
  }
  // Gives the names logged from `mark` onwards. Take the mark just before the call under test,
  // since the log also keeps the earlier calls.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(PathMoverTest, DeletingDestructor) {
  fake(guest_addr::PathMover_Destruct, "Dtor");
  expect_deleting_dtor(PathMover_DeletingDtor, guest_addr::MemFree, kObj, [](uint32_t, uint32_t) {});
}

TEST_F(PathMoverTest, AttachRefusesTheNoneIdsAndKeepsAFollower) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  // The field holds 0x999 while the result must be 0, which shows that the id is refused before
  // the existing follower is returned. The 8 is the size of the two arguments popped by the
  // callee.
  for (uint32_t id : {0xFFFFFFFFu, 0x0B000000u}) {
    st32(kObj + 1052, 0x999);
    EXPECT_EQ(call_this(PathMover_AttachPathFollower, kObj, id, 0u), 8);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // With a usable id the follower already in the field comes back as it is. 0x999 is a mere
  // marker, so this path must not read through it.
  EXPECT_EQ(call_this(PathMover_AttachPathFollower, kObj, 0x0B000001u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0x999u);
  // Without a scene object nothing may be created, even though the id is usable and the field is
  // empty.
  st32(kObj + 4, 0);
  st32(kObj + 1052, 0);
  call_this(PathMover_AttachPathFollower, kObj, 0x0B000001u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(alloc.calls().empty());
}

TEST_F(PathMoverTest, AttachCreatesPlacesAndStartsAtTheFarEnd) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  auto& ctor = fake(guest_addr::PathFollowerTimed_Construct, "Ctor").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  // Three arguments make 12 bytes. The count must match what the caller pushed, or the guest stack
  // would be off after the call.
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
  auto& set = fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  // The point count is reached through two pointers: follower + 4 gives the item, item + 8 the
  // asset, and asset + 72 the count. A count of 9 makes the last index 8, which is what SetPoint
  // must receive.
  st32(kFollower + 4, kItem);
  st32(kItem + 8, kAsset);
  st32(kAsset + 72, 9);
  st32(kObj + 1052, 0);
  st32(kObj + 1036, 0x100);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(PathMover_AttachPathFollower, kObj, 0x0B000005u, 3u), 8);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Alloc", "Ctor", "Init", "Place", "Set"}));
  EXPECT_EQ(alloc.calls()[0].args[0], 92u);
  EXPECT_EQ(ctor.calls()[0].ecx, kFollower);
  EXPECT_EQ(init.calls()[0].ecx, kFollower);
  EXPECT_EQ(init.calls()[0].args[0], 0x0B000005u);
  EXPECT_EQ(init.calls()[0].args[1], 3u);
  EXPECT_EQ(init.calls()[0].args[2], 1u);
  // The scene position goes over by value as four floats, with the scene object as the fifth
  // argument, hence the 20 bytes popped by the fake.
  EXPECT_EQ(place.calls()[0].args[0], bits(1.0f));
  EXPECT_EQ(place.calls()[0].args[3], bits(4.0f));
  EXPECT_EQ(place.calls()[0].args[4], kScene);
  EXPECT_EQ(set.calls()[0].args[0], 8u);
  EXPECT_EQ(ld32(kObj + 1052), kFollower);
  // Without the far-end bit: no point set.
  st32(kObj + 1052, 0);
  st32(kObj + 1036, 0);
  mark = call_log().size();
  call_this(PathMover_AttachPathFollower, kObj, 0x0B000005u, 3u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Alloc", "Ctor", "Init", "Place"}));
}

TEST_F(PathMoverTest, AttachDeletesAFollowerThatCannotInit) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  fake(guest_addr::PathFollowerTimed_Construct, "Ctor");
  // The other bits of EAX are set on purpose: code testing the whole register instead of AL would
  // take this for success.
  fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0xFFFFFF00u);  // AL = 0
  auto& del = fake(kDelete, "Del").pops(4);
  st32(kObj + 1052, 0);
  call_this(PathMover_AttachPathFollower, kObj, 0x0B000005u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  ASSERT_EQ(del.calls().size(), 1u);
  // The follower is deleted through slot 0 of its vtable, with 1 as the delete argument, and the
  // field must be empty again afterwards.
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  // A failed allocation: nothing else.
  fake(guest_addr::MemAlloc, "Alloc").returns(0);
  size_t mark = call_log().size();
  call_this(PathMover_AttachPathFollower, kObj, 0x0B000005u, 0u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Alloc"}));
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PathMoverTest, ActivateStartsTheCountdownOrMarksTheFarEnd) {
  constexpr uint32_t kParams = 0x538000, kValues = 0x539000;
  // The value is found through the parameters: the pointer at offset 24 leads to a record whose
  // float at offset 12 is the countdown length.
  st32(kParams + 24, kValues);
  // Bit 0x40 lets the object be activated; the last step of this test clears it to show that
  // activation is then ignored.
  st32(kObj + 1032, 0x40);
  st32(kObj + 1056, 0);
  st32(kObj + 1036, 0);
  // A parameter value: the countdown.
  stf32(kValues + 12, 3.0f);
  EXPECT_EQ(call_this(PathMover_Activate, kObj, 0u, kParams), 8);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{3.0f, 7.5f}));
  // Not greater than zero: nothing at all, not even the mode.
  st32(kObj + 1056, 2);
  stf32(kObj + 1060, 0.0f);
  stf32(kValues + 12, 0.0f);
  call_this(PathMover_Activate, kObj, 0u, kParams);
  EXPECT_EQ(ldf32(kObj + 1060), 0.0f);
  EXPECT_EQ(ld32(kObj + 1056), 2u);
  // No parameters and a zero placement time: the far-end bit, then the reversal.
  stf32(kNode + 68, 0.0f);
  // The reversal flips bit 4 of the mode word, 0x0001 to 0x0005, and negates the direction byte, 1
  // to 0xFF. The object's mode also drops from the 2 left above to 0.
  st32(kFollower + 56, 0x0001);
  st8(kFollower + 59, 1);
  st32(kObj + 1052, kFollower);
  call_this(PathMover_Activate, kObj, 0u, 0u);
  EXPECT_EQ(ld32(kObj + 1036), 0x100u);
  EXPECT_EQ(ldf32(kObj + 1060), 0.0f);
  EXPECT_EQ(ld16(kFollower + 56), 0x0005u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
  // A placement time: the countdown from it.
  stf32(kNode + 68, 2.0f);
  call_this(PathMover_Activate, kObj, 0u, 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 2.0f);
  // Not activatable: nothing.
  st32(kObj + 1032, 0);
  // 5.0 differs from the 2.0 still in the countdown, so a start that should not happen would show.
  stf32(kNode + 68, 5.0f);
  call_this(PathMover_Activate, kObj, 0u, 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 2.0f);
}

TEST_F(PathMoverTest, SaveMovesTheFarEndBit) {
  fake(guest_addr::GetBitStream, "Stream").returns(0x53C000);
  auto& bitsf = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  EXPECT_EQ(call_this(PathMover_SerializeState, kObj), 0);
  EXPECT_EQ(bitsf.calls()[0].ecx, 0x53C000u);
  // Only the mask 0x100 is handed over with the address of the flag word, so the other flags there
  // are not part of the saved state.
  EXPECT_EQ(bitsf.calls()[0].args[0], 0x100u);
  EXPECT_EQ(bitsf.calls()[0].args[1], kObj + 1036);
}

class ViewFrameTest : public PathMoverTest {
 protected:
  void SetUp() override {
    PathMoverTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    // A round 1.5 serves as the half turn here, so the expected yaw is simply 0.2 + 1.5.
    stf32(guest_data::FloatHalfPi, 1.5f);
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 0.0f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.0f});
    // RotateVector stand-in: the forward axis unturned, (0, 0, L, 0).
    rot_ = &fake(guest_addr::RotateVector, "Rot").does([this](GuestContext& g, const FakeCall& k) {
      put_words_at(k.args[0], {0, 0, k.args[3], 0});
      // Read from the guest stack while the call is still running, because the frame is given up
      // once it returns.
      mode_ = ld32(k.esp + 40);
      g.g_eax = k.args[0];
    });
  }
  static void put_words_at(uint32_t at, std::vector<uint32_t> w) {
    for (size_t i = 0; i < w.size(); ++i) st32(at + 4 * static_cast<uint32_t>(i), w[i]);
  }
  FakeGuestFunction* rot_;
  uint32_t mode_ = 0;
  static constexpr uint32_t kPos = 0x53A000, kRot = 0x53A100, kAxis = 0x53A200;
};

TEST_F(ViewFrameTest, UsesThePlacementDistanceAboveTheLimit) {
  stf32(kNode + 72, 8.0f);
  EXPECT_EQ(call_this(PathMover_ComputeViewFrame, kObj, kPos, kRot, kAxis, 2.0f), 16);
  // The placement distance of 8 becomes the length of the axis to be turned, and the scene
  // rotation follows from argument 5 on.
  EXPECT_EQ(rot_->calls()[0].args[3], bits(8.0f));
  EXPECT_EQ(rot_->calls()[0].args[5], bits(0.1f));
  EXPECT_EQ(mode_, 4u);
  EXPECT_EQ(floats_at(kAxis, 4), (std::vector<float>{0, 0, 8.0f, 0}));
  // (10, 20, 30 - 8) + 2 x (0, 0, 1): the unit forward axis.
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{10.0f, 20.0f, 24.0f, 0.0f}));
  // The half turn constant is added to the y angle alone; x and z are copied.
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{0.1f, 0.2f + 1.5f, 0.3f, 0.0f}));
}

TEST_F(ViewFrameTest, DefaultLengthAtOrBelowTheLimitAndNoNormaliseWhenShort) {
  // 0.5 equals the limit, and equality is not enough, so the default length 4 is used: 30 - 4 + 2
  // x 1 = 28.
  stf32(kNode + 72, 0.5f);
  call_this(PathMover_ComputeViewFrame, kObj, kPos, kRot, kAxis, 2.0f);
  EXPECT_EQ(rot_->calls()[0].args[3], bits(4.0f));
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{10.0f, 20.0f, 28.0f, 0.0f}));
  // A length not above the minimum keeps n = r.
  stf32(guest_data::NormaliseMinLength, 100.0f);
  call_this(PathMover_ComputeViewFrame, kObj, kPos, kRot, kAxis, 2.0f);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{10.0f, 20.0f, 34.0f, 0.0f}));
}

TEST_F(ViewFrameTest, TheAxisLengthStaysOnTheStackForTheUnitDirection) {
  // The squared length of the turned axis, its root and reciprocal and each distance x n stay on
  // the x87 stack; n and S - r are stored. Bits worked out with exact fractions, each x87 step
  // rounded to 53 or 24 bits and each store to a float.
  rot_->does([](GuestContext& g, const FakeCall& k) {
    put_words_at(k.args[0], {bits(0x1.776e82p+0f), bits(0x1.5a7a1p+1f), bits(0x1.e73e04p+1f), bits(-0x1.459210p-1f)});
    g.g_eax = k.args[0];
  });
  put_floats(kScene + 200, {0x1.8b0b3ap+2f, -0x1.187d2cp+0f, 0x1.b5288cp+1f, 0x1.ff5feep+2f});
  struct Case {
    uint16_t cw;
    uint32_t pos[4];
  };
  const Case cases[] = {
      {0x037F, {0x40C2E8C7, 0xBF9F88A2, 0x404D0425, 0x410068FC}},
      {0x007F, {0x40C2E8C6, 0xBF9F88A2, 0x404D0425, 0x410068FC}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PathMover_ComputeViewFrame, kObj, kPos, kRot, kAxis, 0x1.2a5db8p+2f), 16);
    // Compared as words, not floats, so that a difference of one last bit fails the test. The
    // control word is printed to tell which case failed.
    EXPECT_EQ(words_at(kPos, 4), std::vector<uint32_t>(k.pos, k.pos + 4)) << std::hex << k.cw;
  }
}

}  // namespace path_mover_test
