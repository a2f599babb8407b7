/*
 * Runs TextureSource_Bind against a small set of guest objects and checks what it sends to the
 * graphics library. The fixture links source, entry, record and header, and replaces the four
 * functions the bind calls with fakes that record their arguments. Tests then vary one link or
 * flag at a time and look at the calls, the state shadow and the library's words. The pushed
 * methods are kept in a list of their own, because their arguments travel in registers.
 */
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/default_blend.h"
#include "title/engine/renderer/package_texture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace texture_source_bind_test {

constexpr uint32_t kSrc = 0x500000;
constexpr uint32_t kEntry = 0x501000;
constexpr uint32_t kRec = 0x502000;
constexpr uint32_t kRenderer = 0x503000;
constexpr uint32_t kGuard = 0x504000;
constexpr uint32_t kConsole = 0x505000;
constexpr uint32_t kHeader = 0x506000;
constexpr uint32_t kDefault = 0x507000;

// State 6 at four bytes a state: 24 bytes into the stage states.
uint32_t shadow6() {
  return guest_data::RenderStateShadow + RenderStateShadow::kStageStates + 24;
}

class TextureSourceBindTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st32(guest_data::CurrentConsole, kConsole);
    st32(kSrc + TextureSource::kEntry, kEntry);
    st32(kEntry + TextureEntry::kRecord, kRec);
    // A value whose bits are easily told from an integer, showing that the word is copied
    // unchanged.
    stf32(kRec + TextureRecord::kStage0State6, 0.5f);
    st32(kSrc + TextureSource::kCurrent, kHeader);
    st32(kHeader + GpuTextureHeader::kData, 0x00123000);
    // Byte 13 of the header holds the format; 6 is not the palettized one, so by default the
    // palette is only cleared.
    st8(kHeader + 13, 6);
    push_ = &fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([this](GuestContext& g, const FakeCall&) {
      pushed_.emplace_back(g.g_ecx, g.g_edx);
    });
    // Both setters take two stack arguments and pop them, hence 8 bytes.
    palette_ = &fake(guest_addr::Gfx_SetPalette, "Gfx_SetPalette").pops(8);
    texture_ = &fake(guest_addr::Gfx_SetTexture, "Gfx_SetTexture").pops(8);
    default_ = &fake(guest_addr::Renderer_DefaultTextureA, "Renderer_DefaultTextureA")
                    .does([](GuestContext& g, const FakeCall&) {
                      // The fake changes the mask shadow as a side effect, so a test can see
                      // whether the bind puts its own mask back.
                      st32(guest_data::RenderStateShadowColourMask, 0x00010101);
                      g.g_eax = kDefault;
                    });
  }
  FakeGuestFunction *push_, *palette_, *texture_, *default_;
  std::vector<std::pair<uint32_t, uint32_t>> pushed_;
};

TEST_F(TextureSourceBindTest, BindsTheCurrentHeaderOnce) {
  EXPECT_EQ(call_this(TextureSource_Bind, kSrc), 0);
  // The mask shadow starts out different from 0x00010101, so the first bind has to push it.
  ASSERT_EQ(pushed_.size(), 1u);
  EXPECT_EQ(pushed_[0].first, 0x00040358u);
  EXPECT_EQ(pushed_[0].second, 0x00010101u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 67), 0x00010101u);
  EXPECT_EQ(ld32(shadow6()), bits(0.5f));
  EXPECT_EQ(ld32(guest_data::Gfx_TextureStageStates + 24), bits(0.5f));
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags) & 1u, 1u);
  ASSERT_EQ(palette_->calls().size(), 1u);
  EXPECT_EQ(palette_->calls()[0].args[1], 0u);
  ASSERT_EQ(texture_->calls().size(), 1u);
  EXPECT_EQ(texture_->calls()[0].args[0], 0u);
  EXPECT_EQ(texture_->calls()[0].args[1], kHeader);
  EXPECT_EQ(ld32(guest_data::RenderStateShadow), kHeader);
  // Again: only the palette setter runs.
  st32(guest_data::Gfx_DirtyFlags, 0);
  // Every shadow now matches, so the dirty flags cleared above must stay 0; the palette has no
  // shadow and is set again.
  call_this(TextureSource_Bind, kSrc);
  EXPECT_EQ(pushed_.size(), 1u);
  EXPECT_EQ(texture_->calls().size(), 1u);
  EXPECT_EQ(palette_->calls().size(), 2u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
}

// Alpha needs the entry bit, the console bit and no objection from the guard; each later row
// breaks one of these.
TEST_F(TextureSourceBindTest, AlphaRule) {
  struct Case {
    bool entry_bit, console_bit, guard, guard_byte, guard_word;
    uint32_t mask;
  };
  const Case cases[] = {
      {true, true, false, false, false, 0x01010101},
      {true, true, true, false, false, 0x01010101},  // a guard object that forbids nothing
      {true, true, true, true, false, 0x00010101},
      {true, true, true, false, true, 0x00010101},
      {false, true, false, false, false, 0x00010101},
      {true, false, false, false, false, 0x00010101},
  };
  for (const Case& k : cases) {
    // 0 matches neither expected mask, so every row goes through the write.
    st32(guest_data::RenderStateShadowColourMask, 0);
    // A bit already present shows that the mark is added with OR, and that it is left out when
    // alpha is refused.
    st32(kConsole + 620, 0x10);
    st32(kEntry + TextureEntry::kFlags, k.entry_bit ? 0x8000 : 0);
    st32(kConsole + 112, k.console_bit ? 0x100000 : 0);
    st32(kRenderer + 2416, k.guard ? kGuard : 0);
    st8(kGuard + 365, k.guard_byte ? 1 : 0);
    // 0xDFFF sets all bits but 0x2000, proving that only that one bit of the word forbids alpha.
    st16(kGuard + 424, k.guard_word ? 0x2000 : 0xDFFF);
    call_this(TextureSource_Bind, kSrc);
    EXPECT_EQ(ld32(guest_data::RenderStateShadowColourMask), k.mask);
    EXPECT_EQ(ld32(kConsole + 620), k.mask == 0x01010101 ? 0x11u : 0x10u);
  }
}

TEST_F(TextureSourceBindTest, NoHeaderBindsTheDefaultTexture) {
  st32(kSrc + TextureSource::kCurrent, 0);
  // With both alpha bits set the bind first chooses 0x01010101; the 0x00010101 found at the end is
  // the one the default-texture call left.
  st32(kEntry + TextureEntry::kFlags, 0x8000);
  st32(kConsole + 112, 0x100000);
  call_this(TextureSource_Bind, kSrc);
  EXPECT_EQ(texture_->calls().at(0).args[1], kDefault);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowColourMask), 0x00010101u);
  EXPECT_EQ(palette_->calls().size(), 1u);
}

TEST_F(TextureSourceBindTest, PalettizedHeaderSetsItsPalette) {
  st8(kHeader + 13, 11);
  st32(kRec + TextureRecord::kPaletteEnd, 0x2000);
  call_this(TextureSource_Bind, kSrc);
  // The clearing call comes first and the real palette second, so the address is looked for in the
  // second call.
  ASSERT_EQ(palette_->calls().size(), 2u);
  EXPECT_EQ(palette_->calls()[1].args[0], 0u);
  EXPECT_EQ(palette_->calls()[1].args[1], 0x80123000u + 0x2000 - 1088);
}

// The mask is decided before the record is looked at, so one push is still expected.
TEST_F(TextureSourceBindTest, WithoutRecordOnlyTheMask) {
  st32(kEntry + TextureEntry::kRecord, 0);
  call_this(TextureSource_Bind, kSrc);
  EXPECT_EQ(pushed_.size(), 1u);
  EXPECT_TRUE(palette_->calls().empty());
  EXPECT_TRUE(texture_->calls().empty());
}

}  // namespace texture_source_bind_test
