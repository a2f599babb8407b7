/*
 * Constructs the overlay console with a faked base constructor and a faked rectangle call, then
 * checks the fields and global pointers that result. The fakes write into the object as well as
 * recording calls, because the constructor reads back the rectangle and the flags they leave
 * there.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"

namespace overlay_console_test {

constexpr uint32_t kConsole = 0x560000;
constexpr uint32_t kRenderer = 0x561000;

class OverlayConsoleTest : public GuestTest {};

TEST_F(OverlayConsoleTest, ConstructSetsTheFullScreenRectangle) {
  fake(guest_addr::Object2f0400_ctor, "BaseConstruct").does([](GuestContext& g, const FakeCall&) {
    // The vtable and flag word planted here show that the first is replaced and the second
    // extended.
    st32(g.g_ecx, 0x1111);
    st32(g.g_ecx + 112, 0x10);
  });
  auto& rect = fake(guest_addr::Console_SetRect, "SetRect").pops(4).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(ld32(g.g_ecx), guest_data::OverlayConsole_vtable);
    // The rectangle goes to offset 24, which puts width at 32 and height at 36, where the scaled
    // sizes are computed from.
    for (uint32_t i = 0; i < 4; ++i) st32(g.g_ecx + 24 + 4 * i, ld32(k.args[0] + 4 * i));
  });
  st32(guest_data::RendererObject, kRenderer);
  st32(kRenderer + 8, 0x02800000);  // width 640 in the upper half
  // The upper half is filled with ones, so a 32-bit read of the height would not give 480.
  st32(kRenderer + 12, 0xFFFF01E0);  // height 480, then other data
  put_floats(guest_data::FloatHalf, {0.5f});
  EXPECT_EQ(call_this(OverlayConsole_Construct, kConsole), 0);
  EXPECT_EQ(c.g_eax, kConsole);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseConstruct", "SetRect"}));
  EXPECT_EQ(rect.call(0).ecx, kConsole);
  EXPECT_EQ(ld32(guest_data::OverlayObjectPtr), kConsole);
  EXPECT_EQ(ld32(guest_data::OverlayObjectPtrB), kConsole);
  EXPECT_EQ(ld32(kConsole + 32), 640u);
  EXPECT_EQ(ld32(kConsole + 36), 480u);
  EXPECT_EQ(floats_at(kConsole + 104, 2), (std::vector<float>{320.0f, 240.0f}));
  EXPECT_EQ(ld32(kConsole + 120), 0x00FFFFFFu);
  EXPECT_EQ(ld32(kConsole + 112), 0x14u);
}

}  // namespace overlay_console_test
