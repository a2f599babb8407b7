/*
 * Runs the guest routines that capture an object's shape and second point from an attachment
 * answer, with the engine calls beneath them replaced by recording fakes. The fixture writes an
 * object, its scene and a vtable into guest memory; a test then adjusts the object's bytes, makes
 * a call, and reads AL, the stored fields and the recorded calls. Mode bytes at +848 and +849 and
 * tries bytes at +850 and +851 carry state between calls, so the order of calls within a test
 * matters. Other tests cover forwarding to a linked owner, copying a record and converting several
 * answers.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace shape_capture_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kStep = 0x5F1000, kShape = 0x5F1100;

class ShapeCaptureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Only slots 74 (capture step) and 75 (shape) get an address; the others stay 0, so a test
    // that needs one of the two must fake or map it first.
    std::vector<uint32_t> slots(80, 0);
    slots[74] = kStep;
    slots[75] = kShape;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    // Twenty tries for each point, more than these tests use up, so a byte that ends at 0 was
    // cleared or set low by the test.
    st8(kObj + 850, 20);
    st8(kObj + 851, 20);
    // Answers while answers_ lasts, then returns 0, which ends a walk. An answer fills the
    // caller's record at args[1] and returns 0x77, the value a walk must hand back as args[3] to
    // get the next one.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          g.g_eax = 0;
          if (answers_ == 0) return;
          --answers_;
          // The fourth float is 7 so that a capture keeping the record's own w would show: the
          // transform would then give 71, 142, 213 instead of 11, 22, 33.
          put_floats(k.args[1], {1.0f, 2.0f, 3.0f, 7.0f});
          st16(k.args[1] + 44, answer_flags_);
          // answers_ is already decremented here, so the kinds are served from the back: with two
          // answers and {3, 0} the first takes index 1 and the second index 0.
          st8(k.args[1] + 47, answer_kinds_.empty() ? 3 : answer_kinds_[answers_ % answer_kinds_.size()]);
          g.g_eax = 0x77;
        });
    local_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "Local").pops(4);
    xform_ = &fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
        [](GuestContext& g, const FakeCall& k) {
          // All four inputs are read before the first store, so the output may be the same address
          // as the input.
          float v[4] = {ldf32(k.args[1]), ldf32(k.args[1] + 4), ldf32(k.args[1] + 8),
                        ldf32(k.args[1] + 12)};
          stf32(k.args[0], v[0] + 10.0f * v[3]);
          stf32(k.args[0] + 4, v[1] + 20.0f * v[3]);
          stf32(k.args[0] + 8, v[2] + 30.0f * v[3]);
          stf32(k.args[0] + 12, v[3]);
          g.g_eax = k.args[0];
        });
    // Three different lengths, so a swapped axis would show in the stored scale.
    lengths_ = &fake(guest_addr::Matrix_GetAxisLengths, "Lengths").pops(12).does(
        [](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], 2.0f);
          stf32(k.args[1], 3.0f);
          stf32(k.args[2], 4.0f);
        });
  }
  FakeGuestFunction *query_, *local_, *xform_, *lengths_;
  int answers_ = 1;
  uint16_t answer_flags_ = 0x9000;
  std::vector<uint8_t> answer_kinds_;
};

TEST_F(ShapeCaptureTest, CaptureInWorldSpace) {
  // call_this gives the number of stack bytes the routine popped: 0 without arguments, 4 for one.
  EXPECT_EQ(call_this(GameObject_CaptureShapePoint, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query_->call(0).ecx, kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x10000005u);
  EXPECT_EQ(query_->call(0).args[2], 0x24u);
  EXPECT_EQ(query_->call(0).args[3], 0u);
  EXPECT_EQ(local_->call(0).ecx, kScene);
  // (1, 2, 3, 1.0) through the local matrix.
  EXPECT_EQ(floats_at(kObj + 804, 3), (std::vector<float>{11.0f, 22.0f, 33.0f}));
  EXPECT_EQ(xform_->call(0).args[2], local_->call(0).args[0]);
  EXPECT_EQ(lengths_->call(0).ecx, local_->call(0).args[0]);
  EXPECT_EQ(floats_at(kObj + 792, 3), (std::vector<float>{2.0f, 3.0f, 4.0f}));
  // 0x2B is 0x20 + 0x08 + 0x02 + 0x01. Bit 0x08 stands for a point stored in world space, and it
  // takes both 0x8000 and 0x1000 in the answer's flags.
  EXPECT_EQ(ld8(kObj + 848), 0x2Bu);
  EXPECT_EQ(ld16(kObj + 788), 0x9000u);
  EXPECT_EQ(ld8(kObj + 790), 3u);
  // A success drops the remaining tries at once, from 20 to 0, instead of counting one off.
  EXPECT_EQ(ld8(kObj + 850), 0u);
  // Captured: no tries left, no further query.
  EXPECT_EQ(call_this(GameObject_CaptureShapePoint, kObj), 0);
  // AL reports a capture made by this very call, not that the object already holds a shape.
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(query_->calls().size(), 1u);
}

TEST_F(ShapeCaptureTest, CaptureStoredLocal) {
  struct Case {
    // With either flag bit missing the point stays local: 0x04 is set and 0x08 cleared. Bit 0x20
    // follows 0x1000 alone, and an earlier 0x10 survives, as 0x18 becoming 0x17 shows.
    uint16_t flags;
    uint8_t mode_before, mode_after;
  } cases[] = {{0x8000, 0x18, 0x17}, {0x0000, 0x08, 0x07}, {0x1000, 0x00, 0x27}};
  for (const Case& k : cases) {
    answers_ = 1;
    answer_flags_ = k.flags;
    st8(kObj + 848, k.mode_before);
    st8(kObj + 850, 1);
    // A stale value, to prove that the capture clears this byte.
    st8(kObj + 791, 9);
    EXPECT_EQ(call_this(GameObject_CaptureShapePoint, kObj), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld8(kObj + 848), k.mode_after) << k.flags;
    EXPECT_EQ(floats_at(kObj + 804, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(ld8(kObj + 791), 0u);
  }
  EXPECT_TRUE(xform_->calls().empty());
}

TEST_F(ShapeCaptureTest, UnansweredTriesRunOut) {
  answers_ = 0;
  st8(kObj + 850, 2);
  // One call more than there are tries: the third must return without a query and without wrapping
  // the count below 0.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call_this(GameObject_CaptureShapePoint, kObj), 0);
    EXPECT_EQ(c.al(), 0u);
  }
  EXPECT_EQ(query_->calls().size(), 2u);
  EXPECT_EQ(ld8(kObj + 850), 0u);
  // No shape at all: never asked.
  st8(kObj + 850, 5);
  // Bit 0x40 rules out a shape, so the five tries just granted are not touched.
  st8(kObj + 848, 0x40);
  EXPECT_EQ(call_this(GameObject_CaptureShapePoint, kObj), 0);
  EXPECT_EQ(query_->calls().size(), 2u);
  EXPECT_TRUE(local_->calls().empty());
}

TEST_F(ShapeCaptureTest, SetModeAndStepTriesFiveTimes) {
  // The real capture serves as slot 74 here; with mode 0x40 it would use up no try, which leaves
  // the 5 set by the routine visible below.
  map(kStep, GameObject_CaptureShapePoint);
  EXPECT_EQ(call_this(GameObject_SetModeAndStep, kObj, 0x40u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kObj + 848), 0x40u);
  EXPECT_EQ(ld8(kObj + 850), 5u);
  EXPECT_TRUE(query_->calls().empty());
  int n = 0;
  // A miss returns 0x100, non-zero in EAX but zero in AL, so a loop testing the whole register
  // would stop too early.
  auto& step = fake(kStep, "Step").does([&](GuestContext& g, const FakeCall&) { g.g_eax = ++n == 3 ? 0x100 | 1 : 0x100; });
  // Only the low byte of the argument is stored: 0x110 leaves 0x10 in the mode.
  EXPECT_EQ(call_this(GameObject_SetModeAndStep, kObj, 0x100u | 0x10u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(step.calls().size(), 3u);
  EXPECT_EQ(ld8(kObj + 848), 0x10u);
  // Starting at -10, five more steps only reach -5, so none succeeds and the total goes from 3 to
  // 8.
  n = -10;
  EXPECT_EQ(call_this(GameObject_SetModeAndStep, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(step.calls().size(), 8u);
}

TEST_F(ShapeCaptureTest, TryStateStep) {
  auto& step = fake(kStep, "Step").returns(0);
  // Any non-zero pointer to an owned object makes the answer 0, even with a captured shape.
  st32(kObj + 636, 0x5A0000);
  st8(kObj + 848, 0x21);
  EXPECT_EQ(call_this(GameObject_TryStateStep, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  st32(kObj + 636, 0);
  EXPECT_EQ(call_this(GameObject_TryStateStep, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(step.calls().empty());
  // Bit 0x20 without 0x01 means not captured yet, so the step has to run.
  st8(kObj + 848, 0x20);
  EXPECT_EQ(call_this(GameObject_TryStateStep, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(step.calls().size(), 1u);
  // This fake reports success but leaves the mode byte alone, so bit 0x20 is still clear
  // afterwards.
  step.returns(1);
  st8(kObj + 848, 0x00);
  EXPECT_EQ(call_this(GameObject_TryStateStep, kObj), 0);
  EXPECT_EQ(c.al(), 0u);  // captured, but not a shape
}

TEST_F(ShapeCaptureTest, ForwardToTheOwnersSlot75) {
  constexpr uint32_t kOwner = 0x5B0000;
  put_object(kOwner, kVt);
  // The routine finds its target through the link at +324 of the scene object, passes the first
  // argument on and returns the slot's EAX unchanged.
  st32(kScene + 324, kOwner);
  auto& shape = fake(kShape, "Shape").pops(4).returns(0x66);
  EXPECT_EQ(call_std(InvokeLinked324Slot75, 0x5C0000u, kScene), 0);  // c-call: nothing popped
  EXPECT_EQ(c.g_eax, 0x66u);
  EXPECT_EQ(shape.call(0).ecx, kOwner);
  EXPECT_EQ(shape.call(0).args[0], 0x5C0000u);
}

TEST_F(ShapeCaptureTest, RecordCopy) {
  constexpr uint32_t kSrc = 0x5B0000, kDst = 0x5C0000;
  for (uint32_t i = 0; i < 12; ++i) st32(kSrc + 4 * i, 0x3F800000u + i);
  // A guard just past the 48-byte record, to catch a copy that runs one word too far.
  st32(kDst + 48, 0xDEADBEEF);
  EXPECT_EQ(call_this(AttachPointRecord_Copy, kDst, kSrc), 4);
  EXPECT_EQ(c.g_eax, kDst);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kDst + 4 * i), 0x3F800000u + i) << i;
  EXPECT_EQ(ld32(kDst + 48), 0xDEADBEEFu);
}

TEST_F(ShapeCaptureTest, SecondPointInWorldSpace) {
  // Height of the scene object, the y of its position at +200.
  stf32(kScene + 204, 5.0f);
  answer_flags_ = 0x8000;
  EXPECT_EQ(call_this(GameObject_CapturePoint2E, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Eu);
  EXPECT_EQ(query_->call(0).args[2], 0x44u);
  EXPECT_EQ(floats_at(kObj + 832, 4), (std::vector<float>{11.0f, 22.0f, 33.0f, 1.0f}));
  // Unlike the first point, 0x8000 alone is enough for world space here: 0x09 is captured plus
  // 0x08.
  EXPECT_EQ(ld8(kObj + 849), 0x09u);
  EXPECT_EQ(ld8(kObj + 851), 0u);
  EXPECT_EQ(ld8(kObj + 848), 0u);
  EXPECT_TRUE(lengths_->calls().empty());
  // The height above the object.
  EXPECT_EQ(call_this(GameObject_QueryValue836, kObj), 0);
  // 22 - 5 = 17: a world-space point is measured from the object's own height.
  EXPECT_EQ(c.fpop(), 17.0);
  // Read back as it stands, w = 0.
  constexpr uint32_t kOut = 0x5C0000;
  EXPECT_EQ(call_this(GameObject_GetPoint2E, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 22.0f, 33.0f, 0.0f}));
  EXPECT_EQ(query_->calls().size(), 1u);
}

TEST_F(ShapeCaptureTest, SecondPointStoredLocal) {
  stf32(kScene + 204, 5.0f);
  answer_flags_ = 0;
  constexpr uint32_t kOut = 0x5C0000;
  // No capture was made beforehand; the getter makes it on demand.
  EXPECT_EQ(call_this(GameObject_GetPoint2E, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(kObj + 849), 0x05u);
  EXPECT_EQ(floats_at(kObj + 832, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // Read through the current local matrix.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 22.0f, 33.0f, 0.0f}));
  EXPECT_EQ(call_this(GameObject_QueryValue836, kObj), 0);
  // A local y is returned as stored; subtracting the height would have given -3.
  EXPECT_EQ(c.fpop(), 2.0);
}

TEST_F(ShapeCaptureTest, SecondPointMissing) {
  answers_ = 0;
  // Not really zero, so that the fallback can be told from a literal 0 and is seen to be read from
  // guest data.
  stf32(guest_data::FloatZero, 0.001f);
  constexpr uint32_t kOut = 0x5C0000;
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(call_this(GameObject_GetPoint2E, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(call_this(GameObject_QueryValue836, kObj), 0);
  EXPECT_EQ(c.fpop(), static_cast<double>(0.001f));
  // Both calls tried the capture again and each used one try: 20 - 2 = 18.
  EXPECT_EQ(ld8(kObj + 851), 18u);
}

TEST_F(ShapeCaptureTest, EvaluateShapesConvertsEveryAnswer) {
  auto& box = fake(guest_addr::Volume_GetOrientedBox, "Box").pops(4);
  auto& frame = fake(guest_addr::Volume_GetSphere, "Frame").pops(4);
  auto& segment = fake(guest_addr::Shape_GetCapsuleSegment, "Segment");
  auto& shape = fake(kShape, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // Kind 1 sends the object's own shape to the sphere conversion, after the walked answers of
    // kind 0 (box) and kind 3 (segment).
    st8(k.args[0] + 47, 1);
    g.g_eax = 1;
  });
  st8(kObj + 848, 0x21);
  // The second point counts as captured, which keeps its query out of the expected log.
  st8(kObj + 849, 0x09);
  answers_ = 2;
  answer_kinds_ = {3, 0};  // the first answer kind 0, the second kind 3
  EXPECT_EQ(call_this(GameObject_EvaluateShapes, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Box", "Query", "Segment", "Query",
                                                  "Shape", "Frame"}));
  EXPECT_EQ(query_->call(0).args[2], 0u);
  // The walk continues from the previous answer's return value.
  EXPECT_EQ(query_->call(1).args[3], 0x77u);
  EXPECT_EQ(box.call(0).ecx, query_->call(0).args[1]);
  EXPECT_EQ(segment.call(0).args[0], query_->call(0).args[1]);
  EXPECT_EQ(frame.call(0).ecx, shape.call(0).args[0]);
  // An owned object: no walk, but the shape and the second point still.
  clear_calls();
  // The pointer is only compared with 0 on this path, so 1 will do.
  st32(kObj + 636, 1);
  st8(kObj + 849, 0);
  answers_ = 0;
  shape.returns(0);
  EXPECT_EQ(call_this(GameObject_EvaluateShapes, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shape", "Query"}));
  EXPECT_EQ(query_->calls().back().args[0], 0x1000002Eu);
}

}  // namespace shape_capture_test
