// Point requests on an animated model: points sampled from its channels' items and blended by
// their weights, and the collect, find and find-by-matrix handlers that answer from the model
// data or the channels and pass requests on to the child nodes.
#include "runtime/core/guest.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// out = out + (other - out) x w on the four position lanes; out's rotation slerped to other's at
// w through a local quaternion.
void points_blend_record(GuestContext& c, uint32_t ret, uint32_t out, uint32_t other, float w,
                         uint32_t quat) {
  for (uint32_t n = 0; n < 4; ++n) {
    float a = ldf32(out + 4 * n);
    stf32(out + 4 * n, a + (ldf32(other + 4 * n) - a) * w);
  }
  c.icall_this(ret, guest_addr::QuatSlerp, out + MotionSample::kRotation, quat,
               other + MotionSample::kRotation, w);
  GuestVec4{out + MotionSample::kRotation}.copy_from({quat});
}

// The point record, found in the model's frame, re-expressed in its parent's.
void points_to_parent(GuestContext& c, uint32_t ret_build, uint32_t ret_apply, uint32_t self,
                      uint32_t record) {
  GuestLocal matrix(c, PointQuery::kMatrixSize, 4);
  c.icall_this(ret_build, guest_addr::SceneNode_BuildLocalMatrix, self, matrix.addr());
  c.icall_this(ret_apply, guest_addr::TransformRecord_ApplyMatrix, record, matrix.addr());
}

}  // namespace

// Asks the channel's items from the tail towards the head (slot 11); the first answer is the
// base, each later answer is blended over it by that item's weight. EAX = the first answer.
GUEST_FUNCTION(0x1FBED0, AnimatedModel_QueryChannelPoint) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t out = c.arg(2);
  uint32_t flags = c.arg(3);
  uint32_t first = 0;
  uint32_t tail = ld32(list + List::kTail);
  if (tail != 0 && tail != 4) {
    GuestLocal temp(c, PointQuery::kRecordSize + 16, 4);
    uint32_t quat = temp.addr() + PointQuery::kRecordSize;
    uint32_t item = tail - 4;
    for (;;) {
      uint32_t target = first == 0 ? out : temp.addr();
      c.vcall(site(1), item, PointQuery::kItemSlotPoint, self, id, target, flags);
      uint32_t answer = c.g_eax;
      if (answer != 0) {
        if (first == 0) {
          first = answer;
        } else {
          points_blend_record(c, site(2), out, temp.addr(),
                              ldf32(ld32(item + PointQuery::kItemAlpha)), quat);
        }
      }
      uint32_t p = ld32(item + TreeNode::kListNode + ListNode::kPrevious);
      if (p == 0 || p == 4) break;
      item = p - 4;
    }
  }
  c.g_eax = first;
  c.ret(16);
}

// Asks every channel whose weight is not below the threshold; the first answer is the base,
// later ones are blended over it by their channel's weight; the result is re-expressed in the
// parent's frame unless flags bit 2. EAX = the first answer.
GUEST_FUNCTION(0x1FC070, AnimatedModel_QueryBlendedPoint) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t first = 0;
  if (ld8(self + AnimatedModel::kSlotsInUse) != 0) {
    float eps = ldf32(guest_data::FloatThousandth);
    GuestLocal temp(c, PointQuery::kRecordSize + 16, 4);
    uint32_t quat = temp.addr() + PointQuery::kRecordSize;
    for (uint32_t i = 0; i < ld8(self + AnimatedModel::kSlotsInUse); ++i) {
      uint32_t channel = AnimatedModel::slot(self, i);
      float w = ldf32(channel + PoseBlend::kChannelWeight);
      if (eps > w) continue;
      uint32_t target = first == 0 ? out : temp.addr();
      c.call_this(site(1), AnimatedModel_QueryChannelPoint, self, channel, id, target, flags);
      uint32_t answer = c.g_eax;
      if (answer == 0) continue;
      if (first == 0) {
        first = answer;
      } else {
        points_blend_record(c, site(2), out, temp.addr(), w, quat);
      }
    }
    if (first != 0 && (flags & PointQuery::kFlagOwnFrame) == 0)
      points_to_parent(c, site(3), site(4), self, out);
  }
  c.g_eax = first;
  c.ret(12);
}

// Appends the instance's attachment points (class 0x10) to the array; unless flags bit 2, the
// appended records are re-expressed in the parent's frame.
GUEST_FUNCTION(0x1FC250, AnimatedModel_CollectPoints) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t array = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  if (instance != 0) {
    int32_t before = lds32(array + PointQuery::kArrayCount);
    if ((id & PointQuery::kClassMask) == PointQuery::kClassAttachment)
      c.icall_this(site(1), guest_addr::ModelInstance_AddLinkPoses, instance, id, array, flags);
    if ((flags & PointQuery::kFlagOwnFrame) == 0) {
      int32_t added = lds32(array + PointQuery::kArrayCount) - before;
      if (added != 0) {
        GuestLocal matrix(c, PointQuery::kMatrixSize, 4);
        c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, self, matrix.addr());
        for (int32_t k = 0; k < added; ++k) {
          uint32_t record = ld32(array + PointQuery::kArrayData) +
                            PointQuery::kRecordSize * static_cast<uint32_t>(before + k);
          c.icall_this(site(3), guest_addr::TransformRecord_ApplyMatrix, record, matrix.addr());
        }
      }
    }
  }
  c.ret(12);
}

// Collect, then the children's collect when flags bit 7 asks for it.
GUEST_FUNCTION(0x1FC2D0, AnimatedModel_OnCollectPoints) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t array = c.arg(1);
  uint32_t flags = c.arg(2);
  c.call_this(site(1), AnimatedModel_CollectPoints, self, id, array, flags);
  if ((flags & PointQuery::kFlagChildren) != 0)
    c.icall_this(site(2), guest_addr::ItemList_BroadcastSlot11, self, id, array, flags);
  c.ret(12);
}

// A point of class 0x0E or 0x10 from the model data, re-expressed in the parent's frame unless
// flags bit 2. EAX = the lookup's answer, or 0.
GUEST_FUNCTION(0x1FC300, AnimatedModel_FindTablePoint) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t extra = c.arg(3);
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  uint32_t answer = 0;
  if (instance != 0) {
    uint32_t cls = id & PointQuery::kClassMask;
    if (cls == PointQuery::kClassPoint) {
      c.icall_this(site(1), guest_addr::ModelInstance_GetElementPoseByKey, instance, id, out, flags);
      answer = c.g_eax;
    } else if (cls == PointQuery::kClassAttachment) {
      c.icall_this(site(2), guest_addr::ModelInstance_GetLinkPose, instance, id, out, extra, flags);
      answer = c.g_eax;
    }
    if (answer != 0 && (flags & PointQuery::kFlagOwnFrame) == 0)
      points_to_parent(c, site(3), site(4), self, out);
  }
  c.g_eax = answer;
  c.ret(16);
}

// The point of a model matrix, re-expressed in the parent's frame unless flags bit 2.
GUEST_FUNCTION(0x1FC3E0, AnimatedModel_FindMatrixPoint) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  uint32_t answer = 0;
  if (instance != 0) {
    c.icall_this(site(1), guest_addr::ModelInstance_GetPointPose, instance, id, out, flags);
    answer = c.g_eax;
    if (answer != 0 && (flags & PointQuery::kFlagOwnFrame) == 0)
      points_to_parent(c, site(2), site(3), self, out);
  }
  c.g_eax = answer;
  c.ret(12);
}

// Find from the channels (flags bit 4) or the model data; without an answer the children are
// asked when flags bit 7 says so.
GUEST_FUNCTION(0x1FC390, AnimatedModel_OnQueryPoint) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t extra = c.arg(3);
  if ((flags & PointQuery::kFlagAnimated) != 0) {
    c.call_this(site(1), AnimatedModel_QueryBlendedPoint, self, id, out, flags);
  } else {
    c.call_this(site(2), AnimatedModel_FindTablePoint, self, id, out, flags, extra);
  }
  if (c.g_eax == 0 && (flags & PointQuery::kFlagChildren) != 0)
    c.icall_this(site(3), guest_addr::ItemList_SendUntilHandled, self, id, out, flags, extra);
  c.ret(16);
}
