/*
 * Runs the view-vector recorder against a tuning record prefilled with a marker pattern, so that
 * both the words written and those left alone can be checked. The widening and printing calls are
 * replaced by fakes: one pushes its float back on the x87 stack, the other collects the four
 * doubles it was passed. The tests vary the debug flags, the presence of the third vector and the
 * record pointer itself.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"

namespace camera_debug_print_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kTuning = 0x510000;
constexpr uint32_t kFirst = 0x520000;
constexpr uint32_t kSecond = 0x520010;
constexpr uint32_t kThird = 0x520020;

class CameraDebugPrintTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kCam + Camera::kTuning, kTuning);
    put_floats(kFirst, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kSecond, {-5.5f, 6.25f, 7.0f, 0.0f});
    put_floats(kThird, {0.125f, -8.0f, 9.0f, 1.0f});
    guest_fill(kTuning, 0x77, 128);
    // Cleared after the fill, since 0x77 has bits 1, 2 and 4 set and would ask for all three
    // prints if it reached the flags.
    st8(kTuning + CameraTuning::kDebugFlags, 0);
    fake(guest_addr::Float_Identity, "Widen").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    print_ = &fake(guest_addr::Debug_Printf, "Printf").does([this](GuestContext&, const FakeCall& k) {
      std::vector<double> d;
      // At entry the return address is at esp, the record at +4 and the format at +8, so the
      // doubles start at +12, 8 bytes apart.
      for (uint32_t i = 0; i < 4; ++i) d.push_back(ldf64(k.esp + 12 + 8 * i));
      printed_.push_back(d);
    });
  }
  void run(uint32_t third) { EXPECT_EQ(call_this(Camera_DebugPrintVectors, kCam, kFirst, kSecond, third), 12); }
  FakeGuestFunction* print_ = nullptr;
  std::vector<std::vector<double>> printed_;
};

TEST_F(CameraDebugPrintTest, WithoutFlagsRecordsTheVectorsAndPrintsNothing) {
  run(kThird);
  EXPECT_EQ(print_->count(), 0u);
  EXPECT_EQ(floats_at(kTuning + 44, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kTuning + 28, 4), (std::vector<float>{-5.5f, 6.25f, 7.0f, 0.0f}));
  EXPECT_EQ(floats_at(kTuning + 60, 4), (std::vector<float>{0.125f, -8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ld32(kTuning + 76), 0x77777777u);  // nothing past the third vector
  EXPECT_EQ(ld32(kTuning + 24), 0x77777777u);  // nor before the second
}

// Flag 4 is set on purpose: a zero third vector must win over the flag, with neither a print nor a
// write to +60 through +75.
TEST_F(CameraDebugPrintTest, NoThirdVectorLeavesItsSlotAndSkipsItsPrint) {
  st8(kTuning + CameraTuning::kDebugFlags, 4);
  run(0);
  EXPECT_EQ(print_->count(), 0u);
  for (uint32_t off = 60; off < 76; off += 4) EXPECT_EQ(ld32(kTuning + off), 0x77777777u);
  EXPECT_EQ(floats_at(kTuning + 28, 1)[0], -5.5f);
}

struct FlagCase {
  uint8_t flags;
  std::vector<uint32_t> formats;
};

// The order is fixed by the code, not by bit value: flag 2 prints before flag 1, then flag 4. The
// 0xF8 case shows that the remaining bits print nothing.
TEST_F(CameraDebugPrintTest, EachFlagPrintsItsVectorInOrder) {
  const std::vector<FlagCase> cases = {
      {1, {guest_data::TextDebugEyeFormat}},
      {2, {guest_data::TextDebugTargetFormat}},
      {4, {guest_data::TextDebugThirdVectorFormat}},
      {7, {guest_data::TextDebugTargetFormat, guest_data::TextDebugEyeFormat, guest_data::TextDebugThirdVectorFormat}},
      {0xF8, {}},
  };
  for (const FlagCase& fc : cases) {
    SCOPED_TRACE(fc.flags);
    print_->clear();
    printed_.clear();
    st8(kTuning + CameraTuning::kDebugFlags, fc.flags);
    run(kThird);
    ASSERT_EQ(print_->count(), fc.formats.size());
    for (size_t i = 0; i < fc.formats.size(); ++i) {
      EXPECT_EQ(print_->call(i).args[0], kTuning);
      EXPECT_EQ(print_->call(i).args[1], fc.formats[i]);
    }
  }
}

// The components are widened last to first but must be printed first to last, so the expected
// lists would come out reversed if the loads were not put back in order.
TEST_F(CameraDebugPrintTest, PrintsTheComponentsAsDoublesThroughTheWidener) {
  st8(kTuning + CameraTuning::kDebugFlags, 7);
  clear_calls();
  run(kThird);
  ASSERT_EQ(printed_.size(), 3u);
  EXPECT_EQ(printed_[0], (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(printed_[1], (std::vector<double>{-5.5, 6.25, 7.0, 0.0}));
  EXPECT_EQ(printed_[2], (std::vector<double>{0.125, -8.0, 9.0, 1.0}));
  std::vector<std::string> one = {"Widen", "Widen", "Widen", "Widen", "Printf"};
  std::vector<std::string> want;
  for (int i = 0; i < 3; ++i) want.insert(want.end(), one.begin(), one.end());
  EXPECT_EQ(call_log(), want);
  // The return address is the function's address plus the call site number. Each vector uses five
  // sites, four loads and a print, so the prints are at 5, 10 and 15.
  EXPECT_EQ(print_->call(0).ret, guest_addr::Camera_DebugPrintVectors + 5);
  EXPECT_EQ(print_->call(2).ret, guest_addr::Camera_DebugPrintVectors + 15);
  EXPECT_EQ(c.g_fpu_top, 0u);  // the stack is left as found
}

TEST_F(CameraDebugPrintTest, RecordAddressIsReadAgainAfterEachPrint) {
  // A print that moves the camera to another record: the vector lands in the new one.
  constexpr uint32_t kOther = 0x530000;
  st8(kTuning + CameraTuning::kDebugFlags, 2);
  // Replaces the collecting fake: the pointer changes in the middle of the call, between the flag
  // check and the copy of the first vector.
  print_->does([&](GuestContext&, const FakeCall&) { st32(kCam + Camera::kTuning, kOther); });
  run(kThird);
  EXPECT_EQ(floats_at(kOther + 44, 1)[0], 1.0f);
  // The second vector follows to the new record too, because the pointer is read again before it.
  EXPECT_EQ(floats_at(kOther + 28, 1)[0], -5.5f);
  EXPECT_EQ(ld32(kTuning + 44), 0x77777777u);
}

}  // namespace camera_debug_print_test
