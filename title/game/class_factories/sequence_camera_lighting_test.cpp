/*
 * Checks the sequence object's camera start and lighting setup through a hand-built vtable whose
 * slots 83 and 85 lead to fakes. The fakes record the virtual calls, so the tests can compare
 * their order and arguments, while the object's flags, colour words and pending byte are read back
 * from guest memory.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace sequence_camera_lighting_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kSlot83 = 0x561000;
constexpr uint32_t kSlot85 = 0x561010;

class SequenceCameraLightingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Vtable entries are four bytes each, so slot 83 lies at +332 and slot 85 at +340.
    st32(kVtable + 4 * 83, kSlot83);
    st32(kVtable + 4 * 85, kSlot85);
    attach_ = &fake(kSlot83, "Slot83").pops(4);
    // Eight words are popped: the block, the light index and six floats.
    light_ = &fake(kSlot85, "Slot85").pops(32);
  }
  FakeGuestFunction* attach_;
  FakeGuestFunction* light_;
};

TEST_F(SequenceCameraLightingTest, CameraStartMarksTheObjectAndAttachesTheBlock) {
  auto& start = fake(guest_addr::GameObject_StartCamera8, "Start").pops(16);
  st32(kObj + 1100, 0x5);
  EXPECT_EQ(call_this(SequenceObject_StartCameraType8, kObj, 0x570000u, 2u, 3u, 0x580000u), 16);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Start", "Slot83"}));
  // The start bit 0x20000000 is ORed in, so the 0x5 already there survives.
  EXPECT_EQ(ld32(kObj + 1100), 0x20000005u);
  EXPECT_EQ(start.call(0).ecx, kObj);
  EXPECT_EQ(start.call(0).args[0], 0x570000u);
  EXPECT_EQ(start.call(0).args[1], 2u);
  EXPECT_EQ(start.call(0).args[2], 3u);
  EXPECT_EQ(start.call(0).args[3], 0x580000u);
  EXPECT_EQ(attach_->call(0).ecx, kObj);
  EXPECT_EQ(attach_->call(0).args[0], kObj + 1284);
}

TEST_F(SequenceCameraLightingTest, InitLightingSetsThreeLightsAndArmsTheUpdate) {
  auto& set492 = fake(guest_addr::RegisteredObject_SetValue492, "Set492").pops(4);
  put_floats(kObj + 1384, {0.5f, 0.5f, 0.5f, 1.0f});
  // The second round starts from values the first one left, with the pending byte reset, and must
  // give the same result.
  for (int round = 0; round < 2; ++round) {
    clear_calls();
    st8(kObj + 1432, 0);
    EXPECT_EQ(call_this(SequenceObject_InitLighting, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot85", "Slot85", "Slot85", "Set492"}));
    const std::vector<std::vector<float>> lights{{0.0f, -3.0f, -2.0f, 1.0f, 1.0f, 1.0f},
                                                 {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                                 {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    for (uint32_t i = 0; i < 3; ++i) {
      const FakeCall& k = light_->call(i);
      EXPECT_EQ(k.ecx, kObj);
      EXPECT_EQ(k.args[0], kObj + 1284);
      EXPECT_EQ(k.args[1], i);
      // The floats begin at argument 2, after the block and the index.
      for (int j = 0; j < 6; ++j) EXPECT_EQ(k.arg_f32(2 + j), lights[i][j]) << i << " " << j;
    }
    EXPECT_EQ(set492.call(0).ecx, kObj);
    EXPECT_EQ(set492.call(0).args[0], kObj + 1284);
    EXPECT_EQ(floats_at(kObj + 1384, 4), (std::vector<float>{0.95f, 0.95f, 0.95f, 0.0f}));
    EXPECT_EQ(ld8(kObj + 1432), 1);
    // Emptied so that call(0) to call(2) mean the next round's calls.
    light_->clear();
    set492.clear();
  }
}

}  // namespace sequence_camera_lighting_test
