// Small classes and routines of the scene-object layer: the 12-byte base and Node339b18, a vector
// clear, the package-entry query of scene objects, the node's package reference and the shape box
// by kind.
#include "title/engine/scene_base/small_classes.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_objects_3.h"

namespace {

constexpr uint32_t kSlotPackageEntry = 39;
constexpr uint32_t kPackageRefOffset = 28;   // a scene node's PackageRef
constexpr uint32_t kEntryObject = 12;        // a package entry's object word

void object2f0a74_fields(uint32_t self, uint32_t vtable) {
  st32(self, vtable);
  st16(self + Object2f0a74::kFlags, 0);
  st16(self + Object2f0a74::kHalf10, 0);
  st32(self + Object2f0a74::kOwner, 0);
}

void node339b18_fields(uint32_t self) {
  object2f0a74_fields(self, guest_data::Node339b18_vtable);
  st16(self + Node339b18::kHalf62, 0);
  st32(self + Node339b18::kWord64, 0);
  guest_fill32(self + Node339b18::kWords12, 0u, 8);
}

}  // namespace

// (owner, typedId, a3, a4); pops 16: slot 39 (record, a3, a4) with the record of the ID in the
// owner's loaded package (0 when it holds none); nothing without a loaded package (EAX = 0).
GUEST_FUNCTION(0x1E48F0, SceneObject_QueryPackageEntry) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t a3 = c.arg(2);
  uint32_t a4 = c.arg(3);
  uint32_t root = owner != 0 ? ld32(owner + DataPackage::kRoot) : 0;
  if (root == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.icall_this(site(1), guest_addr::Package_FindRecord196, root, id);
  c.vcall(site(2), self, kSlotPackageEntry, c.g_eax, a3, a4);
  c.ret(16);
}

// EAX = this; ECX = 0.
GUEST_FUNCTION(0x1E4BD0, Object2f0a74_ctor) {
  uint32_t self = c.g_ecx;
  object2f0a74_fields(self, guest_data::Object2f0a74_vtable);
  c.g_eax = self;
  c.g_ecx = 0;
  c.ret(0);
}

// No this; EAX = a new object or 0.
GUEST_FUNCTION(0x1E4C70, Object2f0a74_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Object2f0a74::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) object2f0a74_fields(self, guest_data::Object2f0a74_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E4CA0, Node339b18_ctor) {
  uint32_t self = c.g_ecx;
  node339b18_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E4CF0, Node339b18_GetClass) {
  c.g_eax = guest_data::Node339b18_ClassDescriptor;
  c.ret(0);
}

// (a); pops 4: the empty hook of the title with (2, its datum); a is not read.
GUEST_FUNCTION(0x1E4D00, Node339b18_EmptyHook) {
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, Node339b18::kEmptyHookArgument,
                guest_data::Node339b18_EmptyHookData);
  c.ret(4);
}

// (out); pops 4; EAX = out: four zero words.
GUEST_FUNCTION(0x1E4D20, Vec4_SetZero) {
  uint32_t out = c.arg(0);
  guest_fill32(out, 0u, 4);
  c.g_eax = out;
  c.ret(4);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x1E4D40, Object2f0a74_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::Object2f0a74_vtable);
}

// No this; EAX = a new node or 0.
GUEST_FUNCTION(0x1E4D60, Node339b18_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Node339b18::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) node339b18_fields(self);
  c.g_eax = self;
  c.ret(0);
}

// EAX = the object of the node's package reference entry, or 0.
GUEST_FUNCTION(0x1E7A40, SceneNode_GetRefObject) {
  c.icall_this(site(1), guest_addr::PackageRef_GetByClass, c.g_ecx + kPackageRefOffset);
  uint32_t entry = c.g_eax;
  c.g_eax = entry != 0 ? ld32(entry + kEntryObject) : 0;
  c.ret(0);
}

// (box, b); pops 8: the shape's box by its kind (sphere, capsule, rectangle); any other kind
// writes nothing. EAX as the routine called leaves it.
GUEST_FUNCTION(0x1E8330, Shape_GetBox) {
  uint32_t self = c.g_ecx;
  uint32_t box = c.arg(0);
  switch (ld32(self + ShapeBox::kKind)) {
    case 0: c.icall_this(site(1), guest_addr::Sphere_GetBounds, self, box); break;
    case 1: c.icall_this(site(2), guest_addr::Segment_GetBounds, self, box); break;
    case 2: c.icall_this(site(3), guest_addr::Triangle_GetBounds, self, box); break;
    default: break;
  }
  c.ret(8);
}
