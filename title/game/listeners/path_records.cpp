// The point-table follower (PathRecordD), the point distance and offset draw of the displaced path
// (PathRecordE), the path set's construction and destruction and the start of a timed blend.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"

GUEST_FUNCTION(0x1529D0, PathRecordD_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathRecordD_vtable);
  st32(self + PathRecordD::kTable, 0);
  guest_fill32(self + PathRecordD::kPoint, 0, PathFollower::kStateWords);
  st16(self + PathRecordD::kMode, 0);
  st8(self + PathRecordD::kEvents, 0);
  st8(self + PathRecordD::kDirection, PathFollower::kForward);
  c.g_eax = self;
  c.ret(0);
}

// (count, mode flags), removes 8: AL = 1 when the table of count rows was allocated.
GUEST_FUNCTION(0x14F0C0, PathRecordD_Init) {
  uint32_t self = c.g_ecx;
  uint32_t count = c.arg(0);
  uint16_t flags = static_cast<uint16_t>(c.arg(1));
  c.icall_cdecl(site(1), guest_addr::MemAlloc, count * PathRecordDRow::kSize, 0u);
  st32(self + PathRecordD::kTable, c.g_eax);
  st32(self + PathRecordD::kCount, count);
  if (ld32(self + PathRecordD::kTable) == 0) {
    c.set_al(0);
  } else {
    st16(self + PathRecordD::kMode, flags);
    if (flags & PathFollower::kBackward) st8(self + PathRecordD::kDirection, PathFollower::kReverse);
    c.g_eax = 1;
  }
  c.ret(8);
}

// (out, index), removes 8: the row's four floats; EAX = out.
GUEST_FUNCTION(0x14F110, PathRecordD_GetPoint) {
  uint32_t out = c.arg(0);
  uint32_t row = ld32(c.g_ecx + PathRecordD::kTable) + c.arg(1) * PathRecordDRow::kSize;
  GuestVec4{out}.copy_from(GuestVec4{row + PathRecordDRow::kPoint});
  c.g_eax = out;
  c.ret(8);
}

// The record's destruction, inline in its deleting destructor: the point table goes back.
DELETING_DTOR_BODY(path_record_d_dtor, PathRecordD_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathRecordD_vtable);
  uint32_t table = ld32(self + PathRecordD::kTable);
  if (table != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, table);
    st32(self + PathRecordD::kTable, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x14FEC0, PathRecordD_DeletingDtor) {
  deleting_dtor(c, site, path_record_d_dtor);
}

// Virtual slot 2 of PathRecordE: (index), removes 4: ST0 = the row's path distance.
GUEST_FUNCTION(0x14EF70, PathRecordE_GetPointDistance) {
  uint32_t row = ld32(c.g_ecx + PathRecordE::kRows) + c.arg(0) * PathRecordERow::kSize;
  c.fpush(ldf32(row + PathRecordERow::kDistance));
  c.ret(4);
}

namespace {

// One step of the shared random state; the new state shifted right by one.
uint32_t records_random_draw() {
  uint32_t state = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, state);
  return state >> 1;
}

}  // namespace

// Draws the sideways and vertical offsets from the record's ranges and applies them.
GUEST_FUNCTION(0x14FD60, RandomInRecordRange) {
  uint32_t self = c.g_ecx;
  double k = ldf32(guest_data::RandomFloatScale);
  double r1 = static_cast<double>(static_cast<int32_t>(records_random_draw()));
  double lo = ldf32(self + PathRecordE::kSideMin);
  double span = c.fprec(static_cast<double>(ldf32(self + PathRecordE::kSideMax)) - lo);
  float a = static_cast<float>(c.fprec(lo + c.fprec(k * c.fprec_mul(span, r1))));
  double r2 = static_cast<double>(static_cast<int32_t>(records_random_draw()));
  double vlo = ldf32(self + PathRecordE::kVerticalMin);
  double vspan = c.fprec(static_cast<double>(ldf32(self + PathRecordE::kVerticalMax)) - vlo);
  float b = static_cast<float>(c.fprec(c.fprec(k * c.fprec_mul(vspan, r2)) + vlo));
  c.icall_this(site(1), guest_addr::PathRecordE_SetOffsets, self, a, b);
  c.ret(0);
}

GUEST_FUNCTION(0x14EF90, PathRecordSet_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathRecordSet_vtable);
  guest_fill32(self + PathRecordSet::kSlots, 0, PathRecordSet::kStateWords);
  st16(self + PathRecordSet::kFlags, 0);
  st8(self + PathRecordSet::kFilled, 0);
  st8(self + PathRecordSet::kCurrentIndex, 0);
  c.g_eax = self;
  c.ret(0);
}

// Deletes the owned paths (virtual slot 0 with 1) and clears the slots and the current path.
GUEST_FUNCTION(0x14EFC0, PathRecordSet_Destroy) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathRecordSet_vtable);
  for (uint32_t i = 0; i < PathRecordSet::kSlotCount; ++i) {
    uint32_t slot = self + PathRecordSet::kSlots + 4 * i;
    uint32_t path = ld32(slot);
    if (path != 0) {
      c.vcall(site(1), path, PathRecordSet::kSlotDelete, 1u);
      st32(slot, 0);
    }
  }
  st32(self + PathRecordSet::kCurrent, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x14FDF0, PathRecordSet_DeletingDtor) {
  deleting_dtor(c, site, PathRecordSet_Destroy);
}

// (start position, float duration), removes 8: a blend from the position onto the current path
// point over the duration.
GUEST_FUNCTION(0x14F820, PathFollowerTimed_StartBlendFrom) {
  uint32_t self = c.g_ecx;
  GuestVec4 from{c.arg(0)};
  float duration = c.arg_f32(1);
  stf32(self + PathFollowerTimed::kBlendDuration, duration);
  double zero = ldf32(guest_data::FloatZero);
  if (duration != zero) {
    stf32(self + PathFollowerTimed::kBlendTimer, duration);
    st32(self + PathFollowerTimed::kBlendClock, ld32(guest_data::GameClock));
    GuestVec4 point{self + PathFollower::kPoint};
    GuestVec4 dir{self + PathFollowerTimed::kBlendDirection};
    for (uint32_t k = 0; k < 4; ++k) {
      dir.set(k, static_cast<float>(c.fprec(static_cast<double>(point.get(k)) - from.get(k))));
    }
    double s = c.fprec(static_cast<double>(dir.get(0)) * dir.get(0));
    for (uint32_t k = 1; k < 4; ++k) s = c.fprec(s + c.fprec(static_cast<double>(dir.get(k)) * dir.get(k)));
    if (!(s >= zero)) {
      stf32(self + PathFollowerTimed::kBlendDistance, static_cast<float>(zero));
    } else {
      double len = c.fprec(std::sqrt(s));
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        double scale = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        for (uint32_t k = 0; k < 4; ++k) {
          dir.set(k, static_cast<float>(c.fprec(static_cast<double>(dir.get(k)) * scale)));
        }
      }
      stf32(self + PathFollowerTimed::kBlendDistance, static_cast<float>(len));
    }
  }
  c.ret(8);
}
