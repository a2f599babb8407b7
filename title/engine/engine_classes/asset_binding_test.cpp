/*
 * Runs the binding routines on a raw guest object at a fixed address and reads the result back
 * field by field. Construction, destruction and the state bit are checked by the bytes they leave
 * behind. Binding is checked through a derived table whose slot 7 is a fake, which records the
 * object, the argument and the return address that the final jump hands over.
 */
#include "title/engine/engine_classes/asset_binding.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"

namespace asset_binding_test {

constexpr uint32_t kBinding = 0x500000;
constexpr uint32_t kDerivedVt = 0x560000;
constexpr uint32_t kSlot7 = 0x570000;
// A guest address, unlike AssetBinding::kEntry, which is a field offset.
constexpr uint32_t kEntry = 0x510000;

class AssetBindingTest : public GuestTest {};

TEST_F(AssetBindingTest, ConstructKeepsTheHighStateBits) {
  // 0x37 & 0xE0 leaves 0x20, and adding 0x08 gives 0x28.
  const struct { uint8_t before, after; } cases[] = {{0xFF, 0xE8}, {0x00, 0x08}, {0x37, 0x28}};
  for (const auto& k : cases) {
    // Starts from all ones so that a field the constructor left alone would show.
    for (uint32_t i = 0; i < 36; i += 4) st32(kBinding + i, 0xFFFFFFFFu);
    st8(kBinding + AssetBinding::kState, k.before);
    EXPECT_EQ(call_this(AssetBinding_Construct, kBinding), 0);
    EXPECT_EQ(c.g_eax, kBinding);
    EXPECT_EQ(ld8(kBinding + AssetBinding::kState), k.after);
    EXPECT_EQ(ld32(kBinding), guest_data::AssetBinding_vtable);
    // Offset 16 is left out because that word contains the state byte; its other bytes are checked
    // singly below.
    for (uint32_t off : {4u, 8u, 12u, 20u, 24u, 28u, 32u})
      EXPECT_EQ(ld32(kBinding + off), 0u) << off;
    EXPECT_EQ(ld8(kBinding + 16), 0);
    EXPECT_EQ(ld8(kBinding + 17), 0);
    EXPECT_EQ(ld8(kBinding + 19), 0);
  }
}

TEST_F(AssetBindingTest, DestructAndSetFlag2) {
  st32(kBinding, 0x1234);
  st32(kBinding + 4, 0x77);
  EXPECT_EQ(call_this(AssetBinding_Destruct, kBinding), 0);
  EXPECT_EQ(ld32(kBinding), guest_data::AssetBinding_vtable);
  EXPECT_EQ(ld32(kBinding + 4), 0x77u);
  // 0x0A loses 0x02 and gains 0x04, giving 0x0C; the other bits stay.
  for (auto [before, after] :
       {std::pair<uint8_t, uint8_t>{0x0A, 0x0C}, {0x08, 0x0C}, {0xF2, 0xF4}}) {
    st8(kBinding + AssetBinding::kState, before);
    call_this(AssetBinding_SetFlag2, kBinding);
    EXPECT_EQ(ld8(kBinding + AssetBinding::kState), after);
  }
}

TEST_F(AssetBindingTest, DeleteIsTheDeletingDestructor) {
  expect_deleting_dtor(
      AssetBinding_Delete, guest_addr::MemFree, kBinding,
      [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::AssetBinding_vtable); });
}

TEST_F(AssetBindingTest, BindPassesChangedToSlot7) {
  put_object(kBinding, kDerivedVt);
  st32(kDerivedVt + 4 * AssetBinding::kSlotBound, kSlot7);
  auto& slot7 = fake(kSlot7, "Derived_Bound").pops(4).returns(0x55);
  st32(kEntry + 12, 0x99);
  EXPECT_EQ(call_this(AssetBinding_Bind, kBinding, kEntry), 4);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kBinding + AssetBinding::kEntry), kEntry);
  EXPECT_EQ(ld32(kBinding + AssetBinding::kEntryWord), 0x99u);
  ASSERT_EQ(slot7.count(), 1u);
  EXPECT_EQ(slot7.call(0).ecx, kBinding);
  EXPECT_EQ(slot7.call(0).args[0] & 0xFF, 1u);
  EXPECT_EQ(slot7.call(0).ret, kTestReturn);  // a jump: slot 7 returns to the caller
  // The same entry still holds 0x99, so nothing changed.
  call_this(AssetBinding_Bind, kBinding, kEntry);
  EXPECT_EQ(slot7.call(1).args[0] & 0xFF, 0u);
  // A null entry counts as word 0, which differs from the stored 0x99.
  call_this(AssetBinding_Bind, kBinding, 0u);
  EXPECT_EQ(slot7.call(2).args[0] & 0xFF, 1u);
  EXPECT_EQ(ld32(kBinding + AssetBinding::kEntry), 0u);
  EXPECT_EQ(ld32(kBinding + AssetBinding::kEntryWord), 0u);
}

// A slot 7 that nothing answers for: the bind still removes its argument.
TEST_F(AssetBindingTest, AnUnresolvedSlot7RemovesTheArgument) {
  put_object(kBinding, kDerivedVt);
  st32(kDerivedVt + 4 * AssetBinding::kSlotBound, kSlot7);
  EXPECT_EQ(call_this(AssetBinding_Bind, kBinding, kEntry), 4);
}

}  // namespace asset_binding_test
