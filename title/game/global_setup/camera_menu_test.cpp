#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"

namespace camera_menu_test {

constexpr uint32_t kNames = 0x500000;
constexpr uint32_t kSet = 0x510000;

class CameraMenuTest : public GuestTest {};

// Names go through the runtime's own case-insensitive comparison (the platform stand-in).
TEST_F(CameraMenuTest, FindByNameIgnoresCaseAndHonoursTheCount) {
  const char* names[] = {"Pause", "Map", "map", "Inventory"};
  for (uint32_t i = 0; i < 4; ++i) {
    guest_write_string(kNames + 32 * i, names[i]);
    st32(guest_data::ScreenRegistry + 40 + 4 * i, kNames + 32 * i);
  }
  constexpr uint32_t kQuery = 0x520000;
  struct Case { const char* query; int32_t count; int32_t index; };
  const Case cases[] = {
      {"MAP", 4, 1}, {"inventory", 4, 3}, {"inventory", 3, -1}, {"pause", 0, -1},
      {"pause", -2, -1}, {"Maps", 4, -1},
  };
  for (const Case& k : cases) {
    guest_write_string(kQuery, k.query);
    st32(guest_data::ScreenRegistryCount, static_cast<uint32_t>(k.count));
    EXPECT_EQ(call_this(ScreenToggleTable_FindByName, guest_data::ScreenRegistry, kQuery), 4);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.index) << k.query << " " << k.count;
  }
}

TEST_F(CameraMenuTest, GetStringSharesAnElementInRange) {
  constexpr uint32_t kTables = 0x530000, kArray = 0x540000, kElements = 0x550000;
  constexpr uint32_t kOut = 0x560000;
  st32(kSet + 36, kTables);
  put_words(kTables, {0, kArray});
  put_words(kArray, {8, 8, 3, kElements});
  struct Case { uint32_t n; int32_t i; uint32_t result; };
  for (const Case& k : {Case{1, 0, 1}, Case{1, 2, 1}, Case{1, 3, 0}, Case{1, -1, 0},
                        Case{0, 0, 0}}) {
    clear_calls();
    auto& assign = fake(guest_addr::RefString_Assign, "Assign").pops(4).returns(kOut);
    EXPECT_EQ(call_this(StringTableSet_GetString, kSet, kOut, k.n, static_cast<uint32_t>(k.i)),
              12);
    EXPECT_EQ(c.g_eax, k.result) << k.n << " " << k.i;
    ASSERT_EQ(assign.calls().size(), k.result);
    if (k.result) {
      EXPECT_EQ(assign.calls()[0].ecx, kOut);
      EXPECT_EQ(assign.calls()[0].args[0], kElements + 4 * static_cast<uint32_t>(k.i));
    }
  }
}

}  // namespace camera_menu_test
