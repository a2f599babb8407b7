// Ribbon strip objects: the factory, construction and destruction of both classes, the render
// record lookup, the modifiers' release and the end and control points.
#include "title/game/listeners/ribbon_strip.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_scene_setters.h"

// The constructors and the factory keep no exception frame here: the unwind handler of the
// title's runtime library that the frame would name has no address in the documents.

// Both blocks of three vertices from the title heap; a failed block stays 0 with its count 3.
GUEST_FUNCTION(0x14D930, TrianglePair_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + TrianglePair::kBlockA, 0);
  st8(self + TrianglePair::kCountA, 0);
  st8(self + TrianglePair::kPresentA, 1);
  st32(self + TrianglePair::kBlockB, 0);
  st8(self + TrianglePair::kCountB, 0);
  st8(self + TrianglePair::kPresentB, 1);
  if (ld32(self + TrianglePair::kBlockA) == 0) {
    st8(self + TrianglePair::kCountA, TrianglePair::kVertices);
    c.icall_cdecl(site(1), guest_addr::MemAlloc, TrianglePair::kBlockSize, 0u);
    st32(self + TrianglePair::kBlockA, c.g_eax);
  }
  if (ld32(self + TrianglePair::kBlockB) == 0) {
    st8(self + TrianglePair::kCountB, TrianglePair::kVertices);
    c.icall_cdecl(site(2), guest_addr::MemAlloc, TrianglePair::kBlockSize, 0u);
    st32(self + TrianglePair::kBlockB, c.g_eax);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x14D990, TrianglePair_Destruct) {
  uint32_t self = c.g_ecx;
  const uint32_t blocks[2] = {TrianglePair::kBlockA, TrianglePair::kBlockB};
  const uint32_t counts[2] = {TrianglePair::kCountA, TrianglePair::kCountB};
  for (int i = 0; i < 2; ++i) {
    uint32_t block = ld32(self + blocks[i]);
    if (block != 0) {
      st8(self + counts[i], 0);
      c.icall_cdecl(site(1 + i), guest_addr::MemFree, block);
      st32(self + blocks[i], 0);
    }
  }
  c.ret(0);
}

// Frees the data block only; no element is deleted and no field cleared.
GUEST_FUNCTION(0x14D920, ObjectPtrArray_Destruct) {
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(c.g_ecx + ObjectPtrArray::kData));
  c.ret(0);
}

// Virtual slot 1: AL = 1 when the render record was found in the package under +28.
GUEST_FUNCTION(0x14D9D0, RibbonStrip_ResolveRecord) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::SortedKeyTable_FindMember36,
              ld32(self + RibbonStrip::kPackageKey));
  uint32_t package = c.g_eax;
  uint8_t ok = 0;
  if (package != 0) {
    c.icall_this(site(2), guest_addr::Package_FindRecord196, package, ld32(self + RibbonStrip::kRecordId));
    st32(self + RibbonStrip::kRecord, c.g_eax);
    ok = ld32(self + RibbonStrip::kRecord) != 0 ? 1 : 0;
  }
  c.g_eax = ok;
  c.ret(0);
}

// Deletes every modifier of both arrays (slot 0 with 1) and empties them. EAX = 1.
GUEST_FUNCTION(0x14DFA0, RibbonStrip_ReleaseModifiers) {
  uint32_t self = c.g_ecx;
  const uint32_t arrays[2] = {self + RibbonStrip::kSegmentModifiers, self + RibbonStrip::kControlModifiers};
  int n = 0;
  for (uint32_t array : arrays) {
    for (int32_t i = 0; i < lds32(array + ObjectPtrArray::kCount); ++i) {
      uint32_t element = ld32(ld32(array + ObjectPtrArray::kData) + 4 * static_cast<uint32_t>(i));
      if (element != 0) c.vcall(site(1 + n), element, RibbonStrip::kSlotDelete, 1u);
    }
    c.icall_cdecl(site(2 + n), guest_addr::MemFree, ld32(array + ObjectPtrArray::kData));
    st32(array + ObjectPtrArray::kData, 0);
    st32(array + ObjectPtrArray::kAllocated, 0);
    st32(array + ObjectPtrArray::kCount, 0);
    n += 2;
  }
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x14EC20, RibbonStrip_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RibbonStrip_vtable);
  c.call_this(site(1), RibbonStrip_ReleaseModifiers, self);
  c.call_this(site(2), ObjectPtrArray_Destruct, self + RibbonStrip::kControlModifiers);
  c.call_this(site(3), ObjectPtrArray_Destruct, self + RibbonStrip::kSegmentModifiers);
  c.call_this(site(4), TrianglePair_Destruct, self + RibbonStrip::kTriangles);
  c.ret(0);
}

// The same destructor, entered for the subclass.
GUEST_FUNCTION(0x14EDB0, ArcRibbonStrip_Destruct) {
  RibbonStrip_Destruct();
}

GUEST_FUNCTION(0x14ECC0, RibbonStrip_DeletingDestructor) {
  deleting_dtor(c, site, RibbonStrip_Destruct);
}

GUEST_FUNCTION(0x14ED90, ArcRibbonStrip_DeletingDestructor) {
  deleting_dtor(c, site, ArcRibbonStrip_Destruct);
}

// (record ID pointer, package key pointer), removes 8.
GUEST_FUNCTION(0x14ECE0, RibbonStrip_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t id_ptr = c.arg(0);
  uint32_t key_ptr = c.arg(1);
  st32(self, guest_data::RibbonStrip_vtable);
  c.call_this(site(1), TrianglePair_Construct, self + RibbonStrip::kTriangles);
  for (uint32_t array : {self + RibbonStrip::kSegmentModifiers, self + RibbonStrip::kControlModifiers}) {
    st32(array + ObjectPtrArray::kAllocated, 0);
    st32(array + ObjectPtrArray::kCount, 0);
    st32(array + ObjectPtrArray::kData, 0);
    st32(array + ObjectPtrArray::kGrowBy, ObjectPtrArray::kDefaultGrowBy);
  }
  st32(self + RibbonStrip::kRecordId, ld32(id_ptr));
  st32(self + RibbonStrip::kPackageKey, ld32(key_ptr));
  st32(self + RibbonStrip::kRecord, 0);
  st32(self + RibbonStrip::kWidth, 0);
  st32(self + RibbonStrip::kFlags, 0);
  st32(self + RibbonStrip::kSegmentLength, RibbonStrip::kDefaultSegmentLengthBits);
  st32(self + RibbonStrip::kColour, RibbonStrip::kDefaultColour);
  guest_fill32(self + RibbonStrip::kStart, 0, 4);
  guest_fill32(self + RibbonStrip::kEnd, 0, 4);
  c.g_eax = self;
  c.ret(8);
}

// (record ID pointer, package key pointer), removes 8.
GUEST_FUNCTION(0x14EDC0, ArcRibbonStrip_Construct) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), RibbonStrip_Construct, self, c.arg(0), c.arg(1));
  st32(self, guest_data::ArcRibbonStrip_vtable);
  st32(self + ArcRibbonStrip::kGravity, ArcRibbonStrip::kDefaultGravityBits);
  st32(self + ArcRibbonStrip::kApex, ArcRibbonStrip::kDefaultApexBits);
  st32(self + ArcRibbonStrip::kSegments, static_cast<uint32_t>(ArcRibbonStrip::kDefaultSegments));
  c.g_eax = self;
  c.ret(8);
}

// cdecl (package key pointer, record ID pointer, kind): a strip (0) or an arc strip (1) whose
// render record was found, else 0.
GUEST_FUNCTION(0x14EE00, RibbonStrip_Create) {
  uint32_t key_ptr = c.arg(0);
  uint32_t id_ptr = c.arg(1);
  uint32_t kind = c.arg(2);
  uint32_t strip = 0;
  if (kind == RibbonStrip::kKindCurve || kind == RibbonStrip::kKindArc) {
    bool arc = kind == RibbonStrip::kKindArc;
    c.icall_cdecl(site(1), guest_addr::MemAlloc, arc ? ArcRibbonStrip::kSize : RibbonStrip::kSize, 0u);
    strip = c.g_eax;
    if (strip != 0) {
      c.call_this(site(2), arc ? ArcRibbonStrip_Construct : RibbonStrip_Construct, strip, id_ptr, key_ptr);
      c.vcall(site(3), strip, RibbonStrip::kSlotResolve);
      if (c.al() == 0) {
        c.vcall(site(4), strip, RibbonStrip::kSlotDelete, 1u);
        strip = 0;
      }
    }
  }
  c.g_eax = strip;
  c.ret(0);
}

// Virtual slot 4: (out, length), removes 8: the end point; the length is not used.
GUEST_FUNCTION(0x14DE30, RibbonStrip_GetEndPoint) {
  GuestVec4{c.arg(0)}.copy_from(GuestVec4{c.g_ecx + RibbonStrip::kEnd});
  c.ret(8);
}

// Virtual slot 5: (start, end, out), removes 12: the point at the title's fraction of the way,
// w = 0, then each control-point modifier may move it.
GUEST_FUNCTION(0x14DE50, RibbonStrip_GetControlPoint) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0);
  uint32_t end = c.arg(1);
  GuestVec4 out{c.arg(2)};
  GuestVec4 s{start};
  GuestVec4 e{end};
  double k = ldf32(guest_data::FloatHalf);
  for (uint32_t i = 0; i < 3; ++i) {
    out.set(i, static_cast<float>(c.fprec(static_cast<double>(s.get(i)) + c.fprec(k * c.fprec(static_cast<double>(e.get(i)) - s.get(i))))));
  }
  out.set(3, 0.0f);
  uint32_t array = self + RibbonStrip::kControlModifiers;
  for (int32_t i = 0; i < lds32(array + ObjectPtrArray::kCount); ++i) {
    uint32_t modifier = ld32(ld32(array + ObjectPtrArray::kData) + 4 * static_cast<uint32_t>(i));
    // A null element is passed over, as the release does.
    if (modifier != 0) c.vcall(site(1), modifier, RibbonStrip::kSlotModifyControl, start, end, out.addr);
  }
  c.ret(12);
}
