// Pose layers and their list: construction, the weight and its fade, the eased weight on a
// Catmull-Rom curve, small accessors, trimming of the layer stack, and the clip layers' creators
// and deleting destructors.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/float_classes_a/pose_layers.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The minimal start every creator writes.
void pose_layer_minimal(uint32_t layer, uint32_t vtable) {
  st32(layer + PoseLayer::kVtable, vtable);
  st32(layer + PoseLayer::kWord20, 0xFFFFFFFFu);
  st32(layer + PoseLayer::kWord24, 0);
  st32(layer + PoseLayer::kFlags, 0);
  st32(layer + PoseLayer::kWeightPtr, layer + PoseLayer::kWeight);
  st32(layer + PoseLayer::kRatePtr, layer + PoseLayer::kRate);
}

void clip_layer_minimal(uint32_t layer) {
  st32(layer + ClipPoseLayer::kWord72, 0xFFFFFFFFu);
  st32(layer + ClipPoseLayer::kWord76, 0);
  st32(layer + ClipPoseLayer::kPtr96, layer + ClipPoseLayer::kWord100);
  st32(layer + ClipPoseLayer::kSounds, 0);
  st32(layer + ClipPoseLayer::kSounds + List::kTail, 0);
}

uint32_t layer_create(GuestContext& c, uint32_t ret, uint32_t size, uint32_t vtable, bool clip) {
  c.icall_cdecl(ret, guest_addr::MemAlloc, size, 0u);
  uint32_t layer = c.g_eax;
  if (layer != 0) {
    pose_layer_minimal(layer, vtable);
    if (clip) clip_layer_minimal(layer);
  }
  return layer;
}

// The item of a list node (the node sits at +4 of the item), or 0.
uint32_t node_item(uint32_t node) { return node != 0 ? node - PoseLayer::kNode : 0; }

// Removes item from the list and deletes it (its slot 1 with 1).
void remove_and_delete(GuestContext& c, uint32_t ret_remove, uint32_t ret_delete, uint32_t list,
                       uint32_t item) {
  c.icall_this(ret_remove, guest_addr::List_Remove, list, item + PoseLayer::kNode);
  c.vcall(ret_delete, item, PoseLayer::kSlotDelete, 1u);
}

}  // namespace

// this = list. EAX = this. Empty, trim off, one layer kept, value ONE, every mask bit set.
GUEST_FUNCTION(0x20D610, PoseLayerList_ctor) {
  uint32_t list = c.g_ecx;
  st32(list + PoseLayerList::kHead, 0);
  st32(list + PoseLayerList::kTail, 0);
  st8(list + PoseLayerList::kFlags, 0);
  st8(list + PoseLayerList::kByte9, 0);
  st8(list + PoseLayerList::kMaxLayers, 1);
  st32(list + PoseLayerList::kValue, ld32(guest_data::FloatOne));
  guest_fill32(list + PoseLayerList::kMask, 0xFFFFFFFFu, 4);
  c.g_eax = list;
  c.ret(0);
}

// this = list; (first item or 0 for the head's). Pops 4. That item and every one after it
// removed and deleted.
GUEST_FUNCTION(0x20D640, ItemList_DeleteAll) {
  uint32_t list = c.g_ecx;
  uint32_t item = c.arg(0);
  if (item == 0) item = node_item(ld32(list + PoseLayerList::kHead));
  while (item != 0) {
    uint32_t next = node_item(ld32(item + PoseLayer::kNodeNext));
    remove_and_delete(c, site(1), site(2), list, item);
    item = next;
  }
  c.ret(4);
}

GUEST_FUNCTION(0x20D690, PoseLayer_GetValue40) {
  c.fpush(static_cast<double>(ldf32(c.g_ecx + PoseLayer::kValue40)));
  c.ret(0);
}

GUEST_FUNCTION(0x20D6A0, PoseLayer_SetValue40) {
  st32(c.g_ecx + PoseLayer::kValue40, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x20D6B0, PoseLayer_SetValue44) {
  st32(c.g_ecx + PoseLayer::kValue44, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x20D6C0, PoseLayer_SetEaseCurve) {
  uint32_t word = c.arg(0);
  st32(c.g_ecx + PoseLayer::kEaseCurve, word);
  c.g_eax = word;
  c.ret(4);
}

GUEST_FUNCTION(0x20D6D0, PoseLayer_AnswerFalse) {
  c.set_al(0);
  c.ret(16);
}

GUEST_FUNCTION(0x20D6E0, PoseLayer_AnswerEight) {
  c.set_al(8);
  c.ret(16);
}

GUEST_FUNCTION(0x20D6F0, PoseLayer_ReturnZero) {
  c.g_eax = 0;
  c.ret(16);
}

GUEST_FUNCTION(0x20D7C0, PoseLayer_GetTypeDescriptor) {
  c.g_eax = guest_data::PoseLayer_TypeDescriptor;
  c.ret(0);
}

DELETING_DTOR_BODY(pose_layer_dtor, PoseLayer_Delete) {
  st32(c.g_ecx + PoseLayer::kVtable, guest_data::PoseLayer_vtable);
  c.ret(0);
}

// this = layer; (flags). Pops 4; EAX = layer.
GUEST_FUNCTION(0x20D7D0, PoseLayer_Delete) { deleting_dtor(c, site, pose_layer_dtor); }

// EAX = a new layer with the minimal start, or 0.
GUEST_FUNCTION(0x20D7F0, PoseLayer_Create) {
  c.g_eax = layer_create(c, site(1), PoseLayer::kSize, guest_data::PoseLayer_vtable, false);
  c.ret(0);
}

// this = list. Keeps, from the top, at most the list's maximum of unfinished layers and none under
// a layer of full weight; the others are removed and deleted.
GUEST_FUNCTION(0x20D830, PoseLayerList_TrimNow) {
  uint32_t list = c.g_ecx;
  bool full = false;
  uint32_t kept = 0;
  const float one = ldf32(guest_data::FloatOne);
  uint32_t item = node_item(ld32(list + PoseLayerList::kHead));
  while (item != 0) {
    uint32_t next = node_item(ld32(item + PoseLayer::kNodeNext));
    if (ld8(list + PoseLayerList::kMaxLayers) <= kept) full = true;
    if ((ld32(item + PoseLayer::kFlags) & PoseLayer::kFinished) == 0 && !full) {
      if (ldf32(ld32(item + PoseLayer::kWeightPtr)) >= one) full = true;
      ++kept;
    } else {
      remove_and_delete(c, site(1), site(2), list, item);
    }
    item = next;
  }
  c.ret(0);
}

// this = layer; (key). Pops 4. The full start: weight ONE, rate 0, no curve.
GUEST_FUNCTION(0x20D8C0, PoseLayer_ctor) {
  uint32_t layer = c.g_ecx;
  const uint32_t one = ld32(guest_data::FloatOne);
  pose_layer_minimal(layer, guest_data::PoseLayer_vtable);
  st32(layer + PoseLayer::kKey, c.arg(0));
  st32(layer + PoseLayer::kNodeOwner, 0);
  st32(layer + PoseLayer::kWord28, 0);
  st32(layer + PoseLayer::kEaseCurve, 0);
  stf32(layer + PoseLayer::kValue40, 0.0f);
  st32(ld32(layer + PoseLayer::kWeightPtr), one);
  stf32(ld32(layer + PoseLayer::kRatePtr), 0.0f);
  st32(layer + PoseLayer::kValue44, one);
  c.ret(4);
}

// this = layer; (float step). Pops 4. The weight moves by step x rate, stopping (rate 0) at 0 or
// ONE.
GUEST_FUNCTION(0x20D920, PoseLayer_StepWeight) {
  uint32_t layer = c.g_ecx;
  float step = c.arg_f32(0);
  uint32_t rate = ld32(layer + PoseLayer::kRatePtr);
  uint32_t weight = ld32(layer + PoseLayer::kWeightPtr);
  float r = ldf32(rate);
  if (r != 0.0f) {
    float w = ldf32(weight) + step * r;
    const float one = ldf32(guest_data::FloatOne);
    if (w > one) {
      stf32(rate, 0.0f);
      stf32(weight, one);
    } else {
      if (w < 0.0f) {
        stf32(rate, 0.0f);
        w = 0.0f;
      }
      stf32(weight, w);
    }
  }
  c.ret(4);
}

// this = layer; (frames, unsigned). Pops 4. A fade over the frames: rate ONE / frames (ONE for 0).
GUEST_FUNCTION(0x20D980, PoseLayer_SetFadeFrames) {
  uint32_t layer = c.g_ecx;
  uint32_t frames = c.arg(0);
  uint32_t rate = ld32(layer + PoseLayer::kRatePtr);
  const float one = ldf32(guest_data::FloatOne);
  if (frames == 0) {
    stf32(rate, one);
  } else {
    // The count read as unsigned stays on the x87 stack for the compare and the quotient.
    double f = x87_step::fild_unsigned(c, frames);
    stf32(rate, f == ldf32(guest_data::FloatZero) ? 0.0f : static_cast<float>(c.fprec_div(one, f)));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x20DD10, ClipPoseLayer_GetTypeDescriptor) {
  c.g_eax = guest_data::ClipPoseLayer_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x20DD20, ClipPoseLayer_Delete) {
  deleting_dtor(c, site, guest_addr::BlendTrack_dtor);
}

GUEST_FUNCTION(0x20DD40, ClipNodePoseLayer_GetTypeDescriptor) {
  c.g_eax = guest_data::ClipNodePoseLayer_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x20DD50, ClipNodePoseLayer_Delete) {
  deleting_dtor(c, site, guest_addr::SequencedTrack_dtor);
}

GUEST_FUNCTION(0x20DD70, ClipPoseLayer_Create) {
  c.g_eax = layer_create(c, site(1), ClipPoseLayer::kSize, guest_data::BlendTrack_vtable, true);
  c.ret(0);
}

GUEST_FUNCTION(0x20DDC0, ClipNodePoseLayer_Create) {
  c.g_eax = layer_create(c, site(1), ClipPoseLayer::kNodeSize, guest_data::SequencedTrack_vtable,
                         true);
  c.ret(0);
}

// this = list. The trim when the list's trim bit is on.
GUEST_FUNCTION(0x20DE30, PoseLayerList_Trim) {
  uint32_t list = c.g_ecx;
  if ((ld8(list + PoseLayerList::kFlags) & 1u) != 0)
    c.call_this(site(1), PoseLayerList_TrimNow, list);
  c.ret(0);
}

// (out {x, y}*, points*, count, index, t). cdecl. The Catmull-Rom point at t of the segment from
// point index to index + 1, the neighbours clamped to the ends; (0, 0) for fewer than 4 points.
GUEST_FUNCTION(0x20E050, EaseSpline2D) {
  uint32_t out = c.arg(0);
  uint32_t points = c.arg(1);
  int32_t count = lds32(c.arg_addr(2));
  int32_t index = lds32(c.arg_addr(3));
  float t = c.arg_f32(4);
  if (count <= 3) {
    stf32(out, 0.0f);
    stf32(out + EaseCurve::kPointY, 0.0f);
    c.ret(0);
    return;
  }
  auto point = [points](int32_t i) {
    return points + static_cast<uint32_t>(i) * EaseCurve::kPointSize;
  };
  uint32_t p0 = point(index - 1 > 0 ? index - 1 : 0);
  uint32_t p1 = point(index);
  uint32_t p2 = point(index + 1);
  uint32_t p3 = point(index + 2 < count - 1 ? index + 2 : count - 1);
  const float k3 = ldf32(guest_data::FloatThree);
  const float k5 = ldf32(guest_data::FloatFive);
  const float k4 = ldf32(guest_data::FloatFour);
  const float two = ldf32(guest_data::FloatTwo);
  const float half = ldf32(guest_data::FloatHalf);
  float t2 = t * t;
  float t3 = t * t2;
  for (uint32_t k = 0; k < 2; ++k) {
    float a = ldf32(p0 + 4 * k);
    float b = ldf32(p1 + 4 * k);
    float cc = ldf32(p2 + 4 * k);
    float d = ldf32(p3 + 4 * k);
    float q3 = (d + (k3 * b - k3 * cc)) - a;
    float q2 = ((two * a - k5 * b) + k4 * cc) - d;
    float q1 = cc - a;
    stf32(out + 4 * k, half * (t3 * q3 + (t2 * q2 + (two * b + t * q1))));
  }
  c.ret(0);
}

// this = layer. ST0 = the weight, eased on the layer's curve when it has one and the weight lies
// strictly between 0 and ONE, clamped to [0, ONE].
GUEST_FUNCTION(0x20E230, PoseLayer_GetEasedWeight) {
  uint32_t layer = c.g_ecx;
  float w = ldf32(ld32(layer + PoseLayer::kWeightPtr));
  const float one = ldf32(guest_data::FloatOne);
  if (ld32(layer + PoseLayer::kEaseCurve) == 0 || !(0.0f < w && w < one)) {
    c.fpush(static_cast<double>(w));
    c.ret(0);
    return;
  }
  const uint32_t pts = guest_data::EaseCurvePoints;
  const float s = ldf32(guest_data::FloatHundredth);
  for (uint32_t k = 0; k < 4; ++k)
    stf32(pts + EaseCurve::kPointSize + 4 * k,
          static_cast<float>(ld8(layer + PoseLayer::kEaseCurve + k)) * s);
  uint32_t seg = 2;
  for (uint32_t k = 0; k < 2; ++k) {
    if (w < ldf32(pts + (k + 1) * EaseCurve::kPointSize)) {
      seg = k;
      break;
    }
  }
  float x0 = ldf32(pts + seg * EaseCurve::kPointSize);
  float x1 = ldf32(pts + (seg + 1) * EaseCurve::kPointSize);
  float t = (w - x0) / (x1 - x0);
  float y;
  {
    GuestLocal out(c, 8);
    c.call_cdecl(site(1), EaseSpline2D, out.addr(), pts, EaseCurve::kPoints, seg, t);
    y = ldf32(out + EaseCurve::kPointY);
  }
  float r = y >= one ? one : (y <= 0.0f ? 0.0f : y);
  c.fpush(static_cast<double>(r));
  c.ret(0);
}
