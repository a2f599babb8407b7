#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_screen_classes.h"

namespace progress_panel_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kProgress = 0x520000;

class ProgressPanelTest : public GuestTest {};

TEST_F(ProgressPanelTest, ByteGettersSetOnlyAl) {
  for (uint32_t i = 0; i < 40; ++i) st8(kProgress + i, 0x80 + i);
  struct Case {
    GuestFn fn;
    uint32_t offset;
  } cases[] = {{GameProgress_GetByte19, 19}, {GameProgress_GetByte23, 23}, {GameProgress_GetByte27, 27},
               {GameProgress_GetByte31, 31}, {GameProgress_GetByte35, 35}};
  for (const Case& k : cases) {
    c.g_eax = 0x12345678u;
    EXPECT_EQ(call_this(k.fn, kProgress), 0);
    EXPECT_EQ(c.g_eax, 0x12345600u | (0x80 + k.offset));
  }
}

TEST_F(ProgressPanelTest, ActivationSetsTheGridAndModelElements) {
  auto& start = fake(guest_addr::ClearField112, "Start").returns(1);
  struct Case {
    uint32_t id;
    uint16_t flags;
    uint32_t asset, key, sub;
  } cases[] = {{0x61000054u, 0, 0x01000028u, 0x08000001u, 0xFFFFFFFFu},
               {0x61000016u, 0x2, 0x11, 0x22, 0xFFFFFFFFu},
               {0x61000016u, 0x1, 0x11, 0x22, 0x33},
               {0x61000015u, 0x2, 0x11, 0x22, 0x33}};
  st32(kItem + 768, kRec);
  for (const Case& k : cases) {
    st32(kRec + 28, k.id);
    st16(kRec + 2, k.flags);
    put_words(kItem + 632, {0x11, 0, 0x22, 0, 0, 0x33});
    EXPECT_EQ(call_this(ProgressPanelItem_Activate, kItem), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kItem + 632), k.asset) << std::hex << k.id;
    EXPECT_EQ(ld32(kItem + 640), k.key);
    EXPECT_EQ(ld32(kItem + 652), k.sub) << std::hex << k.id << " " << k.flags;
  }
  EXPECT_EQ(start.calls().back().ecx, kItem);
}

}  // namespace progress_panel_test
