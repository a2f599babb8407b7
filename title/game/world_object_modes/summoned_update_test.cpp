/*
 * Runs SummonedObject_Update against guest memory laid out by hand, with every guest routine it
 * calls replaced by a fake. The first fixture writes the object, its scene object, an attached
 * item and the character, and its fakes take their answers from members such as placed_, turn_,
 * place_ok_ and hit_, which a test sets before calling update(). Tests then compare the memory,
 * EAX and the recorded calls. A derived fixture repeats the frame under two x87 control words and
 * compares the results bit for bit, so it depends on the exact order and rounding of each step.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"

namespace summoned_update_test {

// The blocks lie 0x10000 apart, well beyond the largest offset used in any of them, so writes to
// one cannot reach the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kEffect = 0x550000;

// Fixture whose default state is a quiet even frame: lifetime left, effect found, base animation
// playing, and the object already at the point the placement returns. Each test changes just what
// it needs.
class SummonedUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    // The routine loads these factors from guest memory on each call, so a derived fixture can
    // replace them after this SetUp has run.
    stf32(guest_data::FloatTenth, 0.5f);        // Kt
    stf32(guest_data::FloatMinusOne, -2.0f);    // Ki
    stf32(guest_data::FloatOneAndHalf, 1.0f);   // Ka
    stf32(guest_data::FloatHalf, 0.5f);         // Kh
    stf32(guest_data::Float_2F61A0, 0.5f);      // Kxz
    stf32(guest_data::FloatEighth, 0.25f);      // Ky
    stf32(guest_data::Float_2F0AA4, 0.1f);      // Ks
    stf32(guest_data::FloatHundredth, 0.05f);   // Kmin
    // Raw offsets into the object: 4 scene object, 8 serial ID, 1188 state, 1248 lifetime and 1236
    // clear length. In the scene object, 200 is the position, 216 the rotation, 232 the scale and
    // 376 the current animation.
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x42);
    st32(kObj + 1188, 3);
    stf32(kObj + 1248, 10.0f);
    stf32(kObj + 1236, 10000.0f);
    // Points at the node 4 bytes into the item, as the list head does; the routine subtracts that
    // offset to find kItem.
    st32(kScene + 316, kItem + 4);
    put_floats(kScene + 200, {0.0f, 1.0f, 4.0f, 0.0f});
    stf32(kScene + 232, 0.5f);
    st32(kScene + 376, 0x09000002);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    // Puts the requested animation into the scene object at once, so the rest of the same update
    // already sees it. The leave test depends on this.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { st32(kScene + 376, k.args[0]); });
    // Answers through the two output pointers and AL, the way the routine expects: point first,
    // turn second.
    place_ = &fake(guest_addr::SummonedObject_ComputePlacement, "place").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          for (size_t i = 0; i < 4; ++i) {
            stf32(k.args[0] + 4 * i, placed_[i]);
            stf32(k.args[1] + 4 * i, turn_[i]);
          }
          g.set_al(place_ok_ ? 1 : 0);
        });
    // The effect is found by default, which keeps creation calls out of the tests that count them.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kEffect);
    // Hands the angle back unchanged in ST0, so the turns expected below are plain differences
    // times the factor.
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // Keeps the start and the offset for comparison and resets the record: result byte at 192,
    // limit at 144. Without the reset, a frame with no hit would read whatever the stack held.
    segment_ = &fake(guest_addr::Segment_Set, "segment").pops(24).does(
        [this](GuestContext&, const FakeCall& k) {
          segment_start_ = floats_at(k.args[0], 4);
          segment_delta_ = floats_at(k.args[1], 4);
          st8(k.ecx + 192, 0);
          stf32(k.ecx + 144, 1.0f);
        });
    query_a_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "queryA").pops(8);
    // The second query alone reports hits. A negative hit_ means none; any other value becomes the
    // limit, a fraction of the segment.
    query_b_ = &fake(guest_addr::AssetManager_SegmentQueryObjects, "queryB").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          if (hit_ >= 0) {
            st8(k.args[0] + 192, 1);
            stf32(k.args[0] + 144, static_cast<float>(hit_));
          }
        });
    // Moves by a fixed 0.1 towards the target and ignores the step argument, so a scale of 0.5
    // becomes 0.6 when growing.
    grow_ = &fake(guest_addr::MoveFloatTowards, "grow").does([this](GuestContext& g, const FakeCall& k) {
      g.fpush(ldf32(k.args[0]) + (k.arg_f32(1) > ldf32(k.args[0]) ? 0.1f : -0.1f));
    });
    scale_ = &fake(guest_addr::SceneObject_SetScale, "scale").pops(4);
    spawn_ = &fake(guest_addr::CreateTypedObject, "spawn").returns(kEffect);
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "bind").pops(16);
    place_at_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "placeat").pops(20);
  }
  // One frame. The routine's answer is read from EAX; the value returned by call_this is a
  // separate check and must be 0.
  uint32_t update() {
    EXPECT_EQ(call_this(SummonedObject_Update, kObj), 0);
    return c.g_eax;
  }
  // The placement's answer: the object's point O and its turn R.
  std::vector<float> placed_ = {0.0f, 1.0f, 4.0f, 0.0f};
  std::vector<float> turn_ = {0.2f, 1.0f, 0.0f, 0.0f};
  bool place_ok_ = true;
  // Negative means that the line is clear.
  double hit_ = -1.0;
  std::vector<float> segment_start_, segment_delta_;
  FakeGuestFunction *anim_, *place_, *find_, *segment_, *query_a_, *query_b_, *grow_, *scale_, *spawn_,
      *bind_, *place_at_;
};

// The empty call log shows that the character check comes before any guest call. The second update
// gets as far as the placement, and its refusal must leave the item event in place.
TEST_F(SummonedUpdateTest, EarlyReturns) {
  st32(guest_data::ActiveCharacter, 0);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  place_ok_ = false;
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);  // not cleared on an early return
  EXPECT_EQ(place_->call(0).args[2], 0u);
}

// The distance of 4 is below the stored 10000, so the target is O, where the object already
// stands, and the position must not change. The item event 0x5 matches no action and is simply
// cleared.
TEST_F(SummonedUpdateTest, PresentFrameTurnsGrowsAndKeepsTheLine) {
  st32(kObj + 588, 0x5);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kObj + 1248), 9.0f);
  EXPECT_EQ(ldf32(kScene + 216), 0.1f);  // half-way to the pitch 0.2
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}));  // Ki x 0.5
  // A = (0, 1, 0, 0); D = (0, 0, 4, 0): F = D + 0.5 (0, 0, 1, 0).
  EXPECT_EQ(segment_start_, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(segment_delta_, (std::vector<float>{0.0f, 0.0f, 4.5f, 0.0f}));
  EXPECT_EQ(query_a_->count(), 0u);  // even frame
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 1.0f, 4.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kScene + 232), 0.6f);
  // The fourth word of the scale, which growing sets to zero.
  EXPECT_EQ(ldf32(kScene + 244), 0.0f);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(spawn_->count(), 0u);
}

// Two updates in a row. The first finds nothing, stores the free length and leaves the object at z
// = 4, which the second update then starts from.
TEST_F(SummonedUpdateTest, OddFramesQueryTheWorld) {
  st32(guest_data::SteppedFrameCount, 1);
  update();
  EXPECT_EQ(query_a_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(ldf32(kObj + 1236), 10000.0f);
  hit_ = 0.5;  // V = A + 0.5 F - 0.5 n = (0, 1, 1.75): 1.75 from A
  update();
  EXPECT_EQ(ldf32(kObj + 1236), 1.75f);
  EXPECT_EQ(ldf32(kScene + 208), 2.875f);  // 4 + 0.5 (1.75 - 4)
}

// The lookup fails, so a new effect is created, placed by the object's serial ID 0x42, and its own
// serial from kEffect + 8 is stored at 1220.
TEST_F(SummonedUpdateTest, TheBoundEffectIsMadeWhenMissing) {
  find_->returns(0);
  st32(kEffect + 8, 0x77);
  update();
  EXPECT_EQ(spawn_->call(0).args[1], 0x04000038u);
  EXPECT_EQ(place_at_->call(0).ecx, kEffect);
  EXPECT_EQ(place_at_->call(0).args[0], 0x42u);
  // The arguments run serial ID, x, y, z, w, so index 2 is the y offset.
  EXPECT_EQ(place_at_->call(0).arg_f32(2), 0.25f);
  EXPECT_EQ(place_at_->call(0).args[4], 0u);  // the offset's w
  EXPECT_EQ(ld32(kObj + 1220), 0x77u);
}

// A lifetime of 0 is not above zero, so the leave starts in this update. The animation fake makes
// it current at once, and with the idle event already set the whole leave sequence runs in one
// frame, without any scaling.
TEST_F(SummonedUpdateTest, LifetimeOutStartsTheLeaveAndTheEffectAtTheEvent) {
  stf32(kObj + 1248, 0.0f);
  st32(kObj + 588, 0x16000004);
  update();
  EXPECT_EQ(ld32(kObj + 1188), 7u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000070u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x0400006Au);
  EXPECT_EQ(bind_->call(0).args[1], 0x1000003Eu);
  EXPECT_EQ(anim_->call(1).args[0], 0x09000002u);  // the base animation in the same frame
  EXPECT_EQ(scale_->count(), 0u);
}

// State 7 alone drives the shrinking here, as the lifetime is still 10. The scale fake does not
// write memory, so the second starting value is set by hand: 0.14 becomes 0.04, which is below
// 0.05.
TEST_F(SummonedUpdateTest, ALeavingObjectShrinksAndIsRemoved) {
  st32(kObj + 1188, 7);
  st32(kScene + 376, 0x09000002);
  stf32(kScene + 232, 0.15f);
  EXPECT_EQ(update(), 2u);  // 0.05: exactly Kmin, not removed
  EXPECT_EQ(scale_->count(), 1u);
  stf32(kScene + 232, 0.14f);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
}

// The turn, the anchor, D, F, the target V and the eased position: n, F and the clear length are
// stored; D, its length, the reciprocal of the normalisations, the target V, E = V - A and V - x
// stay on the x87 stack. Expected bits from a model of the steps with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says and every stored value to f32 (with D,
// V and E stored as well the model gives the 0x037F rows' former values: z 0x1.ed9168p-2 in the
// even frame, x 0x1.11cfbap+0, z 0x1.c2ef6ep-1 and the clear length 0x1.47f5aep+0 in the odd one).
struct KeptCase {
  // Control word that selects the rounding: 53 bits for the 0x037F rows and 24 bits for the 0x007F
  // rows.
  uint16_t cw;
  float pitch, yaw;
  // The segment offset F and the object's position after the update.
  std::vector<float> f, pos;
  float clear;
};

// The 0.5 and 0.25 of the base fixture are exact in binary and would hide rounding differences.
// These factors are not exact, so a step stored too early or taken in another order can show in
// the last bits.
class SummonedUpdateKeptTest : public SummonedUpdateTest {
 protected:
  void SetUp() override {
    SummonedUpdateTest::SetUp();
    stf32(guest_data::FloatTenth, 0.1f);        // Kt
    stf32(guest_data::FloatMinusOne, -1.1f);    // Ki
    stf32(guest_data::FloatOneAndHalf, 1.3f);   // Ka
    stf32(guest_data::FloatHalf, 0.45f);        // Kh
    stf32(guest_data::Float_2F61A0, 0.3f);      // Kxz
    stf32(guest_data::FloatEighth, 0.7f);       // Ky
  }
  void check(const KeptCase& k, const std::vector<float>& anchor) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // Position, turn, scale and clear length are written anew for each case, because the previous
    // update moved the object and changed its size.
    for (size_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, pos_[i]);
    put_floats(kScene + 216, {pitch_, yaw_});
    stf32(kScene + 232, 0.55f);
    stf32(kObj + 1236, 10000.0f);
    update();
    EXPECT_EQ(floats_at(kScene + 216, 2), (std::vector<float>{k.pitch, k.yaw}));
    // The scale 0.55 times -1.1, about -0.605, and the same under both control words.
    EXPECT_EQ(ldf32(kItem + 204), -0x1.35c29p-1f);
    EXPECT_EQ(segment_start_, anchor);
    EXPECT_EQ(segment_delta_, k.f);
    EXPECT_EQ(floats_at(kScene + 200, 4), k.pos);
    EXPECT_EQ(ldf32(kObj + 1236), k.clear);
  }
  std::vector<float> pos_;
  float pitch_ = 0.0f, yaw_ = 0.0f;
};

// The anchor is the character's position with 1.3 added to y: 0.26 becomes 1.56, and w passes
// through. No query runs, so the clear length stays at 10000 and the object eases towards O.
TEST_F(SummonedUpdateKeptTest, EvenFrameKeepsTheLengthOfD) {
  placed_ = {-0.99f, 0.76f, 1.28f, -0.13f};
  turn_ = {0.37f, -0.49f, 0.0f, 0.0f};
  put_floats(kCharScene + 200, {2.16f, 0.26f, 2.22f, -0.12f});
  pos_ = {-0.59f, 1.73f, 0.14f, 0.0f};
  pitch_ = 0.05f;
  yaw_ = 0.06f;
  const std::vector<float> anchor = {0x1.147ae2p+1f, 0x1.8f5c28p+0f, 0x1.1c28f6p+1f, -0x1.eb851ep-4f};
  const KeptCase cases[] = {
      {0x037F, 0x1.4fdf3cp-4f, 0x1.47ae06p-8f,
       {-0x1.c8d46p+1f, -0x1.d014bp-1f, -0x1.10a5c2p+0f, -0x1.47ae1p-7f},
       {-0x1.6b851ep-1f, 0x1.0d0e56p+0f, 0x1.ed916ap-2f, 0.0f}, 10000.0f},
      {0x007F, 0x1.4fdf3cp-4f, 0x1.47aep-8f,
       {-0x1.c8d45ep+1f, -0x1.d014bp-1f, -0x1.10a5c2p+0f, -0x1.47ae1p-7f},
       {-0x1.6b852p-1f, 0x1.0d0e54p+0f, 0x1.ed9168p-2f, 0.0f}, 10000.0f},
  };
  for (const KeptCase& k : cases) check(k, anchor);
}

TEST_F(SummonedUpdateKeptTest, OddFrameHitKeepsTheReachedPoint) {
  st32(guest_data::SteppedFrameCount, 1);
  hit_ = 0.37;
  placed_ = {0.76f, 0.84f, 0.99f, -0.65f};
  turn_ = {-0.8f, -0.86f, 0.0f, 0.0f};
  put_floats(kCharScene + 200, {2.14f, 0.54f, -2.88f, -0.29f});
  pos_ = {0.79f, 0.66f, 1.99f, 0.0f};
  pitch_ = -0.5f;
  yaw_ = 0.03f;
  const std::vector<float> anchor = {0x1.11eb86p+1f, 0x1.d70a3cp+0f, -0x1.70a3d8p+1f, -0x1.28f5c2p-2f};
  const KeptCase cases[] = {
      {0x037F, -0x1.0f5c2ap-1f, -0x1.e353f8p-5f,
       {-0x1.86e00ep+0f, -0x1.1b3e2cp+0f, 0x1.120998p+2f, -0x1.70a3d6p-2f},
       {0x1.11cfb8p+0f, 0x1.462048p+0f, 0x1.c2ef70p-1f, 0.0f}, 0x1.47f5b0p+0f},
      {0x007F, -0x1.0f5c28p-1f, -0x1.e353f8p-5f,
       {-0x1.86e00cp+0f, -0x1.1b3e2cp+0f, 0x1.120998p+2f, -0x1.70a3d6p-2f},
       {0x1.11cfb8p+0f, 0x1.462048p+0f, 0x1.c2ef7p-1f, 0.0f}, 0x1.47f5bp+0f},
  };
  for (const KeptCase& k : cases) check(k, anchor);
}

// D = O - A itself is not stored before F = D + Kh n is formed: with this object and character
// the model above gives F.y = 0x1.f6bdf8p+2 at 53 bits (D stored: 0x1.f6bdf6p+2), and the eased
// position follows.
TEST_F(SummonedUpdateKeptTest, TheSegmentKeepsTheOffset) {
  placed_ = {0x1.4d1fe2p+0f, 0x1.07f064p+0f, 0x1.44f97ap+0f, 0.0f};
  put_floats(kCharScene + 200, {-5.7744140625f, -7.853515625f, -5.888671875f, 0.0f});
  // Turn and clear length are not compared here, so the case carries just F and the position.
  struct Case {
    uint16_t cw;
    std::vector<float> f, pos;
  };
  const Case cases[] = {
      {0x037F, {0x1.d5035cp+2f, 0x1.f6bdf8p+2f, 0x1.da79fap+2f, 0.0f},
       {0x1.8fbfdcp-2f, 0x1.058eaep+0f, 0x1.97256cp+1f, 0.0f}},
      {0x007F, {0x1.d5035cp+2f, 0x1.f6bdf6p+2f, 0x1.da79fap+2f, 0.0f},
       {0x1.8fbfe4p-2f, 0x1.058eaap+0f, 0x1.97256cp+1f, 0.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The position must be restored between cases, since the eased result starts from it. The turn
    // keeps moving, but it does not enter F or the position.
    put_floats(kScene + 200, {0.0f, 1.0f, 4.0f, 0.0f});
    stf32(kObj + 1236, 10000.0f);
    update();
    EXPECT_EQ(segment_delta_, k.f);
    EXPECT_EQ(floats_at(kScene + 200, 4), k.pos);
  }
}

}  // namespace summoned_update_test
