/*
 * Checks hiding, showing and destroying a counted object, following each call into the function it
 * continues to. Hide and show change the object's flags and its scene object, then jump to the
 * matching slot of the current thirteen-mode object if one is set. The destructor lowers global
 * counters chosen by flag bits before it jumps to the base destructor.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace counted_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModels = 0x520000;
constexpr uint32_t kCompanion = 0x530000;
constexpr uint32_t kCompanionVtable = 0x540000;
constexpr uint32_t kSlot10 = 0x550000;
constexpr uint32_t kSlot11 = 0x560000;

class CountedObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_object(kCompanion, kCompanionVtable);
    // Byte offsets 40 and 44 are slots 10 and 11, at 4 bytes an entry.
    st32(kCompanionVtable + 40, kSlot10);
    st32(kCompanionVtable + 44, kSlot11);
  }
};

TEST_F(CountedObjectTest, HideAndShow) {
  auto& hide = fake(kSlot10, "Hide").returns(0x10);
  auto& show = fake(kSlot11, "Show").returns(0x11);
  st32(kObj + 548, 0x1);
  st8(kScene + 16, 0xFF);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(CountedObject_Hide, kObj), 0);
  EXPECT_EQ(ld32(kObj + 548), 0x3u);
  EXPECT_EQ(ld8(kScene + 16), 0xFEu);
  EXPECT_EQ(hide.count(), 0u);  // no thirteen-mode object
  st32(guest_data::CurrentThirteenModeObject, kCompanion);
  call_this(CountedObject_Hide, kObj);
  ASSERT_EQ(hide.count(), 1u);
  EXPECT_EQ(hide.call(0).ecx, kCompanion);
  // The callee sees the test's own return address, which proves a tail jump; a normal call would
  // have pushed another one.
  EXPECT_EQ(hide.call(0).ret, kTestReturn);
  EXPECT_EQ(call_this(CountedObject_Show, kObj), 0);
  EXPECT_EQ(ld32(kObj + 548), 0x1u);
  EXPECT_EQ(ld8(kScene + 16), 0xFFu);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  ASSERT_EQ(show.count(), 1u);
  EXPECT_EQ(show.call(0).ecx, kCompanion);
  EXPECT_EQ(show.call(0).ret, kTestReturn);
  // No scene object: the flags only.
  st32(kObj + 4, 0);
  // Bit 2 is set this time because showing clears both bits of the mask 6, not just the one that
  // hiding sets.
  st32(kObj + 548, 0x4);
  call_this(CountedObject_Show, kObj);
  EXPECT_EQ(ld32(kObj + 548), 0u);
}

TEST_F(CountedObjectTest, DestructLeavesTheCounters) {
  auto& base = fake(guest_addr::RegisteredObject_Destruct, "Base");
  // One write fills all three counters, which relies on their being consecutive words.
  put_words(guest_data::CountedObjectCount1, {5, 5, 5});
  st32(kObj, 0x1234);
  EXPECT_EQ(call_this(CountedObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::RegisteredObject552_vtable);
  EXPECT_EQ(ld32(guest_data::CountedObjectCount1), 5u);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(base.call(0).ret, kTestReturn);
  st32(kObj + 16, kModels);
  // Expected counts accumulate, as nothing resets them between cases. Flags 5 lower the first and
  // third from 5 to 4, flags 2 then lower the second, and 0xF8 has none of the low three bits, so
  // it changes nothing.
  const struct { uint8_t flags; uint32_t a, b, d; } cases[] = {{5, 4, 5, 4}, {2, 4, 4, 4}, {0xF8, 4, 4, 4}};
  for (const auto& k : cases) {
    st8(kModels + 36, k.flags);
    call_this(CountedObject_Destruct, kObj);
    EXPECT_EQ(ld32(guest_data::CountedObjectCount1), k.a);
    EXPECT_EQ(ld32(guest_data::CountedObjectCount2), k.b);
    EXPECT_EQ(ld32(guest_data::CountedObjectCount4), k.d);
  }
  c.g_eax = 0;
  EXPECT_EQ(call_this(GetTypeDescriptor3181AC, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_3181AC);
}

}  // namespace counted_object_test
