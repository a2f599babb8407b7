// The thirteen-mode object's creator, its set-up (model item, mode 3, accessory and emitter) and
// its move step along the tracked orientation, which eases the global move-speed level.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

// The fields of the thirteen-mode object and of its scene object that these routines use.
namespace ThirteenModeFields {
// These are byte offsets added to 32-bit guest addresses. The first group counts from the object
// itself, the later groups from its scene object and from a model item, so an offset means
// something only with its own base.
inline constexpr uint32_t kCameraRecord = 1020;
inline constexpr uint32_t kMode = 1188;
inline constexpr uint32_t kWord1196 = 1196;
inline constexpr uint32_t kWord1212 = 1212;
inline constexpr uint32_t kAccessory = 1216;
inline constexpr uint32_t kWord1220 = 1220;
inline constexpr uint32_t kWord1224 = 1224;
inline constexpr uint32_t kWord1228 = 1228;
inline constexpr uint32_t kFlags1232 = 1232;
inline constexpr uint32_t kEmitter = 1240;
inline constexpr uint32_t kWord1244 = 1244;
inline constexpr uint32_t kWord1248 = 1248;
inline constexpr uint32_t kWord1408 = 1408;
inline constexpr uint32_t kWord3056 = 3056;
inline constexpr uint32_t kCharacterCopy = 3080;   // Vec4
inline constexpr uint32_t kLastEvent = 588;
inline constexpr uint32_t kSize = 3192;
// The scene object.
inline constexpr uint32_t kSceneTransformValid = 126;
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kSceneAngles = 216;
// Holds an address 4 bytes inside the first attached item rather than the item's start, or zero
// for an empty list, so it is read through thirteen_first_item.
inline constexpr uint32_t kSceneAttachHead = 316;
inline constexpr uint32_t kSceneLocation = 340;     // u16
inline constexpr uint32_t kSceneAnimation = 376;
inline constexpr uint32_t kSceneWord384 = 384;
// The model items.
inline constexpr uint32_t kItemFlags = 16;          // u16
inline constexpr uint32_t kItemTransformValid = 126;
inline constexpr uint32_t kItemKind = 124;
inline constexpr uint32_t kItemMode = 272;
}  // namespace ThirteenModeFields

namespace {

namespace F = ThirteenModeFields;

constexpr uint32_t kModelKey = 0x01000012u;
constexpr uint32_t kModelVariant = 0x0300002Eu;
constexpr uint32_t kStartAnimation = 0x09000068u;
constexpr uint32_t kIdleAnimation = 0x09000002u;
constexpr uint32_t kEntryKind = 0x09000004u;
// Vtable slots are indexes, not byte offsets: slot 6 sits 24 bytes into the vtable and slot 83
// sits 332 bytes in.
constexpr uint32_t kSlotItemSetUp = 6;
constexpr uint32_t kSlotCameraAxes = 83;
constexpr uint32_t kRotationModeAngles = 4;
constexpr uint32_t kTransformRecordSize = 64;

// Steps back from the link stored in the scene to the item that contains it, for example 0x520004
// to 0x520000. Zero stays zero; without that case an empty list would give 0xFFFFFFFC and pass the
// callers' test for no item.
uint32_t thirteen_first_item(uint32_t scene) {
  uint32_t head = ld32(scene + F::kSceneAttachHead);
  return head != 0 ? head - 4 : 0;
}

}  // namespace

// Leaves the new object in g_eax, or zero when the allocation fails, in which case the constructor
// is not run.
GUEST_FUNCTION(0xA5600, ThirteenModeObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, F::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::ThirteenModeObject_Construct, block);
    // The caller gets the constructor's return value, not the address that MemAlloc gave.
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

// A second guest entry to the same creator. The inner routine already performs the guest return,
// so adding another one here would unbalance the stack.
GUEST_FUNCTION(0xA5660, ThirteenModeObject_CreateEntry) { ThirteenModeObject_Create(); }

// Takes the object in ECX and returns 2, or 0xFFFFFFFF when no item could be created; that exit
// comes before any write to the object or its scene.
GUEST_FUNCTION(0xA5670, ThirteenModeObject_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, kModelKey);
  // The found value is still in g_eax from the lookup, so no other guest call may come between the
  // two lines.
  c.vcall(site(3), item, kSlotItemSetUp, c.g_eax, kModelVariant);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Stored before the item is attached. The later comparison with the idle animation reads this
  // word again and normally switches from 0x09000068 to 0x09000002.
  st32(scene + F::kSceneAnimation, kStartAnimation);
  c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  for (uint32_t i = 0; i < 3; ++i) c.icall_this(site(5), guest_addr::AnimatedModel_SetChannelPruning, item, i, 6u, 1u);
  c.icall_this(site(6), guest_addr::RateNode_SetRate, item, 60.0f);
  // The mode word is written before the call because the call passes only a 1, not the mode
  // number. An object already in mode 3 skips both.
  if (ld32(self + F::kMode) != 3) {
    st32(self + F::kMode, 3);
    c.icall_this(site(7), guest_addr::ThirteenModeObject_SetMode, self, 1u);
  }
  c.vcall(site(8), self, kSlotCameraAxes, self + F::kCameraRecord);
  c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 4u);
  st32(self + F::kWord1196, 600);
  st32(self + F::kWord1224, 0);
  st32(self + F::kWord1408, 1);
  st32(self + F::kWord3056, 0);
  // The list is read again after the attachment, so the switch to idle goes to whichever item
  // heads it, which need not be the new one.
  uint32_t first = thirteen_first_item(scene);
  uint32_t current = ld32(scene + F::kSceneAnimation);
  if (current != kIdleAnimation) {
    c.icall_this(site(10), guest_addr::ResourceObj_SelectEntry140, first, current, kIdleAnimation, kEntryKind);
    st32(scene + F::kSceneAnimation, kIdleAnimation);
  }
  st32(self + F::kWord1212, 1);
  // Cleared before ReplaceAccessory runs. The pointer is read back after the two calls and may
  // still be zero, hence the test below.
  st32(self + F::kAccessory, 0);
  st32(self + F::kWord1220, 3);
  c.icall_this(site(11), guest_addr::ThirteenModeObject_ReplaceAccessory, self, 3u);
  c.icall_this(site(12), guest_addr::ThirteenModeObject_PlaceAccessoryAtPoint, self);
  uint32_t accessory = ld32(self + F::kAccessory);
  if (accessory != 0) {
    // An accessory whose mode word is 1 is taken through 2 before 5; one with another value gets
    // the 5 alone.
    if (ld32(accessory + F::kItemMode) == 1) c.icall_this(site(13), guest_addr::ModelItem_SetMode, accessory, 2u);
    c.icall_this(site(14), guest_addr::ModelItem_SetMode, accessory, 5u);
  }
  st8(item + F::kItemKind, 19);
  // Zeroed before CreateEmitter, since clearing these words afterwards would wipe anything that
  // call stored in them. It also clears bit 0 of kFlags1232, which the move step tests.
  for (uint32_t w : {F::kEmitter, F::kWord1248, F::kWord1244, F::kWord1228, F::kFlags1232}) st32(self + w, 0);
  c.icall_this(site(15), guest_addr::ThirteenModeObject_CreateEmitter, self);
  if (ld8(guest_data::ObjectTableCursorFlags) & 1)
    c.icall_this(site(16), guest_addr::ObjectTableCursor_GetWord40, guest_data::ObjectTableCursor);
  // Loaded afresh after the calls above; a zero pointer just skips the write.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) st32(scene + F::kSceneWord384, 3);
  c.g_eax = 2;
  c.ret(0);
}

// Returns 2, or 0xFFFFFFFF without changing anything when the scene has no item.
GUEST_FUNCTION(0xA5830, ThirteenModeObject_MoveStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = thirteen_first_item(scene);
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t pos = scene + F::kScenePosition;
  // Saved before the calls below, so the distance measured later includes whatever they do to the
  // position as well as the tracked motion.
  float p0[3] = {ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ)};
  {
    GuestLocal located(c, 16, 4);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, located.addr(), pos);
    // The location is read through the address returned in g_eax, not from the buffer that was
    // passed in.
    st16(scene + F::kSceneLocation, ld16(c.g_eax));
  }
  c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + F::kCameraRecord);
  c.icall_this(site(3), guest_addr::ThirteenModeObject_UpdateLevel, self);
  if ((ld8(self + F::kFlags1232) & 1) == 0) {
    st16(item + F::kItemFlags, static_cast<uint16_t>(ld16(item + F::kItemFlags) | 1));
    st8(item + F::kItemTransformValid, 0);
  }
  {
    // The tracked motion lies at the start of the frame's transform record.
    GuestLocal transform(c, kTransformRecordSize, 4);
    GuestLocal turned(c, Vec4::kSize, 4);
    GuestLocal angles(c, Vec4::kSize, 4);
    uint32_t t = transform.addr();
    c.icall_this(site(4), guest_addr::AnimatedModel_QueryMotion, item, t, 3u, 3u);
    uint32_t rot = scene + F::kSceneAngles;
    // The motion is turned by the scene's angles before they are updated, so a turn made in this
    // step affects the direction of travel only from the next one. The floats are passed as raw
    // 32-bit words, which keeps their bits unchanged.
    c.icall_cdecl(site(5), guest_addr::RotateVector, turned.addr(), ld32(t + Vec4::kX), ld32(t + Vec4::kY), ld32(t + Vec4::kZ),
                  ld32(t + Vec4::kW), ld32(rot + Vec4::kX), ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW),
                  kRotationModeAngles);
    for (uint32_t i = 0; i < 4; ++i) stf32(pos + 4 * i, ldf32(pos + 4 * i) + ldf32(turned + 4 * i));
    st8(scene + F::kSceneTransformValid, 0);
    c.icall_this(site(6), guest_addr::Transform_GetAngles, t, angles.addr(), kRotationModeAngles);
    for (uint32_t i = 0; i < 4; ++i) stf32(rot + 4 * i, ldf32(rot + 4 * i) + ldf32(angles + 4 * i));
    st8(scene + F::kSceneTransformValid, 0);
  }
  if (ld32(guest_data::ActiveCharacter) != 0) {
    c.icall_this(site(7), guest_addr::ThirteenModeObject_HandlePendingEvent, self);
    c.icall_this(site(8), guest_addr::ThirteenModeObject_SetMode, self, 0u);
  }
  c.icall_this(site(9), guest_addr::ThirteenModeObject_UpdateEmitter, self);
  // The distance moved eases the move-speed level, bounded to [0.2, 0.7].
  double d2 = 0.0;
  // Each operation is rounded to the current x87 precision, in the order x, y, z. Merging or
  // reordering them can change the last bit of the stored level.
  for (uint32_t i = 0; i < 3; ++i) {
    double d = c.fprec(static_cast<double>(p0[i]) - ldf32(pos + 4 * i));
    d2 = i == 0 ? c.fprec(d * d) : c.fprec(d2 + c.fprec(d * d));
  }
  double zero = ldf32(guest_data::FloatZero);
  double d = d2 < zero ? zero : x87_step::fsqrt(c, d2);
  double v = c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatFive)), d);
  // The negated comparisons also catch equality, and v == v leaves a NaN untouched. With constants
  // 5, 0.7 and 0.2, a distance of 0.2 gives 1.0 and is cut to 0.7, while no movement gives 0 and
  // is raised to 0.2.
  if (!(ldf32(guest_data::Float_2F1DB8) > v) && v == v) v = static_cast<double>(0.7f);
  if (!(ldf32(guest_data::Float_2F61A0) < v) && v == v) v = static_cast<double>(0.2f);
  float level = ldf32(guest_data::MoveSpeedLevel);
  // Moves the level by a fraction of the gap: from 1.0 towards 0.2 with a fraction of 0.125 gives
  // 0.9. Only the target v is bounded, so a level outside the range returns to it gradually.
  stf32(guest_data::MoveSpeedLevel,
        static_cast<float>(c.fprec(level + c.fprec(static_cast<double>(ldf32(guest_data::FloatEighth)) * c.fprec(v - level)))));
  // Cleared only now because HandlePendingEvent runs earlier in the step.
  st32(self + F::kLastEvent, 0);
  GuestVec4{self + F::kCharacterCopy}.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + F::kScenePosition});
  c.icall_this(site(10), guest_addr::ThirteenModeObject_PlaceAccessoryAtPoint, self);
  c.g_eax = 2;
  c.ret(0);
}
