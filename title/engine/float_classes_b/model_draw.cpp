// Drawing a model instance and the instances chained behind it: merged render parameters, the
// slot of the renderer's pass kind, the level of detail by viewer distance, the matrix rebuild and
// the renderer's preparation and rendering.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The instance's own drawing; it returns early when something it needs is missing.
void draw_own_instance(GuestContext& c, GuestSite site, uint32_t self, uint32_t world, uint32_t pass) {
  // The first kind wins when both kind bits are set, and a pass with neither bit falls to the
  // remaining kind.
  uint32_t kind = (pass & DrawPass::kKind1) != 0   ? 1
                  : (pass & DrawPass::kKind2) != 0 ? 2
                                                   : DrawPass::kKindOther;
  // Each kind has its own bit in the pass byte: 0x0E admits kinds 1 to 3, while 0x0C refuses kind
  // 1.
  if ((ld8(self + ModelInstance::kPassBits) & (1u << kind)) == 0) return;
  uint32_t n = ld8(self + ModelInstance::kPassSlots + kind);
  // The slot becomes current before the remaining checks and stays so when one of them returns
  // early. The prepared test below relies on the current index.
  uint32_t r = model_instance_make_slot_current(c, site(3), site(4), self, n);
  if (r == 0) return;
  uint32_t package = ld32(self + ModelInstance::kSlotRefs + n * PackageRef::kSize + PackageRef::kPackage);
  uint32_t root = package_file_root(package);
  if (root == 0) return;
  st32(guest_data::CurrentPackageRoot, root);
  // The distance is measured from the translation part of the world matrix. An answer of 0 ends
  // the drawing before any rebuild or rendering.
  c.icall_this(site(5), guest_addr::ModelInstance_SelectLod, self, n, world + Matrix4::kTranslation);
  if (c.g_eax == 0) return;
  if (ld8(self + ModelInstance::kMatricesValid) == 0 && ld8(self + ModelInstance::kRebuildOnDraw) != 0)
    c.icall_this(site(6), guest_addr::ModelInstance_RebuildMatrices, self);
  if ((pass & DrawPass::kRender) != 0) {
    // The bit is that of the current slot, so parts already skinned for this slot are drawn
    // without skinning them again.
    uint32_t bit = 1u << (ld32(self + ModelInstance::kSlotIndex) & 31);
    if ((ld8(self + ModelInstance::kPreparedBits) & bit) == 0)
      c.icall_this(site(7), guest_addr::RenderModel_SkinParts, self, 0u);
    c.icall_this(site(8), guest_addr::ModelRig_DrawParts, self, world);
  }
  // Any nonzero value is brought down to 1, while 0 stays 0.
  if (ld8(self + ModelInstance::kMatricesValid) != 0) st8(self + ModelInstance::kMatricesValid, 1);
}

}  // namespace

// Handles this instance and then calls itself for the next one in the chain. The early returns sit
// in draw_own_instance, so an instance that is not drawn does not cut off those behind it.
GUEST_FUNCTION(0x212E10, ModelInstance_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t world = c.arg(0);
  uint32_t inherited = c.arg(1);
  {
    GuestLocal params(c, RenderParams::kSize, 4);
    c.icall_cdecl(site(1), guest_addr::RenderParams_Combine, params.addr(), self + ModelInstance::kOwnRenderParams,
                  inherited);
    c.icall_cdecl(site(2), guest_addr::RenderParams_ApplyGlobal, params.addr());
    uint32_t pass = ld8(guest_data::VisitMode);
    // This comes before the instance's own drawing, so a pass that both resets and renders skins
    // its parts again. It also happens for an instance that is then skipped.
    if ((pass & DrawPass::kResetPrepared) != 0) st8(self + ModelInstance::kPreparedBits, 0);
    draw_own_instance(c, site, self, world, pass);
  }
  uint32_t next = ld32(self + ModelInstance::kNext);
  // The next instance gets the caller's parameters, so one instance's own parameters do not add up
  // along the chain.
  if (next != 0) c.call_this(site(9), ModelInstance_Draw, next, world, inherited);
  c.ret(8);
}
