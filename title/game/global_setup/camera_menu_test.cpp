/*
 * Runs the camera owner's menu routines on guest memory laid out by hand, with the engine calls
 * they make replaced by fakes that record ecx and the stack arguments. Name lookup, string table
 * lookup and menu registration are called directly. The command tests send one code at a time
 * through command(), and bits 20..23 of the code decide which fakes should be reached. A code of
 * the fixed group finds its body through two guest tables, so fixed_body() has to fill them before
 * the command is sent. Expected results cover both what was called, often in exact order, and what
 * was left in guest memory.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/camera_menu.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace camera_menu_test {

constexpr uint32_t kNames = 0x500000;
constexpr uint32_t kSet = 0x510000;

class CameraMenuTest : public GuestTest {};

// Names go through the runtime's own case-insensitive comparison (the platform stand-in).
TEST_F(CameraMenuTest, FindByNameIgnoresCaseAndHonoursTheCount) {
  // "Map" and "map" are equal once case is ignored, so the query "MAP" has two candidates and must
  // give the first, index 1.
  const char* names[] = {"Pause", "Map", "map", "Inventory"};
  for (uint32_t i = 0; i < 4; ++i) {
    guest_write_string(kNames + 32 * i, names[i]);
    // The registry holds pointers, not the text itself: entry i is the word at +40 + 4 * i, so
    // entry 3 is at +52.
    st32(guest_data::ScreenRegistry + 40 + 4 * i, kNames + 32 * i);
  }
  constexpr uint32_t kQuery = 0x520000;
  struct Case {
    const char* query;
    int32_t count;
    int32_t index;
  };
  // The count bounds the search: with 3, "inventory" at index 3 is out of reach. A count of -2 has
  // to be compared as signed, or the search would run on past the names. "Maps" shows that a name
  // which is only the beginning of the query does not match.
  const Case cases[] = {
      {"MAP", 4, 1},    {"inventory", 4, 3}, {"inventory", 3, -1},
      {"pause", 0, -1}, {"pause", -2, -1},   {"Maps", 4, -1},
  };
  for (const Case& k : cases) {
    guest_write_string(kQuery, k.query);
    st32(guest_data::ScreenRegistryCount, static_cast<uint32_t>(k.count));
    // call_this gives the number of argument bytes the routine popped: 4 for the one name pointer.
    EXPECT_EQ(call_this(ScreenToggleTable_FindByName, guest_data::ScreenRegistry, kQuery), 4);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.index) << k.query << " " << k.count;
  }
}

TEST_F(CameraMenuTest, GetStringSharesAnElementInRange) {
  constexpr uint32_t kTables = 0x530000, kArray = 0x540000, kElements = 0x550000;
  constexpr uint32_t kOut = 0x560000;
  st32(kSet + 36, kTables);
  // Table 0 is a null entry and table 1 the only real one, so both kinds of entry are within reach
  // of the cases below.
  put_words(kTables, {0, kArray});
  // The third word, at +8, is the count of 3; the fourth, at +12, points to the elements.
  put_words(kArray, {8, 8, 3, kElements});
  struct Case {
    uint32_t n;
    int32_t i;
    uint32_t result;
  };
  // Indices 0 and 2 are the ends of the valid range, 3 equals the count and -1 lies below it. The
  // last case asks for the null table, which must fail before any count is read.
  for (const Case& k :
       {Case{1, 0, 1}, Case{1, 2, 1}, Case{1, 3, 0}, Case{1, -1, 0}, Case{0, 0, 0}}) {
    clear_calls();
    // The fake leaves kOut in EAX, so a result of 1 can only come from the routine setting EAX
    // itself after the assignment.
    auto& assign = fake(guest_addr::RefString_Assign, "Assign").pops(4).returns(kOut);
    EXPECT_EQ(call_this(StringTableSet_GetString, kSet, kOut, k.n, static_cast<uint32_t>(k.i)), 12);
    EXPECT_EQ(c.g_eax, k.result) << k.n << " " << k.i;
    // The result doubles as the expected number of assignments: a failed lookup must not assign to
    // the output string at all.
    ASSERT_EQ(assign.calls().size(), k.result);
    if (k.result) {
      EXPECT_EQ(assign.calls()[0].ecx, kOut);
      // What is passed is the address of the element, not the word stored in it: for index 2 that
      // is kElements + 8.
      EXPECT_EQ(assign.calls()[0].args[0], kElements + 4 * static_cast<uint32_t>(k.i));
    }
  }
}

TEST_F(CameraMenuTest, RegisterAddsTheSubmenuThenItsFourteenCommandsInOrder) {
  constexpr uint32_t kOwner = 0x570000, kRoot = 0x580000, kSub = 0x590000;
  // The owner's list at +220 is the parent the submenu is added to; the routine receives nothing
  // but the owner.
  st32(kOwner + 220, kRoot);
  std::vector<uint32_t> texts;
  auto& init = fake(guest_addr::RefString_InitFromCStr, "Init")
                   .pops(4)
                   .does([&texts](GuestContext& g, const FakeCall& k) {
                     texts.push_back(k.args[0]);
                     // Gives each string a word of its own, counting up from 0xAB000001, and
                     // records the text address it was made from, so texts follows the order of
                     // creation.
                     st32(g.g_ecx, 0xAB000000u + static_cast<uint32_t>(texts.size()));
                     g.g_eax = g.g_ecx;
                   });
  // The value returned here must turn up twice: stored at +1220 of the owner, and as the list that
  // receives each of the fourteen commands.
  auto& add = fake(guest_addr::NamedList_Add, "Add").pops(8).returns(kSub);
  auto& leaf = fake(guest_addr::NamedList_AddExisting, "Leaf").pops(8);
  auto& release = fake(guest_addr::RefString_Release, "Release");
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(CameraOwner_RegisterCameraMenu, kOwner), 0);
  // The temporary strings must leave the guest stack as they found it.
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(ld32(kOwner + 1220), kSub);
  ASSERT_EQ(add.calls().size(), 1u);
  EXPECT_EQ(add.calls()[0].ecx, kRoot);
  EXPECT_EQ(add.calls()[0].args[1], 0u);
  EXPECT_EQ(texts[0], guest_data::TextCameraMenu);
  // The order is that of the menu, not of the numbers: 0x100010 to 0x100012 come before 0x10000C.
  // Entry i here pairs with entry i of names, so both lists have to change together.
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
  // Fifteen strings are made and released: one for the submenu's title and one for each of the
  // fourteen commands. This is why the command checks below read index i + 1.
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
  // The full log also fixes the interleaving: each string is released before the next one is made,
  // so no two are alive together.
  std::vector<std::string> expected = {"Init", "Add", "Release"};
  for (int i = 0; i < 14; ++i) expected.insert(expected.end(), {"Init", "Leaf", "Release"});
  EXPECT_EQ(call_log(), expected);
}

constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kOverlay = 0x540000;
constexpr uint32_t kObject = 0x550000;

// Fixture for CameraOwner_OnMenuCommand. It starts with the static object already built and an
// overlay present, so a test sets up only what its own command group reads; tests of the missing
// cases overwrite these words.
class MenuCommandTest : public CameraMenuTest {
 protected:
  void SetUp() override {
    CameraMenuTest::SetUp();
    st8(guest_data::CommandGameProgressGuard, 1);  // the static object exists
    st32(guest_data::OverlayObjectPtr, kOverlay);
  }
  // One command; AL = 1 and four bytes popped whatever the code.
  void command(uint32_t code) {
    // Cleared first, so that the 1 expected in AL cannot be left over from an earlier call.
    c.g_eax = 0;
    EXPECT_EQ(call_this(CameraOwner_OnMenuCommand, kOwner, code), 4);
    EXPECT_EQ(c.al(), 1u);
  }
  // The fixed command code selects the body through the title's two tables.
  void fixed_body(uint32_t code, uint32_t body) {
    // The number itself is arbitrary, as long as the case byte and the jump word agree. For code
    // 0x100005 the byte at index 4 becomes 7 and the jump word at +28 becomes the body. Each call
    // rewrites that same jump word, so only the latest body is in force, even for codes prepared
    // earlier.
    constexpr uint32_t kEntry = 7;
    st8(guest_data::CameraOwner_OnMenuCommand_CaseIndex + (code - 0x100001), kEntry);
    st32(guest_data::CameraOwner_OnMenuCommand_JumpTable + 4 * kEntry, body);
  }
};

TEST_F(MenuCommandTest, TheFirstCommandBuildsTheStaticObjectOnce) {
  // Bit 0 is clear, so the object counts as not built. Bit 4 is set to show that the other bits
  // survive: 0x10 must become 0x11.
  st8(guest_data::CommandGameProgressGuard, 0x10);
  auto& init = fake(guest_addr::InitPoolTables, "Init");
  auto& exit = fake(guest_addr::Crt_atexit, "atexit");
  // Groups 6 and 15 have no command of their own, so the log holds only the calls of the guard,
  // which runs ahead of the choice of group. The second command must add nothing to it.
  command(0x600000);
  command(0xF00123);
  ASSERT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(init.calls()[0].ecx, guest_data::CommandGameProgress);
  EXPECT_EQ(exit.calls()[0].args[0], guest_addr::ExitRoutine_282310);
  EXPECT_EQ(ld8(guest_data::CommandGameProgressGuard), 0x11u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "atexit"}));
}

TEST_F(MenuCommandTest, GoToObjectMakesAPlaceholderWhenNoneHasTheKey) {
  constexpr uint32_t kBlock = 0x560000;
  // An object that is found is used as it stands. Otherwise a placeholder is built in the
  // allocated block, tried with and without an overlay. In the last row the allocation fails too,
  // and no transition may start.
  struct Case {
    uint32_t found, block, overlay;
    uint32_t target;  // 0: no transition
  } cases[] = {
      {kObject, 0, kOverlay, kObject},
      {0, kBlock, kOverlay, kBlock},
      {0, kBlock, 0, kBlock},
      {0, 0, kOverlay, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(guest_data::OverlayObjectPtr, k.overlay);
    auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(k.found);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(k.block);
    auto& ctor = fake(guest_addr::PlaceholderSmallObject_ctor, "Placeholder").pops(16);
    // Returns its this pointer in EAX, as a constructor does, so the placeholder is the block
    // itself.
    ctor.does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    auto& go = fake(guest_addr::GameState_BeginTransition, "Go").pops(8).returns(1);
    // Starts with another bit set, so the later check for 0x11 proves that bit 0 is added to the
    // flags instead of replacing them.
    st32(k.target + 148, 0x10);
    // The group bits of 0x123 are zero, which selects this command, and the code serves directly
    // as the first key.
    command(0x123);
    EXPECT_EQ(find.calls()[0].ecx, guest_data::SmallObjectRegistry);
    EXPECT_EQ(find.calls()[0].args[0], 0x123u);
    EXPECT_EQ(find.calls()[0].args[1], 0u);
    if (k.found == 0) {
      EXPECT_EQ(alloc.calls()[0].args[0], 296u);
      EXPECT_EQ(ctor.calls().size(), k.block != 0 ? 1u : 0u);
    }
    if (!ctor.calls().empty()) {
      EXPECT_EQ(std::vector<uint32_t>(ctor.calls()[0].args, ctor.calls()[0].args + 4),
                (std::vector<uint32_t>{0x123, 0, 0, 0}));
    }
    if (k.target == 0) {
      EXPECT_TRUE(go.calls().empty());
      continue;
    }
    EXPECT_EQ(ld32(k.target + 148), 0x11u);
    EXPECT_EQ(go.calls()[0].ecx, guest_data::GameState);
    EXPECT_EQ(go.calls()[0].args[0], k.target);
    // The second argument is an address inside the overlay, so a null overlay has to be tested
    // for: it must give 0 and not 624.
    EXPECT_EQ(go.calls()[0].args[1], k.overlay == 0 ? 0u : kOverlay + 624);
  }
}

TEST_F(MenuCommandTest, GoToSlotOnlyWhileTheGameIsInPlay) {
  // The low part of code 0x300007 is the slot, so the object is read from the registry's word at 4
  // * 7 = 28.
  st32(guest_data::SmallObjectRegistry + 4 * 7, kObject);
  // Only a state of exactly 1 lets the transition start; 2 is non-zero and must still be refused.
  for (uint32_t in_play : {0u, 1u, 2u}) {
    auto& state = fake(guest_addr::GameState_IsChildInState3, "InPlay").returns(in_play);
    auto& go = fake(guest_addr::GameState_BeginTransition, "Go").pops(8);
    command(0x300007);
    EXPECT_EQ(state.calls()[0].ecx, guest_data::GameState);
    ASSERT_EQ(go.calls().size(), in_play == 1 ? 1u : 0u);
    if (in_play == 1) {
      EXPECT_EQ(go.calls()[0].args[0], kObject);
      EXPECT_EQ(go.calls()[0].args[1], kOverlay + 624);
    }
  }
}

TEST_F(MenuCommandTest, ToggleAndDebugPageGroupsPassTheWholeCode) {
  auto& toggle = fake(guest_addr::ScreenRegistry_Toggle, "Toggle").pops(4);
  auto& show = fake(guest_addr::DebugItemList_ShowItem, "Show").pops(4);
  st32(guest_data::DebugItemListPointer, 0x570000);
  command(0x500003);
  command(0x200012);
  // Both groups forward the code with its group bits still in it. The toggle runs on the owner
  // itself, while the page list is the object that the global pointer holds.
  EXPECT_EQ(toggle.calls()[0].ecx, kOwner);
  EXPECT_EQ(toggle.calls()[0].args[0], 0x500003u);
  EXPECT_EQ(show.calls()[0].ecx, 0x570000u);
  EXPECT_EQ(show.calls()[0].args[0], 0x200012u);
}

TEST_F(MenuCommandTest, GoToNamedChoosesTheObjectAndItsAreaEntry) {
  // Table 2 of the set: element 0 names the object, element 1 its area entry.
  constexpr uint32_t kTables = 0x580000, kArray = 0x581000, kElements = 0x582000;
  // The set is reached through the owner's word at +1248, and the low part of code 0x400002 picks
  // table 2 of it.
  st32(kOwner + 1248, kSet);
  st32(kSet + 36, kTables);
  put_words(kTables, {0, 0, kArray});
  put_words(kArray, {2, 8, 2, kElements});
  put_words(kElements, {0x590000, 0x591000});
  st32(kObject + 200, 17);
  // Copies the element's word into the target string, so the checks can tell by address which text
  // was handed on.
  fake(guest_addr::RefString_Assign, "Assign").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st32(g.g_ecx, ld32(k.args[0]));
  });
  // The search by name runs only after the one by package name finds nothing. A looked-up value of
  // 0xFFFFFFFF means no area entry: SetWords is skipped but the load still begins. With no object
  // at all, only the string is released, and the value of 5 is never asked for.
  struct Case {
    uint32_t by_package, by_name, value;
    std::vector<std::string> log;
  } cases[] = {
      {kObject,
       0,
       5,
       {"InPlay", "Assign", "ByPackage", "Assign", "Lookup", "SetWords", "Load", "Release"}},
      {0,
       kObject,
       0xFFFFFFFF,
       {"InPlay", "Assign", "ByPackage", "ByName", "Assign", "Lookup", "Load", "Release"}},
      {0, 0, 5, {"InPlay", "Assign", "ByPackage", "ByName", "Release"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Reset for each case, so the 17 expected below must have been copied from +200 of the object
    // by this very command.
    st32(guest_data::GameProgressAreaIndex, 0);
    fake(guest_addr::GameState_IsChildInState3, "InPlay").returns(1);
    auto& package = fake(guest_addr::FindSmallObjectByPackageName, "ByPackage").pops(4);
    package.returns(k.by_package);
    fake(guest_addr::FindSmallObjectByName, "ByName").pops(4).returns(k.by_name);
    auto& lookup = fake(guest_addr::LookupNamedValue, "Lookup").returns(k.value);
    auto& words = fake(guest_addr::SmallObject_SetRecordWords, "SetWords").pops(8);
    auto& load = fake(guest_addr::GameState_BeginLoad, "Load").pops(4);
    fake(guest_addr::RefString_Release, "Release");
    command(0x400002);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(package.calls()[0].ecx, guest_data::SmallObjectRegistry);
    EXPECT_EQ(package.calls()[0].args[0], 0x590000u);
    if (!lookup.calls().empty()) {
      EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 17u);
      // The second element is searched for in the area entry table, whose 11 entries are passed as
      // the limit.
      EXPECT_EQ(std::vector<uint32_t>(lookup.calls()[0].args, lookup.calls()[0].args + 3),
                (std::vector<uint32_t>{0x591000, guest_data::AreaEntryNameTable, 11}));
      EXPECT_EQ(load.calls()[0].ecx, guest_data::GameState);
      EXPECT_EQ(load.calls()[0].args[0], guest_data::GameProgress);
    }
    if (!words.calls().empty()) {
      EXPECT_EQ(words.calls()[0].ecx, kObject);
      EXPECT_EQ(words.calls()[0].args[0], 5u);
      EXPECT_EQ(words.calls()[0].args[1], 0u);
    }
  }
  // A missing table gives the empty text; without a set or out of play nothing happens.
  clear_calls();
  fake(guest_addr::GameState_IsChildInState3, "InPlay").returns(1);
  auto& package = fake(guest_addr::FindSmallObjectByPackageName, "ByPackage").pops(4);
  fake(guest_addr::FindSmallObjectByName, "ByName").pops(4);
  fake(guest_addr::RefString_Release, "Release");
  // Code 0x400001 picks table 1, which is null in kTables.
  command(0x400001);
  EXPECT_EQ(package.calls()[0].args[0], guest_data::TextEmpty);
  // Table 2 is still in place, so the missing set alone has to stop this command.
  st32(kOwner + 1248, 0);
  package.clear();
  command(0x400002);
  EXPECT_TRUE(package.calls().empty());
}

TEST_F(MenuCommandTest, FixedCommandsByTheirTableBody) {
  namespace K = CameraCommandCase;
  constexpr uint32_t kApp = 0x5A0000;
  st32(guest_data::ApplicationObject, kApp);
  // Returns its second stack argument, which makes the setting's outcome depend only on what the
  // command passes in.
  fake(guest_addr::ReturnSecondArgument, "Setting")
      .pops(8)
      .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1]; });
  auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  // Each row gives the state expected after one command, and values equal to the starting ones
  // mean "untouched": mode 9, mode flags 0x8, step flags 0xE. For the step toggle, 0xE has bit 0
  // inverted to 0xF and bit 1 cleared, which leaves 0xD. The flag variants turn 0x8 into 0x9 and
  // so keep bit 3.
  struct Case {
    uint32_t code, body;
    uint32_t step_flags, exit, mode_flags, mode, balance;
  } cases[] = {
      {0x100001, K::kToggleStep, 0xD, 0, 0x8, 9, 0},
      {0x100005, K::kRelaunch, 0xE, 2, 0x8, 9, 0},
      {0x10001F, K::kSettingRelaunch, 0xE, 0, 0x8, 9, 0},
      {0x100021, K::kSettingRelaunch, 0xE, 2, 0x8, 9, 0},
      {0x100022, K::kMode6Flag, 0xE, 0, 0x9, 6, 0},
      {0x100010, K::kMode0, 0xE, 0, 0x8, 0, 0},
      {0x100011, K::kMode0Flag, 0xE, 0, 0x9, 0, 0},
      {0x100012, K::kMode5, 0xE, 0, 0x8, 5, 0},
      {0x100013, K::kMode1, 0xE, 0, 0x8, 1, 0},
      {0x100014, K::kMode2, 0xE, 0, 0x8, 2, 0},
      {0x100015, K::kMode3, 0xE, 0, 0x8, 3, 0},
      {0x100016, K::kMode4, 0xE, 0, 0x8, 4, 0},
      {0x100017, K::kBalance, 0xE, 0, 0x8, 9, 10000},
      {0x100018, K::kNothing, 0xE, 0, 0x8, 9, 0},
  };
  for (const Case& k : cases) {
    // All rows share these words, so they are put back before every command; otherwise one row's
    // changes would show up in the next.
    st32(guest_data::GameState + 148, 0xE);
    st32(guest_data::GameState + 152, 0x77);
    st32(kApp + 8, 0);
    st16(guest_data::CommandModeFlags, 0x8);
    st8(guest_data::CommandModeByte, 9);
    st32(guest_data::CurrencyBalance, 0);
    st32(guest_data::ProgressRecordWord12, 0);
    fixed_body(k.code, k.body);
    command(k.code);
    EXPECT_EQ(ld32(guest_data::GameState + 148), k.step_flags) << std::hex << k.code;
    EXPECT_EQ(ld32(guest_data::GameState + 152), k.body == K::kToggleStep ? 0u : 0x77u);
    EXPECT_EQ(ld32(kApp + 8), k.exit) << std::hex << k.code;
    EXPECT_EQ(ld16(guest_data::CommandModeFlags), k.mode_flags) << std::hex << k.code;
    EXPECT_EQ(ld8(guest_data::CommandModeByte), k.mode) << std::hex << k.code;
    // The balance is kept in two places, and the command must write 10000 to both.
    EXPECT_EQ(ld32(guest_data::CurrencyBalance), k.balance);
    EXPECT_EQ(ld32(guest_data::ProgressRecordWord12), k.balance);
  }
  fixed_body(0x100009, K::kProgressValue);
  command(0x100009);
  EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(clamp.calls()[0].args[0], 160u);
  // Codes outside 0x100001..0x100022 read no table; a table word naming no body is entered as an
  // indirect call.
  clear_calls();
  // The fill reaches beyond the 34 valid codes on purpose. Code 0x100023 would have index 34, find
  // a 1 there and enter the fake below, so a missing upper bound would be noticed.
  for (uint32_t i = 0; i < 0x30; ++i) st8(guest_data::CameraOwner_OnMenuCommand_CaseIndex + i, 1);
  st32(guest_data::CameraOwner_OnMenuCommand_JumpTable + 4, 0x5B0000);
  auto& other = fake(0x5B0000, "Other").pops(4).returns(1);
  command(0x100000);
  command(0x100023);
  command(0x1FFFFF);
  EXPECT_TRUE(other.calls().empty());
  c.g_eax = 0;
  // The body entered this way pops the argument itself. The total must still be 4, so the
  // dispatcher may not pop it a second time.
  EXPECT_EQ(call_this(CameraOwner_OnMenuCommand, kOwner, 0x100002u), 4);
  EXPECT_EQ(other.calls()[0].ecx, kOwner);
  EXPECT_EQ(other.calls()[0].args[0], 0x100002u);
}

TEST_F(MenuCommandTest, RelaunchWithTheSwitchAppendsItOnce) {
  constexpr uint32_t kApp = 0x5A0000, kElements = 0x5A1000;
  st32(guest_data::ApplicationObject, kApp);
  // The argument list lies inside the application object at +12, which puts its count at kApp + 20
  // and its element pointer at kApp + 24.
  put_words(kApp + 12, {8, 8, 1, kElements});
  st32(kElements, 0x5A2000);  // another argument
  // Strings stand in as the address of their text.
  fake(guest_addr::RefString_InitFromCStr, "Init")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) { st32(g.g_ecx, k.args[0]); });
  fake(guest_addr::RefString_Equals, "Equals").does([](GuestContext& g, const FakeCall& k) {
    g.set_al(ld32(k.args[0]) == ld32(k.args[1]) ? 1 : 0);
  });
  // Really appends: it stores the word at index n and raises the count, because the second run has
  // to find what the first one added.
  auto& add = fake(guest_addr::StringArray_Add, "Add").pops(4);
  add.does([](GuestContext& g, const FakeCall& k) {
    uint32_t n = ld32(g.g_ecx + 8);
    st32(ld32(g.g_ecx + 12) + 4 * n, ld32(k.args[0]));
    st32(g.g_ecx + 8, n + 1);
  });
  auto& release = fake(guest_addr::RefString_Release, "Release");
  fixed_body(0x100003, CameraCommandCase::kRelaunchWithSwitch);
  // The first run appends the switch and the second finds it already there, yet both must set the
  // exit word to 2.
  for (int run = 0; run < 2; ++run) {
    st32(kApp + 8, 0);
    command(0x100003);
    EXPECT_EQ(ld32(kApp + 8), 2u);
  }
  ASSERT_EQ(add.calls().size(), 1u);
  EXPECT_EQ(add.calls()[0].ecx, kApp + 12);
  EXPECT_EQ(ld32(kApp + 20), 2u);
  EXPECT_EQ(ld32(kElements + 4), guest_data::RelaunchOptionWord);
  // The first run compares with one element and appends, giving two releases; the second compares
  // with two elements, giving two more.
  EXPECT_EQ(release.calls().size(), 4u);  // one per comparison and one after the append
}

TEST_F(MenuCommandTest, PageCommandsAddTheNewPageToTheRenderer) {
  namespace K = CameraCommandCase;
  constexpr uint32_t kRenderer = 0x5C0000, kBlock = 0x5D0000;
  st32(guest_data::RendererObject, kRenderer);
  struct Case {
    uint32_t body, size, ctor;
  } cases[] = {
      {K::kTitleMenuPage, 704, guest_addr::TitleMenuPage_ctor},
      {K::kCellPickPage, 648, guest_addr::CellPickPage_ctor},
      {K::kOptionMenuPage, 676, guest_addr::OptionMenuPage_ctor},
  };
  for (const Case& k : cases) {
    // Each page is tried with a block and with a failed allocation, where neither the constructor
    // nor the renderer may be called.
    for (uint32_t block : {kBlock, 0u}) {
      clear_calls();
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
      auto& ctor =
          fake(k.ctor, "Ctor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
      auto& add = fake(guest_addr::Renderer_AddItem, "Add").pops(4);
      // One code serves all three pages, since the table is pointed at another body each time.
      fixed_body(0x100004, k.body);
      command(0x100004);
      EXPECT_EQ(alloc.calls()[0].args[0], k.size);
      if (block == 0) {
        EXPECT_TRUE(ctor.calls().empty());
        EXPECT_TRUE(add.calls().empty());
        continue;
      }
      EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
      EXPECT_EQ(add.calls()[0].ecx, kRenderer);
      EXPECT_EQ(add.calls()[0].args[0], kBlock);
    }
  }
}

TEST_F(MenuCommandTest, CharacterAndRegisteredObjectCommands) {
  namespace K = CameraCommandCase;
  constexpr uint32_t kCharacter = 0x5E0000, kVtable = 0x5E1000;
  std::vector<uint32_t> record_tail;
  auto& act = fake(0x5E2000, "Act").pops(24);
  // The record is read during the call because it lies on the guest stack and need not outlast it.
  // Bytes 24 to 39 are the four words collected.
  act.does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t off = 24; off < 40; off += 4) record_tail.push_back(ld32(k.args[3] + off));
  });
  // Slot 121 is the word at 4 * 121 = 484 of the vtable.
  st32(kVtable + 4 * 121, 0x5E2000);
  put_object(kCharacter, kVtable);
  fixed_body(0x100006, K::kCharacterCommand);
  st32(guest_data::ActiveCharacter, 0);
  command(0x100006);
  EXPECT_TRUE(act.calls().empty());
  st32(guest_data::ActiveCharacter, kCharacter);
  // The guest stack below ESP holds leftovers: the record's tail is cleared all the same.
  for (uint32_t off = 4; off <= 256; off += 4) st32(c.g_esp - off, 0xCCCCCCCC);
  command(0x100006);
  ASSERT_EQ(act.calls().size(), 1u);
  const FakeCall& a = act.calls()[0];
  // The fourth argument is left out of the comparison: it is the record's stack address, whose
  // contents are checked separately.
  EXPECT_EQ(std::vector<uint32_t>({a.args[0], a.args[1], a.args[2], a.args[4], a.args[5]}),
            (std::vector<uint32_t>{160, 0, 1, guest_data::TextCharacterCommand_2F09D0, 0}));
  EXPECT_EQ(record_tail, (std::vector<uint32_t>{0, 0, 0, 0}));
  // The registered object of the progress record gets its slot 58 when it is a trial object.
  constexpr uint32_t kRegistered = 0x5F0000, kRegVtable = 0x5F1000, kDerived = 0x5F2000;
  st32(kRegVtable, 0x5F3000);
  st32(kRegVtable + 4 * 58, 0x5F4000);
  put_object(kRegistered, kRegVtable);
  // The first word of a descriptor leads to the next one. From kDerived the trial descriptor is
  // one step away, so the object qualifies although its own descriptor is a different one;
  // 0x5F5000 holds 0 and ends the search without a match.
  st32(kDerived, guest_data::TrialObject_TypeDescriptor);
  auto& slot58 = fake(0x5F4000, "Slot58");
  fixed_body(0x100007, K::kRegisteredCommand);
  for (uint32_t descriptor : {kDerived, 0x5F5000u}) {
    st32(0x5F5000, 0);
    slot58.clear();
    fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(kRegistered);
    fake(0x5F3000, "Descriptor").returns(descriptor);
    command(0x100007);
    EXPECT_EQ(slot58.calls().size(), descriptor == kDerived ? 1u : 0u);
  }
  // With no registered object there is no vtable to read, and the command must end quietly.
  fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(0);
  slot58.clear();
  command(0x100007);
  EXPECT_TRUE(slot58.calls().empty());
}

}  // namespace camera_menu_test
