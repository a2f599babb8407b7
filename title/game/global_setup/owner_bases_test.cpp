/*
 * Runs the constructors, destructors and short accessors on raw guest memory, with the base-class
 * and heap calls replaced by fakes. Memory is seeded first where it matters, so the asserts can
 * tell a cleared field from an untouched one. The value call_this returns is the number of
 * argument bytes popped.
 */
#include "title/game/global_setup/owner_bases.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/screen_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace owner_bases_test {

constexpr uint32_t kObj = 0x500000;

class OwnerBasesTest : public GuestTest {};

TEST_F(OwnerBasesTest, Object2f0400CtorBuildsOverTheItemHost) {
  // The pattern shows which fields the constructor writes and which it leaves alone, such as
  // +1196.
  for (uint32_t off = 600; off < 1220; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  auto& host = fake(guest_addr::ArrayHost_ctor, "HostCtor");
  auto& view = fake(guest_addr::ScreenView_ctor, "ViewCtor");
  EXPECT_EQ(call_this(Object2f0400_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"HostCtor", "ViewCtor"}));
  EXPECT_EQ(host.calls()[0].ecx, kObj);
  EXPECT_EQ(view.calls()[0].ecx, kObj + 1008);
  EXPECT_EQ(ld32(kObj), guest_data::Object2f0400_vtable);
  // Seven words, cleared in two runs: three from +624 and four from +636.
  for (uint32_t off = 624; off <= 648; off += 4) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ld32(kObj + 1192), kObj + 1008);
  EXPECT_EQ(ld8(kObj + 1204), 0u);
  EXPECT_EQ(ld16(kObj + 1206), 0u);
  // The gap between the byte at +1204 and the 16-bit word at +1206 keeps its pattern, so the clear
  // must be one byte wide.
  EXPECT_EQ(ld8(kObj + 1205), 0xA5u);
  EXPECT_EQ(ld32(kObj + 1196), 0xA5A5A5A5u);
}

TEST_F(OwnerBasesTest, PlaceholderStoresItsKeysAfterTheSmallObjectBase) {
  auto& base = fake(guest_addr::SmallObject_ctor, "SmallObjectCtor");
  // Argument order is not field order: the keys come first and last, for +220 and +224, and the
  // two numbers between them go to +140 and +144.
  EXPECT_EQ(call_this(PlaceholderSmallObject_ctor, kObj, 0x11u, 0x22u, 0x33u, 0x44u), 16);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PlaceholderSmallObject_vtable);
  EXPECT_EQ(ld32(kObj + 220), 0x11u);
  EXPECT_EQ(ld32(kObj + 140), 0x22u);
  EXPECT_EQ(ld32(kObj + 144), 0x33u);
  EXPECT_EQ(ld32(kObj + 224), 0x44u);
}

TEST_F(OwnerBasesTest, OneLineMethods) {
  st32(kObj + 76, 0x7676);
  st32(kObj + 200, 5);
  struct Case {
    GuestFn fn;
    uint32_t eax;
  } cases[] = {
      {Method_ReturnField76, 0x7676},
      {SmallObject_MenuCommandCode, 0x300005},
      {Method_ReturnStatic2F2854, guest_data::StaticRecord_2F2854},
      {Method_ReturnStatic2F2C74, guest_data::StaticRecord_2F2C74},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.eax);
  }
  stf32(guest_data::FloatZero, 0.0f);
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(Method_ReturnFloat2EE790, kObj), 0);
  // An x87 push moves the top down by one, modulo 8, so a top of 0 becomes 7.
  EXPECT_EQ(c.g_fpu_top, (top - 1) & 7);
  EXPECT_EQ(c.fpop(), 0.0);

  constexpr uint32_t kVtable = 0x510000;
  // Each slot gets its own target, so only a jump through slot 32, to 0x610200, reaches the fake.
  for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, 0x610000 + 16 * n);
  put_object(kObj, kVtable);
  auto& slot32 = fake(0x610000 + 16 * 32, "slot32").pops(8).returns(0x32);
  EXPECT_EQ(call_this(Method_ForwardToSlot32, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0x32u);
  // The target sees the test's return address because the forwarder jumps instead of calling; that
  // is also why the target itself pops both arguments.
  EXPECT_EQ(slot32.calls()[0].ret, kTestReturn);
}

TEST_F(OwnerBasesTest, BufferHeaderClearFreesOnce) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  put_words(kObj, {1, 2, 0x520000, 3});
  EXPECT_EQ(call_this(BufferHeader_Clear, kObj), 0);
  // The first call zeroed the block pointer, so the second finds nothing to free.
  EXPECT_EQ(call_this(BufferHeader_Clear, kObj), 0);
  ASSERT_EQ(mem_free.calls().size(), 1u);
  EXPECT_EQ(mem_free.calls()[0].args[0], 0x520000u);
  for (uint32_t off = 0; off < 16; off += 4) EXPECT_EQ(ld32(kObj + off), 0u);
}

TEST_F(OwnerBasesTest, TaskNodeDtorFreesTheBufferAndReleasesTheHandle) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  auto& release = fake(guest_addr::ResourceHandle_Release, "Release");
  // With no block MemFree is skipped, but the header is still cleared, the handle released and the
  // vtable set.
  for (uint32_t block : {0x520000u, 0u}) {
    clear_calls();
    put_words(kObj + 240, {1, 2, block, 3});
    EXPECT_EQ(call_this(TaskNode_dtor, kObj), 0);
    EXPECT_EQ(mem_free.calls().size(), block != 0 ? 1u : 0u);
    ASSERT_EQ(release.calls().size(), 1u);
    EXPECT_EQ(release.calls()[0].ecx, kObj + 228);
    for (uint32_t off = 240; off < 256; off += 4) EXPECT_EQ(ld32(kObj + off), 0u);
    EXPECT_EQ(ld32(kObj), guest_data::TaskNode_vtable);
  }
}

}  // namespace owner_bases_test
