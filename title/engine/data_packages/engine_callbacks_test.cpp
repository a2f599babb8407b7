/*
 * Calls the three engine callbacks directly and checks their effects on guest memory, the value in
 * eax and the stack bytes they pop.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/engine_callbacks.h"
#include "title/game/global_setup/game_application.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace engine_callbacks_test {

class EngineCallbacksTest : public GuestTest {};

TEST_F(EngineCallbacksTest, TheFrameCallbackCountsBothCounters) {
  constexpr uint32_t kRenderer = 0x500000;
  st32(guest_data::RendererObject, kRenderer);
  // The second counter starts at its largest value to show that it wraps to 0, without saturating
  // or disturbing its neighbour.
  put_words(kRenderer + RendererFrameCounters::kFirst, {7, 0xFFFFFFFF});
  c.call_cdecl(kTestReturn, Renderer_CountFrameTick);
  EXPECT_EQ(ld32(kRenderer + RendererFrameCounters::kFirst), 8u);
  EXPECT_EQ(ld32(kRenderer + RendererFrameCounters::kSecond), 0u);
}

TEST_F(EngineCallbacksTest, TheEmptyNameIsBuiltFromTheEmptyText) {
  auto& init = fake(guest_addr::RefString_InitFromCStr, "InitFromCStr").pops(4);
  EXPECT_EQ(call_this(Object_GetEmptyName, 0x510000u, 0x520000u), 4);
  // The caller's buffer is both the object being built and the returned value.
  EXPECT_EQ(c.g_eax, 0x520000u);
  EXPECT_EQ(init.call(0).ecx, 0x520000u);
  EXPECT_EQ(init.call(0).args[0], guest_data::TextEmpty);
}

TEST_F(EngineCallbacksTest, TheDefaultModeGoesToTheObjectsOwnSlotTwo) {
  constexpr uint32_t kObject = 0x530000, kVtable = 0x540000, kSubmit = 0x550000;
  put_vtable(kVtable, {0, 0, kSubmit});
  put_object(kObject, kVtable);
  std::vector<uint16_t> halves;
  // The record lives on the guest stack only while the method runs, so its fields must be read
  // inside the fake.
  fake(kSubmit, "Submit").pops(4).returns(0x66).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 8; ++i) halves.push_back(ld16(k.args[0] + 2 * i));
    EXPECT_EQ(ld32(k.args[0] + DisplayRecord::kWord16), 0u);
    EXPECT_EQ(ld8(k.args[0] + DisplayRecord::kByte20), 1);
  });
  // The argument 9 is popped, but nothing of it shows in the submitted record.
  EXPECT_EQ(call_this(Display_RequestDefaultMode, kObject, 9u), 4);
  EXPECT_EQ(c.g_eax, 0x66u);
  EXPECT_EQ(halves, (std::vector<uint16_t>{640, 480, 32, 640, 480, 32, 24, 1}));
}

}  // namespace engine_callbacks_test
