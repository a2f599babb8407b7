/*
 * Checks the parameter-block object's set-up, model switch and event receiver on objects laid out
 * by hand in guest memory. The fixture builds a vtable and fakes the functions that set-up calls;
 * each test then writes the object's words by raw offset, runs one entry point and reads back the
 * words and the recorded calls. The order of calls is checked for set-up, through the shared call
 * log.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace param_block_object_test {

// Spaced far enough apart that the offsets used below, up to 1036 from the object, do not run into
// the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kEvent = 0x550000;

class ParamBlockObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Slot n sits at 4 * n in the vtable, so slot 37 is at byte 148 and slot 83 at byte 332.
    st32(kVtable + 4 * 37, 0x600000);
    st32(kVtable + 4 * 83, 0x601000);
    // The popped bytes must match the arguments pushed: 8 for two, 4 for one, 20 for the five of
    // the attach call. A wrong number would leave the guest stack unbalanced.
    slot37_ = &fake(0x600000, "Slot37").pops(8);
    slot83_ = &fake(0x601000, "Slot83").pops(4);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(1);
    fake(guest_addr::Object_SaveModelTransform, "SaveTransform");
    flag_ = &fake(guest_addr::RegisteredObject_SetFlag4, "SetFlag4");
    // A value unlike the default seconds, so the two timer words cannot be mistaken for each
    // other.
    stf32(guest_data::GameClock, 3.0f);
  }
  FakeGuestFunction *slot37_ = nullptr, *slot83_ = nullptr, *attach_ = nullptr, *flag_ = nullptr;
};

TEST_F(ParamBlockObjectTest, SetupFromARecord) {
  // The scene object at offset 4 is not set yet, so only the slot call is made and the result is
  // -1.
  EXPECT_EQ(call_this(ParamBlockObject_Setup, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot37"}));
  st32(kObj + 4, kScene);
  // The word at 944 is what a successful set-up returns; 852 holds the variant and 856 the type.
  st32(kObj + 944, 2);
  st32(kObj + 852, 0x03000002u);
  st32(kObj + 856, 0x010000E3u);
  // Drops the failed attempt's entry, so the log below holds one successful set-up.
  clear_calls();
  call_this(ParamBlockObject_Setup, kObj, 0u);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x0300002Eu, 0x010000E3u, 0, 0, 1}));
  EXPECT_EQ(slot83_->call(0).args[0], kObj + 1036);
  EXPECT_EQ(ld32(kObj + 964), 0x09000004u);
  EXPECT_EQ(floats_at(kObj + 1028, 2), (std::vector<float>{10.0f, 3.0f}));
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Slot37", "Attach", "Slot83", "SaveTransform", "SetFlag4"}));
  // In the record the type is at 40, the variant at 44 and the seconds at 56, so type and variant
  // come in the opposite order to the object's.
  st32(kRecord + 40, 0x01000055u);
  st32(kRecord + 44, 0x03000066u);
  st32(kRecord + 56, 25);
  call_this(ParamBlockObject_Setup, kObj, kRecord);
  EXPECT_EQ(ld32(kObj + 852), 0x03000066u);
  EXPECT_EQ(ld32(kObj + 856), 0x01000055u);
  EXPECT_EQ(attach_->calls().back().args[1], 0x01000055u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1028), 25.0f);
  // Zero seconds in a record means the default, so the timer goes back from 25.0 to 10.0.
  st32(kRecord + 56, 0);
  call_this(ParamBlockObject_Setup, kObj, kRecord);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1028), 10.0f);
  // The scene object is still there, so this -1 comes from the failed attach.
  attach_->returns(0);
  call_this(ParamBlockObject_Setup, kObj, kRecord);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(ParamBlockObjectTest, SwitchModel) {
  constexpr uint32_t kItem = 0x560000;
  st32(kObj + 4, kScene);
  // The list head holds the address of the node, 4 bytes into the item; the destroy call must get
  // the item itself.
  st32(kScene + 316, kItem + 4);
  st32(kObj + 856, 0x010000E3u);
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& anim = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
  EXPECT_EQ(call_this(ParamBlockObject_SwitchModel, kObj), 0);
  EXPECT_EQ(destroy.call(0).ecx, kScene);
  EXPECT_EQ(destroy.call(0).args[0], kItem);
  EXPECT_EQ(attach_->call(0).args[0], 0x03000030u);
  EXPECT_EQ(attach_->call(0).args[1], 0x010000E3u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(anim.call(0).args[0], 0x0900002Au);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1024), 10.0f);
  EXPECT_EQ(ld32(kObj + 968), 1u);
  EXPECT_EQ(entry.call(0).args[0], kObj + 1024);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  // With an empty attachment list the switch still runs, but the destroy count stays at 1.
  st32(kScene + 316, 0);
  call_this(ParamBlockObject_SwitchModel, kObj);
  EXPECT_EQ(destroy.calls().size(), 1u);
}

TEST_F(ParamBlockObjectTest, ReceiveAlternatesARandomValueWithTen) {
  stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
  st32(guest_data::RandomSeed, 0);
  st32(kEvent + 12, 0x16000001u);
  // Starts non-zero so that the clearing can be seen.
  st32(kObj + 592, 5);
  EXPECT_EQ(call_this(ParamBlockObject_Receive, kObj, kEvent, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  EXPECT_EQ(ld32(kObj + 592), 0u);
  // seed 0 -> 1013904223; r = 506952111; r / 2^31.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1024), static_cast<float>(506952111.0 / 2147483648.0));
  EXPECT_EQ(ld32(kObj + 968), 1u);
  // The count is 1 now, so this event lowers it to 0, gives 10.0 and leaves the seed alone.
  call_this(ParamBlockObject_Receive, kObj, kEvent, 0u);
  EXPECT_EQ(ld32(kObj + 968), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1024), 10.0f);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u);
  // Another event id is recorded, but the count and the value stay as they were.
  st32(kEvent + 12, 0x16000002u);
  call_this(ParamBlockObject_Receive, kObj, kEvent, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000002u);
  EXPECT_EQ(ld32(kObj + 968), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1024), 10.0f);
}

}  // namespace param_block_object_test
