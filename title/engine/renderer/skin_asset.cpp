// The skin asset's morph-set table, for the deformation set-up of posed meshes.
#include "title/engine/renderer/skin_asset.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_renderer.h"

// On the skin asset: EAX = its morph-set table, 0 when it has none.
GUEST_UNPLACED(SkinAsset_GetMorphSets) {
  c.g_eax = guest_self_relative(c.g_ecx + SkinAsset::kMorphSets);
  c.ret(0);
}
