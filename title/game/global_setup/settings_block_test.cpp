/*
 * Checks the settings block's constructor and the small clean-up entries that array and unwind
 * code call. The constructor tests first cover the global block and its surroundings with the byte
 * 0xA5, so that a store missing or too many can be seen. The camera defaults routine is a fake: it
 * does nothing where only the constructor's own stores matter, and writes through the published
 * pointer where the order of steps matters. The remaining tests look at registers, stack and
 * logged calls to see what the clean-up entries pass on and what they leave alone.
 */
#include "title/game/global_setup/settings_block.h"

#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_global_setup.h"

namespace settings_block_test {

constexpr uint32_t kBlock = guest_data::SettingsBlock;

class SettingsBlockTest : public GuestTest {
 protected:
  // Fills the block and the bytes around it with a pattern, so that what the constructor leaves
  // alone shows.
  void fill_pattern() {
    // Runs from 8 bytes before the block to 8 bytes behind it, offsets -8 to +335.
    for (uint32_t i = 0; i < SettingsBlock::kSize + 16; ++i) st8(kBlock - 8 + i, 0xA5);
  }
};

struct ByteCase {
  uint32_t offset;
  uint8_t value;
};

struct WordCase {
  uint32_t offset;
  uint32_t value;
};

struct FloatCase {
  uint32_t offset;
  float value;
};

TEST_F(SettingsBlockTest, ConstructorLeavesTheDocumentedValues) {
  fill_pattern();
  fake(guest_addr::SettingsBlock_SetCameraDefaults, "CameraDefaults");
  EXPECT_EQ(call_this(SettingsBlock_ctor, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(guest_data::SettingsBlockPointer), kBlock);

  for (uint32_t off = 0; off <= 56; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  // +68 to +80 are the thirteen bytes cleared in a loop; +81 comes from the first table of steps
  // and is zero as well.
  for (uint32_t off = 68; off <= 81; ++off) EXPECT_EQ(ld8(kBlock + off), 0u) << off;

  const ByteCase bytes[] = {
      {60, 0},  {82, 0},  {83, 0},  {84, 1},  {85, 1},  {86, 1},  {87, 1},  {88, 1},  {89, 0},
      {90, 0},  {91, 0},  {128, 1}, {129, 0}, {130, 0}, {131, 0}, {133, 1}, {156, 1}, {157, 0},
      {158, 0}, {159, 0}, {248, 0}, {249, 0}, {250, 0}, {260, 0}, {261, 0}, {272, 0}, {279, 0},
      {282, 0}, {286, 0}, {287, 1}, {288, 0}, {291, 0}, {300, 0}, {301, 0}, {302, 0}, {304, 0},
      {305, 0}, {306, 0}, {307, 0}, {309, 0}, {311, 0}, {312, 0},
  };
  // Byte 156 is 1 while 157 to 159 are 0, which holds only if the word is cleared before its first
  // byte is set.
  for (const ByteCase& k : bytes) EXPECT_EQ(ld8(kBlock + k.offset), k.value) << k.offset;

  const WordCase words[] = {
      {64, 0},    {124, 1},     {152, 0},     {160, 0},          {292, 0},
      {296, 360}, {264, 17000}, {268, 10000}, {316, 0x40405050},
  };
  // 0x40405050 lies in memory as the bytes 0x50, 0x50, 0x40, 0x40, low byte first.
  for (const WordCase& k : words) EXPECT_EQ(ld32(kBlock + k.offset), k.value) << k.offset;
  EXPECT_EQ(ld16(kBlock + 164), 0u);

  const FloatCase floats[] = {
      {92, 0.45f},  {96, 1.5f},  {100, 3.0f}, {104, 3.25f}, {108, 0.125f}, {112, 0.05f},
      {116, 0.15f}, {120, 1.0f}, {252, 0.2f}, {256, 0.4f},  {320, 0.5f},   {324, 2.0f},
  };
  for (const FloatCase& k : floats) EXPECT_EQ(ldf32(kBlock + k.offset), k.value) << k.offset;
  // The exact bits of 0.45f, so the stored constant is also checked without a float comparison.
  EXPECT_EQ(ld32(kBlock + 92), 0x3EE66666u);
}

TEST_F(SettingsBlockTest, ConstructorLeavesTheUnlistedBytesAsTheyWere) {
  fill_pattern();
  fake(guest_addr::SettingsBlock_SetCameraDefaults, "CameraDefaults");
  call_this(SettingsBlock_ctor, kBlock);
  // +132, +148..+151, +166, +167, the 80-byte saved record, +251, +262, +263, +280, +281, +303,
  // +308, +310, +313..+315, and the globals around the block.
  const uint32_t untouched[] = {132, 148, 151, 166, 167, 168, 200, 247, 251, 262, 263,
                                280, 281, 303, 308, 310, 313, 314, 315, 328, 335};
  // Single bytes are read because the gaps lie between byte stores: a word stored at +300 instead
  // of three bytes would spill into +303. Offsets 328 and 335 are the first and last filled bytes
  // behind the block.
  for (uint32_t off : untouched) EXPECT_EQ(ld8(kBlock + off), 0xA5u) << off;
  EXPECT_EQ(ld32(kBlock - 4), 0xA5A5A5A5u);  // between the pointer and the block
}

TEST_F(SettingsBlockTest, CameraDefaultsRunWithThePointerAlreadyPublished) {
  fill_pattern();
  // Both values are taken while the fake runs, since the finished block no longer shows what was
  // set before the call.
  uint32_t pointer_at_call = 0;
  uint8_t byte156_at_call = 0;
  auto& defaults = fake(guest_addr::SettingsBlock_SetCameraDefaults, "CameraDefaults");
  defaults.does([&](GuestContext&, const FakeCall&) {
    pointer_at_call = ld32(guest_data::SettingsBlockPointer);
    byte156_at_call = ld8(kBlock + 156);
    // What the camera defaults store through the pointer.
    uint32_t block = ld32(guest_data::SettingsBlockPointer);
    // None of the constructor's later steps touch +136 to +144, so these values must survive to
    // the end.
    stf32(block + SettingsBlock::kFloat136, 0.1f);
    stf32(block + SettingsBlock::kFloat140, 0.02f);
    stf32(block + SettingsBlock::kFloat144, 0.4f);
    st8(block + 287, 7);  // set again afterwards by the constructor
  });
  call_this(SettingsBlock_ctor, kBlock);
  ASSERT_EQ(call_log(), std::vector<std::string>{"CameraDefaults"});
  const FakeCall& k = defaults.calls()[0];
  // The routine gets the address of the word at +156 in ECX, not the block's own; it finds the
  // block through the global pointer.
  EXPECT_EQ(k.ecx, kBlock + 156);
  EXPECT_EQ(k.ret, guest_addr::SettingsBlock_ctor + 1);
  EXPECT_EQ(pointer_at_call, kBlock);
  // The first table of steps has been applied before the call, the last one after it: byte 287
  // goes from the fake's 7 back to 1.
  EXPECT_EQ(byte156_at_call, 1u);
  EXPECT_EQ(ldf32(kBlock + 136), 0.1f);
  EXPECT_EQ(ldf32(kBlock + 144), 0.4f);
  EXPECT_EQ(ld8(kBlock + 287), 1u);
}

TEST_F(SettingsBlockTest, RefStringDtorIsATailCallOfTheRelease) {
  auto& release = fake(guest_addr::RefString_Release, "Release");
  EXPECT_EQ(call_this(RefString_dtor, 0x500000u), 0);
  const auto& calls = release.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ecx, 0x500000u);
  EXPECT_EQ(calls[0].ret, kTestReturn);  // on the caller's frame
}

TEST_F(SettingsBlockTest, MemDeleteFreesThePointerAndPopsNothing) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  // A null pointer is handed to MemFree like any other, as the entry makes no test of its own.
  for (uint32_t p : {0x500000u, 0u}) {
    mem_free.clear();
    // The argument is pushed by hand so that the stack can be examined after the return; the pop
    // also restores it for the next pass.
    c.push(p);
    c.call(kTestReturn, MemDelete);
    EXPECT_EQ(c.pop(), p);  // cdecl: the argument is still there
    const auto& calls = mem_free.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], p);
    EXPECT_EQ(calls[0].ret, guest_addr::MemDelete + 1);
  }
}

TEST_F(SettingsBlockTest, ReturnThisAnswersEcx) {
  EXPECT_EQ(call_this(ReturnThis, 0x1234u), 0);
  EXPECT_EQ(c.g_eax, 0x1234u);
}

TEST_F(SettingsBlockTest, OwnedPtrDtorDeletesTheHeldObjectOnlyWhenThereIsOne) {
  constexpr uint32_t kElement = 0x500000;
  constexpr uint32_t kObject = 0x500100;
  constexpr uint32_t kVtable = 0x500200;
  constexpr uint32_t kDelete = 0x600000;
  // Slot 0 is the one the destructor calls; its fake removes the single flags argument.
  put_vtable(kVtable, {kDelete});
  put_object(kObject, kVtable);
  auto& del = fake(kDelete, "Delete").pops(4);

  // With an empty element there is no object to read a vtable from, so no call may be made.
  st32(kElement, 0);
  EXPECT_EQ(call_this(OwnedPtr_dtor, kElement), 0);
  EXPECT_TRUE(call_log().empty());

  st32(kElement, kObject);
  EXPECT_EQ(call_this(OwnedPtr_dtor, kElement), 0);
  const auto& calls = del.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ecx, kObject);
  // The flags 1 ask the object's deleting destructor to free its memory too.
  EXPECT_EQ(calls[0].args[0], 1u);
  EXPECT_EQ(ld32(kElement), kObject);  // the word is kept
}

}  // namespace settings_block_test
