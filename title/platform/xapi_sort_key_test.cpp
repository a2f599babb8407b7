/*
 * Runs the sort-key routine against a fake kernel query whose import slot the test fills itself,
 * covering an answer, a failing status and an unrecorded slot.
 */
#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace xapi_sort_key_test {

constexpr uint32_t kSlot = 0x500000;
constexpr uint32_t kExport = 0x510000;

class XapiSortKeyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kernel_import_slots_reset();
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  FakeGuestFunction& query() {
    // The routine loads its call target from the slot, so the slot must hold the fake's address;
    // the 20 bytes popped are its five argument words.
    kernel_import_slot_record(211, kSlot);
    st32(kSlot, kExport);
    return fake(kExport, "NtQueryInformationFile").pops(20);
  }
};

TEST_F(XapiSortKeyTest, TheFilesInternalNumberOrdersIt) {
  auto& q = query().does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[2], 0x00A0B0C0);
    // A nonzero high word shows that the key is the low word alone.
    st32(k.args[2] + 4, 0x12);
    g.g_eax = 0;
  });
  EXPECT_EQ(call_std(Xapi_GetPhysicalSortKey, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 0x00A0B0C0u);
  const FakeCall& k = q.call(0);
  EXPECT_EQ(k.args[0], 0x77u);
  EXPECT_EQ(k.args[3], 8u);  // the internal number's bytes
  EXPECT_EQ(k.args[4], 6u);  // internal information
}

TEST_F(XapiSortKeyTest, UnknownWhenTheKernelCannotTell) {
  // Bit 31 makes this status negative as a signed word, so the key stays at -1.
  query().returns(0xC0000003u);
  EXPECT_EQ(call_std(Xapi_GetPhysicalSortKey, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  kernel_import_slots_reset();
  EXPECT_EQ(call_std(Xapi_GetPhysicalSortKey, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace xapi_sort_key_test
