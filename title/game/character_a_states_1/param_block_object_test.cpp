/*
 * Runs the parameter-block object's descriptor getter and both creator entries against guest
 * memory, with the allocator and the two constructors replaced by fakes. The fakes share one
 * memory block and one call log with the checks, so a test can see what was written and in which
 * order it happened.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace param_block_object_test {

constexpr uint32_t kBlock = 0x600000;
constexpr uint32_t kOwnWord = kBlock + 1020;  // the class's own word
constexpr uint32_t kMember = kBlock + 1024;   // the parameter block member

using Log = std::vector<std::string>;

class ParamBlockObjectTest : public GuestTest {};

TEST_F(ParamBlockObjectTest, TypeDescriptor) {
  c.g_eax = 0;
  EXPECT_EQ(call_this(ParamBlockObject_GetTypeDescriptor, 0x1234u), 0);
  EXPECT_EQ(c.g_eax, guest_data::ParamBlockObject_TypeDescriptor);
}

TEST_F(ParamBlockObjectTest, CreateBuildsBaseVtableAndMember) {
  for (GuestFn fn : {ParamBlockObject_Create, ParamBlockObject_CreateJump}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(guest_addr::GameObject_Construct, "Base").does(
        [](GuestContext& g, const FakeCall& k) {
          st32(k.ecx, 0xBA5E);  // the base's own table, replaced after
          g.g_eax = k.ecx;
        });
    // The table is checked while the member constructor runs, because a look after the creator
    // returns could not show that the store came first.
    auto& member = fake(guest_addr::ObjectParamBlock_ctor, "Member").does(
        [](GuestContext&, const FakeCall&) {
          EXPECT_EQ(ld32(kBlock), guest_data::ParamBlockObject_vtable_31BE48);
        });
    // The marker sits directly below the member at +1024 and must survive, since the creator
    // neither clears the block nor sets this word.
    st32(kOwnWord, 0x77);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1168u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(member.call(0).ecx, kMember);
    EXPECT_EQ(ld32(kBlock), guest_data::ParamBlockObject_vtable_31BE48);
    EXPECT_EQ(ld32(kOwnWord), 0x77u);  // left as allocated
  }
  // The log runs on over both passes, so the second entry must repeat the same three calls in
  // order.
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "Base", "Member", "MemAlloc", "Base", "Member"}));
}

TEST_F(ParamBlockObjectTest, CreateFailsWithoutMemory) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  // A nonzero start value means the zero result has to come from the call.
  c.g_eax = 5;
  EXPECT_EQ(call_std(ParamBlockObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.count(), 0u);
}

}  // namespace param_block_object_test
