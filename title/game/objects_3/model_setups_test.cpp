/*
 * Checks the model set-ups and the two senders of message 32 by running them on a fake object and
 * recording which guest functions they reach, in which order and with what arguments. The object
 * starts without a scene pointer, so a test can first see the early exit and then store kScene at
 * +4 to open the full path. The virtual slots of object and character point at fakes.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace model_setups_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;

class ModelSetupsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Slot 37 is the set-up-done slot and slot 32 supplies the strike word, here 0x77. Slot 121 of
    // the character receives the message.
    st32(kVtable + 4 * 37, 0x600000);
    st32(kVtable + 4 * 32, 0x601000);
    st32(kChar, kCharVtable);
    st32(kCharVtable + 4 * 121, 0x602000);
    slot37_ = &fake(0x600000, "Slot37").pops(8);
    fake(0x601000, "Slot32").returns(0x77);
    // The event block is a local of the caller, so its words are captured while the call is
    // running. Six words make 24 bytes popped.
    message_ = &fake(0x602000, "Slot121").pops(24).does([this](GuestContext&, const FakeCall& k) {
      block56_ = ld32(k.args[3] + 56);
      block68_ = ld32(k.args[3] + 68);
    });
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  }
  FakeGuestFunction *slot37_ = nullptr, *message_ = nullptr, *attach_ = nullptr, *mask_ = nullptr;
  // The starting values differ from the expected 0xFFFFFFFF and 0, so a block that was never
  // filled in or sent cannot pass.
  uint32_t block56_ = 0, block68_ = 1;
};

TEST_F(ModelSetupsTest, IdHolderSetupScalesByThree) {
  call_this(IdHolderObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  // The held ID starts out equal to the attached model's ID. After the node's word replaces it,
  // the attach argument shows that the model does not follow the held ID.
  st32(kObj + 1024, 0x040000B7u);
  st32(kNode + 52, 0x04000001u);
  // Set to 1 beforehand so that the later 0 proves the byte was cleared.
  st8(kScene + 126, 1);
  call_this(IdHolderObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1024), 0x04000001u);
  EXPECT_EQ(attach_->call(0).args[0], 0x040000B7u);  // whatever the held ID
  EXPECT_EQ(ld8(kScene + 128), 5u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{3.0f, 3.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Slot37"}));
}

TEST_F(ModelSetupsTest, GroupedSetups) {
  call_this(SetupModel020000E1, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 4, kScene);
  call_this(SetupModel020000E1, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x020000E1u, 0, 0, 0, 1}));
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  // The order matters here: model first, then group mask, then the set-up-done slot. The E2
  // variant below ends after the mask.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Mask", "Slot37"}));
  clear_calls();
  call_this(SetupModel020000E2, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x020000E2u, 0x010000A2u, 0, 0, 1}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Mask"}));
}

TEST_F(ModelSetupsTest, ContactEventReachesTheCharacterOnlyOnContact) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& touch = fake(guest_addr::Object_TouchesActiveCharacter, "Touch").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(0); });
  EXPECT_EQ(call_this(ContactEventUpdate, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(touch.calls().empty());
  // Before this line there is no scene object, so even the contact test is skipped, although EAX
  // is still 2.
  st32(kObj + 4, kScene);
  call_this(ContactEventUpdate, kObj);
  EXPECT_EQ(touch.call(0).args[0], kScene);
  EXPECT_TRUE(message_->calls().empty());
  touch.does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  call_this(ContactEventUpdate, kObj);
  ASSERT_EQ(message_->calls().size(), 1u);
  const FakeCall& k = message_->call(0);
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ(k.args[0], 32u);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 1u);
  // The message must carry the very block that the contact test was given.
  EXPECT_EQ(k.args[3], touch.calls().back().args[1]);
  EXPECT_EQ(k.args[4], 0x77u);
  EXPECT_EQ(k.args[5], 0u);
  EXPECT_EQ(block56_, 0xFFFFFFFFu);
  EXPECT_EQ(block68_, 0u);
}

TEST_F(ModelSetupsTest, MessageActiveCharacter) {
  st32(guest_data::ActiveCharacter, kChar);
  // The 9 is an argument the method does not read, but its 4 bytes must still be popped.
  EXPECT_EQ(call_this(MessageActiveCharacter, kObj, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  const FakeCall& k = message_->call(0);
  EXPECT_EQ(k.args[0], 32u);
  EXPECT_EQ(k.args[4], 0x77u);
  EXPECT_EQ(k.args[5], 1u);
  EXPECT_EQ(block56_, 0xFFFFFFFFu);
  EXPECT_EQ(block68_, 0u);
  // With no active character the result and the popped bytes stay the same, and the message count
  // remains at 1.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(MessageActiveCharacter, kObj, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(message_->calls().size(), 1u);
}

}  // namespace model_setups_test
