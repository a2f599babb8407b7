/*
 * Checks the particle node's blend setup and draw entry against hand-laid guest memory: a node,
 * its package and a renderer whose table slots 6 and 8 are fakes. The fixture records each pushed
 * method with its value and logs the faked calls in order, so a test can compare both the states
 * sent and the sequence. A state is pushed only when its shadow differs, so results depend on what
 * was drawn earlier in the same test.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace particle_draw_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kRendererVtable = 0x521000;
constexpr uint32_t kSlot6 = 0x120000;
constexpr uint32_t kSlot8 = 0x120010;

using Methods = std::vector<std::pair<uint32_t, uint32_t>>;

// The shadow's state words begin 0x10 bytes in, the library's table at its very start; a changed
// state has to land in both.
uint32_t shadow(uint32_t state) { return guest_data::RenderStateShadow + 0x10 + 4 * state; }
uint32_t library(uint32_t state) { return guest_data::Gfx_RenderStates + 4 * state; }

class ParticleDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Push").does([this](GuestContext& g, const FakeCall&) {
      // Method and value arrive in ecx and edx, so this fake has no stack arguments to pop.
      methods_.push_back({g.g_ecx, g.g_edx});
    });
    cull_ = &fake(guest_addr::Gfx_SetCullMode, "Cull").pops(4);
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer, kRendererVtable);
    st32(kRenderer + 156, 0xABCD);
    put_vtable(kRendererVtable, {0, 0, 0, 0, 0, 0, kSlot6, 0, kSlot8});
    fake(kSlot6, "end");
    fake(kSlot8, "begin");
    // The callee drops its two stack arguments, the renderer's word and the package root, hence 8
    // bytes.
    models_ = &fake(guest_addr::ParticleNode_DrawModels, "models").pops(8);
    quads_ = &fake(guest_addr::ParticleNode_DrawBillboards, "quads").pops(8);
    st32(kNode + 16, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kNode + 440, 1);
  }
  Methods methods_;
  FakeGuestFunction* cull_ = nullptr;
  FakeGuestFunction* models_ = nullptr;
  FakeGuestFunction* quads_ = nullptr;
};

TEST_F(ParticleDrawTest, BlendStateSetOnlyWhereTheShadowDiffers) {
  st32(shadow(147), 0x901);  // culling on
  EXPECT_EQ(call_this(ParticleNode_SetBlendState, kNode, 0xDEADu), 4);
  EXPECT_EQ(methods_, (Methods{{0x40300, 1}, {0x40304, 1}, {0x40350, 0x8006}, {0x40344, 0x302}, {0x40348, 0x303}}));
  ASSERT_EQ(cull_->count(), 1u);
  EXPECT_EQ(cull_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(shadow(147)), 0u);
  EXPECT_EQ(call_log()[0], "Cull");  // depth write and alpha reference already 0
  for (auto [state, value] : {std::pair{60u, 1u}, {59u, 1u}, {74u, 0x8006u}, {62u, 0x302u}, {63u, 0x303u}}) {
    EXPECT_EQ(ld32(shadow(state)), value) << state;
    EXPECT_EQ(ld32(library(state)), value) << state;
  }
  // Again: every shadow already holds its value.
  methods_.clear();
  // Also resets the fakes' counts, which the zero expected of the cull fake below relies on.
  clear_calls();
  call_this(ParticleNode_SetBlendState, kNode, 0u);
  EXPECT_TRUE(methods_.empty());
  EXPECT_EQ(cull_->count(), 0u);
  // Depth writes on in the shadow, both blend flags: reverse-subtract with destination one.
  st32(shadow(64), 1);
  st16(kNode + 120, 0x18);
  call_this(ParticleNode_SetBlendState, kNode, 0u);
  // 0x303 still matches the shadow, so the additive step is the first to push a destination, 1.
  // The equation then becomes 0x800B, and the second write of destination 1 is skipped as already
  // held.
  EXPECT_EQ(methods_, (Methods{{0x4035C, 0}, {0x40348, 1}, {0x40350, 0x800B}}));
  EXPECT_EQ(ld32(library(74)), 0x800Bu);
  EXPECT_EQ(ld32(library(63)), 1u);
}

TEST_F(ParticleDrawTest, DrawByKindAndPass) {
  struct Case {
    uint32_t kind, pass;
    std::vector<std::string> log;
  };
  // The five pushes appear because this is the first quad draw on fresh shadows; a later row of
  // kind 0 and pass 1 would log none.
  const Case cases[] = {
      {0, 1, {"begin", "Push", "Push", "Push", "Push", "Push", "quads", "end"}},
      {0, 0, {"end"}},
      {1, 0, {"models", "end"}},
      {1, 1, {"end"}},
  };
  for (const Case& t : cases) {
    clear_calls();
    st32(kNode + 100, t.kind);
    EXPECT_EQ(call_this(ParticleNode_Draw, kNode, t.pass), 4);
    EXPECT_EQ(call_log(), t.log) << t.kind << " " << t.pass;
  }
  clear_calls();
  st32(kNode + 100, 0);
  call_this(ParticleNode_Draw, kNode, 1u);
  st32(kNode + 100, 1);
  call_this(ParticleNode_Draw, kNode, 0u);
  EXPECT_EQ(quads_->call(0).ecx, kNode);
  EXPECT_EQ(quads_->call(0).args[0], 0xABCDu);
  EXPECT_EQ(quads_->call(0).args[1], kRoot);
  EXPECT_EQ(models_->call(0).args[0], 0xABCDu);
  EXPECT_EQ(models_->call(0).args[1], kRoot);
}

TEST_F(ParticleDrawTest, NothingWithoutDataOrItems) {
  // Each round breaks one condition: no package, a package without a root, no items. Even the end
  // slot must stay silent.
  for (int i = 0; i < 3; ++i) {
    st32(kNode + 16, i == 0 ? 0 : kPackage);
    st32(kPackage + 36, i == 1 ? 0 : kRoot);
    st32(kNode + 440, i == 2 ? 0 : 1);
    call_this(ParticleNode_Draw, kNode, 1u);
    EXPECT_TRUE(call_log().empty()) << i;
  }
}

}  // namespace particle_draw_test
