// Declared virtual slots: calls through an object whose virtual table is declared are held to the
// row of the slot's function (the kit's c.vcall with RECOMP_GUEST_CHECKS, the fixture's vcall in
// every build), and fakes put in a declared slot answer as that function.
#include <string>
#include <vector>

#include "runtime/core/testing/check_reports.h"
#include "runtime/core/testing/guest_test.h"

#if RECOMP_GUEST_CHECKS
namespace guest_iface {
inline constexpr GuestIface SlotTest_PushesOneWord{GuestConv::kCdecl, 0, 0, 0, 0, true};
inline constexpr GuestIface SlotTest_PushesTwoWords{GuestConv::kCdecl, 0, 0, 0, 0, false};
}  // namespace guest_iface
#endif

// cdecl (object): calls slot 1 of the object with one word, as a caller that took the slot for a
// routine of one argument would. Unchecked: the callee may take other than it was given.
GUEST_FUNCTION(0x123100, SlotTest_PushesOneWord) {
  c.vcall(site(1), c.arg(0), 1, 7u);
  c.ret(0);
}

// cdecl (object): calls slot 1 of the object with (out, index), then slot 3, which no row declares,
// with one word.
GUEST_FUNCTION(0x123110, SlotTest_PushesTwoWords) {
  const uint32_t self = c.arg(0);
  c.vcall(site(1), self, 1, 0x510000u, 2u);
  c.vcall(site(2), self, 3, 5u);
  c.ret(0);
}

namespace guest_slots_test {

constexpr uint32_t kTable = 0x5E0000;       // a declared table
constexpr uint32_t kOtherTable = 0x5E1000;  // one the list does not declare
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kGetPoint = 0x5F0010;  // fakes of the test's own, in the slots
constexpr uint32_t kDistance = 0x5F0020;
constexpr uint32_t kSlot3 = 0x5F0030;

// As the generator writes them from the slot list: slot 1 holds a this-call that removes 8 and
// answers in EAX, slot 2 one that removes 4 and answers in ST0.
const GuestSlotRow kSlots[] = {
    {kTable,
     1,
     0x123010,
     "SlotTest_vtable",
     "SlotTest_GetPoint",
     {GuestConv::kThiscall, 8, guest_reg::kEax, 0, 0, false}},
    {kTable,
     2,
     0x123020,
     "SlotTest_vtable",
     "SlotTest_Distance",
     {GuestConv::kThiscall, 4, guest_reg::kSt0, 0, 0, false}},
};

// A table the list declares by a rule, as the generator writes it: the one of two tables whose
// slot 0 holds the anchor word; a listed table starts 0x100 bytes after the first (its slots end
// there), none after the second. Slot 1 holds a this-call that removes 8, slot 70 one that removes
// none.
constexpr uint32_t kFoundA = 0x5E2000;
constexpr uint32_t kFoundB = 0x5E3000;
constexpr uint32_t kAnchor = 0x123200;
const uint32_t kFoundTables[] = {kFoundA, kFoundB};
const uint32_t kFoundEnds[] = {kFoundA + 0x100, 0};
const ImageTableRule kFoundRule = {"SlotTest_Found_vtable", kFoundTables, 2, 0, kAnchor, kFoundEnds};
const GuestSlotRow kFoundRows[] = {
    {0,
     1,
     0,
     "SlotTest_Found_vtable",
     "SlotTest_FoundSubmit",
     {GuestConv::kThiscall, 8, 0, 0, 0, false}},
    {0,
     70,
     0,
     "SlotTest_Found_vtable",
     "SlotTest_FoundFar",
     {GuestConv::kThiscall, 0, guest_reg::kEax, 0, 0, false}},
};
const GuestFoundSlots kFound[] = {{&kFoundRule, kFoundRows, 2}};
const GuestSlotRegistrar kRegistrar(kSlots, 2, kFound, 1);

class GuestSlotsTest : public GuestTest, protected CheckReports {};

std::string joined(const std::vector<std::string>& reports) {
  std::string out;
  for (const std::string& r : reports) out += r + "\n";
  return out;
}

// The rows of a table found by a rule hold for the one of its tables that holds the anchor, for
// the slots before its end; with none or both holding it they hold for neither. Every declared
// row of a known table is listed, none of a found one.
TEST_F(GuestSlotsTest, TheRowsOfAFoundTableHoldForTheTableItsRuleFinds) {
  struct Case {
    const char* what;
    uint32_t anchor_a, anchor_b;
    uint32_t table, slot;
    const char* want;  // the function of the row, null for none
  };
  const Case cases[] = {
      {"the first holds the anchor", kAnchor, 0, kFoundA, 1, "SlotTest_FoundSubmit"},
      {"a slot past its end", kAnchor, 0, kFoundA, 70, nullptr},
      {"the other table", kAnchor, 0, kFoundB, 1, nullptr},
      {"the second holds it", 0, kAnchor, kFoundB, 1, "SlotTest_FoundSubmit"},
      {"no table follows the second", 0, kAnchor, kFoundB, 70, "SlotTest_FoundFar"},
      {"an undeclared slot", 0, kAnchor, kFoundB, 2, nullptr},
      {"both hold it", kAnchor, kAnchor, kFoundA, 1, nullptr},
      {"neither holds it", kAnchor + 1, 0, kFoundA, 1, nullptr},
  };
  for (const Case& k : cases) {
    st32(kFoundA, k.anchor_a);
    st32(kFoundB, k.anchor_b);
    const GuestSlotRow* row = guest_declared_slot(k.table, k.slot);
    if (k.want == nullptr) {
      EXPECT_EQ(row, nullptr) << k.what;
    } else {
      ASSERT_NE(row, nullptr) << k.what;
      EXPECT_STREQ(row->function_name, k.want) << k.what;
    }
  }
  size_t n = 0;
  st32(kFoundA, kAnchor);
  st32(kFoundB, 0);
  EXPECT_EQ(guest_declared_table(kFoundA, &n), &kFoundRows[0]);
  EXPECT_EQ(n, 1u) << "only the slots before the table's end";
  guest_declared_slots(&n);
  EXPECT_EQ(n, 2u) << "the known tables' rows";
}

TEST_F(GuestSlotsTest, TheRowsAreFoundByTableAndSlot) {
  ASSERT_NE(guest_declared_slot(kTable, 1), nullptr);
  EXPECT_STREQ(guest_declared_slot(kTable, 1)->function_name, "SlotTest_GetPoint");
  EXPECT_STREQ(guest_declared_slot(kTable, 2)->function_name, "SlotTest_Distance");
  EXPECT_EQ(guest_declared_slot(kTable, 0), nullptr);
  EXPECT_EQ(guest_declared_slot(kOtherTable, 1), nullptr);
  size_t n = 0;
  EXPECT_EQ(guest_declared_table(kTable, &n), &kSlots[0]);
  EXPECT_EQ(n, 2u);
  guest_declared_table(kOtherTable, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(guest_declared_slots(&n), &kSlots[0]);
  EXPECT_EQ(n, 2u);
}

#if RECOMP_GUEST_CHECKS

TEST_F(GuestSlotsTest, AVirtualCallPushingOtherThanTheSlotsFunctionRemovesIsReported) {
  put_words(kTable, {0, kGetPoint});
  put_object(kObject, kTable);
  auto& get = fake(kGetPoint, "Slot1");
  capture_reports();
  call_std(SlotTest_PushesOneWord, kObject);
  std::vector<std::string> r = reports();
  EXPECT_TRUE(mentions(r,
                       "SlotTest_GetPoint: called through slot 1 of SlotTest_vtable with 4 bytes "
                       "pushed: the function it holds is thiscall and removes 8"))
      << joined(r);
  ASSERT_EQ(get.count(), 1u);
  EXPECT_EQ(get.call(0).ecx, kObject);
}

TEST_F(GuestSlotsTest, AVirtualCallThatPushesWhatTheSlotsFunctionRemovesPasses) {
  put_words(kTable, {0, kGetPoint, 0, kSlot3});
  put_object(kObject, kTable);
  // Written into the table by hand: the fakes still answer as the slots' functions, and the
  // undeclared slot 3 as told.
  auto& get = fake(kGetPoint, "Slot1").returns(0x510000u);
  auto& other = fake(kSlot3, "Slot3").pops(4);
  capture_reports();
  call_std(SlotTest_PushesTwoWords, kObject);
  std::vector<std::string> r = reports();
  EXPECT_TRUE(r.empty()) << joined(r);
  ASSERT_EQ(get.count(), 1u);
  EXPECT_EQ(get.call(0).args[0], 0x510000u);
  EXPECT_EQ(get.call(0).args[1], 2u);
  EXPECT_EQ(other.count(), 1u);
}

// A call through an object whose table a rule finds is held to the slot's function; through one of
// the rule's tables that it does not find, it is not checked.
TEST_F(GuestSlotsTest, AVirtualCallThroughAFoundTableIsHeldToItsSlotsFunction) {
  put_object(kObject, kFoundA);
  st32(kFoundA + 4, kGetPoint);
  fake(kGetPoint, "Slot1").pops(4);
  for (uint32_t anchor : {kAnchor, 0u}) {
    st32(kFoundA, anchor);
    capture_reports();
    call_std(SlotTest_PushesOneWord, kObject);
    std::vector<std::string> r = reports();
    if (anchor == kAnchor) {
      EXPECT_TRUE(mentions(r,
                           "SlotTest_FoundSubmit: called through slot 1 of SlotTest_Found_vtable "
                           "with 4 bytes pushed: the function it holds is thiscall and removes 8"))
          << joined(r);
    } else {
      EXPECT_TRUE(r.empty()) << joined(r);
    }
  }
  // The same slot, called with the bytes its function removes.
  st32(kFoundA, kAnchor);
  st32(kFoundA + 4 * 3, kSlot3);
  fake(kGetPoint, "Slot1Again");
  fake(kSlot3, "Slot3").pops(4);
  capture_reports();
  call_std(SlotTest_PushesTwoWords, kObject);
  std::vector<std::string> r = reports();
  EXPECT_TRUE(r.empty()) << joined(r);
}

TEST_F(GuestSlotsTest, AnObjectOfAnUndeclaredTableIsNotChecked) {
  put_words(kOtherTable, {0, kGetPoint});
  put_object(kObject, kOtherTable);
  fake(kGetPoint, "Slot1").pops(4);
  capture_reports();
  call_std(SlotTest_PushesOneWord, kObject);
  std::vector<std::string> r = reports();
  EXPECT_TRUE(r.empty()) << joined(r);
}

#endif  // RECOMP_GUEST_CHECKS

TEST_F(GuestSlotsTest, AFakePutInADeclaredSlotAnswersAsItsFunction) {
  auto& get = fake(kGetPoint, "Slot1").returns(0x510000u);
  put_vtable(kTable, {0, kGetPoint, kDistance});
  auto& distance = fake(kDistance, "Slot2");
  put_object(kObject, kTable);
  ASSERT_NE(get.slot(), nullptr);
  EXPECT_EQ(get.slot()->slot, 1u);
  c.g_edx = 3;
  EXPECT_EQ(vcall(kObject, 1, 0x510000u, 2u), 8) << "the bytes its function removes";
  EXPECT_EQ(c.g_eax, 0x510000u);
  EXPECT_EQ(c.g_edx, kGuestClobberEdx) << "no part of the function's result";
  const uint32_t top = c.g_fpu_top;
  EXPECT_EQ(vcall(kObject, 2, 1u), 4);
  EXPECT_EQ(c.g_fpu_top, (top - 1) & 7u) << "an ST0 result";
  EXPECT_EQ(c.st(0), 0.0);
  EXPECT_EQ(distance.count(), 1u);
}

TEST_F(GuestSlotsTest, AFakePutInAFoundTablesSlotAnswersAsItsFunction) {
  auto& submit = fake(kGetPoint, "Submit");
  put_vtable(kFoundA, {kAnchor, kGetPoint});
  put_object(kObject, kFoundA);
  ASSERT_NE(submit.slot(), nullptr);
  EXPECT_STREQ(submit.slot()->function_name, "SlotTest_FoundSubmit");
  c.g_eax = 0x1234;
  EXPECT_EQ(vcall(kObject, 1, 1u, 2u), 8) << "the bytes its function removes";
  EXPECT_EQ(c.g_eax, kGuestClobberEax) << "no result";
  EXPECT_EQ(submit.count(), 1u);
}

TEST_F(GuestSlotsTest, AFakeToldOtherBytesThanItsSlotsFunctionIsAFault) {
  capture_reports();
  fake(kGetPoint, "Before").pops(4);
  put_vtable(kTable, {0, kGetPoint, kDistance});
  fake(kDistance, "After").pops(8);
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 2u) << joined(r);
  EXPECT_TRUE(mentions(r,
                       "Before: the fake pops 4 bytes; the routine removes 8: it stands in slot 1 "
                       "of SlotTest_vtable, which holds SlotTest_GetPoint (thiscall 8 eax)"));
  EXPECT_TRUE(mentions(r,
                       "After: the fake pops 8 bytes; the routine removes 4: it stands in slot 2 "
                       "of SlotTest_vtable, which holds SlotTest_Distance (thiscall 4 st0)"));
}

TEST_F(GuestSlotsTest, AListedRoutineOfAnotherInterfaceInADeclaredSlotIsAFault) {
  // 0x122300 is Fake_NoResult of the interface table this program links (guest_checks_test.cpp):
  // stdcall 4, no result.
  capture_reports();
  put_vtable(kTable, {0, 0x122300});
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 1u) << joined(r);
  EXPECT_TRUE(mentions(r,
                       "Fake_NoResult: put in slot 1 of SlotTest_vtable, which holds "
                       "SlotTest_GetPoint (thiscall 8 eax), but declared stdcall 4 none"));
}

TEST_F(GuestSlotsTest, ACallThroughADeclaredSlotHoldsWhatItReaches) {
  // The table written word by word: what the call reaches is held to the slot when it is made.
  st32(kTable + 4, kGetPoint);
  st32(kTable + 8, 0x122300);
  put_object(kObject, kTable);
  fake(kGetPoint, "Told").pops(4);
  fake(0x122300, "Fake_NoResult");
  capture_reports();
  vcall(kObject, 1, 1u);
  vcall(kObject, 2, 1u);
  std::vector<std::string> r = reports();
  EXPECT_TRUE(mentions(r,
                       "SlotTest_GetPoint: called through slot 1 of SlotTest_vtable with 4 bytes "
                       "pushed: the function it holds is thiscall and removes 8"))
      << joined(r);
  EXPECT_TRUE(mentions(r,
                       "Told: the fake pops 4 bytes; it is reached through slot 1 of "
                       "SlotTest_vtable, which holds SlotTest_GetPoint (thiscall 8 eax)"))
      << joined(r);
  EXPECT_TRUE(mentions(r,
                       "Fake_NoResult: the fake stands for a routine declared stdcall 4 none, "
                       "reached through slot 2 of SlotTest_vtable, which holds SlotTest_Distance "
                       "(thiscall 4 st0)"))
      << joined(r);
}

}  // namespace guest_slots_test
