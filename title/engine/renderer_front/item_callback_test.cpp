#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_renderer_front.h"

namespace item_callback_test {

constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kTable = 0x521000;
constexpr uint32_t kRunSlot = 0x1000;  // the item's slot 7
constexpr uint32_t kContext = 0x5EED;

class ItemCallbackTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem, kTable);
    st32(kTable + 4 * 7, kRunSlot);
    run_ = &fake(kRunSlot, "Run").returns(0).does([this](GuestContext& g, const FakeCall& k) {
      this_ = g.g_ecx;
      node_ = k.args[0];
      context_ = k.args[1];
    });
  }
  FakeGuestFunction* run_ = nullptr;
  uint32_t this_ = 0, node_ = 0, context_ = 0;
};

// The flags word decides: hidden items answer 1 without a call, any other bits pass the call on
// with the item in ECX and the callback's own arguments on the stack; its answer comes back.
TEST_F(ItemCallbackTest, HiddenItemsAnswerOneOthersRunThemselves) {
  struct Row {
    uint32_t flags;
    bool runs;
  };
  for (Row r : {Row{RenderItem::kHidden, false}, Row{RenderItem::kHidden | 0x10000, false},
                Row{0, true}, Row{0x10000, true}, Row{0x7FFF, true}}) {
    SCOPED_TRACE(r.flags);
    run_->clear();
    st32(kItem + RenderItem::kFlags, r.flags);
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_std(Renderer_ItemCallback, kItem + RenderItem::kNode, kContext), 0);  // cdecl
    ASSERT_EQ(run_->count(), r.runs ? 1u : 0u);
    if (r.runs) {
      EXPECT_EQ(this_, kItem);
      EXPECT_EQ(node_, kItem + RenderItem::kNode);
      EXPECT_EQ(context_, kContext);
      EXPECT_EQ(c.g_eax, 0u);  // the item's answer
    } else {
      EXPECT_EQ(c.g_eax & 0xFF, 1u);
    }
  }
}

}  // namespace item_callback_test
