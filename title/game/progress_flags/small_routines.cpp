// Small routines of the game objects: a vector into a rotation's frame, a contact's surface flags,
// the ballistic trajectory record, the range test, field setters, an emitter pair, flag filters
// and slot forwarders, and the registered-object class's destructor and descriptor.
#include "title/game/progress_flags/small_routines.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/collision_contact.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

// out = (v times the inverse of the rotation's matrix).xyz, w = 0.
GUEST_FUNCTION(0x0CC6F0, Vector_InverseRotate) {
  // The vector and the rotation are passed by value, four words each: arguments 1 to 4 and 5 to 8.
  // That is why their addresses on the stack are used and the mode is argument 9.
  uint32_t out = c.arg(0);
  uint32_t v = c.arg_addr(1);
  uint32_t rotation = c.arg_addr(5);
  uint32_t mode = c.arg(9);
  {
    // The inner block ends the lifetime of the four stack locals before the return at the bottom
    // runs.
    GuestLocal rot(c, Matrix4::kSize, 4);
    GuestLocal inv(c, Matrix4::kSize, 4);
    GuestLocal copy(c, Matrix4::kSize, 4);
    GuestLocal r(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, rot.addr(), rotation, mode);
    c.icall_this(site(2), guest_addr::Matrix4_Inverse3x3, rot.addr(), inv.addr());
    // The inverse is copied from the address left in EAX, so no other call may come between the
    // inversion and this copy.
    guest_copy(copy.addr(), c.g_eax, Matrix4::kSize);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, r.addr(), v, copy.addr());
    // The offset of w serves as the length here, so only the components before w are copied.
    guest_copy(out, r.addr(), Vec4::kW);
    stf32(out + Vec4::kW, 0.0f);
  }
  c.g_eax = out;
  c.ret(0);
}

// Word +20 of the surface object of the contact's triangle group. A mesh without a package (or a
// package without its section loaded) has no surface record: 0.
GUEST_FUNCTION(0x0CCBB0, CollisionContact_GetSurfaceFlags) {
  uint32_t contact = c.arg(0);
  // The contact, its instance and the mesh must all exist, as they are followed without a test.
  // Only the package and its section may be zero.
  uint32_t mesh = ld32(ld32(contact + CollisionContact::kInstance) + CollisionMeshInstance::kMesh);
  uint32_t package = ld32(mesh + CollisionMeshData::kSurfacePackage);
  uint32_t section = package != 0 ? ld32(package + SurfaceRecords::kPackageSection) : 0;
  if (section == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t i = ld16(ld32(contact + CollisionContact::kTriangles) + TriangleTable::kGroup);
  uint32_t chunks = ld32(ld32(section + SurfaceRecords::kSectionTable) + SurfaceRecords::kTableChunks);
  // The upper bits of the index choose the chunk and the low six bits the record in it: index 130
  // is chunk 2, record 2, which starts 160 bytes into the chunk.
  uint32_t record = ld32(chunks + 4 * (i >> SurfaceRecords::kChunkShift)) +
                    SurfaceRecords::kRecordSize * (i & SurfaceRecords::kChunkMask);
  c.g_eax = ld32(ld32(record + SurfaceRecords::kRecordObject) + SurfaceRecords::kObjectFlags);
  c.ret(0);
}

// The 13 argument words are copied as raw bits to +4 through +55, which together with the cleared
// first word fills all 56 bytes. The callee pops the 52 argument bytes.
GUEST_FUNCTION(0x0CFD40, Trajectory_Set) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < Trajectory::kWordCount; ++i) st32(self + Trajectory::kStart + 4 * i, c.arg(i));
  st32(self + Trajectory::kWord0, 0);
  c.ret(4 * Trajectory::kWordCount);
}

// The position at time t: start + velocity x t, with K x (accel x t) x t added to y.
GUEST_FUNCTION(0x0CFC60, Trajectory_PositionAt) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  double t = static_cast<double>(c.arg_f32(1));
  auto f = [&](uint32_t off) { return static_cast<double>(ldf32(self + off)); };
  double x = c.fprec_add(f(Trajectory::kStart + Vec4::kX),
                         c.fprec_mul(f(Trajectory::kVelocity + Vec4::kX), t));
  stf32(out + Vec4::kX, static_cast<float>(x));
  // Every product and sum is rounded under the guest's precision control, so the grouping (accel x
  // t) x t affects the last bits and must stay. With FloatHalf at 0.5, start 10, velocity 4,
  // acceleration -10 and t = 1, y is 10 + (4 - 5) = 9.
  double fall = c.fprec_mul(c.fprec_mul(f(Trajectory::kAccelY), t), t);
  double rise = c.fprec_add(c.fprec_mul(f(Trajectory::kVelocity + Vec4::kY), t),
                            c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatHalf)), fall));
  stf32(out + Vec4::kY, static_cast<float>(c.fprec_add(f(Trajectory::kStart + Vec4::kY), rise)));
  double z = c.fprec_add(f(Trajectory::kStart + Vec4::kZ),
                         c.fprec_mul(f(Trajectory::kVelocity + Vec4::kZ), t));
  stf32(out + Vec4::kZ, static_cast<float>(z));
  // For finite t this returns the start's w, but the product with zero is still needed: an
  // infinite or NaN t makes w NaN.
  double w = c.fprec_add(f(Trajectory::kStart + Vec4::kW),
                         c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatZero)), t));
  stf32(out + Vec4::kW, static_cast<float>(w));
  c.ret(8);
}

// AL = 0 when the squared distance is above range squared; equality and NaN answer 1.
GUEST_FUNCTION(0x0CFE20, Object_IsWithinRange) {
  // The argument is itself the object holding a position, whereas this object's position is
  // reached through its scene pointer.
  uint32_t other = c.arg(0);
  double range = static_cast<double>(c.arg_f32(1));
  uint32_t scene = ld32(c.g_ecx + SmallRoutineObject::kScene);
  // Each difference is narrowed to a float before it is squared, and the sum below starts with y
  // and z. Changing either could flip the answer close to the limit.
  auto diff = [&](uint32_t k) {
    return static_cast<double>(static_cast<float>(c.fprec(
        static_cast<double>(ldf32(other + SmallRoutineScene::kPosition + k)) -
        static_cast<double>(ldf32(scene + SmallRoutineScene::kPosition + k)))));
  };
  double dx = diff(Vec4::kX), dy = diff(Vec4::kY), dz = diff(Vec4::kZ);
  double s =
      c.fprec_add(c.fprec_add(c.fprec_mul(dy, dy), c.fprec_mul(dz, dz)), c.fprec_mul(dx, dx));
  // Differences of 3, 4 and 0 with range 5 compare 25 with 25 and count as within range. Squaring
  // makes a negative range act like its positive value.
  c.set_al(c.fprec_mul(range, range) < s ? 0 : 1);
  c.ret(8);
}

GUEST_FUNCTION(0x0CFDB0, ObjectModel_SetVector216) {
  uint32_t scene = ld32(c.g_ecx + SmallRoutineObject::kScene);
  guest_copy(scene + SmallRoutineScene::kVector, c.arg(0), Vec4::kSize);
  // Clearing the byte keeps a matrix made from the old vector from still counting as valid.
  st8(scene + SmallRoutineScene::kMatrixValid, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x0CFE00, Character_SetMotionField128) {
  uint32_t motion = ld32(ld32(c.g_ecx + SmallRoutineObject::kScene) + SmallRoutineScene::kMotion);
  // Without a motion record the value is dropped, but the argument is still popped.
  if (motion != 0) st32(motion + SmallRoutineScene::kMotionField128, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x0CFBC0, Object_SpawnEmitterPair) {
  uint32_t scene = ld32(c.g_ecx + SmallRoutineObject::kScene);
  // Both calls use the scene pointer read once above; they differ only in the emitter key and the
  // value after the scene.
  c.icall_cdecl(site(1), guest_addr::SpawnEmitterByKey, EmitterPair::kPackageKey, EmitterPair::kFirst, scene,
                EmitterPair::kFirstValue, 0xFFFFFFFFu, 0xFFFFFFFFu, EmitterPair::kLast);
  c.icall_cdecl(site(2), guest_addr::SpawnEmitterByKey, EmitterPair::kPackageKey, EmitterPair::kSecond, scene,
                EmitterPair::kSecondValue, 0xFFFFFFFFu, 0xFFFFFFFFu, EmitterPair::kLast);
  c.ret(0);
}

GUEST_FUNCTION(0x0CFB70, GameObject_SetModelModeIfMatch) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t item = ld32(self + SmallRoutineObject::kModelItem);
  // The mode is set only if the record's word is all ones and the value is this object's own model
  // item. EAX is 0 either way.
  if (ld32(record + SmallRoutineObject::kRecordWord12) == 0xFFFFFFFFu && value == item) {
    c.icall_this(site(1), guest_addr::ModelItem_SetMode, item, SmallRoutineObject::kModelMode);
  }
  c.g_eax = 0;
  c.ret(8);
}

// State 3: nothing. Otherwise slot 121 with the argument replaced by 1, as a tail call.
GUEST_FUNCTION(0x0CFBA0, GameObject_ForwardSlot121) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SmallRoutineObject::kState) == SmallRoutineObject::kSkipState) {
    c.ret(4);
    return;
  }
  // The caller's argument slot is overwritten in place. The jump target then returns straight to
  // the caller and pops that slot, so this path has no return of its own.
  st32(c.arg_addr(0), 1);
  c.ijump(ld32(ld32(self) + 4 * SmallRoutineObject::kForwardSlot), 4);
}

// Unlike the forwarder above, this makes a real call, ignores the state, and answers 1 whatever
// the slot returned.
GUEST_FUNCTION(0x0CFC40, GameObject_CallSlot121Zero) {
  c.vcall(site(1), c.g_ecx, SmallRoutineObject::kForwardSlot, 0u);
  c.g_eax = 1;
  c.ret(4);
}

// The single argument is never read, yet it must be popped to keep the caller's stack balanced.
GUEST_FUNCTION(0x0CFC00, Method_ReturnMinusOne) {
  c.g_eax = 0xFFFFFFFFu;
  c.ret(4);
}

GUEST_FUNCTION(0x0CFC10, Flags_Test801) {
  // Either bit of 0x801, bit 0 or bit 11, is enough: 0x800 answers 1 and 0x1000 answers 0.
  c.set_al((c.arg(0) & FlagFilter::kAccept) != 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x0CFC20, Flags_Test801Unless200000) {
  uint32_t flags = c.arg(0);
  // Bit 21 overrides the accepted bits, so 0x200001 answers 0 although 0x1 alone answers 1.
  if ((flags & FlagFilter::kReject) != 0) {
    c.set_al(0);
  } else {
    c.set_al((flags & FlagFilter::kAccept) != 0 ? 1 : 0);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x0C8350, RegisteredObject552_DeletingDestruct) {
  // CountedObject_Destruct is handed over directly, so this class adds no teardown of its own.
  deleting_dtor(c, site, guest_addr::CountedObject_Destruct);
}

// The result is a fixed address, the same for every instance; the object itself is not read.
GUEST_FUNCTION(0x0C8370, RegisteredObject552_GetDescriptor) {
  c.g_eax = guest_data::RegisteredObject552_TypeDescriptor;
  c.ret(0);
}
