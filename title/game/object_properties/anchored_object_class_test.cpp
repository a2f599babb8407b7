/*
 * Runs the creator and the three descriptor getters on guest memory with the allocator and both
 * constructors faked. The creator is driven twice in one test, first with a block and then with a
 * failed allocation, and its results are read from EAX, the fakes' arguments and the call log.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_properties/anchored_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"

namespace anchored_object_class_test {

using Log = std::vector<std::string>;
constexpr uint32_t kObj = 0x500000;

class AnchoredClassTest : public GuestTest {};

TEST_F(AnchoredClassTest, CreateBuildsInOrderUnderTheExceptionFrame) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct").returns(kObj);
  uint32_t vtable_seen = 0, frame_handler = 0;
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor")
                     .does([&](GuestContext& g, const FakeCall&) {
                       // Both values are sampled while this constructor runs: the vtable must
                       // already be stored by then, and the exception link is undone before the
                       // creator returns. The handler is word 1 of the link record that the FS
                       // base points at.
                       vtable_seen = ld32(kObj);
                       frame_handler = ld32(ld32(g.g_fs_base) + 4);
                     });
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(AnchoredObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1204u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(params.call(0).ecx, kObj + 1060);
  EXPECT_EQ(vtable_seen, guest_data::AnchoredObject_vtable);
  EXPECT_EQ(frame_handler, guest_addr::AnchoredObject_Create_Unwind);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));

  clear_calls();
  // With no block nothing is constructed and EAX is 0, yet the exception link must still be taken
  // off. Going in through the alias covers its jump too.
  alloc.returns(0);
  EXPECT_EQ(icall_std(guest_addr::AnchoredObject_CreateAlias), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(AnchoredClassTest, Descriptors) {
  EXPECT_EQ(call_this(AnchoredObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnchoredObject_TypeDescriptor);
  EXPECT_EQ(call_this(GetTypeDescriptor30EF8C, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor30EF8C);
  EXPECT_EQ(call_this(GetTypeDescriptor30EFAC, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor30EFAC);
}

}  // namespace anchored_object_class_test
