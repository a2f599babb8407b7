/*
 * Runs the shared camera routines on guest memory and checks the fields, registers and stack they
 * leave behind. The fixture gives two cameras one table of virtual functions and sets the owner
 * pointer, then each test seeds camera fields, calls a routine and compares the outcome. Routines
 * outside the camera code are replaced by fakes that record their arguments and order. The value
 * call_this gives back is the number of argument bytes the routine popped, so 8 stands for two
 * words and 0 for none.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace camera_methods_test {

// Guest addresses of the test objects, spaced widely so that a write to one cannot run into the
// next.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kPrev = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kSlots = 0x561000;

// Fixture for tests that need virtual calls or a linked camera: kCam and kPrev share one table, so
// a faked slot answers for both and the recorded ECX tells them apart.
class CameraMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Entry n points at its own address, kSlots + 16 * n, so a test can fake one virtual function
    // by index. Slot 33, for example, is 0x561000 + 0x210 = 0x561210. The 40 entries must cover
    // the highest slot a test reaches.
    for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kCam, kVtable);
    put_object(kPrev, kVtable);
    st32(guest_data::CameraOwnerPtr, kOwner);
  }
};

TEST_F(CameraMethodsTest, ForwardSlot16IsATailCall) {
  // The fake itself pops the 8 argument bytes, because in a tail call the target cleans up the
  // original caller's arguments.
  auto& slot = fake(kSlots + 16 * 16, "Slot16").pops(8).returns(77);
  EXPECT_EQ(call_this(Camera_ForwardSlot16, kCam, 5u, 6u), 8);
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kCam);
  // The slot sees the test's own return address. An ordinary nested call would show an address
  // inside Camera_ForwardSlot16 instead.
  EXPECT_EQ(slot.call(0).ret, kTestReturn);
  EXPECT_EQ(slot.call(0).args[0], 5u);
  EXPECT_EQ(slot.call(0).args[1], 6u);
  EXPECT_EQ(c.g_eax, 77u);
}

TEST_F(CameraMethodsTest, SetTargetKeepsOnlyBits3And18) {
  struct Row {
    uint32_t before, after;
  };
  // The mask is 0x40008. In the last row 0x80008 loses bit 19 and keeps bit 3, giving 0x8; in the
  // second, 0x4 has neither bit and becomes 0.
  for (Row r : {Row{0xFFFFFFFFu, 0x40008u}, Row{0x4u, 0u}, Row{0x40000u, 0x40000u}, Row{0x80008u, 0x8u}}) {
    st32(kCam + Camera::kFlags, r.before);
    EXPECT_EQ(call_this(Camera_SetTarget, kCam, kTarget, 6u), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kCam + Camera::kTarget), kTarget);
    EXPECT_EQ(ld32(kCam + Camera::kFlags), r.after);
  }
}

TEST_F(CameraMethodsTest, TimedEffectsStoreTheirParametersAndState) {
  for (auto [fn, state] : {std::pair<GuestFn, uint32_t>{Camera_StartTimedEffect, 1u}, std::pair<GuestFn, uint32_t>{Camera_StartTimedEffectMode2, 2u}}) {
    // A non-zero elapsed time on each pass, so that the reset to zero is visible for both
    // routines.
    stf32(kCam + Camera::kEffectElapsed, 9.0f);
    EXPECT_EQ(call_this(fn, kCam, 0.15f, 1.0f, 20.0f, 3.1415927f), 16);
    EXPECT_EQ(ldf32(kCam + Camera::kEffectP1), 0.15f);
    EXPECT_EQ(ldf32(kCam + Camera::kEffectP2), 1.0f);
    EXPECT_EQ(ldf32(kCam + Camera::kEffectP3), 20.0f);
    EXPECT_EQ(ldf32(kCam + Camera::kEffectP4), 3.1415927f);
    EXPECT_EQ(ld32(kCam + Camera::kEffectElapsed), 0u);
    EXPECT_EQ(ld32(kCam + Camera::kEffectState), state);
  }
}

TEST_F(CameraMethodsTest, InitDefaultView) {
  // The fill marks each word that the routine does not write. The eye goal still holding the
  // pattern at the end shows that clearing stops after the eight floats that start at the eye.
  guest_fill(kCam + Camera::kHeading, 0x7F, 120);
  EXPECT_EQ(call_this(Camera_InitDefaultView, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.0f);
  EXPECT_EQ(ld32(kCam + Camera::kPolar), 0x3FB4F4ABu);
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 5.5f);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(ld32(kCam + Camera::kEyeGoal), 0x7F7F7F7Fu);
}

TEST_F(CameraMethodsTest, OrbitPoint) {
  // The fourth component, 7, takes no part in the orbit and must come through unchanged.
  put_floats(kCam + Camera::kCentre, {10, 20, 30, 7});
  EXPECT_EQ(call_this(Camera_OrbitPoint, kCam, kOut, 1.0f, 0.5f, 0.0f), 16);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10, 20, 30, 7}));  // distance 0: the centre
  // Polar 0: straight above.
  call_this(Camera_OrbitPoint, kCam, kOut, 1.0f, 0.0f, 2.0f);
  // With polar 0 the sine is 0 and the cosine 1, so the whole distance goes into y: 20 + 2 = 22.
  // The heading has no effect here.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10, 22, 30, 7}));
  // Heading pi/2, polar pi/2, distance 2: level, 2 behind along -x.
  float half_pi = std::numbers::pi_v<float> / 2;
  call_this(Camera_OrbitPoint, kCam, kOut, half_pi, half_pi, 2.0f);
  auto v = floats_at(kOut, 4);
  EXPECT_FLOAT_EQ(v[0], 8.0f);
  // A float cannot hold pi/2 exactly, so its cosine is a tiny non-zero number; y and z therefore
  // need a tolerance.
  EXPECT_NEAR(v[1], 20.0f, 1e-5);
  EXPECT_NEAR(v[2], 30.0f, 1e-5);
  // A general case against the formula: x = Q.x - r sin h sin p, z = Q.z - r cos h sin p.
  call_this(Camera_OrbitPoint, kCam, kOut, 0.3f, 1.1f, 4.0f);
  v = floats_at(kOut, 4);
  // Widened from the floats that are passed in. The double literals 0.3 and 1.1 would be slightly
  // different angles.
  double h = 0.3f, p = 1.1f;
  EXPECT_FLOAT_EQ(v[0], static_cast<float>(10 - 4 * std::sin(h) * std::sin(p)));
  EXPECT_FLOAT_EQ(v[1], static_cast<float>(20 + 4 * std::cos(p)));
  EXPECT_FLOAT_EQ(v[2], static_cast<float>(30 - 4 * std::cos(h) * std::sin(p)));
}

// The products of the distance and the x87 sines and cosines stay on the x87 stack for the sums.
// Centre (-6.36, 15.53, -3.13), heading -0.38, polar 0.45, distance 6.56: expected bits worked out
// with exact fractions rounded to float64 or float32 per operation (the host sine and cosine
// below pi/4 as the x87's); rounding the y and z products first would give 0x41AB7ED6 and
// 0xC0B8F458 at 53 bits.
TEST_F(CameraMethodsTest, OrbitPointIsBitExactAtBothPrecisions) {
  put_floats(kCam + Camera::kCentre, {-6.36f, 15.53f, -3.13f, 7.0f});
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> want;
  };
  // The two control words select different x87 precisions. Only the y lane differs between the
  // rows, by one unit in the last place.
  for (const Row& r : {Row{0x037F, {0xC0A9A6EA, 0x41AB7ED7, 0xC0B8F459, 0x40E00000}},
                       Row{0x007F, {0xC0A9A6EA, 0x41AB7ED6, 0xC0B8F459, 0x40E00000}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    call_this(Camera_OrbitPoint, kCam, kOut, -0.38f, 0.45f, 6.56f);
    // Compared as bits, since EXPECT_FLOAT_EQ accepts a few units in the last place and would not
    // tell the two rows apart.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), r.want[i]) << "lane " << i;
  }
}

// Covers three states of the link: none, an id that no longer resolves, and a live camera.
// SwitchToLinked answers -1 for both failures and 1 for success, while GetLinked answers 0 or the
// camera's address.
TEST_F(CameraMethodsTest, SwitchToLinkedAndGetLinked) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kPrev);
  auto& push = fake(guest_addr::CameraOwner_PushCamera, "Push").pops(8);
  auto& back = fake(kSlots + 16 * 33, "Reinstated");
  // No link.
  st32(kCam + Camera::kLinkedId, Camera::kNoLink);
  EXPECT_EQ(call_this(Camera_SwitchToLinked, kCam, 3u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(Camera_GetLinked, kCam), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The no-link value is caught before the lookup, so not even Find is called.
  EXPECT_TRUE(call_log().empty());
  // A link whose camera is gone.
  st32(kCam + Camera::kLinkedId, 0x1234);
  find.returns(0);
  call_this(Camera_SwitchToLinked, kCam, 3u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(push.count(), 0u);
  // A live link.
  find.returns(kPrev);
  // Drops the failed lookup from the log, so that call(0) below refers to the live switch.
  clear_calls();
  EXPECT_EQ(call_this(Camera_SwitchToLinked, kCam, 3u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // The linked camera is pushed on the owner first and told through slot 33 afterwards.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Push", "Reinstated"}));
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x1234u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(push.call(0).ecx, kOwner);
  EXPECT_EQ(push.call(0).args[0], kPrev);
  EXPECT_EQ(push.call(0).args[1], 3u);
  // Slot 33 runs on the linked camera, not on the one that held the link; this is why kPrev needs
  // a function table too.
  EXPECT_EQ(back.call(0).ecx, kPrev);
  call_this(Camera_GetLinked, kCam);
  EXPECT_EQ(c.g_eax, kPrev);
}

TEST_F(CameraMethodsTest, TakeOverFromCopiesThePreviousView) {
  auto& look = fake(guest_addr::View_SetVector660FromArgs, "SetLookAt").pops(16);
  auto& eye = fake(guest_addr::View_SetVectorsFromArgs, "SetEye").pops(16);
  // A null previous camera is accepted: the argument is still popped, but neither setter runs.
  EXPECT_EQ(call_this(Camera_TakeOverFrom, kCam, 0u), 4);
  EXPECT_TRUE(call_log().empty());
  // Each component gets its own number, so a swapped vector or lane would show up.
  put_floats(kPrev + Camera::kLookAt, {1, 2, 3, 4});
  put_floats(kPrev + Camera::kEye, {5, 6, 7, 8});
  put_floats(kPrev + Camera::kHeading, {0.75f});
  put_floats(kPrev + Camera::kEyeGoal, {9, 10, 11, 12});
  put_floats(kPrev + Camera::kCentre, {13, 14, 15, 16});
  put_floats(kPrev + Camera::kViewVectorA, {17, 18, 19, 20});
  put_floats(kPrev + Camera::kViewVectorB, {21, 22, 23, 24});
  st32(kPrev + Camera::kViewState, 0x55);
  st32(kPrev + Camera::kFlags, 0xFFFFFFFFu);
  st32(kCam + Camera::kFlags, 0x5);
  EXPECT_EQ(call_this(Camera_TakeOverFrom, kCam, kPrev), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetLookAt", "SetEye"}));
  EXPECT_EQ(look.call(0).ecx, kCam);
  // Look-at and eye go through the view setters as four floats each. Those setters are fakes here,
  // so the arguments are checked instead of the camera's fields.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(look.call(0).arg_f32(i), 1.0f + i);
    EXPECT_EQ(eye.call(0).arg_f32(i), 5.0f + i);
  }
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.75f);
  // 0x5 | 0x40008 = 0x4000D: although the previous camera has all its flags set, only bits 3 and
  // 18 are added.
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x4000Du);  // ORed, never cleared
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{9, 10, 11, 12}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{13, 14, 15, 16}));
  EXPECT_EQ(floats_at(kCam + Camera::kViewVectorA, 4), (std::vector<float>{17, 18, 19, 20}));
  EXPECT_EQ(floats_at(kCam + Camera::kViewVectorB, 4), (std::vector<float>{21, 22, 23, 24}));
  EXPECT_EQ(ld32(kCam + Camera::kViewState), 0x55u);
}

TEST_F(CameraMethodsTest, TargetOffsetAndLookAtPoint) {
  put_floats(guest_data::FloatZero, {0.25f});  // shows which word the constant fills
  put_floats(kCam + Camera::kCentre, {10, 20, 30, 40});
  put_floats(kCam + Camera::kLookAt, {1, 2, 3, 4});
  st32(kCam + Camera::kTarget, 0);
  EXPECT_EQ(call_this(Camera_TargetOffset, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0.25f, 0, 0}));
  EXPECT_EQ(call_this(Camera_GetLookAtPoint, kCam, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {1, 5, 9, 77});
  call_this(Camera_TargetOffset, kCam, kOut);
  // Centre minus target position for x, y and z: 10 - 1, 20 - 5, 30 - 9. The fourth component is
  // the centre's 40, not 40 - 77.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 15, 21, 40}));
  call_this(Camera_GetLookAtPoint, kCam, kOut);
  // With a target the look-at point is the target's position, fourth component included; the
  // camera's stored look-at is used only without one.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 5, 9, 77}));
}

TEST_F(CameraMethodsTest, ViewHeading) {
  struct Row {
    float dx, dz;
    double want;
  };
  // The heading is the arctangent of dx over dz with both signs taken into account. For (-1, -1)
  // that gives -3 pi/4, where the plain quotient of 1 would give pi/4.
  for (Row r : {Row{0, 1, 0.0}, Row{1, 0, std::numbers::pi / 2}, Row{-1, -1, -3 * std::numbers::pi / 4}}) {
    put_floats(kCam + Camera::kEye, {2, 3, 4, 0});
    // The look-at height differs from the eye's, 9 against 3, to show that y has no influence on
    // the heading.
    put_floats(kCam + Camera::kLookAt, {2 + r.dx, 9, 4 + r.dz, 0});
    EXPECT_EQ(call_this(Camera_ViewHeading, kCam), 0);
    EXPECT_NEAR(c.fpop(), r.want, 1e-12);
  }
}

TEST_F(CameraMethodsTest, QueryForwardPassesItsTenWordsOn) {
  auto& cast = fake(guest_addr::Segment_CastDistance, "CastDistance").returns_st0(2.5);
  // The caller removes cdecl arguments, so the stack pointer must come back to this value after
  // the call.
  uint32_t esp0 = c.g_esp;
  c.call_cdecl(kTestReturn, Camera_QueryForward, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u);
  EXPECT_EQ(c.g_esp, esp0);
  ASSERT_EQ(cast.count(), 1u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(cast.call(0).args[i], i + 1);
  // The last two words are read from the stack as it was at the call: 4 bytes of return address,
  // then 8 * 4 = 32 bytes of earlier arguments.
  EXPECT_EQ(ld32(cast.call(0).esp + 4 + 32), 9u);
  EXPECT_EQ(ld32(cast.call(0).esp + 4 + 36), 10u);
  // The return address lies inside Camera_QueryForward, so this is a nested call, unlike the tail
  // call through slot 16.
  EXPECT_EQ(cast.call(0).ret, guest_addr::Camera_QueryForward + 1);
  EXPECT_EQ(c.fpop(), 2.5);  // the cast's answer, left on the x87 stack
}

}  // namespace camera_methods_test
