/*
 * Runs the leaper's state entries, leap measurement and leap preparation on objects laid out by
 * byte offset in guest memory, then checks the fields and the call order they leave. The scene
 * object links the leaper to one animated item, whose vtable leads the measurement to a fake
 * update. The animation request is merely recorded, so the event and state words show what the
 * tested code itself stored. The vector transform really multiplies, because the take-off point
 * depends on the matrix that Leaper_StartLeap builds.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace leaper_launch_test {

constexpr uint32_t kLeaper = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kItemUpdate = 0x1000;  // code address of the test's fake

class LeaperLaunchTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    st32(kLeaper + 4, kScene);
    // The attach list points at the node inside the item, 4 bytes in; Leaper_MeasureLeapOffset
    // subtracts that again to get the object whose update it calls.
    st32(kScene + 316, kItem + 4);
    st32(kItem, kItemVtable);
    // The measurement calls the fifth slot, at byte 16, so the four before it can stay null.
    put_vtable(kItemVtable, {0, 0, 0, 0, kItemUpdate});
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    // The vector transform: out = v as a row times the matrix.
    fake(guest_addr::Xgx_VectorTransform, "Turn").pops(12).does([](GuestContext&, const FakeCall& k) {
      // Each out[j] is stored before the next column reads v, so the two must not overlap;
      // Leaper_StartLeap passes separate locals.
      for (uint32_t j = 0; j < 4; ++j) {
        double sum = 0;
        for (uint32_t i = 0; i < 4; ++i) sum += double(ldf32(k.args[1] + 4 * i)) * ldf32(k.args[2] + 16 * i + 4 * j);
        stf32(k.args[0] + 4 * j, static_cast<float>(sum));
      }
    });
  }
  FakeGuestFunction* anim_;
};

TEST_F(LeaperLaunchTest, StateEntries) {
  struct Case {
    GuestFn fn;
    uint32_t anim, state;
  };
  for (const Case& k : {Case{Leaper_EnterState0, 0x09000002, 0}, Case{Leaper_EnterState3, 0x0900000C, 3}}) {
    // Event and state start at values that neither entry leaves behind, so both stores have to
    // happen for the checks to hold.
    st32(kLeaper + 588, 0x16000004);
    st32(kLeaper + 956, 7);
    // call_this gives the number of argument bytes the function pops, 0 here because self comes in
    // ECX.
    EXPECT_EQ(call_this(k.fn, kLeaper), 0);
    EXPECT_EQ(ld32(kLeaper + 588), 0u);
    EXPECT_EQ(anim_->calls().back().ecx, kLeaper);
    EXPECT_EQ(anim_->calls().back().args[0], k.anim);
    EXPECT_EQ(ld32(kLeaper + 956), k.state);
  }
}

TEST_F(LeaperLaunchTest, MeasureSumsTheNegatedRootMotionUpToTheEvent) {
  auto& save = fake(guest_addr::Object_SaveModelTransform, "Save");
  auto& update = fake(kItemUpdate, "Update");
  int steps = 0;
  auto& offset = fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([&](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 0.5f});
    // The event is tested after the step's motion has been subtracted, so the third step still
    // counts: 3 x (1, 2, 3, 0.5), negated.
    if (++steps == 3) st32(kLeaper + 588, 0x16000004);
  });
  st32(kLeaper + 588, 0x16000004);  // cleared before the walk: it still steps
  // Old values that would show in the sum if the offset were not zeroed first.
  put_floats(kLeaper + 704, {9, 9, 9, 9});
  EXPECT_EQ(call_this(Leaper_MeasureLeapOffset, kLeaper), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Save", "Anim", "Update", "Offset", "Update", "Offset", "Update", "Offset"}));
  EXPECT_EQ(save.calls().back().ecx, kLeaper);
  EXPECT_EQ(anim_->calls().back().args[0], 0x0900000Cu);
  EXPECT_EQ(ld32(kLeaper + 956), 3u);
  EXPECT_EQ(update.calls().back().ecx, kItem);
  EXPECT_EQ(offset.calls().back().ecx, kLeaper);
  EXPECT_EQ(offset.calls().back().args[1], 0u);
  EXPECT_EQ(floats_at(kLeaper + 704, 4), (std::vector<float>{-3.0f, -6.0f, -9.0f, -1.5f}));
}

TEST_F(LeaperLaunchTest, MeasureStopsOnAnAnimationWithoutItsEvent) {
  fake(guest_addr::Object_SaveModelTransform, "Save");
  auto& update = fake(kItemUpdate, "Update");
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8);
  call_this(Leaper_MeasureLeapOffset, kLeaper);
  // Nothing raises the event here, so the loop runs to its step limit. The offset is not checked,
  // as this fake writes no motion.
  EXPECT_EQ(update.count(), 4096u);
}

// In the quarter turn the object is 10 along x from the path point, so the heading is atan2(10,
// 0). The scaled offset (2, 1, 4) turns into (4, 1, -2), and adding the point (10, 5, -10) gives
// (14, 6, -12).
TEST_F(LeaperLaunchTest, StartLeapScalesTurnsAndPlacesTheTakeOff) {
  put_floats(guest_data::Float_30E278, {2.0f});
  put_floats(guest_data::Float_2F0AF0, {1.0f});
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(guest_data::Float_2F61A0, {2.0f});
  put_floats(kLeaper + 704, {1.0f, 0.5f, 2.0f, 0.0f});
  put_floats(kLeaper + 672, {10.0f, 5.0f, -10.0f, 1.0f});
  struct Case {
    float sx, sz;
    uint8_t mode;
    float scale, heading;
    std::vector<float> take_off;
  };
  // r = 0.5: mode 0 scale 2 x 0.5 + 1 = 2, mode 1 (0.5 + 1) x 2 = 3.
  for (const Case& k :
       {Case{10.0f, 0.0f, 0, 2.0f, 0.0f, {12.0f, 6.0f, -6.0f, 1.0f}},       // straight ahead: not turned
        Case{20.0f, -10.0f, 0, 2.0f, 1.5707964f, {14.0f, 6.0f, -12.0f, 1.0f}},  // a quarter turn
        Case{10.0f, 0.0f, 1, 3.0f, 0.0f, {13.0f, 6.5f, -4.0f, 1.0f}}}) {
    clear_calls();
    put_floats(kScene + 200, {k.sx, 0.0f, k.sz, 1.0f});
    // The mode goes into the next-leap byte; the call moves it to the current one and clears it,
    // so it has to be set again for each case.
    st8(kLeaper + 1045, k.mode);
    EXPECT_EQ(call_this(Leaper_StartLeap, kLeaper), 0);
    EXPECT_EQ(ldf32(kLeaper + 1040), k.scale);
    EXPECT_EQ(ld8(kLeaper + 1044), k.mode);
    EXPECT_EQ(ld8(kLeaper + 1045), 0u);
    EXPECT_FLOAT_EQ(ldf32(kLeaper + 1036), k.heading);
    auto t = floats_at(kLeaper + 740, 4);
    // The cosine of a float quarter turn is not exactly 0, so the turned point is compared with a
    // tolerance.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t[i], k.take_off[i], 1e-5) << i;
    EXPECT_EQ(anim_->calls().back().args[0], 0x09000025u);
    EXPECT_EQ(ld32(kLeaper + 956), 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"RandomFloat", "Turn", "Anim"}));
  }
}

// The product (mode 0) or the sum (mode 1) stays on the x87 stack before the scale is stored, and
// the differences from the path point stay there for the arc tangent. Expected bits from a model
// with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says, the
// angle from the C library's atan2 and each store rounded to f32.
TEST_F(LeaperLaunchTest, StartLeapScaleAndHeadingFromKeptSteps) {
  put_floats(guest_data::Float_30E278, {0x1.18c228p+1f});
  put_floats(guest_data::Float_2F0AF0, {0x1.22cf96p-1f});
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(guest_data::Float_2F61A0, {0x1.05e452p+0f});
  put_floats(kLeaper + 672, {-0x1.3231dap+1f, 0.0f, -0x1.4cf3e0p+1f, 1.0f});
  struct Case {
    uint16_t cw;
    uint8_t mode;
    float scale, heading;
  };
  // The two control words give results one float step apart, such as 0x1.3a858a and 0x1.3a858c, so
  // the checks compare bits; EXPECT_FLOAT_EQ would accept either.
  for (const Case& k : {Case{0x037F, 0, 0x1.3a858ap+0f, 0x1.4fd586p-1f}, Case{0x007F, 0, 0x1.3a858cp+0f, 0x1.4fd584p-1f},
                        Case{0x037F, 1, 0x1.54c48ep+0f, 0x1.4fd586p-1f}, Case{0x007F, 1, 0x1.54c490p+0f, 0x1.4fd584p-1f}}) {
    SCOPED_TRACE(testing::Message() << k.cw << " mode " << int{k.mode});
    c.g_fpu_cw = k.cw;
    // Each call uses up one draw; without the refill the later cases would get the fixture's 0.5.
    draws({0x1.3467dcp-2});
    put_floats(kScene + 200, {0x1.67f14cp+3f, 0.0f, 0x1.e3ee1ep+3f, 1.0f});
    st8(kLeaper + 1045, k.mode);
    EXPECT_EQ(call_this(Leaper_StartLeap, kLeaper), 0);
    EXPECT_EQ(bits(ldf32(kLeaper + 1040)), bits(k.scale));
    EXPECT_EQ(bits(ldf32(kLeaper + 1036)), bits(k.heading));
  }
}

}  // namespace leaper_launch_test
