#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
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
  struct Case {
    const char* query;
    int32_t count;
    int32_t index;
  };
  const Case cases[] = {
      {"MAP", 4, 1},    {"inventory", 4, 3}, {"inventory", 3, -1},
      {"pause", 0, -1}, {"pause", -2, -1},   {"Maps", 4, -1},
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
  struct Case {
    uint32_t n;
    int32_t i;
    uint32_t result;
  };
  for (const Case& k :
       {Case{1, 0, 1}, Case{1, 2, 1}, Case{1, 3, 0}, Case{1, -1, 0}, Case{0, 0, 0}}) {
    clear_calls();
    auto& assign = fake(guest_addr::RefString_Assign, "Assign").pops(4).returns(kOut);
    EXPECT_EQ(call_this(StringTableSet_GetString, kSet, kOut, k.n, static_cast<uint32_t>(k.i)), 12);
    EXPECT_EQ(c.g_eax, k.result) << k.n << " " << k.i;
    ASSERT_EQ(assign.calls().size(), k.result);
    if (k.result) {
      EXPECT_EQ(assign.calls()[0].ecx, kOut);
      EXPECT_EQ(assign.calls()[0].args[0], kElements + 4 * static_cast<uint32_t>(k.i));
    }
  }
}

TEST_F(CameraMenuTest, RegisterAddsTheSubmenuThenItsFourteenCommandsInOrder) {
  constexpr uint32_t kOwner = 0x570000, kRoot = 0x580000, kSub = 0x590000;
  st32(kOwner + 220, kRoot);
  std::vector<uint32_t> texts;
  auto& init = fake(guest_addr::RefString_InitFromCStr, "Init")
                   .pops(4)
                   .does([&texts](GuestContext& g, const FakeCall& k) {
                     texts.push_back(k.args[0]);
                     st32(g.g_ecx, 0xAB000000u + static_cast<uint32_t>(texts.size()));
                     g.g_eax = g.g_ecx;
                   });
  auto& add = fake(guest_addr::NamedList_Add, "Add").pops(8).returns(kSub);
  auto& leaf = fake(guest_addr::NamedList_AddExisting, "Leaf").pops(8);
  auto& release = fake(guest_addr::RefString_Release, "Release");
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(CameraOwner_RegisterCameraMenu, kOwner), 0);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(ld32(kOwner + 1220), kSub);
  ASSERT_EQ(add.calls().size(), 1u);
  EXPECT_EQ(add.calls()[0].ecx, kRoot);
  EXPECT_EQ(add.calls()[0].args[1], 0u);
  EXPECT_EQ(texts[0], guest_data::TextCameraMenu);
  const uint32_t codes[] = {0x100008, 0x100009, 0x10000A, 0x10000B, 0x100010, 0x100011, 0x100012,
                            0x10000C, 0x10000D, 0x10000E, 0x10000F, 0x100013, 0x100014, 0x100015};
  const uint32_t names[] = {
      guest_data::TextCameraCommand_2F0774, guest_data::TextCameraCommand_2F0768,
      guest_data::TextCameraCommand_2F075C, guest_data::TextCameraCommand_2F074C,
      guest_data::TextCameraCommand_2F073C, guest_data::TextCameraCommand_2F072C,
      guest_data::TextCameraCommand_2F071C, guest_data::TextCameraCommand_2F0704,
      guest_data::TextCameraCommand_2F06FC, guest_data::TextCameraCommand_2F06E8,
      guest_data::TextCameraCommand_2F06DC, guest_data::TextCameraCommand_2F06D0,
      guest_data::TextCameraCommand_2F06BC, guest_data::TextCameraCommand_2F06A8,
  };
  ASSERT_EQ(leaf.calls().size(), 14u);
  ASSERT_EQ(init.calls().size(), 15u);
  ASSERT_EQ(release.calls().size(), 15u);
  for (uint32_t i = 0; i < 14; ++i) {
    EXPECT_EQ(leaf.calls()[i].ecx, kSub);
    EXPECT_EQ(leaf.calls()[i].args[1], codes[i]) << i;
    EXPECT_EQ(texts[i + 1], names[i]) << i;
    // the name handed over is the string just made, released right after
    EXPECT_EQ(leaf.calls()[i].args[0], init.calls()[i + 1].ecx);
    EXPECT_EQ(release.calls()[i + 1].ecx, init.calls()[i + 1].ecx);
  }
  std::vector<std::string> expected = {"Init", "Add", "Release"};
  for (int i = 0; i < 14; ++i) expected.insert(expected.end(), {"Init", "Leaf", "Release"});
  EXPECT_EQ(call_log(), expected);
}

}  // namespace camera_menu_test
