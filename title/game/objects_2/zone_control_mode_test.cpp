/*
 * Checks the creation, setup and mode entry of the zone control object, and the constant getters
 * beside them, against fake guest functions. The fixture replaces the callees of
 * ZoneControl_EnterMode with fakes that record their arguments, so a test calls the real function
 * and then reads which lists, entry values and counts it passed on. By default no node table is
 * found, which ends the mode entry early; the reporting test switches the table and the node on
 * step by step. The call log is shared by the fakes and also proves the order of calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace zone_control_mode_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kBlock = 0x580000;
constexpr uint32_t kOut = 0x590000;
constexpr uint32_t kTable = 0x5A0000;
constexpr uint32_t kNode = 0x5B0000;

// The fakes pop their own arguments, so each pops value is four bytes per argument: 8 for the two
// of Apply, 12 for the three of Load. A wrong value would leave the guest stack unbalanced.
class ZoneControlModeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    apply = &fake(guest_addr::ApplyToObjectsInIdList, "Apply").pops(8);
    load = &fake(guest_addr::SmallObject_LoadMatchingNodes, "Load").pops(12);
    place = &fake(guest_addr::SmallObject_PlaceCharacterAtEntry, "Place").pops(4);
    member = &fake(guest_addr::SmallObject_GetMember240, "Member").returns(0);
    // Differs from the entry values of all modes, so a search made with it can only have taken it
    // from the record.
    word = &fake(guest_addr::SmallObject_GetRecordWord0, "Word").returns(0x4A000099);
    find = &fake(guest_addr::NodeTable_FindKind3, "Find").pops(4).returns(0);
    // A value no test node holds, which makes an untouched out tell apart from a written one.
    put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  }
  // (list, flag) of each ApplyToObjectsInIdList call, A = 'A', B = 'B'.
  std::vector<std::string> applied() {
    std::vector<std::string> v;
    for (const FakeCall& k : apply->calls()) {
      // An address that is neither list shows as a question mark, so a wrong list fails the
      // comparison visibly.
      char list = k.args[0] == guest_data::ZoneControlIdListA ? 'A' : k.args[0] == guest_data::ZoneControlIdListB ? 'B' : '?';
      v.push_back(std::string(1, list) + std::to_string(k.args[1]));
    }
    return v;
  }
  FakeGuestFunction* apply = nullptr;
  FakeGuestFunction* load = nullptr;
  FakeGuestFunction* place = nullptr;
  FakeGuestFunction* member = nullptr;
  FakeGuestFunction* word = nullptr;
  FakeGuestFunction* find = nullptr;
};

TEST_F(ZoneControlModeTest, CreateAndSetup) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor");
  EXPECT_EQ(icall_std(guest_addr::ZoneControl_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 300u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::ZoneControlSmallObject_vtable);
  // Faking the same address again makes the allocation fail. The constructor count staying at 1
  // shows that it is not run on a null block, and is why the Setup call below finds its
  // constructor at index 1.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(icall_std(guest_addr::ZoneControl_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);

  // Four different values, so that two swapped arguments would be noticed: they land at offsets
  // 220, 140, 144 and 224 in argument order.
  EXPECT_EQ(call_this(ZoneControl_Setup, kSelf, 0x010000E5u, 3u, 6u, 0x77u), 16);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ctor.call(1).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf + 220), 0x010000E5u);
  EXPECT_EQ(ld32(kSelf + 140), 3u);
  EXPECT_EQ(ld32(kSelf + 144), 6u);
  EXPECT_EQ(ld32(kSelf + 224), 0x77u);
  EXPECT_EQ(ld32(kSelf), guest_data::ZoneControlSmallObject_vtable);
}

// Each expected list begins with A0 and B0, the reset of both lists; what follows is the mode's
// own choice. Flags stay 0, so mode 1 loads no nodes here either.
TEST_F(ZoneControlModeTest, ListsAndEntryPointsByMode) {
  struct Case { uint32_t mode; std::vector<std::string> lists; uint32_t entry; };
  const Case cases[] = {
      {0, {"A0", "B0", "B1"}, 0x4A000022},
      {1, {"A0", "B0", "A1"}, 0x4A000023},
      {2, {"A0", "B0", "A1", "B1"}, 0x4A000024},
      {3, {"A0", "B0", "A1", "B1"}, 0x4A000028},
      {4, {"A0", "B0", "B1"}, 0x4A000024},
      {0xFFFFFFFF, {"A0", "B0", "B1"}, 0x4A000024},
  };
  for (const Case& k : cases) {
    // Drops the calls of the previous case, so that call(0) and the counts refer to this mode
    // alone.
    clear_calls();
    EXPECT_EQ(call_this(ZoneControl_EnterMode, kSelf, k.mode, 0u, kOut), 12);
    EXPECT_EQ(applied(), k.lists) << k.mode;
    EXPECT_EQ(place->call(0).ecx, kSelf);
    EXPECT_EQ(place->call(0).args[0], k.entry) << k.mode;
    EXPECT_EQ(load->count(), 0u);
  }
}

TEST_F(ZoneControlModeTest, ModeOneLoadsNodesByTheFlags) {
  struct Case { uint32_t flags; uint32_t count; };
  // Covers each single bit, mixed bits where the highest wins, and 8, which is outside the mask
  // and must load nothing just like 0.
  for (const Case& k : {Case{0, 0}, Case{8, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{5, 3}, Case{7, 3}}) {
    clear_calls();
    call_this(ZoneControl_EnterMode, kSelf, 1u, k.flags, kOut);
    if (k.count == 0) {
      EXPECT_EQ(load->count(), 0u) << k.flags;
      continue;
    }
    ASSERT_EQ(load->count(), 1u) << k.flags;
    EXPECT_EQ(load->call(0).ecx, kSelf);
    EXPECT_EQ(load->call(0).args[0], 0x41000007u);
    EXPECT_EQ(load->call(0).args[1], 0x42000001u);
    EXPECT_EQ(load->call(0).args[2], k.count) << k.flags;
    // The nodes are loaded after the lists are switched and before the character is placed. Member
    // comes last because it answers 0, so the record word and the search are not reached.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Apply", "Apply", "Apply", "Load", "Place", "Member"}));
  }
}

// One test in three stages: each stage adds the next thing the lookup needs, and out must keep its
// 9.0 values until the last.
TEST_F(ZoneControlModeTest, ReportsTheEntryPointWhenFound) {
  // No node table: out untouched.
  call_this(ZoneControl_EnterMode, kSelf, 0u, 0u, kOut);
  EXPECT_EQ(word->count(), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  // A table without a matching node: out untouched.
  member->returns(kTable);
  call_this(ZoneControl_EnterMode, kSelf, 0u, 0u, kOut);
  EXPECT_EQ(find->call(0).ecx, kTable);
  EXPECT_EQ(find->call(0).args[0], 0x4A000099u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  // Found: its position with w = 0.
  put_floats(kNode + 4, {1.5f, 2.5f, 3.5f, 4.5f});
  find->returns(kNode);
  call_this(ZoneControl_EnterMode, kSelf, 0u, 0u, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 0.0f}));
  EXPECT_EQ(call_log().back(), "Find");
}

TEST_F(ZoneControlModeTest, ConstantGetters) {
  // The two static words get values of their own, which proves that these getters answer the
  // contents and not the address.
  put_words(guest_data::ClassStaticWord348FFC, {0x11});
  put_words(guest_data::ClassStaticWord349000, {0x22});
  struct Case { GuestFn fn; uint32_t want; };
  const Case cases[] = {
      {GetTypeDescriptor_2FE544, guest_data::ZoneControlSmallObject_TypeDescriptor},
      {GetTypeDescriptor_2FE554, guest_data::ReactiveMoverObject_TypeDescriptor},
      {GetTypeDescriptor_2FE564, guest_data::TypeDescriptor2FE564},
      {GetTypeDescriptor_2FE574, guest_data::TypeDescriptor2FE574},
      {GetTypeDescriptor_2FE590, guest_data::TypeDescriptor2FE590},
      {GetTypeDescriptor_2FE5A0, guest_data::TypeDescriptor2FE5A0},
      {GetTypeDescriptor_2FE5B0, guest_data::RotatingAssemblyObject_TypeDescriptor},
      {GetClassStaticRecord_349004, guest_data::ClassStaticRecord349004},
      {GetClassStaticWord_348FFC, 0x11},
      {GetClassStaticWord_349000, 0x22},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  // 0.75 is exact in binary, so the comparison with a double needs no tolerance.
  stf32(guest_data::Float_2F0D9C, 0.75f);
  EXPECT_EQ(call_this(GetClassStaticFloat_2F0D9C, 0u), 0);
  EXPECT_EQ(c.fpop(), 0.75);
}

}  // namespace zone_control_mode_test
