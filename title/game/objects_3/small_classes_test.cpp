/*
 * Calls the type getters, the creators, the keyed constructor and the static accessors directly,
 * with the allocator and the base constructors replaced by fakes. The call helpers answer the
 * number of argument bytes the callee removed, so the expected 0 and 16 check the calling
 * convention, while results are read from EAX. Fields are checked by raw byte offset at one fixed
 * guest address, so a changed layout constant shows up as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace small_classes_test {

constexpr uint32_t kObj = 0x500000;

class SmallClassesTest : public GuestTest {};

TEST_F(SmallClassesTest, TypeGettersAnswerTheirDescriptors) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{GetTypeDescriptor2ff304, guest_data::TypeDescriptor2FF304},
               {GetTypeDescriptor2ff2b4, guest_data::TypeDescriptor2FF2B4},
               {GetTypeDescriptor2ff2d4, guest_data::TypeDescriptor2FF2D4},
               {GetTypeDescriptor2ff2e4, guest_data::TypeDescriptor2FF2E4},
               {GetTypeDescriptor2ff2f4, guest_data::TypeDescriptor2FF2F4},
               {GetTypeDescriptor2ff2c4, guest_data::TypeDescriptor2FF2C4},
               {GetTypeDescriptor2ffec4, guest_data::TypeDescriptor2FFEC4},
               {GetTypeDescriptor2ffe50, guest_data::TypeDescriptor2FFE50}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(SmallClassesTest, KeyedSmallObjectConstructStoresItsFourWords) {
  // The fake base writes a marker into the table word and into all four fields. Only stores made
  // after the base has run can replace them, so a constructor that stored first would be caught
  // with 0xEEEE left behind.
  auto& base = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor").does([](GuestContext& g, const FakeCall& k) {
    st32(k.ecx, 0x1111u);
    for (uint32_t off : {140u, 144u, 220u, 224u}) st32(k.ecx + off, 0xEEEEu);
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(call_this(KeyedSmallObject2FF5A0_Construct, kObj, 0x010000A1u, 4u, 5u, 7u), 16);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::KeyedSmallObject2FF5A0_vtable);
  // The arguments do not land in memory order: the first goes to 220, the second and third to 140
  // and 144, and the fourth to 224.
  EXPECT_EQ(ld32(kObj + 220), 0x010000A1u);
  EXPECT_EQ(ld32(kObj + 140), 4u);
  EXPECT_EQ(ld32(kObj + 144), 5u);
  EXPECT_EQ(ld32(kObj + 224), 7u);
}

TEST_F(SmallClassesTest, CreatorsAllocateRunTheirBaseAndInstallTheirTable) {
  struct Case {
    GuestFn fn;
    uint32_t size, base, vtable;
  } cases[] = {{KeyedSmallObject2FF5A0_Create, 296, guest_addr::SmallObject_ctor, guest_data::KeyedSmallObject2FF5A0_vtable},
               {StateWordObject_Create, 1024, guest_addr::GameObject_Construct, guest_data::StateWordObject_vtable},
               {StateWordObject_CreateStub, 1024, guest_addr::GameObject_Construct, guest_data::StateWordObject_vtable}};
  for (const Case& k : cases) {
    // The allocator answers 0 at first. The creator must then return 0 and skip the base
    // constructor, which the one-entry call log shows.
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base = fake(k.base, "Base");
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    alloc.returns(kObj);
    // Offset 1020 is the last word of the 1,024-byte block. For the 296-byte class it lies beyond
    // the block.
    st32(kObj + 1020, 0x1234);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(base.call(0).ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 1020), 0x1234u);  // the state word is not set
  }
}

TEST_F(SmallClassesTest, StaticAccessors) {
  st32(guest_data::StaticWord349060, 0x11);
  st32(guest_data::StaticWord349064, 0x22);
  // Virtual methods: reached with an object in ECX, which they do not read.
  EXPECT_EQ(call_this(GetStaticWord349060, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x11u);
  EXPECT_EQ(call_this(GetStaticWord349064, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x22u);
  EXPECT_EQ(call_this(GetStaticRecord349068, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::StaticRecord349068);
}

}  // namespace small_classes_test
