#include "title/game/object_core/keyed_small_object.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace keyed_small_object_test {

constexpr uint32_t kObj = 0x500000;

class KeyedSmallObjectTest : public GuestTest {};

TEST_F(KeyedSmallObjectTest, FieldRoutines) {
  for (uint32_t off = 176; off < 316; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  c.g_eax = 9;
  EXPECT_EQ(call_this(SmallObject_ClearWords296To308, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t off : {296u, 300u, 308u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ld32(kObj + 304), 0xA5A5A5A5u);
  st32(kObj + 308, 5);
  call_this(SmallObject_ClearWord308, kObj);
  EXPECT_EQ(ld32(kObj + 308), 0u);
  EXPECT_EQ(ld32(kObj + 312), 0xA5A5A5A5u);
  call_this(SmallObject_SetWord180, kObj);
  EXPECT_EQ(ld32(kObj + 180), 1u);
  EXPECT_EQ(ld32(kObj + 176), 0xA5A5A5A5u);
}

TEST_F(KeyedSmallObjectTest, ForwardersKeepTheCallersFrame) {
  struct Case {
    GuestFn fn;
    uint32_t target;
    uint32_t ecx;
  } cases[] = {{SmallObject_Forward230C0, guest_addr::SmallObject_RequestState3, kObj},
               {SmallObject_ForwardResetMember132, guest_addr::ResetGameStateMember132, kObj},
               {AssetRefManager_ForwardService, guest_addr::AssetRefManager_Flush, guest_data::AssetRefManager}};
  for (const auto& k : cases) {
    auto& t = fake(k.target, "Target").pops(4).returns(0x31);
    EXPECT_EQ(call_this(k.fn, kObj, 0x77u), 4);
    EXPECT_EQ(c.g_eax, 0x31u);
    ASSERT_EQ(t.count(), 1u);
    EXPECT_EQ(t.call(0).ecx, k.ecx);
    EXPECT_EQ(t.call(0).ret, kTestReturn);
    EXPECT_EQ(t.call(0).args[0], 0x77u);
  }
}

}  // namespace keyed_small_object_test
