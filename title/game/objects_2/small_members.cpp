// The small members of the shooter and swing stretches: two keyed small-object classes with their
// static accessors, the type-descriptor getters, four flag queries and the routine that stores a
// point in front of the object. The creators run inside the compiler's exception frame in the
// title; no document gives its handler, so the frame stays out.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

namespace SmallMembers {
constexpr uint32_t kMode = 180;            // SmallObject word set to 2 by the mode-two class
constexpr uint32_t kModeTwo = 2;
constexpr uint32_t kDerivedBits = 0xD1;
constexpr uint32_t kMask499 = 0x499;
constexpr uint32_t kRecordWord = 64;
// The offset point of Object_SetLocalOffsetPoint, in GameObject fields.
constexpr uint32_t kPointHalf = 788;       // u16
constexpr uint32_t kPointSet = 790;        // byte
constexpr uint32_t kPointByte791 = 791;
constexpr uint32_t kPointScale = 792;      // three f32
constexpr uint32_t kPoint = 804;           // three f32
constexpr uint32_t kStepMode = 848;        // byte
constexpr uint8_t kStepModeKeep = 0xF3;
constexpr uint8_t kStepModeSet = 0x08;
constexpr uint32_t kOffsetZBits = 0xC0400000;  // -3.0
}  // namespace SmallMembers

void small_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

uint32_t small_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SmallObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    st32(block, vtable);
  }
  return block;
}

// (key1, word1, word2, key2), pops 16; EAX = this.
uint32_t small_construct(GuestContext& c, GuestSite site, uint32_t vtable) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + SmallObject::kPackageKey, c.arg(0));
  st32(self + SmallObject::kNumberB, c.arg(2));
  st32(self, vtable);
  st32(self + SmallObject::kSectionKey, c.arg(3));
  st32(self + SmallObject::kNumberA, c.arg(1));
  return self;
}

}  // namespace

GUEST_FUNCTION(0x4C750, ProgressBitsSmallObject_Construct) {
  c.g_eax = small_construct(c, site, guest_data::ProgressBitsSmallObject_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x4C7A0, ProgressBitsSmallObject_Create) {
  small_answer(c, small_create(c, site, guest_data::ProgressBitsSmallObject_vtable));
}

// Sets the derived ability bits, then continues in the base activation.
GUEST_FUNCTION(0x4B570, ProgressBitsSmallObject_Activate) {
  st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | SmallMembers::kDerivedBits);
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

GUEST_FUNCTION(0x4D0E0, ModeTwoSmallObject_Construct) {
  uint32_t self = small_construct(c, site, guest_data::ModeTwoSmallObject_vtable);
  st32(self + SmallMembers::kMode, SmallMembers::kModeTwo);
  c.g_eax = self;
  c.ret(16);
}

GUEST_FUNCTION(0x4D130, ModeTwoSmallObject_Create) {
  small_answer(c, small_create(c, site, guest_data::ModeTwoSmallObject_vtable));
}

GUEST_FUNCTION(0x4C9D0, ModeTwoSmallObject_SetMode2) {
  st32(c.g_ecx + SmallMembers::kMode, SmallMembers::kModeTwo);
  c.ret(0);
}

GUEST_FUNCTION(0x4B3A0, ProgressBitsSmallObject_GetWord0) { small_answer(c, ld32(guest_data::ProgressBitsStaticWord0)); }
GUEST_FUNCTION(0x4B3B0, ProgressBitsSmallObject_GetWord1) { small_answer(c, ld32(guest_data::ProgressBitsStaticWord1)); }
GUEST_FUNCTION(0x4B3C0, ProgressBitsSmallObject_GetRecord) { small_answer(c, guest_data::ProgressBitsStaticRecord); }
GUEST_FUNCTION(0x4C930, ModeTwoSmallObject_GetWord0) { small_answer(c, ld32(guest_data::ModeTwoStaticWord0)); }
GUEST_FUNCTION(0x4C940, ModeTwoSmallObject_GetWord1) { small_answer(c, ld32(guest_data::ModeTwoStaticWord1)); }
GUEST_FUNCTION(0x4C950, ModeTwoSmallObject_GetRecord) { small_answer(c, guest_data::ModeTwoStaticRecord); }

GUEST_FUNCTION(0x4C730, GetTypeDescriptor_317084) { small_answer(c, guest_data::TypeDescriptor317084); }
GUEST_FUNCTION(0x4C740, GetTypeDescriptor_2FD8DC) { small_answer(c, guest_data::TypeDescriptor2FD8DC); }
GUEST_FUNCTION(0x4C790, GetTypeDescriptor_2FD8EC) { small_answer(c, guest_data::TypeDescriptor2FD8EC); }
GUEST_FUNCTION(0x4C8A0, GetTypeDescriptor_2FD8FC) { small_answer(c, guest_data::TypeDescriptor2FD8FC); }
GUEST_FUNCTION(0x4D0D0, GetTypeDescriptor_2FDFF4) { small_answer(c, guest_data::TypeDescriptor2FDFF4); }
GUEST_FUNCTION(0x4D1A0, GetTypeDescriptor_2FE004) { small_answer(c, guest_data::TypeDescriptor2FE004); }
GUEST_FUNCTION(0x4D1B0, GetTypeDescriptor_2FE014) { small_answer(c, guest_data::TypeDescriptor2FE014); }

// (mask), pops 4; AL = any of the bits 0x499.
GUEST_FUNCTION(0x4B3F0, Object_TestArgMask499) {
  c.set_al((c.arg(0) & SmallMembers::kMask499) != 0 ? 1 : 0);
  c.ret(4);
}

// (record), pops 4; AL = any of the bits 0x499 in the record's word +64.
GUEST_FUNCTION(0x4B400, Object_TestRecordMask499) {
  c.set_al((ld32(c.arg(0) + SmallMembers::kRecordWord) & SmallMembers::kMask499) != 0 ? 1 : 0);
  c.ret(4);
}

// (word), pops 4; EAX = its bit 0.
GUEST_FUNCTION(0x4B510, Object_TestArgBit0) {
  c.g_eax = c.arg(0) & 1u;
  c.ret(4);
}

// (record), pops 4; AL = bit 0 of the record's byte +64.
GUEST_FUNCTION(0x4B520, Object_TestRecordBit0) {
  c.set_al(ld8(c.arg(0) + SmallMembers::kRecordWord) & 1u);
  c.ret(4);
}

// AL = 1: stores the point 3 units ahead of the object (its local matrix) in the offset-point fields.
GUEST_FUNCTION(0x4B9A0, Object_SetLocalOffsetPoint) {
  uint32_t self = c.g_ecx;
  GuestLocal frame(c, Matrix4::kSize + 32, 16);
  uint32_t m = frame.addr();
  uint32_t in = m + Matrix4::kSize;
  uint32_t out = in + 16;
  c.icall_this(site(1), guest_addr::SceneNode_BuildLocalMatrix, ld32(self + RegisteredObject::kSceneObject), m);
  st8(self + SmallMembers::kPointSet, 1);
  st8(self + SmallMembers::kPointByte791, 0);
  st32(in + Vec4::kX, 0);
  st32(in + Vec4::kY, 0);
  st32(in + Vec4::kZ, SmallMembers::kOffsetZBits);
  st32(in + Vec4::kW, Objects2::kOneBits);
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out, in, m);
  st32(self + SmallMembers::kPoint + Vec4::kX, ld32(out + Vec4::kX));
  stf32(self + SmallMembers::kPoint + Vec4::kY,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatTwo)) + ldf32(out + Vec4::kY))));
  st32(self + SmallMembers::kPoint + Vec4::kZ, ld32(out + Vec4::kZ));
  guest_fill32(self + SmallMembers::kPointScale, Objects2::kOneBits, 3);
  st16(self + SmallMembers::kPointHalf, 0);
  st8(self + SmallMembers::kStepMode, (ld8(self + SmallMembers::kStepMode) & SmallMembers::kStepModeKeep) | SmallMembers::kStepModeSet);
  frame.release();
  c.set_al(1);
  c.ret(0);
}
