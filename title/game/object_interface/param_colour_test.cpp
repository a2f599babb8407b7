/*
 * Runs the block-colour and model-replacement methods on objects laid out in scratch memory, with
 * the routines they call replaced by fakes that record their arguments. The fixture writes the
 * object's vtable and the scale and limit constants first, and its grading fake saves the colour
 * it is handed, so a test can check a colour both before and after grading. The result of
 * call_this is compared with the argument bytes the method removes from the stack: 4 for one
 * argument, 12 for three.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_2.h"

namespace param_colour_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot84 = 0x5F1000, kSlot85 = 0x5F1100;
constexpr uint32_t kNode = 0x530000, kBlock = 0x531000, kSource = 0x532000;
// The grading fake returns this address instead of the caller's result buffer, so finding 0.1,
// 0.2, 0.3 in the block shows that the method reads through the returned pointer.
constexpr uint32_t kGraded = 0x533000;

class ParamColourTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // The table must reach slot 85, the higher of the two that the colour methods call; the
    // remaining entries stay 0.
    std::vector<uint32_t> slots(90, 0);
    slots[84] = kSlot84;
    slots[85] = kSlot85;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    stf32(guest_data::Float_30E5F8, 0.5f);
    stf32(guest_data::Float_30E5F4, 0.0078125f);  // byte x 0.5 x 1/128: 200 -> 0.78125
    // The limits differ from the values written in their place: above 0.75 gives 0.7 and below 0.3
    // gives 0.25. This lets a test tell a replaced channel from one clamped to its limit.
    stf32(guest_data::Float_2F1DB8, 0.75f);
    stf32(guest_data::FloatQuarter, 0.3f);
    put_floats(kGraded, {0.1f, 0.2f, 0.3f});
    grade_ = &fake(guest_addr::ColourGrade_Apply, "Grade").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The input is copied during the call because it lies in a guest stack local that the
          // method releases before it returns.
          graded_input_ = floats_at(k.args[1], 3);
          g.g_eax = kGraded;
        });
    // Eight stack words of 4 bytes each: the block, two integers, two fixed floats and the three
    // colour words.
    step_ = &fake(kSlot85, "Step").pops(32);
  }
  FakeGuestFunction *grade_, *step_;
  std::vector<float> graded_input_;
};

TEST_F(ParamColourTest, PackedColourWithLimits) {
  st32(kObj + 16, kNode);
  // r 200 -> 0.78125 above 0.75: 0.7; g 100 -> 0.390625 kept; b 0 -> 0 below 0.3: 0.25.
  put_words(kNode + 144, {0xFF0064C8u});
  // The packed word is read as bytes in memory order, so 0xFF0064C8 yields 0xC8 = 200, 0x64 = 100
  // and 0; the top byte 0xFF is not a channel.
  EXPECT_EQ(call_this(GameObject_ProcessNodeWord144, kObj, kBlock), 4);
  EXPECT_EQ(graded_input_, (std::vector<float>{0.7f, 0.390625f, 0.25f}));
  EXPECT_EQ(grade_->call(0).ecx, guest_data::SharedColourGrade);
  EXPECT_EQ(floats_at(kBlock + 100, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  const FakeCall& k = step_->call(0);
  EXPECT_EQ(k.ecx, kObj);
  EXPECT_EQ(k.args[0], kBlock);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 0u);
  EXPECT_EQ(k.args[3], bits(-3.0f));
  EXPECT_EQ(k.args[4], bits(-2.0f));
  EXPECT_EQ(k.args[5], bits(0.1f));
  EXPECT_EQ(k.args[6], bits(0.2f));
  EXPECT_EQ(k.args[7], bits(0.3f));
}

// The channel is tested against the limit before it is rounded: 65 x 0x3FBD0BD1 x 2^-7 lies just
// above 0.75 but rounds to it, so at 0x037F it takes the high value 0.7 and at 0x007F (already
// 0.75) it is kept. Worked out with exact fractions, rounding to 53 or 24 bits at each step.
TEST_F(ParamColourTest, ChannelsAreLimitedBeforeTheyAreRounded) {
  st32(kObj + 16, kNode);
  put_words(kNode + 144, {0x00414141u});
  // Replaces just the first factor; the second is still the 1/128 from SetUp.
  st32(guest_data::Float_30E5F8, 0x3FBD0BD1u);
  const struct {
    uint16_t cw;
    float channel;
  } cases[] = {{0x037F, 0.7f}, {0x007F, 0.75f}};
  for (const auto& k : cases) {
    // Bits 8 and 9 of the control word select the x87 precision; they are 00 in 0x007F, which
    // means 24 bits.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(GameObject_ProcessNodeWord144, kObj, kBlock), 4);
    EXPECT_EQ(graded_input_, (std::vector<float>{k.channel, k.channel, k.channel})) << std::hex << k.cw;
  }
}

TEST_F(ParamColourTest, OnlyTheFourthByteSet) {
  st32(kObj + 16, kNode);
  // The whole word decides between packed and sampled colour. It is non-zero here although its
  // three channel bytes are 0, so no sampling takes place and each channel is raised to 0.25.
  put_words(kNode + 144, {0x01000000u});
  auto& sample = fake(guest_addr::SampleGroundColour, "Sample");
  EXPECT_EQ(call_this(GameObject_ProcessNodeWord144, kObj, kBlock), 4);
  EXPECT_TRUE(sample.calls().empty());
  EXPECT_EQ(graded_input_, (std::vector<float>{0.25f, 0.25f, 0.25f}));
}

TEST_F(ParamColourTest, SampledColourIsNotLimited) {
  // A missing node and a node whose packed word is 0 must both lead to sampling.
  for (uint32_t node : {0u, kNode}) {
    st32(kObj + 16, node);
    put_words(kNode + 144, {0});
    auto& sample = fake(guest_addr::SampleGroundColour, "Sample").does(
        [](GuestContext& g, const FakeCall& k) {
          stf32(k.args[0], 0.9f);
          stf32(k.args[0] + 4, 0.05f);
          stf32(k.args[0] + 8, 0.5f);
          stf32(k.args[0] + 12, 1.0f);
          g.g_eax = k.args[0];
        });
    EXPECT_EQ(call_this(GameObject_ProcessNodeWord144, kObj, kBlock), 4);
    EXPECT_EQ(sample.call(0).args[1], kScene + 200);
    EXPECT_EQ(sample.call(0).args[2], bits(2.0f));
    EXPECT_EQ(sample.call(0).args[3], bits(20.0f));
    // 0.9 and 0.05 lie outside the limits of 0.75 and 0.3 yet arrive unchanged.
    EXPECT_EQ(graded_input_, (std::vector<float>{0.9f, 0.05f, 0.5f}));
    // The sample buffer is reused as the grading output, which is why the method copies the sample
    // to a second buffer first.
    EXPECT_EQ(grade_->calls().back().args[0], sample.call(0).args[0]);
  }
}

TEST_F(ParamColourTest, CopyParamColour) {
  put_floats(kSource + 100, {0.4f, 0.5f, 0.6f, 0.7f});
  auto& s84 = fake(kSlot84, "Slot84").pops(16);
  auto& set = fake(guest_addr::RegisteredObject_SetValue492, "Set492").pops(4);
  // A null source or a null target must end the call before any slot runs, even with an owner
  // given.
  EXPECT_EQ(call_this(GameObject_CopyParamColour, kObj, 0u, kBlock, kObj), 12);
  EXPECT_EQ(call_this(GameObject_CopyParamColour, kObj, kSource, 0u, kObj), 12);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(GameObject_CopyParamColour, kObj, kSource, kBlock, 0u), 12);
  EXPECT_EQ(floats_at(kBlock + 100, 4), (std::vector<float>{0.4f, 0.5f, 0.6f, 0.0f}));
  // With a null owner the record is not set, so Set492 is absent from the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot84", "Step", "Step"}));
  EXPECT_EQ(s84.call(0).args[0], kBlock);
  EXPECT_EQ(s84.call(0).args[1], 0u);
  EXPECT_EQ(s84.call(0).args[2], kSource + 52);
  EXPECT_EQ(s84.call(0).args[3], kSource + 4);
  EXPECT_EQ(step_->call(0).args[1], 1u);
  EXPECT_EQ(step_->call(1).args[1], 2u);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(step_->call(1).args[i], 0u);
  EXPECT_EQ(call_this(GameObject_CopyParamColour, kObj, kSource, kBlock, kObj), 12);
  EXPECT_EQ(set.call(0).ecx, kObj);
  EXPECT_EQ(set.call(0).args[0], kBlock);
}

TEST_F(ParamColourTest, ReplaceModel) {
  constexpr uint32_t kNew = 0x534000, kNewVt = 0x5F2000, kBind = 0x5F3000, kRecord = 0x535000;
  // The bind method sits at index 6 of the new model's table.
  put_vtable(kNewVt, {0, 0, 0, 0, 0, 0, kBind});
  put_object(kNew, kNewVt);
  st32(kItem + 32, 0x0100000B);
  st32(kObj + 16, kNode);
  auto& create = fake(guest_addr::CreateModelItem, "Create").returns(kNew);
  auto& type = fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(kRecord);
  auto& bind = fake(kBind, "Bind").pops(8).returns(0);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  // The same type: nothing.
  EXPECT_EQ(call_this(GameObject_ReplaceModel, kObj, 0x0100000Bu), 4);
  EXPECT_TRUE(call_log().empty());
  // A refused set-up: nothing attached, the old model stays unmarked.
  st8(kItem + 16, 0x01);
  EXPECT_EQ(call_this(GameObject_ReplaceModel, kObj, 0x0100000Cu), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "TypeRecord", "Bind"}));
  EXPECT_EQ(type.call(0).ecx, kNode);
  EXPECT_EQ(bind.call(0).ecx, kNew);
  EXPECT_EQ(bind.call(0).args[0], kRecord);
  EXPECT_EQ(bind.call(0).args[1], 0x0100000Cu);
  EXPECT_EQ(ld8(kItem + 16), 0x01u);
  EXPECT_TRUE(attach.calls().empty());
  bind.returns(1);
  EXPECT_EQ(call_this(GameObject_ReplaceModel, kObj, 0x0100000Cu), 4);
  // The removal bit 0x10 is added to the existing flags: 0x01 becomes 0x11.
  EXPECT_EQ(ld8(kItem + 16), 0x11u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kNew);
  // One model comes from the refused call and one from the accepted call; the same-type call
  // returned before creating any.
  EXPECT_EQ(create.calls().size(), 2u);
}

}  // namespace param_colour_test
