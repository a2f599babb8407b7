/*
 * Checks the small class-record methods: two getters that return fixed descriptors, the flag
 * reader and the console's destructor, which hands over to its base.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"

namespace class_records_test {

constexpr uint32_t kObj = 0x560000;
constexpr uint32_t kRecord = 0x561000;

class ClassRecordsTest : public GuestTest {};

TEST_F(ClassRecordsTest, Getters) {
  EXPECT_EQ(call_this(GetClassRecord_335974, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_335974);
  EXPECT_EQ(call_this(GetClassRecord_335984, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_335984);
}

TEST_F(ClassRecordsTest, RecordFlags) {
  st32(kObj + 768, kRecord);
  // Guest words are little-endian, so 0x1234 lies at + 0 and 0xBEEF at + 2.
  st32(kRecord, 0xBEEF1234u);  // flags are the 16 bits at +2
  // All bits set beforehand, so the result also proves that the upper half of EAX is cleared.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(ScreenItem_GetRecordFlags, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xBEEFu);
  st32(kObj + 768, 0);
  call_this(ScreenItem_GetRecordFlags, kObj);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ClassRecordsTest, OverlayConsoleDestructContinuesInItsBase) {
  // The vtable must already be replaced when the base destructor starts, so it is checked inside
  // the fake.
  auto& base = fake(guest_addr::Object2f0400_dtor, "BaseDestruct").does([](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(ld32(g.g_ecx), guest_data::OverlayConsole_vtable);
    g.g_eax = 0x51;
  });
  st32(kObj, 0x1234);
  EXPECT_EQ(call_this(OverlayConsole_Destruct, kObj), 0);
  EXPECT_EQ(base.call(0).ecx, kObj);
}

}  // namespace class_records_test
