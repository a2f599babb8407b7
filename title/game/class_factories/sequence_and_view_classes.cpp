// Class plumbing of the second group: the sequence object, the kind-3 resource node, a plain
// game object and the spinning view object (creators, stubs, constructors, destructors and
// type-descriptor getters), and the spinning view's per-call view set-up and spin.
//
// Creators, the spinning view's constructor and its destructor run under the title's exception
// frame; its handler has no known address, so the frame is left out (nothing here throws).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// MemAlloc(size, 0), then construct(block) unless the heap had no block. EAX = block or 0.
template <class Construct>
void create_with(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) construct(block);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0xAEAE0, SequenceObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SequenceObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + SequenceObject::kLighting);
  for (uint32_t field : {SequenceObject::kRecordId, SequenceObject::kAnimationId, SequenceObject::kRequesterId,
                         SequenceObject::kItem, SequenceObject::kFlags, SequenceObject::kLeadIn,
                         SequenceObject::kElapsed, SequenceObject::kTakenEntry, SequenceObject::kPointRecord}) {
    st32(self + field, 0);
  }
  st8(self + SequenceObject::kLightingPending, 1);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xAEB40, SequenceObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SequenceObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xAEB50, SequenceObject_Create) {
  create_with(c, site, SequenceObject::kSize,
              [&](uint32_t b) { c.call_this(site(2), SequenceObject_Construct, b); });
}

GUEST_FUNCTION(0xAEBB0, SequenceObject_CreateStub) { SequenceObject_Create(); }

// Built in place by other classes as well: it only needs `this`.
GUEST_FUNCTION(0xAEE10, ResourceNodeKind3_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ResourceNode_vtable);
  c.icall_this(site(1), guest_addr::ModelQuery_Construct, self + ResourceNodeKind3::kQuery);
  st32(self + ResourceNodeKind3::kWord144, 0);
  st32(self + ResourceNodeKind3::kData, 0);
  st16(self + ResourceNodeKind3::kKind, 0);
  c.icall_this(site(2), guest_addr::ResourceNode_Init, self);
  st32(self, guest_data::ResourceNodeKind3_vtable);
  st32(self + ResourceNodeKind3::kData, guest_data::ResourceNodeKind3_Data);
  st16(self + ResourceNodeKind3::kKind, ResourceNodeKind3::kKindValue);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xAEE60, ResourceNodeKind3_GetTypeDescriptor) {
  c.g_eax = guest_data::ResourceNodeKind3_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xAEE70, ResourceNodeKind3_Create) {
  create_with(c, site, ResourceNodeKind3::kSize,
              [&](uint32_t b) { c.call_this(site(2), ResourceNodeKind3_Construct, b); });
}

GUEST_FUNCTION(0xAEED0, PlainObject1020_Create) {
  create_with(c, site, FactorySizes::kPlain1020, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::PlainObject1020_vtable);
  });
}

GUEST_FUNCTION(0xAEF40, PlainObject1020_CreateStub) { PlainObject1020_Create(); }

GUEST_FUNCTION(0xAEF50, PlainObject1020_GetTypeDescriptor) {
  c.g_eax = guest_data::PlainObject1020_TypeDescriptor;
  c.ret(0);
}

// The view draws a 64 x 64 rectangle at the origin of a 256 x 256 surface.
GUEST_FUNCTION(0xAEF60, SpinningViewObject_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t view = self + SpinningViewObject::kView;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SpinningViewObject_vtable);
  c.icall_this(site(2), guest_addr::RenderTextureView_Construct, view);
  st32(view, guest_data::SpinningViewObject_View_vtable);
  st32(view + SpinningViewObject::kViewRectX, 0);
  st32(view + SpinningViewObject::kViewRectY, 0);
  st32(view + SpinningViewObject::kViewRectWidth, SpinningViewObject::kRectSize);
  st32(view + SpinningViewObject::kViewRectHeight, SpinningViewObject::kRectSize);
  st32(view + SpinningViewObject::kViewSurfaceWidth, SpinningViewObject::kSurfaceSize);
  st32(view + SpinningViewObject::kViewSurfaceHeight, SpinningViewObject::kSurfaceSize);
  st32(view + SpinningViewObject::kViewOrder, SpinningViewObject::kViewOrderValue);
  st32(self + SpinningViewObject::kSetupCount, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xAF000, SpinningViewObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SpinningViewObject_TypeDescriptor;
  c.ret(0);
}

// Member first, base last; no vtable of its own is stored first.
GUEST_FUNCTION(0xAF030, SpinningViewObject_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RenderTextureView_Destruct, self + SpinningViewObject::kView);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0xAF010, SpinningViewObject_DestructAndFree) {
  deleting_dtor(c, site, SpinningViewObject_Destruct);
}

GUEST_FUNCTION(0xAF080, SpinningViewObject_Create) {
  create_with(c, site, SpinningViewObject::kSize,
              [&](uint32_t b) { c.call_this(site(2), SpinningViewObject_Construct, b); });
}

GUEST_FUNCTION(0xAF0E0, SpinningViewObject_CreateStub) { SpinningViewObject_Create(); }

// First call with resource data: the view's surface and its binding to the data (tried once);
// every call: the scene object turned by the three title increments.
GUEST_FUNCTION(0xAED40, SpinningViewObject_UpdateView) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
  uint32_t data = c.g_eax;
  if (ld32(self + SpinningViewObject::kSetupCount) == 0 && data != 0) {
    uint32_t view = self + SpinningViewObject::kView;
    c.icall_this(site(2), guest_addr::RenderTextureView_CreateSurface, view);
    c.icall_this(site(3), guest_addr::RenderTextureView_AttachToObject, view,
                 ld32(data + SpinningViewObject::kDataSource), SpinningViewObject::kBoundId, self);
    st32(self + SpinningViewObject::kSetupCount, ld32(self + SpinningViewObject::kSetupCount) + 1);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = scene + SceneFields::kRotation;
  auto spin = [&](uint32_t field, uint32_t increment) {
    stf32(rot + field, static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + field)) +
                                                   static_cast<double>(ldf32(increment)))));
  };
  spin(Vec4::kX, guest_data::Float_2F7768);
  spin(Vec4::kY, guest_data::FloatHundredth);
  spin(Vec4::kZ, guest_data::Float_2F0AA0);
  st32(rot + Vec4::kW, ld32(rot + Vec4::kW));
  st8(scene + SceneFields::kTransformValid, 0);
  c.g_eax = 2;
  c.ret(0);
}
