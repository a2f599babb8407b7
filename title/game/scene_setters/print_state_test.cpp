/*
 * Checks how blocks of text are printed one below the other through the renderer's print state.
 * The fixture lays out a renderer with a fake vtable; its layout fake writes a chosen block
 * height, which the code under test scales and adds to the print rectangle's top. Tests call the
 * print routines and read that top back, along with the arguments the fakes logged.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace print_state_test {

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kVtable = 0x501000;
// The numbers are vtable slots: PrintBlock uses 60 and 77, PrintBlockAlt 59 and 75.
constexpr uint32_t kLayout59 = 0x5F0000, kLayout60 = 0x5F0010, kDraw75 = 0x5F0020, kDraw77 = 0x5F0030;
constexpr uint32_t kText = 0x520000;

class PrintStateTest : public GuestTest {
 protected:
  // The height the layout fake reports, which a test may change between prints.
  int16_t block_height_ = 24;
  FakeGuestFunction *layout_ = nullptr, *draw_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    // 80 words reach past slot 77, the highest one used.
    guest_fill32(kVtable, 0, 80);
    st32(kVtable + 4 * 59, kLayout59);
    st32(kVtable + 4 * 60, kLayout60);
    st32(kVtable + 4 * 75, kDraw75);
    st32(kVtable + 4 * 77, kDraw77);
    put_object(kRenderer, kVtable);
    layout_ = &fake(kLayout60, "Layout").pops(24).does([this](GuestContext&, const FakeCall& k) {
      // The third argument is the print layout, and its 16-bit word at +10 is the total height
      // read back after drawing.
      st16(k.args[2] + 10, static_cast<uint16_t>(block_height_));
    });
    draw_ = &fake(kDraw77, "DrawInRect").pops(20);
    // Scale 1 and mode 4; the rectangle lies between them at +988 to +1003.
    stf32(kRenderer + 984, 1.0f);
    put_words(kRenderer + 1004, {4});
  }
  // The top is stored sign-extended to 32 bits, so it is read as signed.
  int32_t y() { return lds32(kRenderer + 988 + 4); }
  void print(uint32_t text) { EXPECT_EQ(call_this(TextRenderer_PrintBlock, kRenderer, text), 4); }
};

TEST_F(PrintStateTest, BeginPrintBindsTheFontAndTakesTheDisplay) {
  const uint32_t kDisplay = 0x530000;
  st32(guest_data::RendererObject, kDisplay);
  st16(kDisplay + 10, 640);
  st16(kDisplay + 12, 480);
  st32(guest_data::TextIconPackage, 0x540000);
  auto& resolve = fake(guest_addr::Object_ResolvePackageEntry180, "Resolve").pops(8);
  // Non-zero values show that the old rectangle is replaced in full.
  put_words(kRenderer + 988, {5, 6, 7, 8});
  EXPECT_EQ(call_this(TextRenderer_BeginPrint, kRenderer, 0x01000028u, 0x01000001u, 0x80006000u,
                      2.0f, 0u),
            20);
  ASSERT_EQ(resolve.count(), 1u);
  EXPECT_EQ(resolve.call(0).ecx, kRenderer);
  EXPECT_EQ(resolve.call(0).args[0], 0x540000u);
  EXPECT_EQ(resolve.call(0).args[1], 0x07000001u);  // whatever entry the caller named
  EXPECT_EQ(ld32(kRenderer + 132), 0x80006000u);
  EXPECT_EQ(ldf32(kRenderer + 984), 2.0f);
  EXPECT_EQ(ld32(kRenderer + 1004), 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ld32(kRenderer + 988 + 4 * i), (std::vector<uint32_t>{0, 0, 640, 480})[i]);
  }
}

// Three blocks of 24 at scale 1 move the top to 72. The layout call takes mode before scale, the
// draw call scale before mode.
TEST_F(PrintStateTest, BlocksStackDownwards) {
  for (int i = 0; i < 3; ++i) print(kText);
  EXPECT_EQ(y(), 72);
  ASSERT_EQ(layout_->count(), 3u);
  EXPECT_EQ(layout_->call(0).args[0], kText);
  EXPECT_EQ(layout_->call(0).args[1], kRenderer + 988);
  EXPECT_EQ(layout_->call(0).args[2], kRenderer + 652);
  EXPECT_EQ(layout_->call(0).args[3], 4u);
  EXPECT_EQ(layout_->call(0).arg_f32(4), 1.0f);
  EXPECT_EQ(layout_->call(0).args[5], 0u);
  EXPECT_EQ(draw_->call(0).args[1], kRenderer + 988);
  EXPECT_EQ(draw_->call(0).args[3], 4u);
  EXPECT_EQ(draw_->call(0).args[4], 0u);
}

// Null text skips the layout, so the height of 24 from the block before is still stored and the
// top moves from 24 to 48.
TEST_F(PrintStateTest, NullTextDrawsAndAdvancesByThePreviousBlock) {
  print(kText);
  clear_calls();
  print(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DrawInRect"}));
  EXPECT_EQ(draw_->call(0).args[0], 0u);  // the calls before were forgotten
  EXPECT_EQ(y(), 48);
}

TEST_F(PrintStateTest, AdvanceTruncatesAndWrapsAt16Bits) {
  block_height_ = 29;
  stf32(kRenderer + 984, 0.1f);  // 2.9 -> 2
  print(kText);
  EXPECT_EQ(y(), 2);
  // Conversion truncates towards zero, so the top returns from 2 to 0; rounding down would give -3
  // and leave it at -1.
  block_height_ = -29;  // -2.9 -> -2
  print(kText);
  EXPECT_EQ(y(), 0);
  // 32767 + 1 is 0x8000 in 16 bits, which sign-extends to -32768.
  st32(kRenderer + 988 + 4, 32767);
  stf32(kRenderer + 984, 1.0f);
  block_height_ = 1;
  print(kText);
  EXPECT_EQ(y(), -32768);
}

TEST_F(PrintStateTest, AltUsesTheSecondPair) {
  auto& layout59 = fake(kLayout59, "Layout59").pops(24).does([](GuestContext&, const FakeCall& k) {
    st16(k.args[2] + 10, 10);
  });
  auto& draw75 = fake(kDraw75, "Draw75").pops(20);
  EXPECT_EQ(call_this(TextRenderer_PrintBlockAlt, kRenderer, kText), 4);
  EXPECT_EQ(layout59.count(), 1u);
  EXPECT_EQ(draw75.count(), 1u);
  // The first pair's layout must stay unused.
  EXPECT_EQ(layout_->count(), 0u);
  EXPECT_EQ(y(), 10);
}

// An unresolved ID neither draws nor moves the top, unlike a null text given to PrintBlock
// directly.
TEST_F(PrintStateTest, TextByIdPrintsOnlyResolvedTexts) {
  auto& resolve = fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(0);
  EXPECT_EQ(call_this(TextRenderer_PrintTextById, kRenderer, 0x0D000005u), 4);
  EXPECT_EQ(resolve.call(0).ecx, guest_data::TextIdContainer);
  EXPECT_EQ(resolve.call(0).args[0], 0x0D000005u);
  EXPECT_EQ(draw_->count(), 0u);
  EXPECT_EQ(y(), 0);
  resolve.returns(kText);
  EXPECT_EQ(call_this(TextRenderer_PrintTextById, kRenderer, 0x0D000005u), 4);
  EXPECT_EQ(draw_->call(0).args[0], kText);
  EXPECT_EQ(y(), 24);
}

}  // namespace print_state_test
