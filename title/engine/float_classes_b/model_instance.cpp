// The model instance: construction with its four level-of-detail slots (slot 3's record built in
// place), creation, chaining further instances that share the element records, and the rebuild
// of the element matrices that ends every pose change.
#include "title/engine/float_classes_b/model_instance.h"

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"

namespace {

void put_package_ref(uint32_t ref, uint32_t id) {
  st32(ref + PackageRef::kPackage, 0);
  st32(ref + PackageRef::kId, id);
  st32(ref + PackageRef::kGeneration, PackageRef::kUnresolved);
  st32(ref + PackageRef::kEntry, 0);
}

}  // namespace

GUEST_FUNCTION(0x212BB0, ModelInstance_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CompactBase_Construct, self);
  st32(self, guest_data::ModelInstance_vtable);
  st32(self + ModelInstance::kCallback, 0);
  st8(self + ModelInstance::kReloadBits, 0);
  st8(self + ModelInstance::kFinishBits, 0);
  st8(self + ModelInstance::kPreparedBits, 0);
  st8(self + ModelInstance::kPassBits, 0);
  st8(self + ModelInstance::kMatricesValid, 0);
  st8(self + ModelInstance::kRebuildOnDraw, 1);
  st8(self + ModelInstance::kLodLowestStep, 0);
  st8(self + ModelInstance::kLodHighestStep, ModelInstance::kDefaultHighestStep);
  put_package_ref(self + ModelInstance::kModelRef, PackageRef::kUnresolved);
  st32(self + ModelInstance::kElements, 0);
  st32(self + ModelInstance::kElementCount, 0);
  st32(self + ModelInstance::kStartElement, 0);
  st32(self + ModelInstance::kCleared52, 0);
  st32(self + ModelInstance::kElementMatrices, 0);
  st32(self + ModelInstance::kStateRecord, 0);
  st32(self + ModelInstance::kScalarValues, 0);
  st32(self + ModelInstance::kNext, 0);
  st32(self + ModelInstance::kSlotIndex, ModelInstance::kDefaultSlot);
  st32(self + ModelInstance::kSlotRecord, 0);
  for (uint32_t n = 0; n < ModelInstance::kSlots; ++n) {
    put_package_ref(self + ModelInstance::kSlotRefs + n * PackageRef::kSize, PackageRef::kUnresolved);
    st32(self + ModelInstance::kSlotRecords + 4 * n, 0);
    st8(self + ModelInstance::kPassSlots + n, ModelInstance::kDefaultSlot);
  }
  // Slot 3's record, in place, with the values of a heap slot record.
  uint32_t slot3 = self + ModelInstance::kSlot3Record;
  guest_fill32(slot3, 0, ModelLodSlot::kSize / 4);
  put_package_ref(slot3 + ModelLodSlot::kWanted, 0);
  put_package_ref(slot3 + ModelLodSlot::kLoaded, 0);
  st32(slot3 + ModelLodSlot::kFrameStamp, ld32(guest_data::ModelFrameCounter) - 1);
  st32(self + ModelInstance::kSlotRecords + 4 * ModelInstance::kDefaultSlot, slot3);
  // The own render parameters.
  uint32_t rp = self + ModelInstance::kOwnRenderParams;
  uint32_t one = ld32(guest_data::FloatOne);
  guest_fill32(rp + RenderParams::kColour, one, 4);
  st32(rp + RenderParams::kColourSource, 0);
  st32(rp + RenderParams::kWord20, 0);
  st16(rp + RenderParams::kFlags, 0);
  st8(rp + RenderParams::kPriority, 0);
  st8(rp + RenderParams::kByte27, 0);
  st16(rp + RenderParams::kLevel, ModelInstance::kDefaultRenderLevel);
  for (uint32_t i = 0; i < 4; ++i) st16(rp + RenderParams::kLayer0FrameA + 2 * i, 0);
  st8(rp + RenderParams::kLayer0Blend, 0);
  st8(rp + RenderParams::kLayer1Blend, 0);
  st32(self + ModelInstance::kRenderWord300, 0);
  st32(self + ModelInstance::kRenderWord304, ModelInstance::kDefaultRenderWord304);
  st32(self + ModelInstance::kRenderWord308, 0);
  st32(self + ModelInstance::kRenderWord312, 0);
  guest_fill32(self + ModelInstance::kPresence, 0, 4);
  c.g_eax = self;
  c.ret(0);
}

// Reached only through a function pointer of the title's data.
GUEST_FUNCTION(0x213010, ModelInstance_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ModelInstance::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), ModelInstance_ctor, block);
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// A new instance behind the last one of the chain, sharing its element records; destroyed again
// when the reference names no model entry.
GUEST_FUNCTION(0x212F90, ModelInstance_AppendChained) {
  uint32_t last = c.g_ecx;
  uint32_t reference = c.arg(0);
  while (ld32(last + ModelInstance::kNext) != 0) last = ld32(last + ModelInstance::kNext);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ModelInstance::kSize, 0u);
  uint32_t made = c.g_eax;
  if (made != 0) {
    c.call_this(site(2), ModelInstance_ctor, made);
    made = c.g_eax;
  }
  st32(last + ModelInstance::kNext, made);
  if (made == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.icall_this(site(3), guest_addr::ModelRig_InitShared, made, reference, last);
  if (c.al() == 0) {
    c.vcall(site(4), made, ModelInstance::kSlotDeleting, 1u);
    st32(last + ModelInstance::kNext, 0);
    made = 0;
  }
  c.g_eax = made;
  c.ret(4);
}

// The element matrices computed with a 256-byte working block from the scratch stack. When the
// stack cannot supply it the computation is skipped: the title would hand the computation a null
// block and it would write its working words at guest address 0.
GUEST_FUNCTION(0x2126B0, ModelInstance_ComputeMatricesScratch) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0);
  uint32_t matrices = c.arg(1);
  {
    GuestLocal mark(c, ScratchMark::kSize, 4);
    st32(mark.addr() + ScratchMark::kBlock, 0);
    c.icall_this(site(1), guest_addr::ScratchStack_Alloc, mark.addr(), ModelInstance::kScratchBytes);
    uint32_t block = c.g_eax;
    if (block != 0) c.icall_this(site(2), guest_addr::ModelRig_UpdateNodeMatrices, self, start, matrices, block);
    c.icall_this(site(3), guest_addr::ScratchStack_Free, mark.addr());
  }
  c.ret(8);
}

GUEST_FUNCTION(0x219910, ModelInstance_RebuildMatrices) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + ModelInstance::kPresence, 0, 4);
  c.call_this(site(1), ModelInstance_ComputeMatricesScratch, self, ld32(self + ModelInstance::kStartElement),
              ld32(self + ModelInstance::kElementMatrices));
  uint32_t callback = ld32(self + ModelInstance::kCallback);
  if (callback != 0) c.icall_cdecl(site(2), callback, 1u, self);
  st8(self + ModelInstance::kMatricesValid, 1);
  c.ret(0);
}
