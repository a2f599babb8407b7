/*
 * Checks that the morph-set lookup adds the stored offset to the address of the field holding it,
 * takes the offset as signed so the table may lie before the field, and answers 0 for a zero
 * offset.
 */
#include "title/engine/renderer/skin_asset.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer.h"

namespace skin_asset_test {

constexpr uint32_t kAsset = 0x600000;

class SkinAssetTest : public GuestTest {};

TEST_F(SkinAssetTest, MorphSetsFollowTheSelfRelativeOffsetOrAreNone) {
  st32(kAsset + 136, 0x200);  // the self-relative offset at +136
  EXPECT_EQ(call_this(SkinAsset_GetMorphSets, kAsset), 0);
  EXPECT_EQ(c.g_eax, kAsset + 136 + 0x200);
  st32(kAsset + 136, 0xFFFFFF00u);  // before the field
  call_this(SkinAsset_GetMorphSets, kAsset);
  EXPECT_EQ(c.g_eax, kAsset + 136 - 0x100);
  st32(kAsset + 136, 0);
  call_this(SkinAsset_GetMorphSets, kAsset);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace skin_asset_test
