/*
 * Runs the set-up, descriptor, creation and destruction routines of the two character A variants
 * against faked guest functions. The fakes record their calls, so the tests can check call order,
 * arguments and ECX as well as EAX and the words left in guest memory. Set-up and creation loop
 * over a table of both variants, which differ only in ID, kind and vtable.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"

namespace character_g_character_a_variants_test {

constexpr uint32_t kChar = 0x500000;

class CharacterAVariantsTest : public GuestTest {};

TEST_F(CharacterAVariantsTest, SetupWritesTheKindAfterCharacterA) {
  struct Case { GuestFn setup; uint32_t id, kind; };
  const Case cases[] = {{CharacterA2_Setup, 0x03000030, 7}, {CharacterA3_Setup, 0x03000050, 8}};
  for (const Case& k : cases) {
    clear_calls();
    auto& init = fake(guest_addr::Character_InitControls, "Init").returns(2);
    // The fake stores kind 1 at +1352, so finding 7 or 8 there afterwards proves that the variant
    // writes its kind after character A's set-up returns.
    auto& setup = fake(guest_addr::CharacterA_Setup, "SetupA").pops(4).returns(2).does(
        [](GuestContext&, const FakeCall& f) { st32(f.ecx + 1352, 1); });
    EXPECT_EQ(call_this(k.setup, kChar), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "SetupA", "Init"}));
    EXPECT_EQ(setup.calls()[0].args[0], k.id);
    EXPECT_EQ(init.calls()[0].ecx, kChar);
    EXPECT_EQ(ld32(kChar + 1352), k.kind);

    // A set-up result other than 2 ends the routine early with -1, before the kind is stored and
    // before the second Init.
    clear_calls();
    fake(guest_addr::CharacterA_Setup, "SetupA").pops(4).returns(0xFFFFFFFF).does(
        [](GuestContext&, const FakeCall& f) { st32(f.ecx + 1352, 1); });
    EXPECT_EQ(call_this(k.setup, kChar), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kChar + 1352), 1u) << "kind 1 stays";
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "SetupA"}));
  }
}

TEST_F(CharacterAVariantsTest, DescriptorsCreatorsAndDestructors) {
  EXPECT_EQ(call_this(CharacterA2_GetDescriptor, kChar), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterA2_Descriptor);
  EXPECT_EQ(call_this(CharacterA3_GetDescriptor, kChar), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterA3_Descriptor);
  EXPECT_EQ(guest_data::CharacterA2_vtable - guest_data::CharacterA2_Descriptor, 40u);

  struct Case { GuestFn create; GuestFn stub; uint32_t vtable; };
  const Case cases[] = {{CharacterA2_Create, CharacterA2_CreateInstance, guest_data::CharacterA2_vtable},
                        {CharacterA3_Create, CharacterA3_CreateInstance, guest_data::CharacterA3_vtable}};
  for (const Case& k : cases) {
    for (GuestFn fn : {k.create, k.stub}) {
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
      // Writing 1 to the first word shows that the variant's vtable is stored after the
      // constructor, which would otherwise overwrite it.
      auto& ctor = fake(guest_addr::CharacterA_Construct, "CtorA").does(
          [](GuestContext& g, const FakeCall& f) { st32(f.ecx, 1); g.g_eax = f.ecx; });
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, 0x580000u);
      EXPECT_EQ(alloc.calls()[0].args[0], 6824u);
      EXPECT_EQ(ctor.calls()[0].ecx, 0x580000u);
      EXPECT_EQ(ld32(0x580000), k.vtable);
      // With no block, construction and the vtable store are skipped and EAX stays 0; the single
      // constructor call counted below is the earlier one.
      fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(ctor.calls().size(), 1u);
    }
  }

  auto& dtor = fake(guest_addr::CharacterA_Destruct, "DtorA");
  EXPECT_EQ(call_this(CharacterA2_Destruct, kChar), 0);
  EXPECT_EQ(dtor.calls()[0].ecx, kChar);
  // The jump pushes no return address, so character A's destructor returns straight to the test.
  EXPECT_EQ(dtor.calls()[0].ret, GuestTest::kTestReturn) << "a tail call";
  // A3 reaches character A's destructor through A2's body.
  expect_deleting_dtor(CharacterA3_DeletingDestruct, guest_addr::MemFree, kChar,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "DtorA"); });
}

}  // namespace character_g_character_a_variants_test
