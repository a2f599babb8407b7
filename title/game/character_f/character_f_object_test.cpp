/*
 * Checks the creation and destruction of a character F against faked engine calls, with no real
 * base class, heap or sound code behind them. The fakes record their arguments and share one call
 * log, so the tests can check the order of calls as well as the addresses passed. Object state is
 * read back from guest memory at a fixed block address, which stands for the object throughout.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_progress_flags.h"

namespace character_f_object_test {

constexpr uint32_t kBlock = 0x580000;

class CharacterFObjectTest : public GuestTest {};

TEST_F(CharacterFObjectTest, CreateAllocatesAndConstructsInOrder) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  // The fake base writes its own first word, so the later vtable check passes only if the derived
  // vtable is stored after the base constructor has run.
  auto& base = fake(guest_addr::Character_Construct, "Base").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, 0x1111); });
  auto& clear = fake(guest_addr::LinkedEntry_Clear, "Clear");
  // Non-zero filler from 4856 to the end of the object makes a cleared word distinguishable from
  // one the constructor never wrote.
  guest_fill(kBlock + 4856, 0xCD, 5084 - 4856);
  EXPECT_EQ(call_std(CharacterF_CreateForwarder), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.calls()[0].args[0], 5084u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  EXPECT_EQ(base.calls()[0].ecx, kBlock);
  ASSERT_EQ(clear.calls().size(), 2u);
  EXPECT_EQ(clear.calls()[0].ecx, kBlock + 4928);
  EXPECT_EQ(clear.calls()[1].ecx, kBlock + 4964);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Base", "Clear", "Clear"}));
  EXPECT_EQ(ld32(kBlock), guest_data::CharacterF_vtable);
  // Four words, at 5068, 5072, 5076 and 5080, cover both sound lists, which start at 5068 and
  // 5076.
  for (uint32_t off = 5068; off < 5084; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  // The set-up gives these their values; the constructor leaves them.
  EXPECT_EQ(ld32(kBlock + 4856), 0xCDCDCDCDu);
  EXPECT_EQ(ld32(kBlock + 5000), 0xCDCDCDCDu);
}

TEST_F(CharacterFObjectTest, CreateWithoutMemoryBuildsNothing) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& base = fake(guest_addr::Character_Construct, "Base");
  // A stale non-zero EAX shows that the zero result comes from the call.
  c.g_eax = 0x1234;
  EXPECT_EQ(call_std(CharacterF_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(base.calls().empty());
}

TEST_F(CharacterFObjectTest, DestructStopsBothSoundListsThenTheBase) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& base = fake(guest_addr::Character_Destruct, "BaseDtor");
  EXPECT_EQ(call_this(CharacterF_Destruct, kBlock), 0);
  ASSERT_EQ(stop.calls().size(), 2u);
  // The list at 5076 is stopped before the one at 5068, and both before the base destructor.
  EXPECT_EQ(stop.calls()[0].ecx, kBlock + 5076);
  EXPECT_EQ(stop.calls()[1].ecx, kBlock + 5068);
  EXPECT_EQ(stop.calls()[0].args[0], 0u);
  EXPECT_EQ(stop.calls()[1].args[0], 0u);
  EXPECT_EQ(base.calls()[0].ecx, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Stop", "BaseDtor"}));
}

TEST_F(CharacterFObjectTest, DeletingDestructorFreesOnlyWithBitZero) {
  fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& base = fake(guest_addr::Character_Destruct, "BaseDtor");
  expect_deleting_dtor(CharacterF_DestructAndFree, guest_addr::MemFree, kBlock,
                       [&](uint32_t self, uint32_t) {
                         // Calling back() on an empty list is undefined, so this must stop the
                         // check first.
                         ASSERT_FALSE(base.calls().empty());
                         EXPECT_EQ(base.calls().back().ecx, self);
                       });
}

}  // namespace character_f_object_test
