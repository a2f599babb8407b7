// ContactPieceDropper: a contact object that drops a scatter of pieces worth 25.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kDropperSize = 1236;
// ANDed with the contact's category word, so a category missing from this mask cannot set off a
// drop.
inline constexpr uint32_t kDropperMask = 980;          // GameObject: contact categories reacted to
inline constexpr uint32_t kDropperContactWord = 64;    // contact record: category word
inline constexpr uint32_t kDropperReactBits = 0x0000F000;
inline constexpr uint32_t kDropperAnswerBit = 1u << 19;
inline constexpr uint32_t kDropperPointId = 0x10000005;
inline constexpr uint32_t kDropperBufferSize = 48;
inline constexpr uint32_t kDropperHeight = 4;          // buffer: f32
inline constexpr uint32_t kDropperSizeWord = 32;       // buffer: f32
inline constexpr uint16_t kDropperValue = 25;
// Kept as the bit pattern of a 32-bit float because it is written with st32, without any
// conversion.
inline constexpr uint32_t kDropperRangeBits = 0x40C90FDBu;  // 2 pi

}  // namespace

// Triggers only when the categories shared by the contact and the mask include a bit from 12 to 15
// and also a bit outside that group. With mask 0xF001, a contact word of 0x1001 passes both tests,
// while 0x1000 or 0x0001 alone passes just one and triggers nothing.
GUEST_FUNCTION(0x17D4A0, ContactPieceDropper_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t w = ld32(c.arg(0) + kDropperContactWord);
  uint32_t m = ld32(self + kDropperMask) & w;
  if ((m & kDropperReactBits) != 0 && (m & ~kDropperReactBits) != 0)
    c.icall_this(site(1), guest_addr::GroupSpawner_Trigger, self);
  // The answer is read from the unmasked word, so bit 19 counts even if the object's mask leaves
  // it out, and it does not depend on whether the trigger ran.
  c.g_eax = (w & kDropperAnswerBit) != 0 ? 1 : 2;
  c.ret(4);
}

// Asks the scene object for the attachment point, turns the answer into a pool record descriptor
// and hands that to RecordPool_Add. The result is 0 when the query finds nothing.
GUEST_FUNCTION(0x17D4E0, ContactPieceDropper_DropPieces) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t result = 0;
  {
    // The inner block ends the lives of both guest locals before c.ret runs.
    GuestLocal buffer(c, kDropperBufferSize, 4);
    GuestLocal desc(c, PoolRecordDesc::kSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kDropperPointId, buffer.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      const uint32_t pos = scene + SceneNode::kPosition;
      GuestVec4{desc + PoolRecordDesc::kPoint}.copy_from(GuestVec4{pos});
      double q = ldf32(buffer + kDropperSizeWord);
      // Height is relative to the scene object: a buffer height of 12.5 over a position Y of 10
      // gives 2.5.
      stf32(desc + PoolRecordDesc::kHeight,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(buffer + kDropperHeight)) - ldf32(pos + Vec4::kY))));
      // The ring base is the size value itself and both scatters are multiples of it, so the whole
      // pattern scales with the attachment.
      stf32(desc + PoolRecordDesc::kStartScatter, static_cast<float>(c.fprec(q * ldf32(guest_data::FloatThreeTenths))));
      stf32(desc + PoolRecordDesc::kRingBase, static_cast<float>(q));
      stf32(desc + PoolRecordDesc::kRingScatter, static_cast<float>(c.fprec(q * ldf32(guest_data::FloatHalf))));
      // The yaw is copied as a raw word, which keeps its float bits unchanged.
      st32(desc + PoolRecordDesc::kStartAngle, ld32(scene + WalkerScene::kYaw));
      st32(desc + PoolRecordDesc::kAngleRange, kDropperRangeBits);
      st32(desc + PoolRecordDesc::kDelayStep, 0);
      st32(desc + PoolRecordDesc::kKindId, 0);
      st16(desc + PoolRecordDesc::kValue, kDropperValue);
      st16(desc + PoolRecordDesc::kFlags, 0);
      c.icall_this(site(2), guest_addr::RecordPool_Add, guest_data::RecordPool, desc.addr());
      // Only the low byte of the pool's answer counts; the upper bits of eax are dropped.
      result = c.al();
    }
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x17D5F0, ContactPieceDropper_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor32B6A4;
  c.ret(0);
}

// The destructor entry: continues in the ContactObject destructor.
GUEST_FUNCTION(0x17D620, SlotRingObject_Destruct_Entry17D620) {
  c.ijump(guest_addr::SlotRingObject_Destruct);
}

GUEST_FUNCTION(0x17D600, ContactPieceDropper_DeletingDestructor) {
  deleting_dtor(c, site, SlotRingObject_Destruct_Entry17D620);
}

GUEST_FUNCTION(0x17D630, ContactPieceDropper_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kDropperSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SpawnerBase_Construct, block);
    // Stored after the base constructor, so this table is the one that stays in place whatever the
    // constructor wrote there.
    st32(block, guest_data::ContactPieceDropper_vtable);
  }
  // A failed allocation skips construction and returns 0.
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x17D6A0, ContactPieceDropper_Create_Entry17D6A0, ContactPieceDropper_Create);
