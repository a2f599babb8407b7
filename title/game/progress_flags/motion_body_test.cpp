/*
 * Runs the motion body's guest functions on a body and a scene object laid out in guest memory,
 * with fakes in place of the engine calls. The fixture sets the shared float constants to simple
 * values, links the body to the scene object, and has the translate and add-vector fakes copy each
 * vector while the call is running. Tests write the body's fields, call one function and check
 * memory, registers and the call log. Fields are addressed by literal offsets, so a changed
 * constant in the header shows up as a failure here.
 */
#include "title/game/progress_flags/motion_body.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace motion_body_test {

// Guest addresses, not offsets: this kScene is where the scene object lies, while the header's
// constant of that name is the offset of the pointer to it. They are 0x10000 apart, so the
// 432-byte body cannot run into the scene object.
constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kScene = 0x510000;

// Fixture for all the tests below; those of construction and refresh use its memory setup and add
// their own fakes.
class MotionBodyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::Float_318BB4, -30.0f);
    // Factor 2 times dt 0.5 is 1, so the vertical term equals the limited speed, and gravity 1
    // takes 0.5 off the speed per falling step. These values are exact in binary, which lets the
    // tests compare floats for equality.
    stf32(guest_data::Float_2F0A98, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(kBody + 4, kScene);
    stf32(kBody + 128, 1.0f);
    // Eight floats fill the position at 200 and the vector at 216 that follows it.
    put_floats(kScene + 200, {1, 2, 3, 4, 5, 6, 7, 8});
    // The argument points into the body, and the step zeroes that vector before it returns, so the
    // values have to be copied during the call.
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([this](GuestContext&, const FakeCall& k) {
      moves_.push_back(floats_at(k.args[0], 4));
    });
    turn_ = &fake(guest_addr::SceneObject_AddVector216, "AddVector216").pops(4).does([this](GuestContext&, const FakeCall& k) {
      turns_.push_back(floats_at(k.args[0], 4));
    });
  }
  void step() {
    // Starts with al at 0 and the upper bits set, so the 1 checked below must come from the step.
    c.g_eax = 0xFFFFFF00u;
    EXPECT_EQ(call_this(MotionBody_Step_CC920, kBody), 0);
    EXPECT_EQ(c.al(), 1u);
  }
  FakeGuestFunction *translate_, *turn_;
  std::vector<std::vector<float>> moves_, turns_;
};

TEST_F(MotionBodyTest, ConstructSetsTheDefaults) {
  auto& base = fake(guest_addr::MotionBody_ctor, "MotionBody_ctor");
  // Fills the body with a pattern, which also wipes the values from SetUp, so that words the
  // constructor skips can be told from words it zeroes.
  guest_fill(kBody, 0xAB, 432);
  EXPECT_EQ(call_this(MotionBody_Construct, kBody), 0);
  EXPECT_EQ(c.g_eax, kBody);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kBody);
  EXPECT_EQ(ld32(kBody), guest_data::MotionBody432_vtable);
  EXPECT_EQ(ld32(kBody + 124), 0u);
  EXPECT_EQ(ld16(kBody + 142), 0u);
  for (uint32_t off = 144; off < 304; off += 4) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  // First word past the cleared range: it must still hold the pattern, which fixes the end of the
  // 40-word fill.
  EXPECT_EQ(ld32(kBody + 304), 0xABABABABu);
  EXPECT_EQ(ld32(kBody + 128), 0x3EB33333u);
  EXPECT_EQ(ld32(kBody + 132), 0x3F7AE148u);
  EXPECT_EQ(floats_at(kBody + 352, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(ld32(kBody + 368), 0x3F8CCCCDu);
  for (uint32_t off : {336u, 340u, 344u, 348u, 412u, 416u, 420u, 424u, 428u}) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  EXPECT_EQ(ld32(kBody + 320), 0xABABABABu);
  EXPECT_EQ(ld32(kBody + 384), 0xABABABABu);
  // A null object will do, since the getter returns a constant and does not read ecx.
  EXPECT_EQ(call_this(MotionBody_GetTypeDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::MotionBody432_TypeDescriptor);
}

TEST_F(MotionBodyTest, CreateAllocatesAndConstructsInsideTheFrame) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBody);
  fake(guest_addr::MotionBody_ctor, "MotionBody_ctor");
  // The head of the exception handler chain; the function links its own frame there and must put
  // the old value back.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(MotionBody_Create_CF230), 0);
  EXPECT_EQ(c.g_eax, kBody);
  EXPECT_EQ(alloc.call(0).args[0], 432u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kBody), guest_data::MotionBody432_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // Second run with a failing allocation: the result is 0, and MemAlloc as the last log entry
  // shows that the constructor was not called.
  alloc.returns(0);
  EXPECT_EQ(call_std(MotionBody_Create_CF230), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log().back(), "MemAlloc");
}

// One row of the step table: flags, contact, previous contact, speed and vertical move going in,
// then the speed stored afterwards and the vertical move passed to the translate call.
struct StepCase {
  const char* name;
  uint16_t flags, contact, prev;
  float speed, move_y;
  float want_speed, want_y;
};

TEST_F(MotionBodyTest, StepMovesByTheLimitedSpeed) {
  // In the first landed row the speed -1 is restarted at 0, gravity makes it -0.5, that is the
  // move, and the floor reset stores -6. With no earlier contact there is no restart: -1 becomes
  // -1.5, the requested 1.0 is kept, and the move is -0.5. The free row ignores both contact
  // words, so it gets neither the restart nor the reset.
  const StepCase cases[] = {
      {"held", 1, 1, 1, 5.0f, 7.0f, 5.0f, 5.0f},
      {"on a floor, rising", 0, 1, 0, 2.0f, 7.0f, 2.0f, 2.0f},
      {"falling", 0, 0, 0, 4.0f, 1.0f, 3.5f, 4.5f},
      {"landed: restart, then the floor reset", 0, 1, 1, -1.0f, 9.0f, -6.0f, -0.5f},
      {"landed on a flagged floor", 0, 0x401, 1, -1.0f, 9.0f, -3.0f, -0.5f},
      {"in contact, not landed before", 0, 1, 0, -1.0f, 1.0f, -6.0f, 0.5f - 1.5f + 1.0f - 0.5f},
      {"above the upper limit", 0, 0, 0, 50.0f, 0.0f, 49.5f, 20.0f},
      {"below the lower limit", 0, 0, 0, -100.0f, 0.0f, -100.5f, -30.0f},
      {"free", 2, 1, 1, -1.0f, 0.0f, -1.5f, -1.5f},
  };
  // The body is shared by the rows, so each one rewrites the fields that the previous step
  // changed.
  for (const StepCase& k : cases) {
    SCOPED_TRACE(k.name);
    moves_.clear();
    st16(kBody + 8, k.flags);
    st16(kBody + 10, k.contact);
    st16(kBody + 142, k.prev);
    stf32(kBody + 124, k.speed);
    put_floats(kBody + 144, {0.25f, k.move_y, 0.75f, 1.0f});
    step();
    EXPECT_EQ(ldf32(kBody + 124), k.want_speed);
    ASSERT_EQ(moves_.size(), 1u);
    EXPECT_EQ(moves_[0][1], k.want_y);
    // The step hands its contact word on as the previous one, whichever branch it took.
    EXPECT_EQ(ld16(kBody + 142), k.contact);
  }
}

// Falling, the fall gravity x dt and the move's speed x factor x dt stay on the x87 stack for
// their sums: speed -0.5836 under gravity 0.1989 with dt 0.0254, factor 0.9993, move -0.0387.
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(MotionBodyTest, FallStepBitExact) {
  // These inputs have no exact binary form, so rounding shows in the results, unlike with the
  // fixture's values.
  stf32(guest_data::BaseOverFrameRate, 0.0254f);
  stf32(guest_data::Float_2F0A98, 0.9993f);
  stf32(kBody + 128, 0.1989f);
  struct Case {
    uint16_t cw;
    // The control words differ only in the precision bits 8 and 9, and the expected floats differ
    // by one in the last place: 0xBF16B1E7 against 0xBF16B1E6 for the speed.
    uint32_t speed, move_y;
  } cases[] = {{0x037F, 0xBF16B1E7u, 0xBD5BB6FAu}, {0x007F, 0xBF16B1E6u, 0xBD5BB6F9u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    moves_.clear();
    st16(kBody + 8, 0);
    st16(kBody + 10, 0);
    st16(kBody + 142, 0);
    stf32(kBody + 124, -0.5836f);
    put_floats(kBody + 144, {0.25f, -0.0387f, 0.75f, 1.0f});
    step();
    EXPECT_EQ(bits(ldf32(kBody + 124)), k.speed) << k.cw;
    ASSERT_EQ(moves_.size(), 1u);
    EXPECT_EQ(bits(moves_[0][1]), k.move_y) << k.cw;
  }
}

TEST_F(MotionBodyTest, StepAppliesAndClearsThePairs) {
  // Sixteen floats fill both pairs, offsets 144 to 207. The move's Y is 0, and the floor contact
  // with speed 0 adds nothing, so the first vector must arrive unchanged.
  put_floats(kBody + 144, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  put_floats(kBody + 256, {9, 9, 9, 9});
  st32(kBody + 336, 4);
  st16(kBody + 8, 0);
  st16(kBody + 10, 1);
  stf32(kBody + 124, 0.0f);
  step();
  // Flags are 0, so the second pair is not applied, yet the loop below expects it cleared as well.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Translate", "AddVector216"}));
  EXPECT_EQ(translate_->call(0).ecx, kScene);
  EXPECT_EQ(translate_->call(0).args[0], kBody + 144);
  EXPECT_EQ(moves_[0], (std::vector<float>{1, 0, 2, 3}));
  EXPECT_EQ(turns_[0], (std::vector<float>{4, 5, 6, 7}));
  for (uint32_t off = 144; off < 208; off += 4) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  EXPECT_EQ(floats_at(kBody + 256, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kBody + 336), 5u);
  EXPECT_EQ(floats_at(kBody + 76, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Either bit alone must bring in the second pair, after the first one.
  for (uint16_t flags : {uint16_t{0x400}, uint16_t{0x8000}}) {
    clear_calls();
    moves_.clear();
    turns_.clear();
    put_floats(kBody + 176, {8, 9, 10, 11, 12, 13, 14, 15});
    st16(kBody + 8, flags);
    step();
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Translate", "AddVector216", "Translate", "AddVector216"}));
    EXPECT_EQ(moves_[1], (std::vector<float>{8, 9, 10, 11}));
    EXPECT_EQ(turns_[1], (std::vector<float>{12, 13, 14, 15}));
    EXPECT_EQ(ld32(kBody + 176), 0u);
  }
  // Free: the position is recorded and the count restarts.
  st16(kBody + 8, 2);
  // Cleared first, so the recorded position can only come from this step.
  guest_fill(kBody + 320, 0, 16);
  step();
  EXPECT_EQ(floats_at(kBody + 320, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kBody + 336), 0u);
}

TEST_F(MotionBodyTest, RefreshTakesASphereShape) {
  // Stands in for an attachment that answers with a sphere: it writes kind 1 at byte 47 of the
  // caller's record and returns non-zero.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).does([](GuestContext& g, const FakeCall& k) {
    st8(k.args[1] + 47, 1);
    g.g_eax = 1;
  });
  fake(guest_addr::Volume_GetSphere, "Volume_GetSphere").pops(4).does([](GuestContext& g, const FakeCall& k) {
    uint32_t out = k.args[0];
    for (uint32_t i = 0; i < 4; ++i) stf32(out + 4 * i, 10.0f + static_cast<float>(i));
    stf32(out + 16, 0.5f);
    g.g_eax = out;
  });
  // Stale flags, contact, count and shape kind, so that each reset is visible.
  st16(kBody + 8, 0xFFFF);
  st16(kBody + 10, 0xFFFF);
  st32(kBody + 336, 7);
  st32(kBody + 412, 1);
  c.g_eax = 0;
  EXPECT_EQ(call_this(MotionBody_RefreshContact, kBody), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000004u);
  EXPECT_EQ(query.call(0).args[2], 4u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  EXPECT_EQ(ld16(kBody + 8), 0u);
  EXPECT_EQ(ld16(kBody + 10), 0u);
  EXPECT_EQ(ld32(kBody + 336), 0u);
  EXPECT_EQ(floats_at(kBody + 320, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kBody + 352, 4), (std::vector<float>{10, 11, 12, 13}));
  // The radius 0.5 from the fake plus the margin of 0.1.
  EXPECT_EQ(ldf32(kBody + 368), 0.6f);
  EXPECT_EQ(ld32(kBody + 412), 0u);
}

TEST_F(MotionBodyTest, RefreshTakesASegmentShape) {
  fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).does([](GuestContext& g, const FakeCall& k) {
    st8(k.args[1] + 47, 3);
    g.g_eax = 1;
  });
  fake(guest_addr::Volume_GetSegment, "Volume_GetSegment").pops(4).does([](GuestContext& g, const FakeCall& k) {
    uint32_t out = k.args[0];
    // Values 20 to 23 are the segment's start and must not reach the body; 24 to 27 are its
    // vector.
    for (uint32_t i = 0; i < 8; ++i) stf32(out + 4 * i, 20.0f + static_cast<float>(i));
    stf32(out + 32, 1.5f);
    g.g_eax = out;
  });
  c.g_eax = 0;
  EXPECT_EQ(call_this(MotionBody_RefreshContact, kBody), 0);
  EXPECT_EQ(c.al(), 1u);
  // Nine floats from 352: the vector built from the plain radius, the segment vector, and the
  // radius with its margin at 384.
  EXPECT_EQ(floats_at(kBody + 352, 9), (std::vector<float>{0, 1.5f, 0, 0, 24, 25, 26, 27, 1.6f}));
  EXPECT_EQ(ld32(kBody + 412), 1u);
}

TEST_F(MotionBodyTest, RefreshWithoutAnAnswerKeepsTheShape) {
  fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).returns(0);
  // Marks the whole shape area, 352 to 415, so that a single stray write would show.
  guest_fill(kBody + 352, 0x5C, 64);
  st32(kBody + 336, 3);
  EXPECT_EQ(call_this(MotionBody_RefreshContact, kBody), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kBody + 336), 0u);
  for (uint32_t off = 352; off < 416; off += 4) EXPECT_EQ(ld32(kBody + off), 0x5C5C5C5Cu) << off;
  // Another kind: nothing taken either.
  fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).does([](GuestContext& g, const FakeCall& k) {
    // Kind 2 is neither the sphere nor the segment, so an answered query must also leave the shape
    // alone.
    st8(k.args[1] + 47, 2);
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(MotionBody_RefreshContact, kBody), 0);
  EXPECT_EQ(c.al(), 1u);
  for (uint32_t off = 352; off < 416; off += 4) EXPECT_EQ(ld32(kBody + off), 0x5C5C5C5Cu) << off;
}

}  // namespace motion_body_test
