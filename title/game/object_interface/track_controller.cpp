// The model's target-tracking controller: aiming it at a point, letting it go and two of its
// parameters. Each call answers the controller in EAX, 0 (and writes nothing) without one.
#include "runtime/core/guest.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/game_object_interface.h"

namespace {

uint32_t track_controller_of(uint32_t object) {
  uint32_t item = object_interface_model_item(object);
  if (item == 0) return 0;
  return ld32(item + AnimatedModelItem::kController);
}

void track_controller_copy_float(uint32_t dst, uint32_t src) {
  stf32(dst, static_cast<float>(x87_load_f32(src)));
}

}  // namespace

// (target record, word): the controller and the object's copy +984..+996 take the record. The
// second word, which every caller pushes, is not read; both are removed.
GUEST_FUNCTION(0x773F0, GameObject_SetControllerTarget) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t ctl = track_controller_of(self);
  if (ctl != 0) {
    st32(ctl + ModelTrackController::kTargetWord, ld32(rec + TrackTargetRecord::kWord));
    track_controller_copy_float(ctl + ModelTrackController::kTargetX, rec + TrackTargetRecord::kX);
    track_controller_copy_float(ctl + ModelTrackController::kTargetY, rec + TrackTargetRecord::kY);
    track_controller_copy_float(ctl + ModelTrackController::kTargetZ, rec + TrackTargetRecord::kZ);
    st8(ctl + ModelTrackController::kTargetActive, 1);
    st8(ctl + ModelTrackController::kRelease, 0);
    uint32_t copy = self + GameObjectApi::kTrackTarget;
    st32(copy + TrackTargetRecord::kWord, ld32(rec + TrackTargetRecord::kWord));
    track_controller_copy_float(copy + TrackTargetRecord::kX, rec + TrackTargetRecord::kX);
    track_controller_copy_float(copy + TrackTargetRecord::kY, rec + TrackTargetRecord::kY);
    track_controller_copy_float(copy + TrackTargetRecord::kZ, rec + TrackTargetRecord::kZ);
  }
  c.g_eax = ctl;
  c.ret(8);
}

// A release request the controller's own code acts on; the active byte stays.
GUEST_FUNCTION(0x77460, GameObject_ReleaseControllerTarget) {
  uint32_t ctl = track_controller_of(c.g_ecx);
  if (ctl != 0) st8(ctl + ModelTrackController::kRelease, 1);
  c.g_eax = ctl;
  c.ret(0);
}

// (value)
GUEST_FUNCTION(0x77490, GameObject_SetControllerValue140) {
  uint32_t ctl = track_controller_of(c.g_ecx);
  if (ctl != 0) st32(ctl + ModelTrackController::kValue140, c.arg(0));
  c.g_eax = ctl;
  c.ret(4);
}

// (value)
GUEST_FUNCTION(0x774C0, GameObject_SetControllerValue120) {
  uint32_t ctl = track_controller_of(c.g_ecx);
  if (ctl != 0) st32(ctl + ModelTrackController::kValue120, c.arg(0));
  c.g_eax = ctl;
  c.ret(4);
}
