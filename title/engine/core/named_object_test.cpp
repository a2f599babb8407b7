/*
 * Checks the named object routines with the string, heap and settings calls they make replaced by
 * fakes, so no name is really formatted or compared. Objects are plain guest addresses whose
 * fields the tests read directly, while the fakes record arguments and order. Where a step has to
 * come before a call, the fake's callback inspects the object in the middle of that call. The
 * shared deleting destructor is also run with a destructor given only as a guest address.
 */
#include "title/engine/core/named_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/string_array.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

namespace named_object_test {

constexpr uint32_t kObject = 0x500000;    // a NamedObject
constexpr uint32_t kObject2 = 0x500100;   // a second one
constexpr uint32_t kSource = 0x510000;    // a RefString
constexpr uint32_t kChars = 0x511000;     // its characters
// Element i lies at kElements + 4 * i. The tests identify elements by this address and never fill
// them in.
constexpr uint32_t kElements = 0x520000;  // the name list's element block
constexpr uint32_t kTable = 0x530000;     // the settings table

using Log = std::vector<std::string>;

// Installs the four fakes that most tests share and one source string; the settings fakes are
// added by the test that needs them.
class NamedObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    format_ = &fake(guest_addr::RefString_Format, "RefString_Format");  // caller pops
    equals_ = &fake(guest_addr::RefString_Equals, "RefString_Equals");  // caller pops
    release_ = &fake(guest_addr::RefString_Release, "RefString_Release");
    mem_free_ = &fake(guest_addr::MemFree, "MemFree");
    // A RefString is one word holding the address of its characters, so SetName reads kChars from
    // here.
    st32(kSource, kChars);
    guest_write_string(kChars, "Thing");
  }
  // A global name list of count elements.
  void name_list(int32_t count) {
    st32(guest_data::GlobalNameList + StringArray::kCount, static_cast<uint32_t>(count));
    st32(guest_data::GlobalNameList + StringArray::kData, kElements);
  }

  FakeGuestFunction* format_ = nullptr;
  FakeGuestFunction* equals_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* mem_free_ = nullptr;
};

TEST_F(NamedObjectTest, ConstructorFormatsTheNameAndStartsWithoutAnIndex) {
  // Fills all 16 bytes with a pattern, so a field that the constructor failed to write would stand
  // out.
  for (uint32_t i = 0; i < 4; ++i) st32(kObject + 4 * i, 0xCCCCCCCC);
  // Runs inside the Format call and so proves the order: the vtable and a zero name word are in
  // place before Format gets the name as its destination.
  format_->does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kObject), guest_data::NamedObject_vtable);
    EXPECT_EQ(ld32(kObject + NamedObject::kName), 0u);  // empty before it is formatted
  });
  // The 4 is the single stack argument that the constructor pops.
  EXPECT_EQ(call_this(NamedObject_ctor, kObject, kSource), 4);
  EXPECT_EQ(c.g_eax, kObject);
  ASSERT_EQ(format_->count(), 1u);
  EXPECT_EQ(format_->call(0).args[0], kObject + NamedObject::kName);
  EXPECT_EQ(format_->call(0).args[1], guest_data::TextNamedObjectNameFormat);
  EXPECT_EQ(format_->call(0).args[2], kChars);
  EXPECT_EQ(ld32(kObject + NamedObject::kIndex), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObject + NamedObject::kFlag), 0);
  EXPECT_EQ(ld8(guest_data::NamedObjectOnce), 1);
  EXPECT_EQ(equals_->count(), 0u);  // the list is empty
}

TEST_F(NamedObjectTest, AnEmptySourceGivesTheEmptyText) {
  st32(kSource, 0);
  call_this(NamedObject_ctor, kObject, kSource);
  // A source word of 0 is replaced by the address of the empty text, so Format never receives 0 as
  // its text.
  EXPECT_EQ(format_->call(0).args[2], guest_data::TextEmpty);
}

TEST_F(NamedObjectTest, TwoObjectsFromOneSourceEachFormatTheirOwnName) {
  auto& assign = fake(guest_addr::RefString_Assign, "RefString_Assign");
  call_this(NamedObject_ctor, kObject, kSource);
  call_this(NamedObject_ctor, kObject2, kSource);
  ASSERT_EQ(format_->count(), 2u);
  EXPECT_EQ(format_->call(0).args[0], kObject + NamedObject::kName);
  EXPECT_EQ(format_->call(1).args[0], kObject2 + NamedObject::kName);
  EXPECT_EQ(format_->call(1).args[2], kChars);
  EXPECT_EQ(assign.count(), 0u);  // nothing shared with the source
  EXPECT_EQ(ld8(guest_data::NamedObjectOnce), 1);
}

// One list and its expected outcome. The number of compares shows where the scan ended: match + 1
// when an element matches, the whole count when none does, 0 for an empty or negative count.
struct ListCase {
  int32_t count;
  int32_t match;  // element that compares equal, -1 none
  uint32_t index;
  size_t compares;
};

TEST_F(NamedObjectTest, SetNameFindsTheFirstEqualNameInTheGlobalList) {
  const ListCase cases[] = {
      {0, -1, 0xFFFFFFFF, 0},   // empty list
      {3, -1, 0xFFFFFFFF, 3},   // no equal name
      {3, 0, 0, 1},             //
      {3, 1, 1, 2},             // stops at the first equal one
      {3, 2, 2, 3},             //
      {-2, -1, 0xFFFFFFFF, 0},  // a negative count compares nothing
  };
  int32_t match = -1;
  // The callback holds match by reference, so one installation serves all cases. With match at -1
  // the address wraps to kElements - 4, which the scan never asks about, so nothing compares
  // equal.
  equals_->does([&match](GuestContext& g, const FakeCall& k) {
    g.g_eax = (k.args[0] == kElements + 4 * static_cast<uint32_t>(match)) ? 1 : 0;
  });
  for (const ListCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.count << " " << k.match);
    name_list(k.count);
    match = k.match;
    // A stale index, so that the -1 expected without a match has to be written by the call itself.
    st32(kObject + NamedObject::kIndex, 0x77);
    // The fake's call count runs on across the cases, so each case measures from its own start.
    size_t before = equals_->count();
    EXPECT_EQ(call_this(NamedObject_SetName, kObject, kSource), 4);
    EXPECT_EQ(ld32(kObject + NamedObject::kIndex), k.index);
    ASSERT_EQ(equals_->count(), before + k.compares);
    for (size_t i = 0; i < k.compares; ++i) {
      EXPECT_EQ(equals_->call(before + i).args[0], kElements + 4 * i);
      EXPECT_EQ(equals_->call(before + i).args[1], kObject + NamedObject::kName);
    }
  }
}

TEST_F(NamedObjectTest, DestructorReinstallsTheVtableAndReleasesTheName) {
  // A foreign value, as a derived class would leave it. The callback then checks that the base
  // vtable is back before the name is released.
  st32(kObject, 0x999999);
  release_->does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kObject), guest_data::NamedObject_vtable);
  });
  EXPECT_EQ(call_this(NamedObject_dtor, kObject), 0);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kObject + NamedObject::kName);
  // Freeing the object's memory is left to the deleting form.
  EXPECT_EQ(mem_free_->count(), 0u);
}

TEST_F(NamedObjectTest, DeletingDestructorFreesOnlyWithBitZero) {
  // Adds this class's own condition to the shared check: its destructor has released the name
  // once.
  expect_deleting_dtor(NamedObject_DeletingDtor, guest_addr::MemFree, kObject,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(release_->count(), 1u); });
}

// The deleting destructor's form for a destructor known only by its guest address (one that
// another library translates): the same calls, return addresses and pops as the host form.
constexpr uint32_t kForeignDtor = 0x120200;
constexpr uint32_t kForeignDeleting = 0x120300;
// Supplies the context and a call site itself, because the function mapped at a guest address
// takes no parameters. The return addresses expected below are this entry address plus 1 for the
// destructor and plus 2 for MemFree.
void foreign_deleting_dtor() {
  deleting_dtor(guest_ctx(), GuestSite{kForeignDeleting}, kForeignDtor);
}

TEST_F(NamedObjectTest, DeletingDestructorByAddressCallsTheDestructorThenFrees) {
  auto& dtor = fake(kForeignDtor, "Foreign_dtor");
  map(kForeignDeleting, foreign_deleting_dtor);
  // The flag value doubles as the pass number: pass 0 expects one destructor call in total and no
  // free, pass 1 expects two calls and one free. The order 0, 1 therefore matters.
  for (uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    size_t frees = mem_free_->count();
    EXPECT_EQ(icall_this(kForeignDeleting, kObject2, flags), 4);
    EXPECT_EQ(c.g_eax, kObject2);
    ASSERT_EQ(dtor.count(), flags + 1);
    EXPECT_EQ(dtor.call(flags).ecx, kObject2);
    EXPECT_EQ(dtor.call(flags).ret, kForeignDeleting + 1);
    ASSERT_EQ(mem_free_->count(), frees + flags);
    if (flags == 1) {
      EXPECT_EQ(mem_free_->call(frees).args[0], kObject2);
      EXPECT_EQ(mem_free_->call(frees).ret, kForeignDeleting + 2);
    }
  }
  // The last pass has bit 0 set, so the free must come after the destructor.
  EXPECT_EQ(call_log().back(), "MemFree");
}

TEST_F(NamedObjectTest, ReturnSecondArgumentAnswersItAndPopsBoth) {
  // A marker to show that the routine leaves ECX alone and works only on its stack arguments.
  c.g_ecx = 0x4444;
  EXPECT_EQ(call_std(ReturnSecondArgument, 0x11111111u, 0x22222222u), 8);
  EXPECT_EQ(c.g_eax, 0x22222222u);
  EXPECT_EQ(c.g_ecx, 0x4444u);
}

TEST_F(NamedObjectTest, RegisterByteSettingBindsByte24UnderItsGroupAndShowsIt) {
  st32(guest_data::NamedTableObject, kTable);
  // The results 7 and 42 are arbitrary marks: 7 must turn up as Register's group and 42 as the
  // entry handed to ResetEntry. The pops match two, four and two arguments of 4 bytes.
  auto& find = fake(guest_addr::NamedTable_Find, "NamedTable_Find").pops(8).returns(7);
  auto& reg = fake(guest_addr::NamedTable_Register, "NamedTable_Register").pops(16).returns(42);
  auto& reset = fake(guest_addr::NamedTable_ResetEntry, "NamedTable_ResetEntry").pops(8);
  EXPECT_EQ(call_this(NamedObject_RegisterByteSetting, kObject), 0);
  EXPECT_EQ(call_log(), (Log{"NamedTable_Find", "NamedTable_Register", "NamedTable_ResetEntry"}));
  EXPECT_EQ(find.call(0).ecx, kTable);
  EXPECT_EQ(find.call(0).args[0], guest_data::TextToolsMenu);
  EXPECT_EQ(find.call(0).args[1], 1u);
  EXPECT_EQ(reg.call(0).ecx, kTable);
  EXPECT_EQ(reg.call(0).args[0], guest_data::TextNamedObjectFlagSetting);
  EXPECT_EQ(reg.call(0).args[1], 7u);
  // The literal 8 and the 24 below pin the values of the kind and offset constants, which a
  // comparison with the constants themselves would not.
  EXPECT_EQ(reg.call(0).args[2], 8u);
  EXPECT_EQ(reg.call(0).args[3], kObject + 24);
  EXPECT_EQ(reset.call(0).ecx, kTable);
  EXPECT_EQ(reset.call(0).args[0], 42u);
  EXPECT_EQ(reset.call(0).args[1], 1u);
  // The stack pointer is back at its start only if everything pushed for the three calls was
  // popped again.
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace named_object_test
