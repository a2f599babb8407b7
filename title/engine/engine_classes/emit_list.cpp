// Emission lists: growable arrays of elements, shares from each object's weight and unit count,
// random samples spread by the cumulative shares, and points written by the mesh objects (other
// objects expand into their parts first). Single precision; the total share is handed back on
// the x87 stack.
#include "title/engine/engine_classes/emit_list.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"

namespace {

uint32_t emit_element(uint32_t list, int32_t i) {
  return ld32(list + EmitList::kElements) + static_cast<uint32_t>(i) * EmitElement::kSize;
}

void emit_init(uint32_t list) {
  st32(list + EmitList::kCapacity, 0);
  st32(list + EmitList::kStep, static_cast<uint32_t>(EmitList::kInitialStep));
  st32(list + EmitList::kCount, 0);
  st32(list + EmitList::kElements, 0);
  st32(list + EmitList::kExpand, 0);
  st32(list + EmitList::kWord, 0);
}

}  // namespace

GUEST_FUNCTION(0x2371F0, EmitList_Init) {
  emit_init(c.g_ecx);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// Grows the array by whole steps to hold n more elements; answers the first new one. When the
// heap cannot enlarge the array the list stays as it was and the answer is 0 (nothing appended),
// so no element is written through a null array.
GUEST_FUNCTION(0x236E60, EmitList_Append) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  int32_t count = lds32(self + EmitList::kCount);
  int32_t needed = count + n;
  int32_t capacity = lds32(self + EmitList::kCapacity);
  if (capacity < needed) {
    int32_t step = lds32(self + EmitList::kStep);
    int32_t grown = capacity + step;
    // A step that does not grow the table would loop for ever: nothing is appended then.
    while (needed > 0 && grown < needed && step > 0) grown += step;
    if (grown < needed) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(self + EmitList::kElements),
                  static_cast<uint32_t>(grown) * EmitElement::kSize);
    if (c.g_eax == 0) {
      c.ret(4);
      return;
    }
    st32(self + EmitList::kElements, c.g_eax);
    st32(self + EmitList::kCapacity, static_cast<uint32_t>(grown));
  }
  st32(self + EmitList::kCount, static_cast<uint32_t>(needed));
  c.g_eax = emit_element(self, count);
  c.ret(4);
}

GUEST_FUNCTION(0x236250, EmitElement_Init) {
  uint32_t self = c.g_ecx;
  guest_copy(self + EmitElement::kMatrix, c.arg(2), Matrix4::kSize);
  stf32(self + EmitElement::kCumulativeShare, 0.0f);
  st16(self + EmitElement::kUnits, 0);
  st16(self + EmitElement::kSamples, 0);
  st32(self + EmitElement::kObject, c.arg(0));
  st32(self + EmitElement::kValue, c.arg(1));
  c.g_eax = self;
  c.ret(12);
}

// Each element's share (weight / units) summed into the cumulative shares; the total on ST0.
GUEST_FUNCTION(0x236290, EmitList_ComputeShares) {
  uint32_t self = c.g_ecx;
  float sum = 0.0f;
  for (int32_t i = 0; i < lds32(self + EmitList::kCount); ++i) {
    uint32_t e = emit_element(self, i);
    uint32_t object = ld32(e + EmitElement::kObject);
    c.vcall(site(1), object, ModelObject::kSlotCountUnits);
    int32_t units = static_cast<int32_t>(c.g_eax);
    float share = ldf32(object + EmitObject::kWeight) / static_cast<float>(units);
    sum = sum + share;
    stf32(e + EmitElement::kCumulativeShare, sum);
    st16(e + EmitElement::kUnits, static_cast<uint16_t>(units));
  }
  c.fpush(static_cast<double>(sum));
  c.ret(0);
}

// n random draws over [0, total): each falls on the first element whose cumulative share
// reaches it.
GUEST_FUNCTION(0x236310, EmitList_DistributeSamples) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  c.call_this(site(1), EmitList_ComputeShares, self);
  float total = static_cast<float>(c.fpop());
  int32_t count = lds32(self + EmitList::kCount);
  for (int32_t i = 0; i < count; ++i) st16(emit_element(self, i) + EmitElement::kSamples, 0);
  if (n >= 1) {
    float t = ldf32(guest_data::Float_2F078C) / total;
    float scale = ldf32(guest_data::FloatOne) / t;
    for (int32_t s = 0; s < n; ++s) {
      c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
      float x = static_cast<float>(static_cast<int32_t>((c.g_eax >> 1) & EmitObject::kRandomMask)) *
                scale;
      for (int32_t i = 0; i < lds32(self + EmitList::kCount); ++i) {
        uint32_t e = emit_element(self, i);
        if (ldf32(e + EmitElement::kCumulativeShare) >= x) {
          st16(e + EmitElement::kSamples,
               static_cast<uint16_t>(ld16(e + EmitElement::kSamples) + 1));
          break;
        }
      }
    }
  }
  c.ret(4);
}

// Slot 13 of the composite: its children when the list expands composites, else itself as one
// element under the list's matrix.
GUEST_FUNCTION(0x236FE0, ModelNode_ExpandEmit) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t base = c.arg(1);
  if (ld32(list + EmitList::kExpand) & EmitList::kExpandChildren) {
    for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
      uint32_t child = model_node_child(self, k);
      uint32_t record = model_leaf_record(base, child);
      c.vcall(site(1), child, ModelObject::kSlotExpandEmit, list, record);
    }
  } else {
    c.call_this(site(2), EmitList_Append, list, 1u);
    uint32_t e = c.g_eax;
    if (e != 0) {
      guest_copy(e + EmitElement::kMatrix, list + EmitList::kMatrix, Matrix4::kSize);
      stf32(e + EmitElement::kCumulativeShare, 0.0f);
      st16(e + EmitElement::kUnits, 0);
      st16(e + EmitElement::kSamples, 0);
      st32(e + EmitElement::kObject, self);
      st32(e + EmitElement::kValue, base);
    }
  }
  c.ret(8);
}

// Spreads n samples over the elements, has mesh objects write their points and expands the
// others through a local list (reused from element to element, released at the end).
GUEST_FUNCTION(0x237210, EmitList_GeneratePoints) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = c.arg(0);
  uint32_t n = c.arg(1);
  uint32_t param = c.arg(2);
  c.call_this(site(1), EmitList_DistributeSamples, self, n);
  uint32_t total = 0;
  {
    GuestLocal local(c, EmitList::kSize, 16);
    const uint32_t l = local.addr();
    emit_init(l);
    for (int32_t i = 0; i < lds32(self + EmitList::kCount); ++i) {
      uint32_t e = emit_element(self, i);
      uint32_t h = ld16(e + EmitElement::kSamples);
      if (h == 0) continue;
      uint32_t object = ld32(e + EmitElement::kObject);
      c.vcall(site(2), object, 0);
      uint32_t k;
      if (class_chain_contains(c.g_eax, guest_data::Mesh_TypeDescriptor)) {
        c.icall_this(site(3), guest_addr::MeshBlock_SamplePoints, object, e, cursor, h, param);
        k = c.g_eax;
      } else {
        st32(l + EmitList::kCount, 0);
        st32(l + EmitList::kExpand, EmitList::kExpandChildren);
        guest_copy(l + EmitList::kMatrix, e + EmitElement::kMatrix, Matrix4::kSize);
        c.vcall(site(4), object, ModelObject::kSlotExpandEmit, l, ld32(e + EmitElement::kValue));
        c.call_this(site(5), EmitList_GeneratePoints, l, cursor, h, param);
        k = c.g_eax;
      }
      total += k;
      cursor += EmitObject::kPointSize * k;
    }
    c.icall_cdecl(site(6), guest_addr::MemFree, ld32(l + EmitList::kElements));
  }
  c.g_eax = total;
  c.ret(12);
}
