/*
 * Runs the creator and the type-descriptor getter against faked allocation and base construction.
 * One test walks the successful path, then makes the allocator fail and enters through the alias,
 * so both entry points are exercised.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"

namespace animation_state_class_test {

using Log = std::vector<std::string>;
constexpr uint32_t kObj = 0x500000;

class AnimationStateClassTest : public GuestTest {};

TEST_F(AnimationStateClassTest, CreateSetsTheClassDefaults) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  // The fake base constructor dirties the behaviour word with 0x55, so the later check for 0
  // proves that the creator clears it after the base has run.
  auto& base = fake(guest_addr::AnimatedGameObjectBase_Construct, "BaseConstruct")
                   .does([](GuestContext& g, const FakeCall&) {
                     st32(g.g_ecx + AnimationStateObject::kBehaviour, 0x55);
                   });
  // The head of the exception chain must be the same before and after the call, which shows that
  // the frame was unlinked.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(AnimationStateObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1528u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::AnimationStateObject_vtable);
  EXPECT_EQ(ld32(kObj + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kObj + 856), 0x01000090u);
  EXPECT_EQ(ld32(kObj + AnimationStateObject::kBehaviour), 0u);
  EXPECT_EQ(ldf32(kObj + AnimationStateObject::kScaleIn), 1.0f);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);

  clear_calls();
  alloc.returns(0);
  EXPECT_EQ(icall_std(guest_addr::AnimationStateObject_CreateAlias), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // MemAlloc alone in the log shows that a null block never reaches the base constructor.
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));

  EXPECT_EQ(call_this(AnimationStateObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnimationStateObject_TypeDescriptor);
}

}  // namespace animation_state_class_test
