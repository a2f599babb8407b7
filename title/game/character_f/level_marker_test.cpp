/*
 * Drives CharacterF_LevelMarkerStateHandler through its enter, frame and leave events (1, 0 and 2)
 * over a hand-built character, scene, motion record and two markers. The base fixture links these
 * objects and provides the fakes for entry; the derived one adds the fakes for a frame and keeps
 * the vectors passed to the two accumulator calls. Most tests write the state fields directly, so
 * a frame can be checked without running the entry. Because the fakes change no game state, a test
 * also writes the animation ID itself to move the sequence on.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace level_marker_test {

// Each marker has its own scene object, so a position written to the wrong one shows up in the
// checks.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kM1 = 0x530000;
constexpr uint32_t kM1Scene = 0x531000;
constexpr uint32_t kM2 = 0x540000;
constexpr uint32_t kM2Scene = 0x541000;
// Never holds code: it is an address to put in the vtable, where the Slot133 fake is registered.
constexpr uint32_t kFn = 0x600000;

using Log = std::vector<std::string>;

class CharacterFLevelMarkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // Vtable entries are four bytes wide, so slot 133 lies at +532.
    st32(kVtable + 4 * 133, kFn);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(kM1 + 4, kM1Scene);
    st32(kM2 + 4, kM2Scene);
    // Serial IDs at +8. They are what the handler stores and what the Find fake recognises.
    st32(kM1 + 8, 0x111);
    st32(kM2 + 8, 0x222);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_2F7768, 0.25f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_31C0C8, -0.3f);
  }
  // Fakes for the entry: slot 133 answers `slot`, the spawns give the two markers.
  struct EnterFakes { FakeGuestFunction &clamp, &restart, &consume, &spawn; };
  // The spawn fake picks the marker by the ID in args[1], so swapped IDs would leave +1792 and
  // +1796 exchanged.
  EnterFakes fake_enter(uint32_t slot) {
    fake(kFn, "Slot133").pops(4).returns(slot);
    auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn").does([](GuestContext& g, const FakeCall& f) {
      g.g_eax = f.args[1] == 0x0400007Du ? kM1 : kM2;
    });
    return {clamp, restart, consume, spawn};
  }
};

TEST_F(CharacterFLevelMarkerTest, EnterCapturesTheLevelAndSpawnsTwoMarkers) {
  struct Case { uint32_t slot; int32_t n; int32_t after; uint32_t anim; };
  // The first row takes the start animation with a full drop of 32. The second goes straight to
  // the end animation, with a value smaller than the drop.
  for (const Case& k : {Case{0, 100, 68, 0x0900016Au}, Case{1, 20, 0, 0x09000169u}}) {
    clear_calls();
    auto [clamp, restart, consume, spawn] = fake_enter(k.slot);
    st32(guest_data::GameProgressRecord + 4, static_cast<uint32_t>(k.n));
    // Cleared for each row, so the 0 expected in the second one shows that the repeat count was
    // not written.
    st32(kChar + 1780, 0);
    // 0x10 is set beforehand to show that entry adds bit 0 and keeps the other bits.
    st32(kChar + 1360, 0x10);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    stf32(kRecord + 228, 7.0f);
    stf32(kChar + 1816, 4.0f);
    stf32(kChar + 2132, 1.0f);
    stf32(kChar + 2140, 1.0f);
    // A leftover value that entry has to clear.
    st32(kChar + 1776, 9);
    EXPECT_EQ(call_this(CharacterF_LevelMarkerStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (Log{"Clamp", "Slot133", "Restart", "Consume", "Spawn", "Spawn"}));
    EXPECT_EQ(static_cast<int32_t>(clamp.calls()[0].args[0]), k.after);
    EXPECT_EQ(restart.calls()[0].args[0], k.anim);
    EXPECT_EQ(ld32(kChar + 1780), k.slot ? 0u : 4u);
    EXPECT_EQ(ld32(kChar + 1904), 100u);
    EXPECT_EQ(ldf32(kChar + 1752), std::sqrt(8.0f));  // sqrt(4 x 1 + 4 x 1)
    EXPECT_EQ(consume.calls()[0].args[0], 0u);
    EXPECT_EQ(ldf32(kChar + 1744), 7.0f);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(ld32(kChar + 1360), 0x11u);
    EXPECT_EQ(spawn.calls()[0].args[0], 0x01000040u);
    EXPECT_EQ(spawn.calls()[1].args[1], 0x040000B0u);
    for (const FakeCall& s : spawn.calls()) {
      EXPECT_EQ(s.args[2], bits(1.0f));
      // The height is the record's level, 7, and not the scene's y of 2.
      EXPECT_EQ(s.args[3], bits(7.0f));
      EXPECT_EQ(s.args[4], bits(3.0f));
      EXPECT_EQ(s.args[6], 0u);
    }
    EXPECT_EQ(ld32(kChar + 1792), 0x111u);
    EXPECT_EQ(ld32(kChar + 1796), 0x222u);
  }
  // Failed spawns keep the old IDs.
  fake(kFn, "Slot133").pops(4).returns(0);
  // The other entry fakes are still registered from the loop. The markers' IDs were stored by its
  // last row, so finding them unchanged shows that a 0 from the spawn writes nothing.
  fake(guest_addr::CreateTypedObject, "Spawn").returns(0);
  call_this(CharacterF_LevelMarkerStateHandler, kChar, 1u, 0u);
  EXPECT_EQ(ld32(kChar + 1792), 0x111u);
  EXPECT_EQ(ld32(kChar + 1796), 0x222u);
}

// Adds the frame event's fakes. The handler passes one push as three floats on the stack and the
// other as the address of a vector, hence two recorders of different shape.
class LevelMarkerFrameTest : public CharacterFLevelMarkerTest {
 protected:
  std::vector<float> accum_xyz;
  std::vector<float> accum_vec;
  // Read through this at call time, so a test may change it after fake_frame.
  std::vector<float> offset{1.0f, 0.5f, -1.0f, 2.0f};  // what Character_GetOffsetPosition writes
  // m1 and m2 are the answers for the two serial IDs; 0 makes a marker look gone. The function
  // also resets the IDs, the scale, the position and the level, so a test's own values must be
  // written after it.
  void fake_frame(uint32_t m1, uint32_t m2) {
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([m1, m2](GuestContext& g, const FakeCall& f) {
      g.g_eax = f.args[0] == 0x111 ? m1 : f.args[0] == 0x222 ? m2 : 0;
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext&, const FakeCall& f) {
      for (uint32_t i = 0; i < 4; ++i) stf32(f.args[0] + 4 * i, offset[i]);
    });
    fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumXyz").pops(12).does(
        [this](GuestContext&, const FakeCall& f) {
          accum_xyz = {std::bit_cast<float>(f.args[0]), std::bit_cast<float>(f.args[1]),
                       std::bit_cast<float>(f.args[2])};
        });
    fake(guest_addr::Character_AddFrameScaledVecToAccumB, "AccumVec").pops(4).does(
        [this](GuestContext&, const FakeCall& f) { accum_vec = floats_at(f.args[0], 4); });
    fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    fake(guest_addr::CharacterF_ActivateCursorEntry, "Cursor");
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    st32(kChar + 1792, 0x111);
    st32(kChar + 1796, 0x222);
    stf32(kChar + 1816, 2.0f);
    put_floats(kScene + 200, {1.0f, 10.0f, 3.0f, 4.0f});
    stf32(kChar + 1744, 7.0f);
  }
};

// The height 10 is above 7 - 1.5 = 5.5, so the below bit stays off and "AccumXyz" does not appear
// in the log.
TEST_F(LevelMarkerFrameTest, MarkersFollowAndTheOffsetMotionFeedsAccumulatorB) {
  fake_frame(kM1, kM2);
  // Set to 1 first, so that the 0 below proves the handler cleared it.
  st8(kM1Scene + 126, 1);
  EXPECT_EQ(call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Offset", "AccumVec"}));
  EXPECT_EQ(floats_at(kM1Scene + 200, 4), (std::vector<float>{1.0f, 7.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kM2Scene + 200, 4), (std::vector<float>{1.0f, 7.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kM1Scene + 126), 0u);
  // Q = (1, 0.5, -1, 2) x 2; D = 0.5 x Q with y = 0.
  EXPECT_EQ(accum_vec, (std::vector<float>{1.0f, 0.0f, -1.0f, 2.0f}));
  EXPECT_EQ(ld32(kChar + 1776), 0u);
}

// Each row runs two frames: the first at height 5 turns the bit on, the second measures the lift
// at the row's height. 9 and 8 are above 5.5, so their lift depends on the bit having stayed on.
// Unclamped, the three sums are 0.625, -0.375 and -0.125.
TEST_F(LevelMarkerFrameTest, BelowTheLevelTheLiftRunsAndStays) {
  struct Case { float y; float lift; };
  // a = 0.5 x Q.y (1.0) + 0.25 x ((7 - 1.5) - y); cut to 0.1 above it, -0.3 below -0.3.
  const Case cases[] = {{5.0f, 0.1f}, {9.0f, -0.3f}, {8.0f, -0.125f}};
  for (const Case& k : cases) {
    clear_calls();
    fake_frame(0, 0);
    // Cleared so that each row has to turn the bit on again.
    st32(kChar + 1776, 0);
    stf32(kScene + 204, 5.0f);  // below 7 - 1.5: the bit turns on
    call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u);
    EXPECT_EQ(ld32(kChar + 1776), 1u);
    stf32(kScene + 204, k.y);  // the bit stays on whatever the height
    // The first frame has already written these two fields, so they are put back to show that the
    // second frame writes them as well.
    st8(kRecord + 8, 0);
    stf32(kRecord + 124, 3.0f);
    call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u);
    EXPECT_EQ(ld8(kRecord + 8), 1u);
    EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
    ASSERT_EQ(accum_xyz.size(), 3u);
    EXPECT_EQ(accum_xyz[0], 0.0f);
    EXPECT_FLOAT_EQ(accum_xyz[1], k.lift) << k.y;
    EXPECT_EQ(accum_xyz[2], 0.0f);
  }
}

// For input 0 the entry speed is sqrt(0.76 x (0.36^2 + 1.02^2)), about 0.943. The lift is 0.26 x
// 0.6216 + 0.31 x (-1.33 + 0.7), about -0.0337. Both inputs keep the lift between -0.3 and 0.1,
// since a clamped value would be a constant and hide the rounding.
TEST_F(LevelMarkerFrameTest, TheEntrySpeedAndTheLiftKeepTheirX87Steps) {
  // Entry: +1752 = sqrt(f z^2 + f x^2), each product and the sum kept. Frame (the bit of +1776
  // already on): Q = O f kept, a = k Q.y + g ((level - 1.5) - y) with every step kept, and
  // D = k Q stored. Expected bits from a python model of those steps (exact fractions, one
  // rounding per x87 step to 53 or 24 bits, 24 bits at each store); rounding any one kept value
  // changes a result at 53 bits for one of the two inputs.
  struct Input {
    float f, z, x;    // entry: +1816, +2140, +2132
    float fo;         // frame: +1816
    std::vector<float> o;
    float level, y;   // +1744 and the scene's +204
    float k, g;       // the floats at 0x30E270 and 0x2F7768
  };
  const Input inputs[] = {
      {0.76f, 0.36f, 1.02f, 1.11f, {0.47f, 0.56f, 0.43f, -0.96f}, 0.17f, -0.7f, 0.26f, 0.31f},
      {0.54f, 0.28f, 0.31f, 1.35f, {-0.96f, 0.78f, -0.97f, 0.93f}, 0.61f, 0.0f, 0.27f, 0.28f},
  };
  struct Case { int input; uint32_t cw; uint32_t speed, lift, d0, d2, d3; };
  const Case cases[] = {
      {0, 0x037F, 0x3F7166BF, 0xBD09F83E, 0x3E0AE5BC, 0x3DFE2717, 0xBE8DDA48},
      {0, 0x007F, 0x3F7166BE, 0xBD09F840, 0x3E0AE5BD, 0x3DFE2718, 0xBE8DDA49},
      {1, 0x037F, 0x3E9D2B0D, 0x3D0FCF83, 0xBEB328B7, 0xBEB5067A, 0x3EAD8F72},
      {1, 0x007F, 0x3E9D2B0C, 0x3D0FCF84, 0xBEB328B7, 0xBEB5067A, 0x3EAD8F72},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    fake_enter(1);
    stf32(kChar + 1816, in.f);
    stf32(kChar + 2140, in.z);
    stf32(kChar + 2132, in.x);
    // The entry clears +1776 and overwrites +1744 from the motion record, so the frame's values
    // are written after it.
    call_this(CharacterF_LevelMarkerStateHandler, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kChar + 1752), k.speed);
    fake_frame(0, 0);
    offset = in.o;
    stf32(kChar + 1816, in.fo);
    stf32(kChar + 1744, in.level);
    stf32(kScene + 204, in.y);
    // Set by hand because both heights lie above their level less 1.5: -0.7 against -1.33, and 0
    // against -0.89.
    st32(kChar + 1776, 1);
    stf32(guest_data::Float_30E270, in.k);
    stf32(guest_data::Float_2F7768, in.g);
    call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u);
    ASSERT_EQ(accum_xyz.size(), 3u);
    EXPECT_EQ(bits(accum_xyz[1]), k.lift);
    // The second word must be the bits of +0, which comparing floats would not tell from -0.
    EXPECT_EQ(float_words(accum_vec), (std::vector<uint32_t>{k.d0, 0, k.d2, k.d3}));
  }
}

// Bit 0 at +1960 is the hand-over event, and it stays set through the first two frames. What
// differs between them is the animation ID at +376.
TEST_F(LevelMarkerFrameTest, TheAnimationSequenceAndTheLeave) {
  fake_frame(kM1, kM2);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  st32(kScene + 376, 0x0900016A);
  st32(kChar + 1960, 1);
  call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000169u);
  // Handing over from the start animation only restarts; the marker is kept until the end
  // animation hands over.
  EXPECT_TRUE(destroy.calls().empty());
  clear_calls();
  st32(kScene + 376, 0x09000169);
  call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u);
  // The first two finds move the markers and the third belongs to the removal.
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Offset", "AccumVec", "Find", "Destroy", "Cursor"}));
  EXPECT_EQ(destroy.calls()[0].ecx, kM2);
  // The second marker already gone: the cursor entry still activates.
  clear_calls();
  // Find now gives 0 for the second ID, so "Destroy" drops out of the log while "Cursor" stays.
  fake_frame(kM1, 0);
  st32(kScene + 376, 0x09000169);
  st32(kChar + 1960, 1);
  call_this(CharacterF_LevelMarkerStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Offset", "AccumVec", "Find", "Cursor"}));
  // Leaving clears the state bit and removes the second marker.
  clear_calls();
  fake_frame(kM1, kM2);
  // Registered after fake_frame, which sets its own Destroy fake, so this reference belongs to the
  // one that gets called.
  auto& destroy2 = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  // Bit 1 is set as well, to show that leaving clears bit 0 alone.
  st32(kChar + 1360, 0x3);
  call_this(CharacterF_LevelMarkerStateHandler, kChar, 2u, 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0x2u);
  // One find and no offset call: leaving neither moves the markers nor adds motion.
  EXPECT_EQ(call_log(), (Log{"Find", "Destroy"}));
  EXPECT_EQ(destroy2.calls()[0].ecx, kM2);
}

}  // namespace level_marker_test
