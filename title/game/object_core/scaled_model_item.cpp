// The scaled model item, which hands its base transform routine the linked item's transform
// record scaled row by row, and the registered object's attachment-record handler that hangs such
// items under the items its records apply to.
#include "title/game/object_core/scaled_model_item.h"

#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {

namespace AttachmentIds {
inline constexpr uint32_t kScaledA = 0x15000004u;
inline constexpr uint32_t kScaledB = 0x15000006u;
inline constexpr uint32_t kFirstSkipped = 0x15000002u;
inline constexpr uint32_t kSkipped = 0x15000007u;
inline constexpr uint32_t kSkippedMask = 0x409u;  // members 0, 3 and 10 above kFirstSkipped
inline constexpr uint32_t kSkippedSpan = 10;
inline constexpr uint32_t kFirstSelector = 0x1000083u;
inline constexpr uint32_t kSelectorSpan = 89;
inline constexpr uint32_t kScaleCases = 6;
}  // namespace AttachmentIds

std::atomic<bool> scaled_item_case_reported{false};

// The four scale factors 1.0.
void scaled_item_defaults(uint32_t self) {
  guest_fill32(self + ScaledModelItem::kScale, ScaledModelItem::kOneBits, 4);
}

}  // namespace

// (linked); EAX = this.
GUEST_FUNCTION(0x2CB40, ScaledModelItem_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t linked = c.arg(0);
  c.icall_this(site(1), guest_addr::MeshItem_ctor, self);
  scaled_item_defaults(self);
  st32(self + ScaledModelItem::kLinked, linked);
  st32(self, guest_data::ScaledModelItem_vtable);
  c.g_eax = self;
  c.ret(4);
}

// EAX = a new item linked to nothing, or 0.
GUEST_FUNCTION(0x2CCF0, ScaledModelItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScaledModelItem::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::MeshItem_ctor, block);
    scaled_item_defaults(block);
    st32(block, guest_data::ScaledModelItem_vtable);
    st32(block + ScaledModelItem::kLinked, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x2CB10, ScaledModelItem_GetTypeDescriptor) {
  c.g_eax = guest_data::ScaledModelItem_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2CB20, ScaledModelItem_GetTypeDescriptorB) {
  c.g_eax = guest_data::ScaledModelItem_TypeDescriptorB;
  c.ret(0);
}

GUEST_FUNCTION(0x2CB30, ScaledModelItem_Get308) {
  c.g_eax = ScaledModelItem::kLinked;
  c.ret(0);
}

GUEST_FUNCTION(0x2CB80, ScaledModelItem_ForwardTo1F8D80) { c.ijump(guest_addr::MeshItem_DestroyMembers); }

// (matrix, a, b): the base transform routine with the linked item's record matrix, its rows
// scaled, in place of matrix when there is one.
GUEST_FUNCTION(0x2CB90, ScaledModelItem_ApplyTransform) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t b = c.arg(2);
  uint32_t linked = ld32(self + ScaledModelItem::kLinked);
  uint32_t rec = 0;
  if (linked != 0) {
    c.icall_this(site(1), guest_addr::AnimatedModel_FindRecord72, linked, ScaledModelItem::kRecordKey, 0u);
    rec = c.g_eax;
    if (rec == 0) {
      c.icall_this(site(2), guest_addr::AnimatedModel_FindRecord72, linked, ScaledModelItem::kRecordKeyFallback, 0u);
      rec = c.g_eax;
    }
  }
  if (rec == 0) {
    c.icall_this(site(3), guest_addr::MeshItem_Visit, self, matrix, a, b);
  } else {
    GuestLocal r(c, Matrix4::kSize, 4);
    GuestLocal s(c, Matrix4::kSize, 4);
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestMat4{r.addr()}.flat().copy_from(GuestMat4{ld32(rec + TransformRecord::kMatrix)}.flat());
    guest_fill32(s.addr(), 0u, Matrix4::kSize / 4);
    GuestMat4 sm{s.addr()};
    for (uint32_t i = 0; i < 4; ++i) sm.set(i, i, ldf32(self + ScaledModelItem::kScale + 4 * i));
    c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, m.addr(), s.addr(), r.addr());
    c.icall_this(site(5), guest_addr::MeshItem_Visit, self, m.addr(), a, b);
  }
  c.ret(12);
}

// (item, kindRecord, context, record); EAX = 1 when the record was handled. Records 0x15000004
// and 0x15000006 applied to an animated model hang a scaled model item under it.
GUEST_FUNCTION(0x2CD80, RegisteredObject_HandleAttachmentRecord) {
  uint32_t item = c.arg(0);
  uint32_t kind_record = c.arg(1);
  uint32_t context = c.arg(2);
  uint32_t record = c.arg(3);
  uint32_t id = ld32(record + AttachmentRecord::kId);
  uint32_t answer = 0;
  if (id == AttachmentIds::kScaledB || id == AttachmentIds::kScaledA) {
    c.icall_this(site(1), guest_addr::ModelItem_ApplyRecordByKind, item, context, kind_record, record);
    uint32_t r = c.g_eax;
    if (r != 0) {
      c.vcall(site(2), r, ScaledModelItem::kSlotClassDescriptor);
      if (class_chain_contains(c.g_eax, guest_data::AnimatedModel_ClassDescriptor)) {
        c.icall_cdecl(site(3), guest_addr::MemAlloc, ScaledModelItem::kSize, 0u);
        uint32_t n = c.g_eax;
        // The title goes on with the new item whatever the allocation gave; without one there is
        // nothing to hang: the record counts as handled.
        if (n != 0) {
          c.call_this(site(4), ScaledModelItem_Construct, n, r);
          c.icall_cdecl(site(5), guest_addr::SortedKeyTable_Find, ScaledModelItem::kModelPackage);
          c.vcall(site(6), n, ScaledModelItem::kSlotSetModel, c.g_eax, ScaledModelItem::kModel);
          uint32_t f = ld32(guest_data::FloatOne);
          uint32_t s = ld32(record + AttachmentRecord::kSelector) - AttachmentIds::kFirstSelector;
          if (s <= AttachmentIds::kSelectorSpan) {
            static const uint32_t kScales[AttachmentIds::kScaleCases] = {
                guest_data::FloatThree, guest_data::Float_2F208C, guest_data::Float_2F0AF0,
                guest_data::FloatFive,  guest_data::FloatTwo,     guest_data::FloatOne};
            uint32_t index = ld8(guest_data::RegisteredObject_HandleAttachmentRecord_CaseIndex + s);
            int32_t rank = routine_case_or_none(
                guest_data::RegisteredObject_HandleAttachmentRecord_JumpTable, AttachmentIds::kScaleCases,
                site.entry, guest_data::RegisteredObject_HandleAttachmentRecord_JumpTable, index,
                AttachmentIds::kScaleCases, "RegisteredObject_HandleAttachmentRecord", scaled_item_case_reported);
            if (rank >= 0) f = ld32(kScales[rank]);
          }
          st32(n + ScaledModelItem::kScale + Vec4::kX, f);
          st32(n + ScaledModelItem::kScale + Vec4::kZ, f);
          stf32(n + ScaledModelItem::kScale + Vec4::kY, 1.0f);
          stf32(n + ScaledModelItem::kScale + Vec4::kW, 1.0f);
          c.icall_this(site(7), guest_addr::Group_AttachChild, r, n);
        }
        answer = 1;
      }
    }
  } else {
    uint32_t k = id - AttachmentIds::kFirstSkipped;
    bool skipped = id == AttachmentIds::kSkipped ||
                   (k <= AttachmentIds::kSkippedSpan && ((AttachmentIds::kSkippedMask >> k) & 1) != 0);
    if (!skipped) {
      c.icall_this(site(8), guest_addr::ModelItem_ApplyRecordByKind, item, context, kind_record, record);
      answer = c.g_eax != 0 ? 1 : 0;
    }
  }
  c.g_eax = answer;
  c.ret(16);
}
