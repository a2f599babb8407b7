/*
 * Runs the small-object entries on guest memory with their callees replaced by fakes, which record
 * ECX, the arguments and the return address. The call helpers set up registers and stack and give
 * back the number of argument bytes the entry removes. Results are then read from EAX and from
 * literal offsets, so the layout constants used by the code are checked against numbers and not
 * against themselves.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"

namespace small_object_variants_test {

// The creators' block lies 0x1000 above, clear of this object's 296 bytes.
constexpr uint32_t kObj = 0x500000;

class SmallObjectVariantsTest : public GuestTest {};

TEST_F(SmallObjectVariantsTest, KeyedConstructorSetsTheKeysAndNumbers) {
  // The fake fills both keys with ones, as a base constructor would. If the code stored its keys
  // before the base call, they would read back as 0xFFFFFFFF.
  auto& ctor = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor").does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + SmallObject::kPackageKey, 0xFFFFFFFFu);
    st32(g.g_ecx + SmallObject::kSectionKey, 0xFFFFFFFFu);
    g.g_eax = g.g_ecx;
  });
  EXPECT_EQ(call_this(KeyedSmallObject_ctor, kObj, 0x010000A9u, 2u, 3u, 0u), 16);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::KeyedSmallObject_vtable);
  EXPECT_EQ(ld32(kObj + 220), 0x010000A9u);
  EXPECT_EQ(ld32(kObj + 140), 2u);
  EXPECT_EQ(ld32(kObj + 144), 3u);
  // A zero key proves the store took place, since the fake left 0xFFFFFFFF here.
  EXPECT_EQ(ld32(kObj + 224), 0u);
  // The creators leave the keys of the plain constructor.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj + 0x1000);
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  } cases[] = {{KeyedSmallObject_Create, guest_data::KeyedSmallObject_vtable},
               {SmallObjectVariant2f0f20_Create, guest_data::SmallObjectVariant2f0f20_vtable}};
  for (const Case& k : cases) {
    alloc.returns(kObj + 0x1000);
    // Neither the creator nor the fake writes offset 140, so 0x77 must survive: a creator does not
    // clear its block.
    st32(kObj + 0x1000 + 140, 0x77);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObj + 0x1000);
    EXPECT_EQ(alloc.calls().back().args[0], 296u);
    EXPECT_EQ(ld32(kObj + 0x1000), k.vtable);
    EXPECT_EQ(ld32(kObj + 0x1000 + 220), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kObj + 0x1000 + 140), 0x77u);
    // With no memory the creator answers 0 and must skip both the constructor and the vtable
    // store.
    alloc.returns(0);
    size_t before = ctor.count();
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.count(), before);
  }
}

TEST_F(SmallObjectVariantsTest, GettersAndForwarders) {
  struct Getter {
    GuestFn fn;
    uint32_t value;
  } getters[] = {{ClassDescriptorGetter20360, guest_data::ClassDescriptor_2F0C84},
                 {ClassDescriptorGetter21090, guest_data::ClassDescriptor_2F0C94},
                 {ClassDescriptorGetter20ba0, guest_data::ClassDescriptor_2F0CA4},
                 {ClassDescriptorGetter21160, guest_data::ClassDescriptor_2F0CB4},
                 {ClassDescriptorGetter21200, guest_data::ClassDescriptor_2F0CC4}};
  for (const Getter& g : getters) {
    EXPECT_EQ(call_std(g.fn), 0);
    EXPECT_EQ(c.g_eax, g.value);
  }
  // The targets answer as they are declared: the asset acquisition has no result. The slot-7
  // forwarder runs on its caller's stack; its fake removes what its row declares.
  struct Forward {
    GuestFn fn;
    uint32_t target;
    bool answers;
  } forwards[] = {{ForwardClearField112, guest_addr::ClearField112, true},
                  {ForwardAcquireAssets, guest_addr::TaskNode_AcquireAssets, false},
                  {ForwardSlot7, guest_addr::TaskNode_ForwardSlot7, true},
                  {ForwardAssetsReady, guest_addr::TaskNode_AssetsReady, true}};
  for (const Forward& f : forwards) {
    auto& base = fake(f.target, "base").returns(0x55);
    EXPECT_EQ(call_this(f.fn, kObj, 1u, 2u), 0);
    if (f.answers) {
      EXPECT_EQ(c.g_eax, 0x55u);
    }
    EXPECT_EQ(base.call(0).ecx, kObj);
    // The target sees the test's own return address, which holds for a jump; a call would have put
    // a new one on the stack.
    EXPECT_EQ(base.call(0).ret, kTestReturn);
    EXPECT_EQ(base.call(0).args[1], 2u);
  }
}

TEST_F(SmallObjectVariantsTest, PrintRectKeepsSixteenBits) {
  constexpr uint32_t kRect = 0x510000, kRenderer = 0x520000;
  // The second row carries bit 15 into the upper half for y (0xFFFE gives 0xFFFFFFFE) but cuts
  // width 0x10010 to 0x10. In the third, height 0x10000 becomes 0.
  struct Case {
    uint32_t x, y, w, h;
    uint32_t ex, ey, ew, eh;
  } cases[] = {{10, 20, 300, 400, 10, 20, 300, 400},
               {0xFFFFFFF6u, 0x0000FFFEu, 0x10010u, 0x1FFFFu, 0xFFFFFFF6u, 0xFFFFFFFEu, 0x10u, 0xFFFFu},
               {0x00018000u, 0x7FFF, 0, 0x10000u, 0xFFFF8000u, 0x7FFFu, 0, 0}};
  for (const Case& k : cases) {
    put_words(kRect, {k.x, k.y, k.w, k.h});
    EXPECT_EQ(call_this(TextRenderer_SetPrintRect, kRenderer, kRect), 4);
    EXPECT_EQ(ld32(kRenderer + 988), k.ex);
    EXPECT_EQ(ld32(kRenderer + 992), k.ey);
    EXPECT_EQ(ld32(kRenderer + 996), k.ew);
    EXPECT_EQ(ld32(kRenderer + 1000), k.eh);
  }
}

}  // namespace small_object_variants_test
