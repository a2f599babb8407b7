/*
 * Runs the creation and deactivation code against guest memory, with the functions it calls
 * replaced by fakes that write their names to a shared log. A test then compares the log, the
 * returned EAX and the memory at literal offsets with the expected outcome. The creation tests
 * start from a bare fixture, while the deactivation tests share a set-up that builds a complete
 * case, from which a test removes one part.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"

namespace character_c_object_test {

constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kSet = 0x540000;
constexpr uint32_t kSetVtable = 0x541000;
// Stands for the virtual function that removes an emitter. The set-up puts this address in the
// vtable and registers a fake at it.
constexpr uint32_t kFn = 0x600000;

class CharacterCObjectTest : public GuestTest {};

TEST_F(CharacterCObjectTest, CreateConstructsTheObjectWithItsDefaults) {
  // The 0xAB pattern tells written fields from untouched ones: a zero found later must have been
  // stored, and 0xABABABAB means that nothing wrote there.
  guest_fill(kBlock, 0xAB, 5176);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  // The fake base constructor leaves 0x1111 in the first word, so the vtable check below passes
  // only if the character's own vtable is stored after the base call.
  auto& base = fake(guest_addr::Character_Construct, "Base").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, 0x1111); });
  auto& query = fake(guest_addr::InterfaceMemberA_Construct, "Query");
  EXPECT_EQ(call_std(CharacterC_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Base", "Query"}));
  EXPECT_EQ(alloc.calls()[0].args[0], 5176u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  EXPECT_EQ(base.calls()[0].ecx, kBlock);
  EXPECT_EQ(query.calls()[0].ecx, kBlock + 4884);
  EXPECT_EQ(ld32(kBlock), guest_data::CharacterC_vtable);
  for (uint32_t off = 5048; off < 5144; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  // Eight floats from 5144 run up to 5176, the end of the block.
  EXPECT_EQ(floats_at(kBlock + 5144, 8), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.08f, 0, 0}));
  EXPECT_EQ(ld32(kBlock + 4856), 0xABABABABu);  // the set-up's fields are left alone
  EXPECT_EQ(ld32(kBlock + 5044), 0xABABABABu);
}

TEST_F(CharacterCObjectTest, CreateWithoutMemoryAnswersZero) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // Registered although no call is expected: a constructor call on address 0 would then show up in
  // the log.
  fake(guest_addr::Character_Construct, "Base");
  EXPECT_EQ(call_std(CharacterC_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

class CharacterCDeactivateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kBlock + 4, kScene);
    st32(guest_data::ActiveCharacter, 0x777);
    st32(guest_data::ActiveCharacterSceneObject, 0x778);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // With the low eight bits set, clearing bit 3 gives 0xFF & ~0x08 = 0xF7, and a change to a
    // neighbouring bit would show too.
    st32(kOwner + 116, 0xFF);
    put_object(kSet, kSetVtable);
    // Byte offset 8 is slot 2 in a table of 4-byte pointers.
    st32(kSetVtable + 8, kFn);
    fake(guest_addr::Character_ReleaseResources, "Release");
    find_ = &fake(guest_addr::FindEmitterByOwnerAndKey, "Find").returns(0x999);
    fake(guest_addr::Object_EnsureSub216, "Ensure").returns(kSet);
    remove_ = &fake(kFn, "Remove").pops(4);
  }
  FakeGuestFunction* find_;
  FakeGuestFunction* remove_;
};

TEST_F(CharacterCDeactivateTest, ReleasesClearsTheGlobalsAndRemovesTheEmitter) {
  EXPECT_EQ(call_this(CharacterC_Deactivate, kBlock), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "Find", "Ensure", "Remove"}));
  EXPECT_EQ(find_->calls()[0].args[0], kScene);
  EXPECT_EQ(find_->calls()[0].args[1], 1u);
  EXPECT_EQ(remove_->calls()[0].ecx, kSet);
  EXPECT_EQ(remove_->calls()[0].args[0], 0x999u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), 0u);
  EXPECT_EQ(ld32(kOwner + 116), 0xF7u);
}

TEST_F(CharacterCDeactivateTest, WithoutAnEmitterTheFlagIsStillCleared) {
  // Replaces the answer given in the set-up. With no emitter the effect set isn't fetched either,
  // so "Ensure" is missing from the log as well.
  find_->returns(0);
  call_this(CharacterC_Deactivate, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "Find"}));
  EXPECT_EQ(ld32(kOwner + 116), 0xF7u);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(CharacterCDeactivateTest, WithoutACameraOwnerNothingIsWrittenThroughIt) {
  st32(guest_data::CameraOwnerPtr, 0);
  // A write through a null owner would land at guest address 0 + 116. The marker there would then
  // turn from 0xFF into 0xF7.
  st32(116, 0xFF);
  call_this(CharacterC_Deactivate, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "Find"}));
  EXPECT_EQ(ld32(116), 0xFFu);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace character_c_object_test
