/*
 * Runs the trail emitter's guest functions on hand-laid guest memory and checks the strips,
 * vertices and graphics states they produce. The fixture lays out an emitter, its definition,
 * three columns of records and a texture record, and puts recording fakes in place of the renderer
 * and graphics library calls. A test changes a few words of that layout, calls one guest function
 * and then reads the calls, the vertex buffer, the renderer's state shadow or the library's state
 * block. State writes depend on what the shadow already holds, so the values a test puts there
 * first decide which calls it may expect.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/effects/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace trail_emitter_test {

constexpr uint32_t kEmitter = 0x500000;
constexpr uint32_t kPackage = 0x501000;
constexpr uint32_t kRoot = 0x501100;
constexpr uint32_t kEntry = 0x501200;
constexpr uint32_t kDef = 0x502000;
constexpr uint32_t kColumnTable = 0x503000;
// Eight records of 32 bytes take 0x100 of the 0x400 bytes between columns, so three columns end
// well before kOut.
constexpr uint32_t kColumns = 0x504000;  // column c's records at kColumns + 0x400 c
constexpr uint32_t kOut = 0x505000;
constexpr uint32_t kRenderer = 0x506000;
constexpr uint32_t kRendererVtable = 0x506100;
constexpr uint32_t kTexRecord = 0x507000;
constexpr uint32_t kTexChunks = 0x507800;
constexpr uint32_t kTexObjectVtable = 0x507900;
constexpr uint32_t kRendererSlot6 = 0x120300;
constexpr uint32_t kRendererSlot8 = 0x120310;
constexpr uint32_t kBindTexture = 0x120320;

// The vertex-program set's selected index and selection entry 7.
const uint32_t kSelected = guest_data::VertexProgramSet + VertexProgramSetSelection::kSelectedIndex;
// Handles are words and flags are bytes, so entry 7 lies at +28 in the one table and at +7 in the
// other.
const uint32_t kHandle7 = guest_data::VertexProgramSet + VertexProgramSetSelection::kHandles + 28;
const uint32_t kFlag7 = guest_data::VertexProgramSet + VertexProgramSetSelection::kFlags + 7;

uint32_t column(uint32_t c) { return kColumns + 0x400 * c; }
uint32_t record(uint32_t c, uint32_t k) { return column(c) + TrailRecord::kSize * k; }
// Each strip is built from the start of the same buffer, so after a draw only the last strip can
// be read here.
uint32_t buffer_vertex(uint32_t v) { return guest_data::TrailVertexBuffer + TrailVertex::kSize * v; }

// Fixture with a complete drawable trail: two columns, row-by-row strips, no blend or fade flags,
// and a texture that resolves. Tests set the trail length themselves, mostly through draw_strips.
class TrailEmitterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // With an identity view the product equals the projection in either order. The off-diagonal 1,
    // 2, 3 in the last row would show up a transposed upload.
    put_floats(guest_data::ViewMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    put_floats(guest_data::ProjectionMatrix, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
    st32(kEmitter + TrailEmitter::kPackage, kPackage);
    // The definition is reached through two links: the package's word at +36 must be non-zero, and
    // the entry returned by Get164 holds the definition at +12. AMissingDefinitionDrawsNothing
    // breaks each link in turn.
    st32(kPackage + 36, kRoot);
    st32(kEntry + 12, kDef);
    get_ = &fake(guest_addr::PackageRef_Get164, "Get164").returns(kEntry);
    st32(kEmitter + TrailEmitter::kColumns, kColumnTable);
    // All three columns are present although the definition counts two, so a test can raise or
    // lower the count without touching the table.
    put_words(kColumnTable, {column(0), column(1), column(2)});
    // One sub-step selects the row-by-row path; the spline test raises this to 3.
    st32(kEmitter + TrailEmitter::kSegments, 1);
    st32(kDef + TrailDef::kColumnCount, 2);
    // Records: x = row, y = column, z = 0, w = 1; along = row, across = column; colour bytes.
    for (uint32_t c = 0; c < 3; ++c) {
      for (uint32_t k = 0; k < 8; ++k) {
        put_floats(record(c, k), {static_cast<float>(k), static_cast<float>(c), 0, 1, static_cast<float>(k),
                                  static_cast<float>(c)});
        // The word is little-endian, so red is 0x11 + k, green 0x22, blue 0x33 and alpha 0x44.
        // Only red changes with the row, which lets a colour tell which record it came from.
        put_words(record(c, k) + 28, {0x44332211u + k});
      }
    }
    // Only slots 6 and 8 get a target, the two that BeginDraw calls before it uploads the
    // transform.
    put_vtable(kRendererVtable, {0, 0, 0, 0, 0, 0, kRendererSlot6, 0, kRendererSlot8});
    put_object(kRenderer, kRendererVtable);
    st32(guest_data::RendererObject, kRenderer);
    fake(kRendererSlot6, "Renderer6");
    fake(kRendererSlot8, "Renderer8");
    // Texture record index 65: chunk 1, record 1.
    st32(kDef + TrailDef::kTexture, 65);
    st32(kRoot + TrailTextures::kRootRecord, kTexRecord);
    st32(kTexRecord + TrailTextures::kChunks, kTexChunks);
    // Chunk 0 stays null, so an index split wrongly would not reach the record. For 65, 65 >> 6 =
    // 1 picks 0x508000 and 65 & 63 = 1 adds one record of 80 bytes.
    put_words(kTexChunks, {0, 0x508000});
    put_vtable(kTexObjectVtable, {0, 0, 0, kBindTexture});
    // The object is embedded in the record at +12, not pointed to, so its table pointer is written
    // straight into the record and the bind call receives that address.
    put_object(0x508000 + 80 + 12, kTexObjectVtable);
    bind_ = &fake(kBindTexture, "BindTexture");
    push_ = &fake(guest_addr::Gfx_PushMethod, "PushMethod");
    zenable_ = &fake(guest_addr::Gfx_SetZEnable, "SetZEnable").pops(4);
    cull_ = &fake(guest_addr::Gfx_SetCullMode, "SetCullMode").pops(4);
    // The fake copies the sixteen floats while the call is running, because edx is only a pointer
    // and its target may be reused afterwards.
    constants_ = &fake(guest_addr::Gfx_SetVertexShaderConstants, "SetConstants").pops(4).does([this](GuestContext&, const FakeCall& k) {
      constants_data_ = floats_at(k.edx, 16);
    });
    load_ = &fake(guest_addr::Gfx_LoadVertexShader, "LoadProgram").pops(8);
    select_ = &fake(guest_addr::Gfx_SetVertexShader, "SetVertexShader").pops(4);
    texture_ = &fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
    // The second stack argument is the vertex count; drawn_ gathers one count per strip, in
    // drawing order.
    draw_ = &fake(guest_addr::Gfx_DrawVerticesUP, "Draw").pops(16).does([this](GuestContext&, const FakeCall& k) {
      drawn_.push_back(k.args[1]);
    });
  }
  // The methods pushed, as (method, value) pairs.
  std::vector<std::pair<uint32_t, uint32_t>> pushed() const {
    // ecx still carries the one-method flag 1 << 18, so method 0x304 appears as 0x40304.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const FakeCall& k : push_->calls()) out.push_back({k.ecx, k.edx});
    return out;
  }
  uint32_t shadow(uint32_t off) const { return ld32(guest_data::RenderStateShadow + off); }
  // The result of call_this follows the stack arguments, four bytes each: 0 here, 4 for one
  // argument, 20 for the five of SplineVertex.
  void draw_strips(float length) {
    stf32(kEmitter + TrailEmitter::kLength, length);
    EXPECT_EQ(call_this(Emitter_DrawStrips, kEmitter), 0);
  }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* push_ = nullptr;
  FakeGuestFunction* zenable_ = nullptr;
  FakeGuestFunction* cull_ = nullptr;
  FakeGuestFunction* constants_ = nullptr;
  FakeGuestFunction* load_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* texture_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
  std::vector<float> constants_data_;
  std::vector<uint32_t> drawn_;
};

// ---------------------------------------------------------------------------------------------
// The class
// ---------------------------------------------------------------------------------------------

TEST_F(TrailEmitterTest, ConstructorDestructorAndClass) {
  auto& base_ctor = fake(guest_addr::PointGrid_ctor, "EmitterBase_ctor");
  // A non-zero start value is needed to see that the constructor clears the word.
  st32(kEmitter + TrailEmitter::kWord204, 7);
  EXPECT_EQ(call_this(Emitter_ctor, kEmitter), 0);
  EXPECT_EQ(c.g_eax, kEmitter);
  EXPECT_EQ(base_ctor.call(0).ecx, kEmitter);
  EXPECT_EQ(ld32(kEmitter), guest_data::Emitter_vtable);
  EXPECT_EQ(ld32(kEmitter + TrailEmitter::kWord204), 0u);
  EXPECT_EQ(call_this(Emitter_GetClass, kEmitter), 0);
  EXPECT_EQ(c.g_eax, guest_data::Emitter_ClassDescriptor);
  // Flag 0 destroys only and flag 1 also frees, so the flag doubles as the expected number of
  // MemFree calls.
  for (uint32_t flags : {0u, 1u}) {
    auto& base_dtor = fake(guest_addr::PointGrid_dtor, "EmitterBase_dtor").does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(ld32(k.ecx), guest_data::Emitter_vtable) << "the class's table stored first";
    });
    auto& mem_free = fake(guest_addr::MemFree, "MemFree");
    // Wiping the table pointer proves that the destructor stores it again before it calls the
    // base, whose fake checks it.
    st32(kEmitter, 0);
    EXPECT_EQ(call_this(Emitter_DeletingDtor, kEmitter, flags), 4);
    EXPECT_EQ(c.g_eax, kEmitter);
    EXPECT_EQ(base_dtor.count(), 1u);
    EXPECT_EQ(mem_free.count(), flags);
  }
}

// ---------------------------------------------------------------------------------------------
// Strips
// ---------------------------------------------------------------------------------------------

TEST_F(TrailEmitterTest, DrawNeedsALengthOfThreeAndStripsFourRows) {
  struct Case {
    float length;
    size_t draws;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 4.9 is above three yet gives too few rows, while 5.0 gives exactly four. NaN compares false
  // with everything, so a check that only leaves on "length below three" would let it through.
  const Case cases[] = {{2.9f, 0}, {nan, 0}, {4.9f, 0}, {5.0f, 1}};
  for (const Case& k : cases) {
    drawn_.clear();
    stf32(kEmitter + TrailEmitter::kLength, k.length);
    EXPECT_EQ(call_this(Emitter_Draw, kEmitter, 0u), 4);
    EXPECT_EQ(drawn_.size(), k.draws) << k.length;
  }
}

TEST_F(TrailEmitterTest, RowByRowStripsPairNeighbouringColumns) {
  st32(kDef + TrailDef::kColumnCount, 3);
  draw_strips(5.0f);
  // Three columns make two neighbouring pairs, and four rows with a vertex on either side make
  // eight vertices per strip.
  EXPECT_EQ(drawn_, (std::vector<uint32_t>{8, 8}));
  const FakeCall& k = draw_->call(0);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[2], k.args[3]}),
            (std::vector<uint32_t>{6, guest_data::TrailVertexBuffer, 28}));
  // The last strip stays in the buffer: columns 1 and 2; vertex 2k+1 from record k of column 2.
  EXPECT_EQ(floats_at(buffer_vertex(7), 4), (std::vector<float>{3, 2, 0, 1}));
  // Row 3 has red 0x11 + 3 = 0x14; the record's r, g, b, a bytes are repacked with alpha on top.
  EXPECT_EQ(ld32(buffer_vertex(7) + TrailVertex::kColour), 0x44142233u) << "(a << 24) | (r << 16) | (g << 8) | b";
  EXPECT_EQ(floats_at(buffer_vertex(7) + TrailVertex::kAlong, 2), (std::vector<float>{3, 2}));
}

// With no neighbour there is no pair to draw, but the state set-up and restoration do not depend
// on the number of strips.
TEST_F(TrailEmitterTest, OneColumnDrawsNoStripButSetsAndRestoresTheState) {
  st32(kDef + TrailDef::kColumnCount, 1);
  draw_strips(5.0f);
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(constants_->count(), 1u);
  EXPECT_EQ(shadow(TrailShadow::kCull), TrailGpu::kCullRestored);
}

TEST_F(TrailEmitterTest, SplineStripsHaveTwoVerticesPerSubStep) {
  st32(kEmitter + TrailEmitter::kSegments, 3);
  draw_strips(5.0f);
  EXPECT_EQ(drawn_, (std::vector<uint32_t>{18})) << "rows 0..2, three sub-steps each, two sides";
  // Row 0 at t = 0 is record 0 itself; at t = 1/3 the spline between rows 0 and 1.
  EXPECT_EQ(floats_at(buffer_vertex(0), 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(floats_at(buffer_vertex(1), 4), (std::vector<float>{0, 1, 0, 1}));
  // Neighbours 0, 0, 1, 2: a = -1, b = 2.
  const float t = 1.0f / 3.0f;
  const float t2 = t * t;
  // The sum is grouped as the exact comparison needs, since another order could round differently.
  // It comes to 7/27, about 0.259, where a straight line would give 1/3.
  EXPECT_EQ(ldf32(buffer_vertex(2)), 0.5f * (2 * 0.0f + ((1.0f - 0.0f) * t + (-1.0f * (t2 * t) + 2.0f * t2))));
}

TEST_F(TrailEmitterTest, AMissingDefinitionDrawsNothing) {
  get_->returns(0);
  draw_strips(5.0f);
  EXPECT_TRUE(drawn_.empty());
  // No transform upload means that the missing definition stops the work before any graphics state
  // is touched.
  EXPECT_EQ(constants_->count(), 0u);
  st32(kPackage + 36, 0);
  // The entry is given back so that the zero root word alone has to stop the drawing.
  get_->returns(kEntry);
  draw_strips(5.0f);
  EXPECT_TRUE(drawn_.empty());
}

// ---------------------------------------------------------------------------------------------
// Spline vertex
// ---------------------------------------------------------------------------------------------

TEST_F(TrailEmitterTest, SplineVertexClampsItsNeighboursAtTheEnds) {
  // Passes a record count of 4 although the column holds eight, so reading past the count would
  // yield a real but wrong value. As x equals the row number, the returned x is the position along
  // the trail.
  auto vertex = [this](uint32_t index, float t) {
    EXPECT_EQ(call_this(Emitter_SplineVertex, kEmitter, kOut, column(0), 4u, index, t), 20);
    EXPECT_EQ(c.g_eax, kOut);
    return ldf32(kOut);
  };
  // Index 0: p0 = p1 = 0, p2 = 1, p3 = 2: 0.5 x (0.5 + (-1 x 0.125) + (2 x 0.25)) = 0.4375.
  EXPECT_EQ(vertex(0, 0.5f), 0.4375f);
  // Index 2 = count - 2: p0 = 1, p1 = 2, p2 = 3, p3 = 3 (record count - 1 itself).
  float a = 3 * 2.0f - 3 * 3.0f + 3 - 1;
  // Here a = -1 and b = 1, so x = 0.5 x (4 + 1 + 0.125) = 2.5625. Without the clamp p3 would be 4
  // and the result a plain 2.5.
  float b = 2 * 1.0f - 5 * 2.0f + 4 * 3.0f - 3;
  EXPECT_EQ(vertex(2, 0.5f), 0.5f * (2 * 2.0f + ((3.0f - 1.0f) * 0.5f + (a * 0.125f + b * 0.25f))));
  EXPECT_EQ(floats_at(kOut + 12, 1), (std::vector<float>{1.0f})) << "w = ONE";
  // The index is 2, whose own red byte is 0x13, so 0x11 shows that the colour is taken from the
  // head of the column.
  EXPECT_EQ(ld32(kOut + TrailVertex::kColour), 0x44112233u) << "no fading: record 0's bytes";
}

// Fading colours follow the spline on the byte values; an overshoot wraps in its low byte.
TEST_F(TrailEmitterTest, FadingColoursOvershootAndWrap) {
  st32(kDef + TrailDef::kColourFade, 1);
  st32(kDef + TrailDef::kAlphaFade, 1);
  // The sum reaches 286, which is 0x11E. Its ninth bit must be dropped and not carried into alpha,
  // which the expected word keeps at 200.
  const uint8_t red[4] = {0, 255, 255, 0};
  for (uint32_t k = 0; k < 4; ++k) {
    st8(record(0, k) + TrailRecord::kRed, red[k]);
    st8(record(0, k) + TrailRecord::kGreen, 10);
    st8(record(0, k) + TrailRecord::kBlue, static_cast<uint8_t>(10 * k));
    st8(record(0, k) + TrailRecord::kAlpha, 200);
  }
  EXPECT_EQ(call_this(Emitter_SplineVertex, kEmitter, kOut, column(0), 4u, 1u, 0.5f), 20);
  // Red: 0.5 x (510 + 127.5 + (0 x t^3 - 255 x 0.25)) = 286.875 -> 286 -> 0x1E.
  // Blue on 0, 10, 20, 30 is linear: 15; green and alpha constant.
  EXPECT_EQ(ld32(kOut + TrailVertex::kColour), (200u << 24) | (0x1Eu << 16) | (10u << 8) | 15u);
}

// A colour spline stays on the x87 stack until its truncation. Red bytes 73, 255, 164, 160 at
// t = 0.8, worked out with exact fractions: 180.9999986 (180) with double steps, 181.0 (181) once
// every step is rounded to 24 bits.
TEST_F(TrailEmitterTest, ColourSplineTruncatesAtEachPrecision) {
  st32(kDef + TrailDef::kColourFade, 1);
  // With t exactly 0.8 the spline gives 181. The nearest float is slightly above 0.8 and the curve
  // falls there, so the precise result lands just below 181 and truncates to 180. Green and blue
  // are constant, so precision cannot move them.
  const uint8_t red[4] = {73, 255, 164, 160};
  for (uint32_t k = 0; k < 4; ++k) {
    st8(record(0, k) + TrailRecord::kRed, red[k]);
    st8(record(0, k) + TrailRecord::kGreen, 10);
    st8(record(0, k) + TrailRecord::kBlue, 20);
    st8(record(0, k) + TrailRecord::kAlpha, 200);
  }
  // Bits 8 and 9 of the x87 control word set the precision: 3 in 0x037F keeps the full width, 0 in
  // 0x007F rounds each result to 24 bits.
  const struct {
    uint32_t cw, red;
  } cases[] = {{0x037F, 180}, {0x007F, 181}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Emitter_SplineVertex, kEmitter, kOut, column(0), 4u, 1u, 0.8f), 20);
    EXPECT_EQ(ld32(kOut + TrailVertex::kColour), (200u << 24) | (k.red << 16) | (10u << 8) | 20u)
        << k.cw;
  }
}

// ---------------------------------------------------------------------------------------------
// Graphics state
// ---------------------------------------------------------------------------------------------

TEST_F(TrailEmitterTest, BeginDrawWritesOnlyTheStatesThatDifferInOrder) {
  // The start values force work: a texture left on stage 1 must be cleared, selection 3 must
  // change to 7, flag 1 picks loading over selecting, and dirty bit 0x1 must survive.
  st32(guest_data::RenderStateShadow + TrailShadow::kTexture1, 0x99);
  st32(kSelected, 3);
  st32(kHandle7, 0xABC);
  st8(kFlag7, 1);
  st32(guest_data::Gfx_DirtyFlags + GfxState::kDirty, 0x1);
  EXPECT_EQ(call_this(Emitter_BeginDraw, kEmitter), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Get164", "Renderer6", "Renderer8", "SetConstants", "SetZEnable",
                                                  "PushMethod", "PushMethod", "PushMethod", "PushMethod",
                                                  "LoadProgram", "SetTexture", "BindTexture"}));
  // Flags 0 mean alpha blending: enable, source alpha, add, one minus source alpha. The equation
  // goes out before the destination factor.
  EXPECT_EQ(pushed(), (std::vector<std::pair<uint32_t, uint32_t>>{
                          {0x40304, 1}, {0x40344, 0x302}, {0x40350, 0x8006}, {0x40348, 0x303}}))
      << "depth writes, cull and state 0x180 were already as wanted";
  EXPECT_EQ(zenable_->call(0).args[0], 2u);
  EXPECT_EQ(constants_->call(0).ecx, 0x60u);
  EXPECT_EQ(constants_->call(0).args[0], 16u);
  EXPECT_EQ(constants_data_, (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
  // The new bit is merged in: 0x1 | 0x800 = 0x801.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags + GfxState::kDirty), 0x801u);
  // Texture-stage states are deferred: the value waits in the library's block under its dirty bit,
  // so no pushed method shows it.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags + GfxState::kStage0State16), 5u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags + GfxState::kStage1State12), 1u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags + GfxState::kBlendSource), 0x302u);
  EXPECT_EQ(load_->call(0).args[0], 0xABCu);
  EXPECT_EQ(load_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSelected), 7u);
  // After a load this word holds all ones and not the handle 0xABC.
  EXPECT_EQ(ld32(guest_data::LastHandedVertexProgram), 0xFFFFFFFFu);
  EXPECT_EQ(shadow(TrailShadow::kTexture1), 0u);
  EXPECT_EQ((std::vector<uint32_t>{texture_->call(0).args[0], texture_->call(0).args[1]}), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(bind_->call(0).ecx, 0x508000u + 80 + 12);
  // A second time everything is as wanted: no state is written again.
  clear_calls();
  // Relies on the shadow and the selected index left by the first call. Transform upload and
  // texture bind are not checked here, as they are not among the skipped states.
  EXPECT_EQ(call_this(Emitter_BeginDraw, kEmitter), 0);
  EXPECT_EQ(push_->count(), 0u);
  EXPECT_EQ(zenable_->count(), 0u);
  EXPECT_EQ(load_->count() + select_->count(), 0u);
}

TEST_F(TrailEmitterTest, BlendModeByTheDefinitionsFlags) {
  struct Case {
    uint32_t flags;
    uint32_t equation;
    uint32_t dest;
  };
  // With both flags set, 24 = 8 | 16, additive wins: the equation stays add. The cases share one
  // shadow, so each starts from the state of the one before.
  const Case cases[] = {{0, 0x8006, 0x303}, {8, 0x8006, 1}, {16, 0x800B, 1}, {24, 0x8006, 1}};
  for (const Case& k : cases) {
    st32(kDef + TrailDef::kBlendFlags, k.flags);
    EXPECT_EQ(call_this(Emitter_BeginDraw, kEmitter), 0);
    EXPECT_EQ(shadow(TrailShadow::kBlendEquation), k.equation) << k.flags;
    EXPECT_EQ(shadow(TrailShadow::kBlendDest), k.dest) << k.flags;
    EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags + GfxState::kBlendDest), k.dest) << k.flags;
  }
}

TEST_F(TrailEmitterTest, VertexFormatByHandleAndNoTextureRecordClearsStageZero) {
  st32(kSelected, 0);
  st32(kHandle7, 0x77);
  // Index 64 is needed with the empty chunk: record 0 adds nothing, so the address is 0 and counts
  // as no record, while 65 would give 80.
  put_words(kTexChunks, {0, 0});
  st32(kDef + TrailDef::kTexture, 64);  // chunk 1, record 0: address 0
  // A non-zero shadow makes the clearing visible. Stage 1 is already 0 in the shadow and causes no
  // call, which is why call 0 below is the one for stage 0.
  st32(guest_data::RenderStateShadow + TrailShadow::kTexture0, 5);
  EXPECT_EQ(call_this(Emitter_BeginDraw, kEmitter), 0);
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).args[0], 0x77u);
  EXPECT_EQ(bind_->count(), 0u);
  EXPECT_EQ(shadow(TrailShadow::kTexture0), 0u);
  EXPECT_EQ((std::vector<uint32_t>{texture_->call(0).args[0], texture_->call(0).args[1]}), (std::vector<uint32_t>{0, 0}));
}

TEST_F(TrailEmitterTest, AfterTheStripsOrdinaryBlendingCullingAndTheStageValueReturn) {
  // Subtractive blending changes both the equation and the destination factor, so both must be
  // written back at the end. The source factor is the same in either mode and needs no push.
  st32(kDef + TrailDef::kBlendFlags, 16);
  draw_strips(5.0f);
  EXPECT_EQ(shadow(TrailShadow::kBlendEquation), 0x8006u);
  EXPECT_EQ(shadow(TrailShadow::kBlendSource), 0x302u);
  EXPECT_EQ(shadow(TrailShadow::kBlendDest), 0x303u);
  EXPECT_EQ(shadow(TrailShadow::kCull), 0x901u);
  EXPECT_EQ(shadow(TrailShadow::kStage0State16), 4u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags + GfxState::kStage0State16), 4u);
  ASSERT_EQ(cull_->count(), 1u) << "culling was already 0 when the trail began";
  EXPECT_EQ(cull_->call(0).args[0], 0x901u);
  // The restoring writes are the last two pushes, equation first and then destination.
  auto p = pushed();
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[p.size() - 2], (std::pair<uint32_t, uint32_t>{0x40350, 0x8006}));
  EXPECT_EQ(p.back(), (std::pair<uint32_t, uint32_t>{0x40348, 0x303}));
  // Depth writes stay off and blending stays on after the trail; these two are not put back.
  EXPECT_EQ(shadow(TrailShadow::kZWrite), 0u);
  EXPECT_EQ(shadow(TrailShadow::kBlendEnable), 1u);
}

}  // namespace trail_emitter_test
