// The mesh item's binding to a package entry, its detail-level range, its model getter, the flag
// of its effect and the draw visit that chooses levels by view distance and draws their model
// objects, its effects and its children.
#include "runtime/core/guest.h"
#include "title/engine/lists/mesh_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Attaches a mesh item to a package entry and draws it at the detail levels that suit the viewer.
// Binding stores the package and ID; the visit resolves them to an entry, selects levels inside
// the item's lowest and highest bounds, and draws each level's model object with the instance
// pointer held in the item's level arrays. The two range setters keep lowest at or below highest,
// and both go through this clamp, which turns a request of 7 into 3. Global mode bits decide
// whether a visit computes matrices, draws or does both; children are forwarded to in either case.
uint8_t mesh_level_clamp(uint32_t level) { return static_cast<uint8_t>(level <= 2 ? level : 3); }

}  // namespace

// Clears the level arrays and the reference, resets the level range and view distance; with a
// loaded package whose entry for the ID has model objects for all its levels, the arrays are
// sized and the reference names the entry. AL = 1 bound, 0 not.
GUEST_FUNCTION(0x1F8CC0, MeshItem_Bind) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t typed_id = c.arg(1);
  // The reset comes before the package is examined, so a rebind that fails leaves the item unbound
  // instead of attached to its former entry.
  c.icall_this(site(1), guest_addr::Array104_ClearFour, self + MeshItem::kLevelArrays);
  st32(self + MeshItem::kPackage, 0);
  st32(self + MeshItem::kTypedId, 0);
  st32(self + MeshItem::kGeneration, 0xFFFFFFFFu);
  stf32(self + MeshItem::kViewDistance, 0.0f);
  st8(self + MeshItem::kLowestLevel, 0);
  st8(self + MeshItem::kHighestLevel, MeshItem::kTopLevel);
  // A null package is not dereferenced; it and a package with a zero root both end with AL = 0.
  uint32_t root = package != 0 ? ld32(package + MeshDraw::kPackageRoot) : 0;
  uint8_t bound = 0;
  if (root != 0) {
    c.icall_this(site(2), guest_addr::LevelArrays_CreateForModel, self + MeshItem::kLevelArrays,
                 root, typed_id);
    // The answer is AL alone: EAX = 0xFFFFFF00 is a failure although the register is non-zero.
    if (c.al() != 0) {
      // The reference is written only after the level arrays were created, so this routine leaves
      // a non-zero package only beside arrays made for the same ID.
      st32(self + MeshItem::kTypedId, typed_id);
      st32(self + MeshItem::kPackage, package);
      st32(self + MeshItem::kGeneration, 0xFFFFFFFFu);
      bound = 1;
    }
  }
  c.set_al(bound);
  c.ret(8);
}

// The byte value into this item's record of its first default-node effect.
GUEST_FUNCTION(0x1F8D40, MeshItem_SetEffectEntryFlag) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the argument counts: 0x1207 stores 7.
  uint8_t value = static_cast<uint8_t>(c.arg(0));
  c.icall_this(site(1), guest_addr::ItemList_FindByClass, self + MeshItem::kEffects,
               guest_data::DefaultNode_TypeDescriptor);
  uint32_t effect = c.g_eax;
  if (effect != 0) {
    // The item's address is the key for its record in the effect. Without an effect or a record
    // nothing is written.
    c.icall_this(site(2), guest_addr::KeyValueArray_Get, effect, self);
    uint32_t record = c.g_eax;
    if (record != 0) st8(record + MeshDraw::kEffectFlag, value);
  }
  c.ret(4);
}

// EAX = the entry's model object (resolved without caching), or 0.
GUEST_FUNCTION(0x1F8DE0, MeshItem_GetModel) {
  // The callee gets the address of the item's reference words (package, ID, generation), not the
  // package pointer.
  c.icall_this(site(1), guest_addr::PackageRef_Lookup100, c.g_ecx + MeshItem::kPackage);
  uint32_t entry = c.g_eax;
  c.g_eax = entry != 0 ? ld32(entry + MeshDraw::kEntryModel) : 0;
  c.ret(0);
}

// Raising the lowest level past the highest drags the highest along, so the range cannot invert:
// 0..1 with a request for 7 becomes 3..3. Lowering it leaves the highest alone.
GUEST_FUNCTION(0x1F8E00, MeshItem_SetLowestLevel) {
  uint32_t self = c.g_ecx;
  uint8_t lowest = mesh_level_clamp(c.arg(0));
  st8(self + MeshItem::kLowestLevel, lowest);
  if (ld8(self + MeshItem::kHighestLevel) < lowest) st8(self + MeshItem::kHighestLevel, lowest);
  c.ret(4);
}

// The mirror case, where the highest level pulls the lowest down: 2..3 with a request for 0
// becomes 0..0.
GUEST_FUNCTION(0x1F8E50, MeshItem_SetHighestLevel) {
  uint32_t self = c.g_ecx;
  uint8_t highest = mesh_level_clamp(c.arg(0));
  st8(self + MeshItem::kHighestLevel, highest);
  if (ld8(self + MeshItem::kLowestLevel) > highest) st8(self + MeshItem::kLowestLevel, highest);
  c.ret(4);
}

// The draw visit. The world matrix when the visit computes them; when it draws: the levels the
// view distance (from the parent matrix's position) selects, each model object drawn with its
// level's instances (camera-facing when the object asks), then the effects; the children get
// the parent's parameters. EAX = 1 when a model object was drawn, OR the children's answers.
GUEST_FUNCTION(0x1F8EA0, MeshItem_Visit) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t parent_params = c.arg(1);
  // The flags argument is used by address, past the return address and two arguments. The matrix
  // step can change it in place, so later readers load it again. It is computed before the locals
  // below move the guest stack pointer.
  uint32_t flags_slot = c.g_esp + 12;
  uint32_t result = 0;
  uint32_t mode = ld32(guest_data::VisitMode);
  if ((mode & MeshDraw::kVisitComputeWorld) != 0)
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix,
                 flags_slot);
  if ((mode & MeshDraw::kVisitDraw) != 0) {
    // One guest stack block holds the combined parameters, the camera-facing matrix and the
    // element list, in that order.
    GuestLocal locals(c, MeshDraw::kRenderParamsSize + MeshDraw::kMatrixSize +
                             MeshDraw::kElementSize * MeshDraw::kElementsMax,
                      4);
    uint32_t params = locals.addr();
    uint32_t matrix = params + MeshDraw::kRenderParamsSize;
    uint32_t list = matrix + MeshDraw::kMatrixSize;
    c.icall_cdecl(site(2), guest_addr::RenderParams_Combine, params, self + MeshDraw::kRenderParams,
                  parent_params);
    uint32_t package = ld32(self + MeshItem::kPackage);
    uint32_t root = package != 0 ? ld32(package + MeshDraw::kPackageRoot) : 0;
    if (root != 0) {
      c.icall_this(site(3), guest_addr::PackageRef_Get100, self + MeshItem::kPackage);
      uint32_t entry = c.g_eax;
      uint32_t count = 0;
      if (entry != 0) {
        // The upper 24 bits are a byte offset from this word itself, and the low byte is not part
        // of it: 0x4012 gives 0x40 past the word. Offset 0 means the entry has no level table.
        uint32_t offset = ld32(entry + MeshDraw::kEntryLevels) >> 8;
        uint32_t table = offset != 0 ? entry + MeshDraw::kEntryLevels + offset : 0;
        if (table == 0) {
          // A zeroed element stands for the entry itself: level 0 and no options. The stored view
          // distance is left as it was on this path.
          guest_fill(list, 0, MeshDraw::kElementSize);
          st32(list + MeshDraw::kElementEntry, entry);
          count = 1;
        } else {
          c.icall_this(site(4), guest_addr::PointList_NearestDistance,
                       ld32(guest_data::ActiveAssetManager), parent_matrix + 48);
          // The distance returns on the x87 stack and must be popped. Narrowing it once gives the
          // item and the selector the same float.
          float d = static_cast<float>(c.fpop());
          stf32(self + MeshItem::kViewDistance, d);
          c.icall_cdecl(site(5), guest_addr::LodList_Select, list, entry,
                        static_cast<uint32_t>(ld8(self + MeshItem::kLowestLevel)),
                        static_cast<uint32_t>(ld8(self + MeshItem::kHighestLevel)), d);
          count = c.g_eax;
          // Keeps the loop inside the element list reserved above.
          if (count > MeshDraw::kElementsMax) count = MeshDraw::kElementsMax;
        }
      }
      // An empty selection skips the global drawing state, yet the effects below still run.
      if (count != 0) {
        st32(guest_data::CurrentPackageRoot, root);
        c.icall_cdecl(site(6), guest_addr::Renderer_SetWorldMatrix, self + MeshDraw::kWorldMatrix);
        c.icall_cdecl(site(7), guest_addr::RenderParams_ApplyGlobal, params);
        c.vcall(site(8), ld32(guest_data::RendererObject), MeshDraw::kRendererSlotApply);
        // Read after the parameters are applied, so it holds this item's setting; a model's draw
        // may change the bit.
        uint8_t saved = ld8(guest_data::CurrentRenderParamsFlags) & MeshDraw::kParamsKeepBit;
        for (uint32_t n = 0; n < count; ++n) {
          uint32_t element = list + MeshDraw::kElementSize * n;
          uint32_t level_entry = ld32(element + MeshDraw::kElementEntry);
          if (level_entry == 0) continue;
          uint32_t model = ld32(level_entry + MeshDraw::kEntryModel);
          if (model == 0) continue;
          if ((ld8(model + MeshDraw::kModelFlags) & MeshDraw::kModelBillboard) != 0) {
            c.icall_this(site(9), guest_addr::SceneNode_BuildMatrixKeepScale, self,
                         self + MeshDraw::kWorldMatrix, matrix, ld32(flags_slot));
            c.icall_cdecl(site(10), guest_addr::Renderer_SetWorldMatrix, matrix);
            c.vcall(site(11), ld32(guest_data::RendererObject), MeshDraw::kRendererSlotApply);
          }
          // The level indexes the item's arrays, and the first word of each is its instance
          // pointer. When that is zero nothing is drawn, but the model still sets bit 0 of the
          // result.
          uint32_t level = ld16(element + MeshDraw::kElementLevel);
          uint32_t instances =
              ld32(self + MeshItem::kLevelArrays + MeshItem::kLevelArraySize * level);
          if (instances != 0) {
            uint16_t options = ld16(element + MeshDraw::kElementOptions);
            uint32_t global = guest_data::CurrentRenderParams;
            if ((options & MeshDraw::kOptionFade) != 0) {
              st16(global + MeshDraw::kParamsShade, 0);
              st16(global + MeshDraw::kParamsShadeScale, 1);
              // The product stays on the x87 stack so that the guest's precision setting decides
              // its rounding before the conversion cuts it towards zero: 0.5 x 255 = 127.5 gives
              // 127.
              c.fpush(static_cast<double>(ldf32(element + MeshDraw::kElementFade)));
              c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F61A4)));
              c.icall(site(12), guest_addr::Crt_ftol);
              st8(global + MeshDraw::kParamsFade, c.al());
            }
            if ((options & MeshDraw::kOptionWords) != 0) {
              st32(guest_data::RendererElementWordA, ld32(element + MeshDraw::kElementWordA));
              st32(guest_data::RendererElementWordB, ld32(element + MeshDraw::kElementWordB));
              st8(guest_data::RendererElementWordsSet, 1);
            }
            c.vcall(site(13), model, MeshDraw::kModelSlotDraw, instances, 0u);
            // An element with neither option wrote none of these globals and skips the reset;
            // otherwise its fade and words would carry over to the next element.
            if ((options & (MeshDraw::kOptionFade | MeshDraw::kOptionWords)) != 0) {
              uint8_t f = ld8(guest_data::CurrentRenderParamsFlags);
              // Only the saved bit is put back; the other bits stay as the draw left them.
              st8(guest_data::CurrentRenderParamsFlags,
                  static_cast<uint8_t>((f & ~MeshDraw::kParamsKeepBit) | saved));
              st8(guest_data::RendererElementWordsSet, 0);
              st16(global + MeshDraw::kParamsShade, 0);
              st16(global + MeshDraw::kParamsShadeScale, 1);
              st8(global + MeshDraw::kParamsFade, 0);
            }
          }
          result |= 1;
        }
      }
      if (ld32(self + MeshItem::kEffects) != 0)
        c.icall_this(site(14), guest_addr::EffectList_BroadcastSlot2, self + MeshItem::kEffects,
                     params);
    }
  }
  uint32_t link = ld32(self + MeshDraw::kFirstChild);
  // The link points 4 bytes into the child object, hence the subtraction: 0x5B0004 names the
  // object at 0x5B0000. A link of 4 would give a null object, so it is excluded too.
  if (link != 0 && link - 4 != 0) {
    c.icall_cdecl(site(15), guest_addr::ItemList_BroadcastSlot5Any, self + MeshDraw::kWorldMatrix,
                  parent_params, ld32(flags_slot), link - 4);
    result |= c.g_eax;
  }
  c.g_eax = result;
  c.ret(12);
}
