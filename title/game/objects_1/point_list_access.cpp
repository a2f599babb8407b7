// Entry access into point-list assets, the countdown update that answers the remaining time, and
// the timed follower record's destructors.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Entry `index` of the asset's table: the table is found through the self-relative offset at
// +76 (a zero offset gives the null base). No bounds check.
uint32_t point_list_entry(uint32_t asset, uint32_t index) {
  return guest_self_relative(asset + PointListAsset::kTableOffset) + index * PointListAsset::kPointSize;
}

uint32_t follower_asset(uint32_t follower) {
  return ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
}

}  // namespace

GUEST_FUNCTION(0x3DE70, ListAsset_GetEntry) {
  c.g_eax = point_list_entry(c.g_ecx, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x3DEE0, PathFollower_GetEntry) {
  c.g_eax = point_list_entry(follower_asset(c.g_ecx), c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x3DF10, PathFollower_GetPoint) {
  uint32_t out = c.arg(0);
  uint32_t entry = point_list_entry(follower_asset(c.g_ecx), c.arg(1));
  st32(out + Vec4::kX, ld32(entry + PointEntry::kX));
  st32(out + Vec4::kY, ld32(entry + PointEntry::kY));
  st32(out + Vec4::kZ, ld32(entry + PointEntry::kZ));
  stf32(out + Vec4::kW, 0.0f);
  c.g_eax = out;
  c.ret(8);
}

// Like the other countdown updates, but answers the remaining time on the x87 stack. A timer at
// the run-out value is left alone, its stamp included.
GUEST_FUNCTION(0x3DEA0, CountdownTimer_UpdateB) {
  uint32_t timer = c.g_ecx;
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  uint32_t remaining_at = timer + CountdownTimer::kRemaining;
  if (!(static_cast<double>(ldf32(remaining_at)) == zero)) {
    double elapsed = c.fprec(static_cast<double>(ldf32(guest_data::GameClock)) -
                             static_cast<double>(ldf32(timer + CountdownTimer::kLastClock)));
    stf32(remaining_at, static_cast<float>(c.fprec(static_cast<double>(ldf32(remaining_at)) - elapsed)));
    if (static_cast<double>(ldf32(remaining_at)) <= zero) stf32(remaining_at, 0.0f);
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.fpush(x87_load_f32(remaining_at));
  c.ret(0);
}

// Adds nothing to the follower's reset, which releases the asset reference.
GUEST_FUNCTION(0x3DF70, PathFollowerTimed_Destruct) { c.ijump(guest_addr::PathFollower_Reset); }

GUEST_FUNCTION(0x3DF50, PathFollowerTimed_DeletingDtor) {
  deleting_dtor(c, site, PathFollowerTimed_Destruct);
}
