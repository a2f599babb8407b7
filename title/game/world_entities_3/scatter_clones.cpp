// The scatter clones: one element's set-up and its two kinds of step inside the group's area, the
// group's update (the lift of the area's height window near the character) and the list items
// that draw the elements of either clone group.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

using namespace entity_calls;
namespace L = CloneStepLocals;

// Heading and pitch are eased with this same divisor, so both turn towards their targets under one
// rule.
constexpr float kCloneEaseDivisor = 15.0f;
// The radius handed to the camera's view test with each element's position; both clone groups use
// it.
constexpr float kCloneViewRadius = 0.5f;

// Widening a float to double is exact, so any rounding comes from the c.fprec steps and the store
// back to float.
double clone_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// lo + (hi - lo) x r, the draw between two bounds the elements use.
float clone_between(GuestContext& c, double lo, double hi, double r) {
  // The difference, the product and the sum are each rounded to the precision in force, and the
  // result is then stored as a float. With lo 1, hi 3 and r 0.25 this gives 1.5. The bounds need
  // no order: r = 0 gives lo even when hi is the smaller.
  return static_cast<float>(c.fprec(c.fprec_mul(c.fprec(hi - lo), r) + lo));
}

// target speed = B + (A - B) x r.
void clone_draw_target_speed(GuestContext& c, uint32_t ret, uint32_t self, uint32_t params) {
  // One draw is consumed per call, so calling this more or less often shifts every later draw in
  // the sequence.
  double r = draw_float(c, ret);
  stf32(self + ScatterClone::kTargetSpeed,
        clone_between(c, clone_f(params + CloneParams::kSpeedB), clone_f(params + CloneParams::kSpeedA), r));
}

// Outside the area: a new target heading away from the nearest outline point; pos = that point
// when placing, else back at the start.
void clone_turn_back(GuestContext& c, GuestSite site, uint32_t self, uint32_t area, uint32_t frame, bool placing) {
  // The helpers use numbers 3, 4, 7 and 8 of the caller's site, and the steps keep to other
  // numbers for their own calls.
  c.icall_this(site(3), guest_addr::PathAsset_ClosestOutlinePoint, area, frame + L::kPos, frame + L::kQ);
  // The steps subtract speed x (sin, cos) of the heading, so the direction from the outline point
  // out to the position is the heading that leads back in. The x difference is the first operand
  // and the z difference the second, which makes heading 0 lie along the z axis.
  double h = x87_step::fpatan(c, c.fprec(clone_f(frame + L::kPos + Vec4::kX) - clone_f(frame + L::kQ + Vec4::kX)),
                              c.fprec(clone_f(frame + L::kPos + Vec4::kZ) - clone_f(frame + L::kQ + Vec4::kZ)));
  // Taking off a quarter pi and then adding r x half pi spreads the target evenly about that
  // direction: r = 0 gives a quarter pi less, r = 0.5 the direction itself, r = 1 a quarter pi
  // more.
  h = c.fprec_sub(h, clone_f(guest_data::FloatQuarterPi));
  double r = draw_float(c, site(4));
  h = c.fprec_add(c.fprec_mul(r, clone_f(guest_data::FloatHalfPi)), h);
  // Only the target changes here. The heading itself is eased towards it at the start of the
  // following steps, so an element turns gradually.
  stf32(self + ScatterClone::kTargetHeading, static_cast<float>(h));
  // This has to come last, because the differences above need the position that fell outside.
  GuestVec4{frame + L::kPos}.copy_from(GuestVec4{frame + (placing ? L::kQ : L::kStart)});
}

// The common end of both steps: ground, rotation, position, speed ease and the item's update.
void clone_finish_step(GuestContext& c, GuestSite site, uint32_t self, uint32_t params, uint32_t frame,
                       float pitch) {
  // Expects the frame to hold the final position and the element its eased angles. The pitch is a
  // parameter because the flat step passes 0 and does not use the element's pitch field.
  uint32_t item = ld32(self + ScatterClone::kItem);
  uint32_t area = ld32(params + CloneParams::kArea);
  // The circles are tested only when the area has a list of them. The call gets the address of the
  // frame's position, so it has to run before that position is copied to the item.
  if (ld8(area + AssetRefB::kCircleListId) != 0)
    c.icall_this(site(7), guest_addr::PathAsset_PushOutOfCircles, area, ldf32(params + CloneParams::kHeight),
                 frame + L::kPos);
  // With the keep flag set the item retains its own rotation, while the position below is still
  // written.
  if ((ld8(params + CloneParams::kFlags) & CloneParams::kFlagKeepRotation) == 0) {
    stf32(item + CloneItem::kRotation + Vec4::kX, pitch);
    stf32(item + CloneItem::kRotation + Vec4::kY, ldf32(self + ScatterClone::kHeading));
    st32(item + CloneItem::kRotation + Vec4::kZ, 0);
    st32(item + CloneItem::kRotation + Vec4::kW, 0);
    st8(item + CloneItem::kTransformValid, 0);
  }
  GuestVec4{item + CloneItem::kPosition}.copy_from(GuestVec4{frame + L::kPos});
  // Cleared again outside the branch, since the position has changed even when the rotation was
  // kept.
  st8(item + CloneItem::kTransformValid, 0);
  // The speed is eased after the move, so a new target speed first affects the next step's length.
  // From 2 towards 4 with a factor of 0.25 it becomes 2.5.
  double speed = clone_f(self + ScatterClone::kSpeed);
  double d = c.fprec(clone_f(self + ScatterClone::kTargetSpeed) - speed);
  stf32(self + ScatterClone::kSpeed,
        static_cast<float>(c.fprec(c.fprec(d * clone_f(guest_data::Float_2F0AA4)) + speed)));
  // The item's update runs once its position and rotation are written and its transform is marked
  // as not valid.
  c.vcall(site(8), item, CloneItem::kSlotUpdate);
}

}  // namespace

// (params, placing): one step in the horizontal plane along the heading.
GUEST_FUNCTION(0x16ED50, ScatterClone_StepFlat) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  // Only the low byte of the argument counts as the flag; the upper bits are ignored.
  bool placing = (c.arg(1) & 0xFFu) != 0;
  {
    // The inner block ends the frame's lifetime before c.ret(8) runs.
    GuestLocal frame(c, L::kSize, 4);
    uint32_t item = ld32(self + ScatterClone::kItem);
    uint32_t area = ld32(params + CloneParams::kArea);
    // The start is kept apart from the moving position so that an ordinary step that leaves the
    // area can be undone. All four components are copied, and the flat move changes just x and z.
    GuestVec4{frame + L::kStart}.copy_from(GuestVec4{item + CloneItem::kPosition});
    GuestVec4{frame + L::kPos}.copy_from(GuestVec4{frame + L::kStart});
    // Eased before the move, so this step already travels along the new heading.
    ease_angle(c, site(1), self + ScatterClone::kHeading, ldf32(self + ScatterClone::kTargetHeading),
               kCloneEaseDivisor);
    double heading = clone_f(self + ScatterClone::kHeading);
    double speed = clone_f(self + ScatterClone::kSpeed);
    double s = x87_step::fsin(c, heading);
    // The product goes into the subtraction without a store to float between them; storing it
    // first could change the last bit of the result. From x = 10 with speed 2 and heading 0.5 the
    // new x is about 9.04.
    stf32(frame + L::kPos + Vec4::kX,
          static_cast<float>(c.fprec(clone_f(frame + L::kPos + Vec4::kX) - c.fprec_mul(speed, s))));
    double co = x87_step::fcos(c, heading);
    stf32(
        frame + L::kPos + Vec4::kZ,
        static_cast<float>(c.fprec(clone_f(frame + L::kPos + Vec4::kZ) - c.fprec_mul(speed, co))));
    c.icall_this(site(2), guest_addr::PointListAsset_TestPosition, area, frame.addr() + L::kPos);
    if (c.al() == 0) {
      // An ordinary step that ends outside leaves the element where it was, with a new target
      // heading. The heading draw comes before the speed draw.
      clone_turn_back(c, site, self, area, frame.addr(), placing);
      clone_draw_target_speed(c, site(5), self, params);
    }
    clone_finish_step(c, site, self, params, frame.addr(), 0.0f);
  }
  c.ret(8);
}

// (params, placing): one step along heading and pitch, kept inside the area's height window.
GUEST_FUNCTION(0x16EF20, ScatterClone_StepPitched) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  bool placing = (c.arg(1) & 0xFFu) != 0;
  {
    GuestLocal frame(c, L::kSize, 4);
    uint32_t f = frame.addr();
    uint32_t item = ld32(self + ScatterClone::kItem);
    uint32_t area = ld32(params + CloneParams::kArea);
    GuestVec4{f + L::kStart}.copy_from(GuestVec4{item + CloneItem::kPosition});
    GuestVec4{f + L::kPos}.copy_from(GuestVec4{f + L::kStart});
    GuestVec4 fwd{f + L::kForward};
    fwd.set(0, 0.0f);
    fwd.set(1, 0.0f);
    // Forward is the negative z axis scaled by the speed, so heading 0 moves towards smaller z
    // just as in the flat step.
    fwd.set(2, static_cast<float>(-clone_f(self + ScatterClone::kSpeed)));
    fwd.set(3, 0.0f);
    // Pitch is eased before heading, and both before the matrix is built from them.
    ease_angle(c, site(1), self + ScatterClone::kPitch, ldf32(self + ScatterClone::kTargetPitch), kCloneEaseDivisor);
    ease_angle(c, site(9), self + ScatterClone::kHeading, ldf32(self + ScatterClone::kTargetHeading),
               kCloneEaseDivisor);
    GuestVec4 rot{f + L::kRotation};
    rot.set(0, ldf32(self + ScatterClone::kPitch));
    rot.set(1, ldf32(self + ScatterClone::kHeading));
    rot.set(2, 0.0f);
    rot.set(3, 0.0f);
    c.icall_this(site(10), guest_addr::BuildRotationMatrix, f + L::kMatrix, f + L::kRotation, CloneItem::kRotationMode);
    c.icall_std(site(11), guest_addr::Xgx_VectorTransform, f + L::kTurned, f + L::kForward, f + L::kMatrix);
    // The turned vector already has the speed as its length, so it is added as it is. The w
    // component stays as copied from the item.
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ})
      stf32(f + L::kPos + k, static_cast<float>(c.fprec(clone_f(f + L::kPos + k) + clone_f(f + L::kTurned + k))));
    // Remembered rather than acted on at once, so that leaving the area and being clamped in the
    // same step share one draw of the target speed.
    bool left = false;
    c.icall_this(site(2), guest_addr::PointListAsset_TestPosition, area, f + L::kPos);
    if (c.al() == 0) {
      // Replaces the position before the height clamp, which therefore works on the restored or
      // outline position.
      clone_turn_back(c, site, self, area, f, placing);
      left = true;
    }
    // Source and destination are the same vector, so the clamp works in place.
    c.icall_this(site(12), guest_addr::AssetRefB_ClampHeight, area, f + L::kPos, f + L::kPos,
                 ldf32(params + CloneParams::kHeight));
    // Saved in a local because the draws below are calls too, and g_eax is where calls leave their
    // results.
    uint32_t clamp = c.g_eax;
    if (clamp == AssetRefB::kClampedLower) {
      // The new target is r x factor + offset: with a factor of 0.4 and an offset of 0.1, r = 0.5
      // gives 0.3. The pitch eases there over later steps.
      double r = draw_float(c, site(13));
      stf32(self + ScatterClone::kTargetPitch,
            static_cast<float>(c.fprec(c.fprec_mul(r, clone_f(guest_data::Float_3282C4)) +
                                       clone_f(guest_data::Float_2F5628))));
    } else if (clamp == AssetRefB::kClampedUpper) {
      // Here the offset is subtracted: with 0.75 for the quarter pi and an offset of 0.5, r = 0.5
      // gives -0.125.
      double r = draw_float(c, site(14));
      stf32(self + ScatterClone::kTargetPitch,
            static_cast<float>(c.fprec(c.fprec_mul(r, clone_f(guest_data::FloatQuarterPi)) -
                                       clone_f(guest_data::Float_3235F4))));
    }
    // A step makes no draws when it stays inside unclamped, two when it leaves or is clamped, and
    // three when both happen.
    if (clamp == AssetRefB::kClampedLower || clamp == AssetRefB::kClampedUpper || left)
      clone_draw_target_speed(c, site(5), self, params);
    clone_finish_step(c, site, self, params, f, ldf32(self + ScatterClone::kPitch));
  }
  c.ret(8);
}

// (params, item): binds the model item, draws the first step length, heading (and pitch), places
// the element about the group and draws its speeds.
GUEST_FUNCTION(0x16FCB0, ScatterClone_Init) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  uint32_t item = c.arg(1);
  // Bound first, because the placing step reads the item through the element. That step starts
  // from the item's position, which must therefore be set before this call.
  st32(self + ScatterClone::kItem, item);
  st8(item + CloneItem::kTransformFlag, 1);
  double half = clone_f(guest_data::FloatHalf);
  double r = draw_float(c, site(1));
  // The speed field serves for now as the length of the placing step, between a half and the
  // placing radius: with radius 5 and r = 0.5 it is 2.75.
  stf32(self + ScatterClone::kSpeed, clone_between(c, half, clone_f(params + CloneParams::kPlaceRadius), r));
  r = draw_float(c, site(2));
  // Maps r from 0 to 1 onto -pi to pi.
  float heading = static_cast<float>(
      c.fprec(c.fprec_mul(r, clone_f(guest_data::FloatTwoPi)) - clone_f(guest_data::FloatPi)));
  stf32(self + ScatterClone::kHeading, heading);
  // Equal heading and target leave the placing step no turn to make.
  stf32(self + ScatterClone::kTargetHeading, heading);
  if ((ld8(params + CloneParams::kFlags) & CloneParams::kFlagFlat) != 0) {
    // Placing is set, so a step that ends outside the area puts the element on the outline instead
    // of back at its start.
    c.call_this(site(3), ScatterClone_StepFlat, self, params, 1u);
  } else {
    // Drawn in pitched mode alone, so a flat element uses one draw fewer.
    r = draw_float(c, site(4));
    float pitch = static_cast<float>(c.fprec(c.fprec_mul(r, clone_f(guest_data::Float_306E74)) -
                                             clone_f(guest_data::Float_3235F4)));
    stf32(self + ScatterClone::kPitch, pitch);
    stf32(self + ScatterClone::kTargetPitch, pitch);
    c.call_this(site(5), ScatterClone_StepPitched, self, params, 1u);
  }
  // The real speeds are drawn after the step, since the step uses the speed field as its length
  // and then eases it. Both fields are overwritten here.
  double b = clone_f(params + CloneParams::kSpeedB);
  r = draw_float(c, site(6));
  float target = clone_between(c, b, clone_f(params + CloneParams::kSpeedA), r);
  stf32(self + ScatterClone::kTargetSpeed, target);
  r = draw_float(c, site(7));
  // The starting speed lies between B and the target just drawn: with B 1, target 2 and r = 0.5 it
  // is 1.5.
  stf32(self + ScatterClone::kSpeed, clone_between(c, b, static_cast<double>(target), r));
  c.ret(8);
}

// One step of every element; in pitched mode the area's height window first rises as the active
// character comes within the lift radius. EAX = 2.
GUEST_FUNCTION(0x16FBC0, ScatterCloneGroup_Update) {
  uint32_t self = c.g_ecx;
  // The parameters are embedded in the group, and the flags tested below are the same byte the
  // steps read through them.
  uint32_t params = self + ScatterCloneGroup::kParams;
  uint32_t array = ld32(self + ScatterCloneGroup::kElements);
  uint32_t count = ld32(self + ScatterCloneGroup::kCount);
  if ((ld8(self + ScatterCloneGroup::kFlags) & CloneParams::kFlagFlat) != 0) {
    for (uint32_t i = 0; i < count; ++i)
      c.call_this(site(1), ScatterClone_StepFlat, array + i * ScatterClone::kSize, params, 0u);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  float radius = ldf32(self + ScatterCloneGroup::kLiftRadius);
  // A zero radius turns the lift off: the area's offset keeps its value, and the division below is
  // not reached.
  if (radius != ldf32(guest_data::FloatZero)) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(2), guest_addr::FlatDistanceFromActiveCharacter, scene + CloneItem::kPosition);
    // The distance comes back on the x87 stack and has to be popped to keep that stack balanced.
    double d = c.fpop();
    float lift = 0.0f;
    // Strictly less, so a distance equal to the radius gives no lift. A NaN distance fails the
    // comparison too and leaves 0.
    if (d < static_cast<double>(radius)) {
      // The lift falls linearly from the full amount at distance 0 to nothing at the radius:
      // amount 3, radius 8 and distance 2 give 2.25.
      double a = clone_f(self + ScatterCloneGroup::kLiftAmount);
      lift =
          static_cast<float>(c.fprec(a - c.fprec(c.fprec_mul(a, d) / static_cast<double>(radius))));
    }
    // Written even when the lift is 0, so the offset drops back once the character is out of
    // range. It is stored before the elements step, since their clamps use this area.
    stf32(ld32(self + ScatterCloneGroup::kAreaRef) + AssetRefB::kOffset, lift);
  }
  for (uint32_t i = 0; i < count; ++i)
    c.call_this(site(3), ScatterClone_StepPitched, array + i * ScatterClone::kSize, params, 0u);
  c.g_eax = 2;
  c.ret(0);
}

namespace {

// Draws every element's model item that the current camera sees, under the caller's render
// parameters combined with the item's own.
void clone_list_draw(GuestContext& c, GuestSite site, uint32_t stride) {
  uint32_t self = c.g_ecx;
  // The render parameters are the second of three arguments; the other two are not read, but the
  // return still pops all 12 bytes.
  uint32_t params = c.arg(1);
  {
    // One guest block holds the combined parameters followed by the position vector, and both are
    // reused for each element.
    GuestLocal local(c, RenderParams::kSize + Vec4::kSize, 4);
    uint32_t combined = local.addr();
    uint32_t position = local.addr() + RenderParams::kSize;
    // Combined once before the loop, even when the list turns out to be empty.
    c.icall_cdecl(site(1), guest_addr::RenderParams_Combine, combined, self + CloneListItem::kParams, params);
    uint32_t array = ld32(self + CloneListItem::kElements);
    // The count is read again on every pass, while the array address is read once.
    for (uint32_t i = 0; i < ld32(self + CloneListItem::kCount); ++i) {
      // The model item's address is the first word of an element; a slot that holds 0 is skipped
      // before any view test.
      uint32_t node = ld32(array + i * stride);
      if (node == 0) continue;
      GuestVec4{position}.copy_from(GuestVec4{node + CloneItem::kPosition});
      // The current camera is looked up afresh for each element.
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
      // Without a camera there is no view to test against: every element is drawn, as the view
      // test answers for a camera without its culling data.
      bool visible = true;
      if (camera != 0) {
        c.icall_this(site(2), guest_addr::Camera_UpdateDerivedView, camera, position, kCloneViewRadius);
        visible = c.al() != 0;
      }
      if (visible) c.vcall(site(3), node, CloneItem::kSlotDraw, guest_data::AttachmentBindMatrix, combined, 0u);
    }
  }
  c.g_eax = 0;
  c.ret(12);
}

}  // namespace

// The two groups differ here only in the size of an element, which is the stride through the
// array.
GUEST_FUNCTION(0x16F9E0, ScatterCloneListItem_Draw) { clone_list_draw(c, site, ScatterClone::kSize); }
GUEST_FUNCTION(0x16FDA0, PointCloneListItem_Draw) { clone_list_draw(c, site, PointClone::kSize); }
