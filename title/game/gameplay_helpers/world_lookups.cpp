// Lookups and casts against the loaded world: package objects switched by ID, records of the
// common package, a camera shake that falls off with distance, the free length of a segment and
// the ground height below a point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/game/gameplay_helpers/world_queries.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/small_services.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

// Finds the object that answers for the ID and sets its disabled flag to the opposite of the
// request. AL tells whether an object was found, not which state it ended up in.
GUEST_FUNCTION(0x155B30, PackageObject_SetState128ById) {
  uint32_t id = c.arg(0);
  // Only the low byte of the argument counts, so 0x100 reads as off.
  uint8_t on = static_cast<uint8_t>(c.arg(1));
  c.icall_this(site(1), guest_addr::AssetManager_QueryPackages260, guest_data::AssetManager, id);
  uint32_t object = c.g_eax;
  if (object == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The callee takes a disabled flag, so the request is inverted: on = 5 passes 0, and on = 0
  // passes 1.
  c.icall_this(site(2), guest_addr::PackageObject_SetDisabled, object, on == 0 ? 1u : 0u);
  c.set_al(1);
  c.ret(0);
}

// The common package is found once and cached; a failed search is tried again next time.
GUEST_FUNCTION(0x155CF0, CommonPackage_FindEntry28) {
  uint32_t id = c.arg(0);
  if (ld32(guest_data::CommonPackageCache) == 0) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, CommonPackage::kKey);
    // The result is stored even when it is zero. Zero therefore means both "not searched yet" and
    // "not found", which is what makes the next call search again.
    st32(guest_data::CommonPackageCache, c.g_eax);
  }
  uint32_t package = ld32(guest_data::CommonPackageCache);
  // Without the common package there is no record to find (the lookup would read its data
  // pointer from low memory).
  if (package == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // The record lookup's result stays in g_eax and becomes this function's own result.
  c.icall_this(site(2), guest_addr::Package_FindRecord196, ld32(package + PackageFile::kDataPackage), id);
  c.ret(0);
}

// Scales the strength linearly from full at the camera's eye to nothing at the range, starts the
// camera effect with it and, if asked, a rumble of the same strength. At or beyond the range
// neither happens.
GUEST_FUNCTION(0x155B60, CameraShakeAndRumbleAt) {
  uint32_t position = c.arg_addr(0);
  double range = c.arg_f32(4);
  double strength = c.arg_f32(5);
  uint8_t rumble = static_cast<uint8_t>(c.arg(6));
  uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
  for (uint32_t i = 0; i < 4; ++i) {
    // The position is overwritten in place with its offset from the eye. It lies in this call's
    // own argument words, so no copy is needed.
    stf32(position + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(position + 4 * i)) -
                                                       ldf32(camera + CameraVectors::kEye + 4 * i))));
  }
  double dx = ldf32(position + Vec4::kX), dy = ldf32(position + Vec4::kY), dz = ldf32(position + Vec4::kZ);
  double q = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
  // The comparison is strict and works on squares, so no root is taken for distant shakes. A range
  // of zero leaves here too, since q < 0 cannot hold, and so never reaches the division below.
  if (!(q < c.fprec(range * range))) {
    c.ret(0);
    return;
  }
  double k0 = ldf32(guest_data::FloatZero);
  double k1 = ldf32(guest_data::FloatOne);
  double dist = q >= k0 ? c.fprec_sqrt(q) : k0;
  // For a range of 10 and a distance of 5 this gives 0.5, so a strength of 100 becomes an amount
  // of 50.
  double f = c.fprec(c.fprec(range - dist) / range);
  if (f > k1) {
    f = k1;
  } else if (f < k0) {
    f = k0;
  }
  double amount = c.fprec(strength * f);
  c.icall_this(site(1), guest_addr::Camera_StartTimedEffect, camera, CameraShake::kEffectA,
               static_cast<float>(amount), CameraShake::kEffectC, CameraShake::kEffectD);
  if (rumble != 0) {
    // Crt_ftol takes its operand from the x87 stack and leaves the integer in g_eax.
    c.fpush(amount);
    c.icall(site(2), guest_addr::Crt_ftol);
    int32_t n = static_cast<int32_t>(c.g_eax);
    // The cap has to come before the low byte is taken: 300 masked with 0xFF would be 44, a weak
    // rumble instead of the strongest.
    int32_t s = n >= CameraShake::kRumbleMax ? CameraShake::kRumbleMax : n;
    c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), static_cast<uint32_t>(s & 0xFF),
                 CameraShake::kRumbleDuration);
  }
  c.ret(0);
}

// ST0 = the free distance; *fraction_out = the hit fraction.
GUEST_FUNCTION(0x1563A0, World_CastSegment) {
  uint32_t start = c.arg_addr(0);
  uint32_t displacement = c.arg_addr(4);
  uint32_t fraction_out = c.arg(8);
  double fraction;
  {
    GuestLocal query(c, WorldCastQuery::kSize, 4);
    // This word is cleared before the record is set up and handed to the queries.
    st32(query + WorldCastQuery::kWord156, 0);
    c.icall_this(site(1), guest_addr::Segment_Set, query.addr(), start, displacement, 0u, 0u, 0u, 0u);
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
    // Both queries work on the same record, so the fraction read afterwards is the one left once
    // the objects have followed the package.
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    st32(fraction_out, ld32(query + WorldCastQuery::kFraction));
    // The fraction is copied out because the record lives only until the end of this block.
    fraction = ldf32(query + WorldCastQuery::kFraction);
  }
  // Only x, y and z make up the length. A displacement of (3, 0, 4, 9) measures 5, and a fraction
  // of 0.25 then returns 1.25.
  double dx = ldf32(displacement + Vec4::kX), dy = ldf32(displacement + Vec4::kY), dz = ldf32(displacement + Vec4::kZ);
  double l = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
  double k0 = ldf32(guest_data::FloatZero);
  double len = l >= k0 ? c.fprec_sqrt(l) : k0;
  c.fpush(c.fprec(fraction * len));
  c.ret(0);
}

// Asks the packages for a height at the point, then the objects with a segment query, and writes
// the point with the higher accepted height plus the offset to out. AL is 0 when neither finds
// anything, and out then holds the unchanged point.
GUEST_FUNCTION(0x157EA0, FindGroundBelowPoint) {
  uint32_t point = c.arg_addr(0);
  uint32_t out = c.arg(4);
  double offset = c.arg_f32(5);
  double y = ldf32(point + Vec4::kY);
  float y_low = static_cast<float>(c.fprec(y - static_cast<double>(ldf32(guest_data::FloatHundred))));
  float y_high = static_cast<float>(c.fprec(y + static_cast<double>(ldf32(guest_data::FloatHalf))));
  // The copy is taken before y is raised on the next line, so out keeps the caller's original y.
  guest_copy(out, point, 16);
  stf32(point + Vec4::kY, y_high);
  // Without a package height, y_low is the mark a segment height must exceed to be written.
  double best = y_low;
  bool found1 = false, found2 = false;
  double h2 = 0;
  {
    GuestLocal query(c, WorldCastQuery::kSize, 4);
    GuestLocal direction(c, 16, 4);
    c.icall_this(site(1), guest_addr::VectorRecords4_Construct, query.addr());
    c.icall_this(site(2), guest_addr::PointProbe_Init, query.addr(), point, y_low, y_high, 0.0f, 0.0f);
    c.icall_this(site(3), guest_addr::AssetManager_PackageCallAtPoint, guest_data::AssetManager, query.addr());
    // The height is read before the record is set up again for the segment query.
    if (ld8(query + WorldCastQuery::kHeightFound) != 0) {
      best = ldf32(query + WorldCastQuery::kFoundHeight);
      found1 = true;
    }
    st32(query + WorldCastQuery::kWord156, 0);
    GuestVec4{direction.addr()}.store({0.0f, y_low, 0.0f, 0.0f});
    c.icall_this(site(4), guest_addr::Segment_Set, query.addr(), point, direction.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    if (ld8(query + WorldCastQuery::kSegmentHit) != 0) {
      h2 = c.fprec(static_cast<double>(y_high) +
                   c.fprec(static_cast<double>(ldf32(query + WorldCastQuery::kFraction)) * y_low));
      found2 = true;
    }
  }
  // A package height is taken as it is, even below y_low.
  if (found1) stf32(out + Vec4::kY, static_cast<float>(best));
  if (found2 && h2 > best) stf32(out + Vec4::kY, static_cast<float>(h2));
  if (found1 || found2) {
    // The offset is added once, after the choice between the two heights, so it has no influence
    // on which one wins.
    stf32(out + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(out + Vec4::kY)) + offset)));
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(0);
}
