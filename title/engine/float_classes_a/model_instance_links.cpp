// Where a named part of a model instance is: the pose of an element found by key, of a point,
// and of the link entries that attach further items, in the instance's model space.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kPoseMatrixSize = 64;

// An ElementPose from a matrix: its translation row as it is, its rotation as a quaternion, the
// rest 0 but byte +47 = 1.
void pose_from_matrix(GuestContext& c, uint32_t ret, uint32_t out, uint32_t m) {
  GuestVec4{out + ElementPose::kTranslation}.copy_from(GuestMat4{m}.row(3));
  c.icall_this(ret, guest_addr::MatrixToQuat, out + ElementPose::kRotation, m);
  guest_fill32(out + ElementPose::kFloats, 0u, 3);
  st16(out + ElementPose::kWord44, 0);
  st8(out + ElementPose::kByte46, 0);
  st8(out + ElementPose::kByte47, 1);
}

// The model data's link table: its entries and their count (0 without data or links).
struct LinkTable {
  uint32_t def = 0;
  uint32_t entries = 0;
  uint32_t count = 0;
};

LinkTable link_table(GuestContext& c, uint32_t ret, uint32_t self, uint32_t flags) {
  uint32_t ref = (flags & ModelRig::kUseLayer3Ref) != 0
                     ? self + ModelRig::kLayerRefs + 3 * RigPackageRef::kSize
                     : self + ModelRig::kModelRef;
  c.icall_this(ret, guest_addr::PackageRef_Lookup116, ref);
  LinkTable t;
  t.def = c.g_eax != 0 ? ld32(c.g_eax + RigPackageRef::kEntryRecord) : 0;
  if (t.def == 0) return t;
  uint32_t header = guest_self_relative(t.def + ModelDef::kLinkTable);
  if (header == 0) return t;
  t.count = ld8(header + ModelLinkTable::kCount);
  int16_t off = lds16(header + ModelLinkTable::kEntries);
  t.entries = off != 0 ? header + ModelLinkTable::kEntries +
                             static_cast<uint32_t>(static_cast<int32_t>(off))
                       : 0;
  return t;
}

uint32_t link_record(uint32_t entry) {
  int16_t off = lds16(entry + ModelLinkTable::kEntryLink);
  return off != 0
             ? entry + ModelLinkTable::kEntryLink + static_cast<uint32_t>(static_cast<int32_t>(off))
             : 0;
}

uint32_t link_offset(uint32_t def, uint32_t link) {
  return guest_self_relative(def + ModelDef::kLinkOffsets) +
         16 * ld8(link + ModelLinkTable::kLinkElement);
}

}  // namespace

// this = instance; (key, out ElementPose*, flags). Pops 12; EAX = the element record, or 0.
GUEST_FUNCTION(0x2122F0, ModelInstance_GetElementPoseByKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  c.icall_this(site(1), guest_addr::Object_FindRecord72, self, key, flags);
  uint32_t rec = c.g_eax;
  if (rec != 0) {
    GuestLocal m(c, kPoseMatrixSize);
    c.icall_this(site(2), guest_addr::ModelRig_NodeMatrix, self, m.addr(), rec, flags);
    pose_from_matrix(c, site(3), out, m.addr());
  }
  c.g_eax = rec;
  c.ret(12);
}

// this = instance; (key, out ElementPose*, flags). Pops 12; EAX = the point record, or 0.
GUEST_FUNCTION(0x212390, ModelInstance_GetPointPose) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(1);
  c.icall_this(site(1), guest_addr::ModelRig_FindNearestNode, self, c.arg(0), c.arg(2));
  uint32_t point = c.g_eax;
  if (point != 0) pose_from_matrix(c, site(2), out, ld32(point + RigNode::kMatrix));
  c.g_eax = point;
  c.ret(12);
}

// this = instance; (typed ID, out ElementPose*, cursor*, flags). Pops 16; EAX = the token of the
// link entry used (entry | instance << 8), or 0. The cursor resumes after the entry it names.
GUEST_FUNCTION(0x2120F0, ModelInstance_GetLinkPose) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t cursor = c.arg(2);
  uint32_t flags = c.arg(3);
  LinkTable t = link_table(c, site(1), self, flags);
  uint32_t token = 0;
  for (uint32_t i = 0; i < t.count;) {
    uint32_t e = t.entries + i * ModelLinkTable::kEntrySize;
    uint32_t here = i | (self << 8);
    if (ld32(cursor) != 0) {
      if (ld32(cursor) == here) st32(cursor, 0);
      ++i;
      continue;
    }
    if (ld32(e + ModelLinkTable::kEntryId) != id) {
      i += 1 + ld16(e + ModelLinkTable::kEntrySkip);
      continue;
    }
    uint32_t link = link_record(e);
    GuestLocal m(c, kPoseMatrixSize);
    GuestLocal zero(c, 16);
    uint32_t matrix;
    uint32_t offset;
    if ((flags & ModelRig::kLinkIdentity) != 0) {
      matrix4_put_identity(m.addr());
      guest_fill32(zero.addr(), 0u, 4);
      matrix = m.addr();
      offset = zero.addr();
    } else {
      c.icall_this(site(2), guest_addr::ModelRig_PathMatrix, self, m.addr(), link, flags);
      matrix = c.g_eax;
      offset = link_offset(t.def, link);
    }
    c.icall_this(site(3), guest_addr::TransformRecord_SetRelative, out, link, offset, matrix);
    token = here;
    break;
  }
  c.g_eax = token;
  c.ret(16);
}

// this = instance; (typed ID, holder*, flags). Pops 12. One pose appended to the holder for every
// link entry with the ID, in table order; the element matrices are cached in scratch memory when
// the stored ones may not be used.
GUEST_FUNCTION(0x211E60, ModelInstance_AddLinkPoses) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t holder = c.arg(1);
  uint32_t flags = c.arg(2);
  LinkTable t = link_table(c, site(1), self, flags);
  if (t.count == 0) {
    c.ret(12);
    return;
  }
  {
    GuestLocal mark(c, 8);
    GuestLocal m(c, kPoseMatrixSize);
    GuestLocal copy(c, kPoseMatrixSize);
    GuestLocal zero(c, 16);
    guest_fill32(mark.addr(), 0u, 2);
    uint32_t cache = 0;
    if (ld8(self + ModelRig::kMatricesReady) == 0 && (flags & ModelRig::kUseValidMatrix) == 0) {
      c.icall_this(site(2), guest_addr::ScratchStack_Alloc, mark.addr(), ModelRig::kLinkCacheSize);
      cache = c.g_eax;
      if (cache != 0) guest_fill32(cache, 0u, 4);
    }
    for (uint32_t i = 0; i < t.count;) {
      uint32_t e = t.entries + i * ModelLinkTable::kEntrySize;
      if (ld32(e + ModelLinkTable::kEntryId) != id) {
        i += 1 + ld16(e + ModelLinkTable::kEntrySkip);
        continue;
      }
      uint32_t n = ld32(holder + ElementPoseArray::kCount);
      c.icall_this(site(3), guest_addr::Array48_SetCount, holder, n + 1, 0xFFFFFFFFu);
      uint32_t pose = ld32(holder + ElementPoseArray::kRecords) + n * ElementPose::kSize;
      uint32_t link = link_record(e);
      if ((flags & ModelRig::kLinkIdentity) != 0) {
        matrix4_put_identity(copy.addr());
        guest_fill32(zero.addr(), 0u, 4);
        c.icall_this(site(4), guest_addr::TransformRecord_SetRelative, pose, link, zero.addr(),
                     copy.addr());
      } else {
        if (cache != 0) {
          c.icall_this(site(5), guest_addr::ModelRig_PathMatrixCached, self, m.addr(), link, flags,
                       cache + 16, cache);
        } else {
          c.icall_this(site(6), guest_addr::ModelRig_PathMatrix, self, m.addr(), link, flags);
        }
        matrix4_copy(copy.addr(), c.g_eax);
        c.icall_this(site(7), guest_addr::TransformRecord_SetRelative, pose, link,
                     link_offset(t.def, link), copy.addr());
      }
      ++i;
    }
    if (cache != 0) c.icall_this(site(8), guest_addr::ScratchStack_Free, mark.addr());
  }
  c.ret(12);
}
