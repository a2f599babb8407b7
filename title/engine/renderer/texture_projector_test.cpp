#include "title/engine/renderer/texture_projector.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace texture_projector_test {

constexpr uint32_t kProjector = guest_data::TextureProjector;
constexpr uint32_t kWorld = 0x600000;

class TextureProjectorTest : public GuestTest {};

// A translation by (1, 2, 3) and a texture projection that scales x by 2: the product's columns
// 0 to 2, as rows of the transposed matrix, are loaded; column 3 is not.
TEST_F(TextureProjectorTest, TextureTransformLoadsThreeColumnsOfTheProduct) {
  put_floats(kWorld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  put_floats(kProjector + TextureProjector::kTextureProjectionMatrix,
             {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  std::vector<float> words;
  auto& load = fake(guest_addr::Gfx_SetVertexShaderConstants, "Gfx_SetVertexShaderConstants")
                   .pops(4)
                   .does([&](GuestContext& g, const FakeCall& k) {
                     EXPECT_EQ(g.g_ecx, 121u);
                     EXPECT_EQ(k.args[0], 12u);
                     for (uint32_t i = 0; i < 12; ++i) words.push_back(ldf32(g.g_edx + 4 * i));
                   });
  EXPECT_EQ(call_this(TextureProjector_LoadTextureTransform, kProjector, kWorld), 4);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(words, (std::vector<float>{2, 0, 0, 2, 0, 1, 0, 2, 0, 0, 1, 3}));
}

}  // namespace texture_projector_test
