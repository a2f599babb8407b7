/*
 * Runs the falling piece's set-up and flight step on a small hand-built guest memory image, with
 * the guest functions they call replaced by recording fakes. The fixture lays out the piece, its
 * scene object and a zone, and fills in the constants the step reads. The flight tests then place
 * a velocity or a position, call in through a guest entry, and read back EAX, the stored floats
 * and the calls the fakes saw. Tests that step more than once reset both velocity and position,
 * because a step writes both back.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace falling_block_test {

// Guest addresses of the image, spaced so that the structures do not overlap. kFn is a code
// address: a fake is registered under it and reached through the zone's vtable.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kZone = 0x520000;
constexpr uint32_t kZoneVtable = 0x521000;
constexpr uint32_t kZoneClass = 0x522000;
constexpr uint32_t kEntry = 0x530000;
constexpr uint32_t kFn = 0x600000;

class FallingPieceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    st32(kSelf + 568, kEntry);
    // Powers of two for time step, gravity and drag keep the hand-worked results exact in a float.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::ProximityStrengthScale, 2.0f);  // gravity
    stf32(guest_data::Float_2FE58C, 0.25f);           // drag
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2FE658, 5.0f);
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
    // Starts at 1 so that the step's clearing of the world-valid byte shows.
    st8(kScene + 126, 1);
    put_object(kZone, kZoneVtable);
    st32(kZoneVtable, kFn);
    // Slot 0 of the zone's vtable answers this class record, which has to lead to the descriptor
    // the release asks for; without that match Remove is not called.
    st32(kZoneClass, guest_data::ZoneControlSmallObject_TypeDescriptor);
    st32(guest_data::ZoneControlSmallObject_TypeDescriptor, 0);
    // pops is the size of the stack arguments the callee takes off: four words for Notify, two for
    // Find.
    notify = &fake(guest_addr::ListenerRegistry_NotifyKey, "Notify").pops(16);
    find = &fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kZone);
    fake(kFn, "Class").returns(kZoneClass);
    remove = &fake(guest_addr::ZoneControl_RemoveKeyEntry, "Remove");
  }
  uint32_t step() {
    EXPECT_EQ(call_this(FallingPiece_FlightStep, kSelf), 0);
    // The step pushes the fourth velocity component and the second entry pops it, so the FPU stack
    // has to end level.
    EXPECT_EQ(c.g_fpu_top, 0u);
    return c.g_eax;
  }
  FakeGuestFunction *notify, *find, *remove;
};

TEST_F(FallingPieceTest, SetupAttachesTheModel) {
  for (uint32_t attached : {1u, 0u}) {
    // Garbage in all four velocity words proves that the set-up itself zeroes them, also in the
    // round where attaching fails.
    guest_fill(kSelf + 1020, 0xCD, 16);
    auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(attached);
    auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    EXPECT_EQ(call_this(FallingPiece_Setup, kSelf), 0);
    EXPECT_EQ(c.g_eax, attached ? 2u : 0xFFFFFFFFu);
    for (uint32_t at = 1020; at <= 1032; at += 4) EXPECT_EQ(ld32(kSelf + at), 0u);
    const FakeCall& a = attach.call(0);
    EXPECT_EQ(a.ecx, kSelf);
    EXPECT_EQ(a.args[0], 0x0400024Du);
    EXPECT_EQ(a.args[1], 0x010000E5u);
    EXPECT_EQ(a.args[2], 0u);
    EXPECT_EQ(a.args[3], 0u);
    EXPECT_EQ(a.args[4], 1u);
    // attached doubles as the expected count: one mask call after a successful attach, none after
    // a failed one.
    ASSERT_EQ(mask.count(), attached);
    if (attached) {
      EXPECT_EQ(mask.call(0).ecx, kScene);
      EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
      EXPECT_EQ(mask.call(0).args[1], 1u);
    }
  }
  // Attached but no scene object: no mask, still 2.
  st32(kSelf + 4, 0);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(1);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(FallingPiece_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(mask.count(), 0u);
}

TEST_F(FallingPieceTest, GravityDragAndMove) {
  struct Case { float v[4]; float after[4]; float pos[4]; };
  // dt 0.5: gravity takes 1 from y; drag v += v x (0.25 x -speed).
  const Case cases[] = {
      {{3, 1, 0, 0}, {0.75f, 0, 0, 0}, {10.375f, 20, 30, 1}},             // speed 3: k = -0.75
      {{0, 0, 0, 0}, {0, -0.75f, 0, 0}, {10, 19.625f, 30, 1}},            // at rest: gravity only
      {{0, 1, 0, 0}, {0, 0, 0, 0}, {10, 20, 30, 1}},                      // drag of a resting object is 0
      {{0, 3, 0, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},                         // the fourth component drags too
  };
  for (const Case& k : cases) {
    put_floats(kSelf + 1020, {k.v[0], k.v[1], k.v[2], k.v[3]});
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
    st8(kScene + 126, 1);
    // Gravity comes before drag, so the speed uses the reduced y. For {0, 3, 0, 4} vy is 2, the
    // squared speed 4 + 16 = 20 and the drag factor about -1.118.
    float vy = k.v[1] - 1.0f;
    float s2 = k.v[0] * k.v[0] + vy * vy + k.v[2] * k.v[2] + k.v[3] * k.v[3];
    float kd = 0.25f * -std::sqrt(s2);
    float want[4] = {k.v[0] + k.v[0] * kd, vy + vy * kd, k.v[2] + k.v[2] * kd, k.v[3] + k.v[3] * kd};
    EXPECT_EQ(step(), 2u);
    for (uint32_t i = 0; i < 4; ++i) {
      // The tolerant comparison is needed because want is built with float arithmetic, while the
      // step holds its intermediates at the control word's precision.
      EXPECT_FLOAT_EQ(ldf32(kSelf + 1020 + 4 * i), want[i]) << i;
      float base[4] = {10, 20, 30, 1};
      EXPECT_FLOAT_EQ(ldf32(kScene + 200 + 4 * i), base[i] + want[i] * 0.5f) << i;
    }
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
  // The first three rows worked out by hand.
  put_floats(kSelf + 1020, {3, 1, 0, 0});
  put_floats(kScene + 200, {10, 20, 30, 1});
  step();
  EXPECT_EQ(ldf32(kSelf + 1020), 0.75f);
  EXPECT_EQ(ldf32(kScene + 200), 10.375f);
  // y never fell below 19.6 in these steps, far above the release height of 5, so no listener may
  // have been told.
  EXPECT_EQ(notify->count(), 0u);
}

TEST_F(FallingPieceTest, FlightKeepsGravitySpeedAndDragAtTheControlWord) {
  // The gravity step, the squared speed, its root, the drag factor, each v x k and each v x dt stay
  // on the x87 stack until the velocity and the position are stored. Bits worked out with exact
  // fractions, each x87 step rounded to 53 or 24 bits and each store to a float.
  stf32(guest_data::ProximityStrengthScale, 0x1.70299ep+1f);
  stf32(guest_data::BaseOverFrameRate, 0x1.7e91p-6f);
  stf32(guest_data::Float_2FE58C, 0x1.a14cecp-5f);
  struct Case {
    uint16_t cw;
    uint32_t v[4], pos[4];
  };
  // Both rows start from the same input; only the control word differs, and 0x007F selects 24-bit
  // precision. The effect is a single last bit in the fourth velocity component, 0xC0104966
  // against 0xC0104965, while the positions agree.
  const Case cases[] = {
      {0x037F, {0x3FF0DF58, 0x3F80F1EB, 0x3FBC16F1, 0xC0104966}, {0x41E915EA, 0x4189C378, 0xC144BB8D, 0xC0980ABF}},
      {0x007F, {0x3FF0DF58, 0x3F80F1EB, 0x3FBC16F1, 0xC0104965}, {0x41E915EA, 0x4189C378, 0xC144BB8D, 0xC0980ABF}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kSelf + 1020, {0x1.373d08p+1f, 0x1.5e6ba4p+0f, 0x1.e61284p+0f, -0x1.74dfcep+1f});
    put_floats(kScene + 200, {0x1.d177dap+4f, 0x1.132696p+4f, -0x1.8a902ep+3f, -0x1.2cb702p+2f});
    EXPECT_EQ(step(), 2u);
    // Compared as words, since a tolerant float comparison would accept the one-bit difference
    // between the rows.
    EXPECT_EQ(words_at(kSelf + 1020, 4), std::vector<uint32_t>(k.v, k.v + 4)) << std::hex << k.cw;
    EXPECT_EQ(words_at(kScene + 200, 4), std::vector<uint32_t>(k.pos, k.pos + 4)) << std::hex << k.cw;
  }
}

TEST_F(FallingPieceTest, ReleaseBelowTheHeight) {
  // From rest, gravity makes vy -1, drag takes a quarter off, and the move is -0.75 x 0.5 =
  // -0.375. That leaves 4.825, below 5.
  put_floats(kScene + 200, {0.0f, 5.2f, 0.0f, 0.0f});  // y after the move: 5.2 - 0.375
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  // The order matters: listeners are told first, then the zone is looked up, its class checked,
  // and its key entry removed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Find", "Class", "Remove"}));
  EXPECT_EQ(notify->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify->call(0).args[0], kEntry);
  EXPECT_EQ(notify->call(0).args[1], 0x41000158u);
  EXPECT_EQ(notify->call(0).args[2], 0x42000001u);
  EXPECT_EQ(notify->call(0).args[3], 0u);
  EXPECT_EQ(find->call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find->call(0).args[0], 0x010000E5u);
  EXPECT_EQ(find->call(0).args[1], 0u);
  EXPECT_EQ(remove->call(0).ecx, kZone);
}

TEST_F(FallingPieceTest, ExactlyAtTheHeightKeepsFlying) {
  // These values are exact in a float, so y lands on the limit itself and the strict less-than
  // does not release the piece.
  put_floats(kScene + 200, {0.0f, 5.375f, 0.0f, 0.0f});  // 5.375 - 0.375 = 5
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ldf32(kScene + 204), 5.0f);
  EXPECT_EQ(notify->count(), 0u);
}

TEST_F(FallingPieceTest, ReleaseWithoutTheZoneStillNotifies) {
  // Round 0 finds no zone, round 1 finds an object of a different class. Both still notify and
  // answer -1; only the removal drops out.
  for (int w = 0; w < 2; ++w) {
    put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 0.0f});
    // The round before left vy at -0.75, so the velocity is cleared to start both rounds alike.
    put_floats(kSelf + 1020, {0, 0, 0, 0});
    fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(w == 0 ? 0 : kZone);
    fake(kFn, "Class").returns(0x523000);  // another class
    notify->clear();
    remove->clear();
    EXPECT_EQ(step(), 0xFFFFFFFFu);
    EXPECT_EQ(notify->count(), 1u);
    EXPECT_EQ(remove->count(), 0u);
  }
}

TEST_F(FallingPieceTest, SecondEntryStoresTheLastComponentAndMoves) {
  // The 9 is a marker that the 2.0 on the FPU stack must replace. The other components count as
  // already dragged, so neither gravity nor drag may change them here.
  put_floats(kSelf + 1020, {1.0f, 2.0f, 3.0f, 9.0f});
  c.fpush(2.0);
  EXPECT_EQ(call_this(FallingPiece_FlightStep_Entry4E09E, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_fpu_top, 0u);
  EXPECT_EQ(ldf32(kSelf + 1032), 2.0f);
  EXPECT_EQ(ldf32(kScene + 200), 10.5f);
  // 20 + 2 x 0.5: the move alone, with no gravity taken off.
  EXPECT_EQ(ldf32(kScene + 204), 21.0f);
  EXPECT_EQ(ldf32(kScene + 208), 31.5f);
  EXPECT_EQ(ldf32(kScene + 212), 2.0f);
}

}  // namespace falling_block_test
