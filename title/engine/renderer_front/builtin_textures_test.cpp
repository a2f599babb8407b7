/*
 * Runs the font, plain-texture and glyph-draw routines on emulated guest memory, with fakes
 * standing in for the engine and graphics calls they make. The fixture's creation fake hands out a
 * settable handle and answer, its lock fake points at a fixed texel area, and its swizzle fake
 * keeps a copy of the linear font image. Tests seed guest memory, call one routine with the
 * renderer as its object, then check memory, EAX, the recorded arguments and, in places, the call
 * order.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace builtin_textures_test {

constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kTexels = 0x580000;   // where the fake lock puts a texture's texels
constexpr uint32_t kTexture = 0x7E0000;  // the texture the fake creation hands out
constexpr uint32_t kPosition = 0x540000;
constexpr uint32_t kColour = 0x540100;

using Log = std::vector<std::string>;

class BuiltinTexturesTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Both lambdas' values are read at call time, so a test can change the handle or answer
    // between calls. The handle is stored through the seventh argument even when the answer
    // reports failure; a nonzero answer is the failure case.
    create_ = &fake(guest_addr::Renderer_CreateTexture, "CreateTexture")
                   .does([this](GuestContext& g, const FakeCall& k) {
                     st32(k.args[6], created_);
                     g.g_eax = create_answer_;
                   });
    // Five 4-byte arguments make the 20 bytes popped. The record gets the pitch first and the
    // texel address at offset 4, the only field the routines read.
    lock_ = &fake(guest_addr::Gfx_LockTextureRect, "Lock")
                 .pops(20)
                 .does([](GuestContext&, const FakeCall& k) {
                   st32(k.args[2], 256);
                   st32(k.args[2] + 4, kTexels);
                 });
    // The image must be copied during the call, because the routine frees its work buffer straight
    // afterwards. Nothing is written to the destination, so the tests see texels in linear order,
    // before swizzling.
    swizzle_ = &fake_unplaced(guest_unplaced::Gfx_SwizzleRect)
                    .pops(32)
                    .does([this](GuestContext&, const FakeCall& k) {
                      linear_.assign(guest_ptr(k.args[0]), guest_ptr(k.args[0]) + 0x10000);
                    });
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* lock_ = nullptr;
  FakeGuestFunction* swizzle_ = nullptr;
  uint32_t created_ = kTexture;
  uint32_t create_answer_ = 0;
  std::vector<uint8_t> linear_;
  // Two bytes a texel, low byte first, 128 texels a row: texel (9, 1) starts at byte 2 * (128 + 9)
  // = 274.
  uint16_t linear_texel(uint32_t x, uint32_t y) const {
    const size_t i = 2 * (y * 128 + x);
    return static_cast<uint16_t>(linear_[i] | linear_[i + 1] << 8);
  }
};

// --- the font -----------------------------------------------------------------------------------

TEST_F(BuiltinTexturesTest, FontTexelsComeFromTheBitmapBottomRowFirst) {
  const uint32_t bitmap = unplaced_datum(guest_unplaced_data::FontBitmap);
  st8(bitmap + 255 * 16 + 0, 0x80);  // bitmap row 255, first pixel: texel (0, 0)
  st8(bitmap + 0 * 16 + 15, 0x01);   // bitmap row 0, last pixel: texel (127, 255)
  // The top bit of a byte is its leftmost pixel, so 0x40 in byte 1 is pixel 8 + 1 = 9, and row 254
  // lands on output row 255 - 254 = 1.
  st8(bitmap + 254 * 16 + 1, 0x40);  // row 254, pixel 9: texel (9, 1)
  c.g_eax = 0;
  EXPECT_EQ(call_this(Renderer_CreateFontTexture, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(linear_.size(), 0x10000u);
  EXPECT_EQ(linear_texel(0, 0), 0xC210);
  EXPECT_EQ(linear_texel(127, 255), 0xC210);
  EXPECT_EQ(linear_texel(9, 1), 0xC210);
  int lit = 0;
  // Looks at the low byte of each texel, which is 0x10 in a lit one (0xC210), so the sum counts
  // lit texels and shows that no others were set.
  for (uint32_t i = 0; i < 0x10000; i += 2) lit += linear_[i] != 0;
  EXPECT_EQ(lit, 3);
  // 128 x 256 of format 2, pool 1; the lock's texels are the swizzle's destination.
  const FakeCall& made = create_->call(0);
  // The seventh argument is left out: it is the address of a temporary stack slot, not a fixed
  // value.
  EXPECT_EQ(std::vector<uint32_t>(made.args, made.args + 6),
            (std::vector<uint32_t>{128, 256, 1, 0, 2, 1}));
  const FakeCall& sw = swizzle_->call(0);
  EXPECT_EQ(std::vector<uint32_t>(sw.args + 1, sw.args + 8),
            (std::vector<uint32_t>{0, 0, kTexels, 128, 256, 0, 2}));
  EXPECT_EQ(alloc_->call(0).args[0], 0x10000u);
  EXPECT_EQ(free_->call(0).args[0], sw.args[0]);
  EXPECT_EQ(ld32(kRenderer + Renderer::kFontTexture), kTexture);
  EXPECT_EQ(call_log(), (Log{"CreateTexture", "Lock", "MemAlloc", "Gfx_SwizzleRect", "MemFree"}));
}

TEST_F(BuiltinTexturesTest, GlyphCellsRunTenToARowFromCode32To182) {
  stf32(unplaced_datum(guest_unplaced_data::GlyphCellU), 0.1f);
  stf32(unplaced_datum(guest_unplaced_data::GlyphCellV), 0.0625f);
  // Dirties both tables, 256 floats of 4 bytes each, so the zeros expected below for unprinted
  // codes prove that the routine clears them.
  guest_fill(kRenderer + Renderer::kGlyphU, 0x77, 2048);
  call_this(Renderer_CreateFontTexture, kRenderer);
  auto gu = [](uint32_t code) { return ldf32(kRenderer + Renderer::kGlyphU + 4 * code); };
  auto gv = [](uint32_t code) { return ldf32(kRenderer + Renderer::kGlyphV + 4 * code); };
  // Repeated addition of 0.1f can round differently from a multiplication, so the expected value
  // is accumulated the same way to allow exact comparison.
  float u = 0;
  for (uint32_t code = 32; code < 42; ++code) {  // running sums, as the cells are stepped
    EXPECT_EQ(gu(code), u) << code;
    EXPECT_EQ(gv(code), 0.0f) << code;
    u = u + 0.1f;
  }
  EXPECT_EQ(gu(42), 0.0f);
  EXPECT_EQ(gv(42), 0.0625f);
  // 182 - 32 = 150 cells precede it, which is 15 full rows. 0.0625 is a power of two, so the
  // product is exact.
  EXPECT_EQ(gv(182), 0.0625f * 15);  // the 151st code: row 15, column 0
  EXPECT_EQ(gu(182), 0.0f);
  for (uint32_t code : {0u, 31u, 183u, 255u}) {
    EXPECT_EQ(gu(code), 0.0f) << code;
    EXPECT_EQ(gv(code), 0.0f) << code;
  }
}

TEST_F(BuiltinTexturesTest, AFontTextureThatIsNotCreatedChangesNothing) {
  create_answer_ = 0x8007000E;
  // The fake still writes a handle to the temporary slot on failure; the old field value must
  // survive because the routine stores only after success.
  st32(kRenderer + Renderer::kFontTexture, 0x1234);
  c.g_eax = 5;
  call_this(Renderer_CreateFontTexture, kRenderer);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kFontTexture), 0x1234u);
  EXPECT_EQ(call_log(), Log{"CreateTexture"});
}

// --- white and black ----------------------------------------------------------------------------

TEST_F(BuiltinTexturesTest, PlainTexturesAreMadeOnceAndFilled) {
  struct Case {
    GuestFn fn;
    uint32_t field;
    uint32_t colour;
  };
  for (const Case& k : {Case{Renderer_CreateWhiteTexture, Renderer::kWhiteTexture, 0xFFFFFFFF},
                        Case{Renderer_CreateBlackTexture, Renderer::kBlackTexture, 0xFF000000}}) {
    // Resets the record so that call(0) means this case's own creation and lock.
    clear_calls();
    guest_fill(kTexels, 0x11, 1100);
    EXPECT_EQ(call_this(k.fn, kRenderer), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kRenderer + k.field), kTexture);
    const FakeCall& made = create_->call(0);
    EXPECT_EQ(std::vector<uint32_t>(made.args, made.args + 7),
              (std::vector<uint32_t>{16, 16, 1, 0, 6, 0, kRenderer + k.field}));
    EXPECT_EQ(lock_->call(0).args[4], 0x20u);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(ld32(kTexels + 4 * i), k.colour) << i;
    // 256 texels of 4 bytes end at offset 1024; the next word must keep the 0x11 pattern, or the
    // fill ran too far.
    EXPECT_EQ(ld32(kTexels + 1024), 0x11111111u);
    // A second call answers at once.
    clear_calls();
    // The field now holds a nonzero handle, which is what makes the routine return 1 without
    // creating or locking.
    call_this(k.fn, kRenderer);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(BuiltinTexturesTest, APlainTextureThatFailsAnswersZeroAndANullOneIsNotFilled) {
  create_answer_ = 0x8007000E;
  created_ = 0;
  call_this(Renderer_CreateWhiteTexture, kRenderer);
  EXPECT_EQ(c.g_eax, 0u);
  // Creation now succeeds but yields a null handle: the routine still answers 1 and skips the lock
  // and fill. The zero lock count covers both calls.
  create_answer_ = 0;
  call_this(Renderer_CreateBlackTexture, kRenderer);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(lock_->count(), 0u);
}

// --- the glyph draw -----------------------------------------------------------------------------

TEST_F(BuiltinTexturesTest, GlyphIsAFanAtThePenWithItsCellAndColour) {
  // These sizes and coordinates are exact in binary, so the corner sums can be compared for
  // equality: 100 + 12 = 112, 0.5 + 0.09375 = 0.59375.
  stf32(unplaced_datum(guest_unplaced_data::GlyphPitch), 12.0f);
  stf32(unplaced_datum(guest_unplaced_data::GlyphExtentU), 0.09375f);
  stf32(unplaced_datum(guest_unplaced_data::GlyphExtentV), 0.046875f);
  stf32(kRenderer + Renderer::kGlyphU + 4 * 'A', 0.5f);
  stf32(kRenderer + Renderer::kGlyphV + 4 * 'A', 0.25f);
  put_floats(kPosition, {100, 50, 0.5f, 1});
  // The bytes lie in memory as red, green, blue, alpha; the vertex wants alpha in the top byte,
  // then red, green, blue, hence 0x40102030 below.
  put_words(kColour, {0x40302010});  // red 0x10, green 0x20, blue 0x30, alpha 0x40
  FakeGuestFunction& zmode = fake(guest_addr::Gfx_SetZEnable, "Gfx_SetZEnable").pops(4);
  FakeGuestFunction& program =
      fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
  std::vector<float> quad;
  std::vector<uint32_t> colours;
  FakeGuestFunction& draw = fake(guest_addr::Gfx_DrawVerticesUP, "Draw")
                                .pops(16)
                                .does([&](GuestContext&, const FakeCall& k) {
                                  for (uint32_t i = 0; i < 4; ++i) {
                                    for (uint32_t f : {0u, 4u, 8u, 12u, 20u, 24u})
                                      quad.push_back(ldf32(k.args[2] + 28 * i + f));
                                    colours.push_back(ld32(k.args[2] + 28 * i + 16));
                                  }
                                });
  // The extra 0x100 must be masked off, leaving the cell of 'A'. The result, 12, is the bytes
  // popped for three arguments.
  EXPECT_EQ(call_this(Renderer_DrawGlyph, kRenderer, 0x100u | 'A', kPosition, kColour), 12);
  const std::vector<float> want = {
      100, 50, 0.5f, 1, 0.5f,     0.25f,     112, 50, 0.5f, 1, 0.59375f, 0.25f,
      112, 62, 0.5f, 1, 0.59375f, 0.296875f, 100, 62, 0.5f, 1, 0.5f,     0.296875f};
  EXPECT_EQ(quad, want);
  EXPECT_EQ(colours, (std::vector<uint32_t>(4, 0x40102030)));
  EXPECT_EQ(zmode.call(0).args[0], 2u);
  EXPECT_EQ(program.call(0).args[0], 12u);
  EXPECT_EQ(std::vector<uint32_t>(draw.call(0).args, draw.call(0).args + 4),
            (std::vector<uint32_t>{7, 4, unplaced_datum(guest_unplaced_data::GlyphQuad), 28}));
  // The depth mode is already 2 now: not sent again.
  call_this(Renderer_DrawGlyph, kRenderer, 'A', kPosition, kColour);
  EXPECT_EQ(zmode.count(), 1u);
}

}  // namespace builtin_textures_test
