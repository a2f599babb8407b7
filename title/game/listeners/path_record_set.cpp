// Path record sets: the advance that moves an object along the current displaced path and
// switches paths at every end, the end-point accessors of an asset reference, and the set's
// initialisation from its descriptor.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"

namespace {

// The asset's entry table, 0 when the asset has none.
uint32_t set_entries(uint32_t asset) {
  int32_t offset = lds32(asset + PointListAsset::kTableOffset);
  return offset == 0 ? 0 : asset + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
}

void set_mode_bits(uint32_t path, uint16_t set, uint16_t clear) {
  st16(path + PathFollower::kMode, static_cast<uint16_t>((ld16(path + PathFollower::kMode) & ~clear) | set));
}

}  // namespace

// (scene object, float distance), removes 8.
GUEST_FUNCTION(0x1514F0, PathRecordSet_AdvanceObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  float d = c.arg_f32(1);
  uint16_t flags = ld16(self + PathRecordSet::kFlags);
  uint32_t smooth = flags & PathRecordSet::kSmooth;
  uint32_t p = ld32(self + PathRecordSet::kCurrent);
  // A set without a current path has nothing to move (it is advanced only once it holds one).
  if (p == 0) {
    c.ret(8);
    return;
  }
  bool backward = (ld16(p + PathFollower::kMode) & PathFollower::kBackward) != 0;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, p, d, smooth);
  uint8_t events = ld8(p + PathFollower::kEvents);
  if (backward ? (events & PathFollower::kReachedStart) : (events & PathFollower::kReachedEnd)) {
    float r;
    if (backward) {
      r = static_cast<float>(c.fprec(c.fprec(static_cast<double>(ldf32(p + PathFollower::kLength)) +
                                             ldf32(p + PathFollower::kClosing)) -
                                     ldf32(p + PathFollower::kDistance)));
    } else {
      r = ldf32(p + PathFollower::kDistance);
    }
    int8_t filled = static_cast<int8_t>(ld8(self + PathRecordSet::kFilled));
    int8_t current = static_cast<int8_t>(ld8(self + PathRecordSet::kCurrentIndex));
    int8_t index;
    if (flags & PathRecordSet::kNextInOrder) {
      index = static_cast<int8_t>(current + 1);
    } else if (flags & PathRecordSet::kPreviousInOrder) {
      index = static_cast<int8_t>(current - 1);
    } else if (filled != 0) {
      c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
      index = static_cast<int8_t>(c.g_eax % static_cast<uint32_t>(static_cast<uint8_t>(filled)));
    } else {
      index = 0;
    }
    if (index >= filled) index = 0;
    if (index < 0) index = static_cast<int8_t>(filled - 1);
    st8(self + PathRecordSet::kCurrentIndex, static_cast<uint8_t>(index));
    // The index always names a filled slot of the five: a count byte above the set's capacity,
    // or a count of 0, would name memory past the slots.
    uint32_t slot = static_cast<uint32_t>(static_cast<uint8_t>(index));
    p = slot < PathRecordSet::kSlotCount ? ld32(self + PathRecordSet::kSlots + 4 * slot) : 0;
    st32(self + PathRecordSet::kCurrent, p);
    if (p != 0) {
      c.icall_this(site(3), guest_addr::RandomInRecordRange, p);
      c.icall_this(site(4), backward ? guest_addr::PathFollower_JumpToEnd : guest_addr::PathFollower_Restart, p);
      set_mode_bits(p, PathFollower::kKeepPitchTurn, 0);
      c.icall_this(site(5), guest_addr::PathFollower_Advance, p, r, smooth);
      set_mode_bits(p, 0, PathFollower::kKeepPitchTurn);
    }
  }
  if (p != 0) {
    uint32_t at = object + SceneNode::kPosition;
    st32(at + Vec4::kX, ld32(p + PathFollower::kPoint + Vec4::kX));
    if (!(flags & PathRecordSet::kKeepHeight)) st32(at + Vec4::kY, ld32(p + PathFollower::kPoint + Vec4::kY));
    st32(at + Vec4::kZ, ld32(p + PathFollower::kPoint + Vec4::kZ));
    st32(at + Vec4::kW, ld32(p + PathFollower::kPoint + Vec4::kW));
    st8(object + SceneNode::kWorldValid, 0);
    if (flags & PathRecordSet::kCopyHeading) {
      st32(object + SceneNode::kRotation + Vec4::kY, ld32(p + PathFollower::kYaw));
      st8(object + SceneNode::kWorldValid, 0);
    }
    if (flags & PathRecordSet::kCopyPitch) {
      st32(object + SceneNode::kRotation + Vec4::kX, ld32(p + PathFollower::kPitch) ^ 0x80000000u);
      st8(object + SceneNode::kWorldValid, 0);
    }
  }
  c.ret(8);
}

// (first out, last out), removes 8: x, y, z of the asset's first and last points.
GUEST_FUNCTION(0x151130, AssetRef_GetEndPoints) {
  uint32_t asset = path_follower_asset(c.g_ecx);
  uint32_t e = set_entries(asset);
  int32_t n = path_asset_count(asset);
  GuestVec3{c.arg(0)}.copy_from(GuestVec3{e});
  GuestVec3{c.arg(1)}.copy_from(GuestVec3{e + static_cast<uint32_t>(n - 1) * PointEntry::kSize});
  c.ret(8);
}

// (first, last), removes 8: overwrites the loaded asset's first and last points (x, y, z).
GUEST_FUNCTION(0x1511A0, AssetRef_SetEndPoints) {
  uint32_t asset = path_follower_asset(c.g_ecx);
  uint32_t e = set_entries(asset);
  int32_t n = path_asset_count(asset);
  GuestVec3{e}.copy_from(GuestVec3{c.arg(0)});
  GuestVec3{e + static_cast<uint32_t>(n - 1) * PointEntry::kSize}.copy_from(GuestVec3{c.arg(1)});
  c.ret(8);
}

// (descriptor, flags), removes 8: up to five displaced paths that share the first path's end
// points. AL = 0 at the first failed allocation or load.
GUEST_FUNCTION(0x153370, PathRecordSet_Init) {
  uint32_t self = c.g_ecx;
  uint32_t desc = c.arg(0);
  uint32_t flags = c.arg(1);
  int32_t wanted = static_cast<int8_t>(ld8(desc + PathSetDescriptor::kCount));
  uint8_t ok = 1;
  {
    GuestLocal ends(c, 2 * Vec4::kSize, 4);
    uint32_t first = ends.addr();
    uint32_t last = ends.addr() + Vec4::kSize;
    // The descriptor's count is kept within the set's five slots: a larger count would store
    // paths past the record.
    for (int32_t i = 0; i < wanted && i < static_cast<int32_t>(PathRecordSet::kSlotCount); ++i) {
      uint32_t id = ld32(desc + PathSetDescriptor::kIds + 4 * static_cast<uint32_t>(i));
      if (id == AssetRefCache::kNoAssetId) break;
      c.icall_cdecl(site(1), guest_addr::MemAlloc, PathRecordE::kSize, 0u);
      uint32_t r = c.g_eax;
      if (r == 0) {
        ok = 0;
        break;
      }
      c.icall_this(site(2), guest_addr::PathRecordE_Construct, r);
      c.icall_this(site(3), guest_addr::PathRecordE_Init, r, id, flags);
      if (c.al() == 0) {
        ok = 0;
        break;
      }
      if (i == 0) {
        c.icall_this(site(4), guest_addr::AssetRef_GetEndPoints, r, first, last);
      } else {
        c.icall_this(site(5), guest_addr::AssetRef_SetEndPoints, r, first, last);
        c.icall_this(site(6), guest_addr::PathRecordE_MeasureLengths, r);
      }
      st32(self + PathRecordSet::kSlots + 4 * static_cast<uint32_t>(i), r);
      st8(self + PathRecordSet::kFilled, static_cast<uint8_t>(ld8(self + PathRecordSet::kFilled) + 1));
    }
  }
  if (ok && static_cast<int8_t>(ld8(self + PathRecordSet::kFilled)) > 0) {
    st8(self + PathRecordSet::kCurrentIndex, 0);
    st32(self + PathRecordSet::kCurrent, ld32(self + PathRecordSet::kSlots));
  }
  c.set_al(ok);
  c.ret(8);
}
