// The per-object behaviour of three flag classes: the button prompt (LinkFlagObjectC), the
// proximity message (ScreenFlagObject) and the destination pad (LinkFlagObjectA).
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_registry_b/flag_objects.h"
#include "title/game/class_registry_b/mover_matrix.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

// The destination nodes of a pad's placement and their progress entries.
namespace DestinationNode {
inline constexpr uint32_t kPosition = 4;        // f32 x, y, z
inline constexpr uint32_t kKind = 52;
inline constexpr uint32_t kIndex = 158;         // s16
inline constexpr uint32_t kProgressEntry = 200;
inline constexpr uint32_t kKindA = 0x4A000012u;
// Serves twice: as one of the two node kinds a pad may bind to, and as the entry word that counts
// as complete.
inline constexpr uint32_t kKindB = 0x4A00000Bu;
inline constexpr uint32_t kEntryFlags = 20;     // byte; bit 0 complete
inline constexpr uint32_t kEntryWord = 24;
inline constexpr uint32_t kKey41 = 0x41000003u;
inline constexpr uint32_t kKey42 = 0x42000001u;
// Passed both as a key and as the starting index of the first search; the same bits returned as an
// index end the walk.
inline constexpr uint32_t kAnyKey = 0xFFFFFFFFu;
inline constexpr uint32_t kRecordType = 0x01000161u;
inline constexpr uint32_t kVariantNormal = 0x0400020Bu;
inline constexpr uint32_t kVariantComplete = 0x04000275u;
inline constexpr uint32_t kDefaultText = 0x28000012u;
inline constexpr uint32_t kHandOffSound = 0x1AF005F7u;
}  // namespace DestinationNode

namespace {

constexpr float kPromptTime = 200.0f;
constexpr float kMessageTime = 180.0f;
// Replaces a squared radius of zero, so a placement with no radius acts as if its radius were 4.
constexpr uint32_t kDefaultRadiusSquaredBits = 0x41800000u;  // 16.0
constexpr uint32_t kSlotPadActivate = 37;
constexpr uint32_t kPadGroups = 3;

uint32_t prompt_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }
uint32_t prompt_game_screen() { return ld32(guest_data::GameStateInGameScreen); }

// Takes the prompt text off the game-state screen when it is still shown.
void prompt_clear_text(GuestContext& c, GuestSite site, uint32_t n) {
  // Takes two site numbers, n and n + 1, so callers must leave a gap: 11 is followed by 13, and 16
  // by 18.
  c.icall_this(site(n), guest_addr::ScreenGroup_IsCaptionShowing, prompt_game_screen());
  if (c.al() != 0) c.icall_this(site(n + 1), guest_addr::ScreenObject_ResetMember508, prompt_game_screen());
}

// The scene position by value with y raised: the linked object made there, told "away".
uint32_t prompt_make_linked(GuestContext& c, GuestSite site, uint32_t self, float raise) {
  uint32_t pos = prompt_scene(self) + MoverScene::kPosition;
  float y = ldf32(pos + Vec4::kY) + raise;
  // The vector goes over as four separate words. Only y is computed, so it is turned back into its
  // bit pattern, while x, z and w are copied as raw words. A scene y of 2 with a raise of 3 passes
  // the bits of 5.0.
  c.icall_cdecl(site(1), guest_addr::CreateLinkedObject41000176, ld32(self + RegisteredObject::kSerialId),
                ld32(pos + Vec4::kX), std::bit_cast<uint32_t>(y), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  return c.g_eax;
}

// dx^2 + dz^2 of the active character's scene position from this one's.
double prompt_horizontal(GuestContext& c, uint32_t active, uint32_t scene) {
  // Every difference, product and sum goes through c.fprec, which rounds to the precision set in
  // the guest FPU control word. Rounding only at the end could move a point lying almost on the
  // limit to the other side. Height is left out because prompt_in_band tests it separately.
  double dx = c.fprec(static_cast<double>(ldf32(active + MoverScene::kPosition + Vec4::kX)) -
                      ldf32(scene + MoverScene::kPosition + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(active + MoverScene::kPosition + Vec4::kZ)) -
                      ldf32(scene + MoverScene::kPosition + Vec4::kZ));
  return c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
}

// Both bounds are strict: with bounds of -1 and 1, a dy of 0.5 is inside and a dy of exactly 1 is
// outside.
bool prompt_in_band(float dy) { return dy > ldf32(guest_data::Float_2F7760) && dy < ldf32(guest_data::FloatHalf); }

// Looks the node's entry up in the progress array and accepts either sign of completion, bit 0 of
// the flags byte or the kind value in the word. A null entry means not complete.
bool pad_entry_complete(GuestContext& c, GuestSite site, uint32_t node, uint32_t n) {
  c.icall_this(site(n), guest_addr::ArrayElement32, guest_data::GameProgress, ld32(node + DestinationNode::kProgressEntry));
  uint32_t entry = c.g_eax;
  return entry != 0 && ((ld8(entry + DestinationNode::kEntryFlags) & 1) || ld32(entry + DestinationNode::kEntryWord) == DestinationNode::kKindB);
}

}  // namespace

GUEST_FUNCTION(0x97690, LinkFlagObjectC_SetUp) {
  uint32_t self = c.g_ecx;
  // The id has to be stored before the next call, which reads it back from the object to tell the
  // new linked object 0, its "away" value.
  st32(self + LinkFlagObjectC::kLinkedId, prompt_make_linked(c, site, self, ldf32(guest_data::FloatThree)));
  c.icall_cdecl(site(2), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectC::kLinkedId), 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Sorts each update into near, away or leave alone. Near shows the text, tells the linked object 1
// and polls the button; away undoes both. kShown remembers that this object put the caption up,
// and kToldAway that the linked object may be told 1 again.
GUEST_FUNCTION(0x97710, LinkFlagObjectC_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = prompt_scene(self);
  uint32_t active = ld32(guest_data::ActiveCharacterSceneObject);
  float dy = ldf32(active + MoverScene::kPosition + Vec4::kY) - ldf32(scene + MoverScene::kPosition + Vec4::kY);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  // Stays true when there is no record or the record names no flag, so such a prompt depends on
  // position alone.
  bool required = true;
  if (record != 0 && ld32(record + FlagPlacement::kRequiredFlag) != FlagPlacement::kNoFlag) {
    GuestLocal value(c, 4, 4);
    // Cleared first so that a lookup which writes nothing reads as not set. Both AL and this value
    // must be nonzero for the flag to count.
    st32(value.addr(), 0);
    c.icall_this(site(1), guest_addr::TestProgressFlag, guest_data::ProgressFlags, ld32(record + FlagPlacement::kRequiredFlag),
                 value.addr());
    required = c.al() != 0 && ld32(value.addr()) != 0;
  }
  // The limit is a squared distance, so no root is needed: offsets of 1 and 1 give 2, which is
  // inside a limit of 4.
  bool near = active != 0 && prompt_horizontal(c, active, scene) < ldf32(guest_data::Float_2F0DA4) && prompt_in_band(dy) &&
              required;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (near) {
    // Asked only once the position fits. A nonzero answer sends the update down the away path, so
    // a caption already up is taken down.
    c.icall_this(site(2), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
    near = c.al() == 0;  // the test answers in AL alone
  }
  if (near) {
    c.icall_this(site(3), guest_addr::TaskNode_IsState4WithField92, ld32(guest_data::AreaMenuScreenObject));
    uint32_t state = ld32(character + FlagCharacter::kBehaviourState);
    // Leaves without touching the caption, the linked object or either byte, so the prompt resumes
    // from the same state once the condition passes.
    if (c.al() == 0 || state == FlagCharacter::kStateBusyA || state == FlagCharacter::kStateBusyB) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    uint32_t linked = ld32(self + LinkFlagObjectC::kLinkedId);
    // A near update does not clear kToldAway, so 1 is sent again each time until a press clears
    // the byte. After that the linked object stays at 0 until the character has gone away and come
    // back.
    if (ld8(self + LinkFlagObjectC::kToldAway)) c.icall_cdecl(site(4), guest_addr::CallObjectSlot480ById, linked, 1u);
    st8(self + LinkFlagObjectC::kShown, 1);
    c.icall_this(site(5), guest_addr::SmallObject_GetAreaTableValue, ld32(record + FlagPlacement::kTextRecord));
    c.icall_this(site(6), guest_addr::ScreenObject_SetUpMember508, prompt_game_screen(), c.g_eax, kPromptTime);
    // Polled only on the near path, so a press made elsewhere is not taken by this object.
    c.icall_cdecl(site(7), guest_addr::Input_TakeNewlyPressed, FlagCharacter::kButton, 1u);
    if (c.g_eax != 0) {
      if (record != 0 && ld32(record + FlagPlacement::kRewardFlag) != FlagPlacement::kNoFlag)
        c.icall_this(site(8), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(record + FlagPlacement::kRewardFlag));
      c.icall_cdecl(site(9), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectC::kLinkedId), 0u);
      st8(self + LinkFlagObjectC::kToldAway, 0);
      c.icall_cdecl(site(10), guest_addr::SwitchActiveScreens, 3u, 0u);
    }
  } else {
    // The caption belongs to the shared game screen. Without this check every distant prompt would
    // keep clearing text that another object had just put up.
    if (ld8(self + LinkFlagObjectC::kShown)) {
      prompt_clear_text(c, site, 11);
      st8(self + LinkFlagObjectC::kShown, 0);
    }
    c.icall_cdecl(site(13), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectC::kLinkedId), 0u);
    st8(self + LinkFlagObjectC::kToldAway, 1);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Copies the text id and radius from the placement. The radius is stored squared, since the update
// compares squared distances: 3 becomes 9, and 0 falls back to 16. Without a record neither field
// is written here.
GUEST_FUNCTION(0x979A0, ScreenFlagObject_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    st32(self + ScreenFlagObject::kTextId, ld32(record + ScreenFlagObject::kNodeText));
    float r = ldf32(record + ScreenFlagObject::kNodeRadius);
    float rr = static_cast<float>(c.fprec(static_cast<double>(r) * r));
    stf32(self + ScreenFlagObject::kRadiusSquared, rr);
    if (rr <= ldf32(guest_data::FloatZero)) st32(self + ScreenFlagObject::kRadiusSquared, kDefaultRadiusSquaredBits);
  }
  st8(self + ScreenFlagObject::kShown, 0);
  st8(self + ScreenFlagObject::kArmed, 1);
  c.g_eax = 2;
  c.ret(0);
}

// Shows the message once per approach, and only from the front. Beyond the outer limit the object
// is armed; inside it, a character found level with or behind the object disarms it; within the
// placement's own radius an armed object shows its text and disarms. Leaving the outer limit is
// the only way to arm it again here.
GUEST_FUNCTION(0x97A00, ScreenFlagObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = prompt_scene(self);
  uint32_t p = scene + MoverScene::kPosition;
  c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, p, 0u);
  // The distance comes back on the FPU stack, so each call needs exactly one pop to keep that
  // stack balanced.
  double d = c.fpop();
  // Written as a negated comparison so that a distance equal to the limit, or an unordered one,
  // counts as outside and arms the object.
  if (!(d < ldf32(guest_data::Float_30D778))) {
    st8(self + ScreenFlagObject::kArmed, 1);
  } else if (ld8(self + ScreenFlagObject::kArmed) != 0) {
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal forward(c, Vec4::kSize, 4);
    GuestLocal axis(c, Vec4::kSize, 4);
    uint32_t rot = scene + MoverScene::kRotation;
    mover_rotation_matrix(c, m.addr(), ldf32(rot + Vec4::kX), ldf32(rot + Vec4::kY), ldf32(rot + Vec4::kZ), 0u);
    // The local z axis, turned by the scene's rotation, gives the facing direction. Its w of 0
    // keeps any translation out of the result.
    stf32(axis + Vec4::kX, 0.0f);
    stf32(axis + Vec4::kY, 0.0f);
    stf32(axis + Vec4::kZ, 1.0f);
    stf32(axis + Vec4::kW, 0.0f);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, forward.addr(), axis.addr(), m.addr());
    uint32_t active = ld32(guest_data::ActiveCharacterSceneObject) + MoverScene::kPosition;
    double dot = 0.0;
    for (uint32_t i = 0; i < 4; ++i) {
      double di = c.fprec(static_cast<double>(ldf32(active + 4 * i)) - ldf32(p + 4 * i));
      double t = c.fprec(static_cast<double>(ldf32(forward + 4 * i)) * di);
      dot = i == 0 ? t : c.fprec(dot + t);
    }
    // With no rotation, a character at z = -2 gives a dot of -2 and disarms, while z = 2 gives 2
    // and stays armed. Exactly sideways is 0 and also disarms.
    if (!(ldf32(guest_data::FloatZero) < dot)) st8(self + ScreenFlagObject::kArmed, 0);
  }
  c.icall_cdecl(site(3), guest_addr::DistanceSquaredFromActiveCharacter, p, 0u);
  d = c.fpop();
  if (d < ldf32(self + ScreenFlagObject::kRadiusSquared) && ld8(self + ScreenFlagObject::kArmed) != 0) {
    // Nothing in the update clears kShown again, even after the message has run its time. It
    // therefore means "was shown once", and the destructor still has to ask whether a caption is
    // up.
    st8(self + ScreenFlagObject::kShown, 1);
    st8(self + ScreenFlagObject::kArmed, 0);
    c.icall_this(site(4), guest_addr::ScreenObject_SetUpMember508, prompt_game_screen(), ld32(self + ScreenFlagObject::kTextId),
                 kMessageTime);
    for (uint32_t selector = 1; selector <= 3; ++selector)
      c.icall_this(site(4 + selector), guest_addr::ScreenGroup_ApplyTimed, prompt_game_screen(), selector, kMessageTime);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Takes its message off the screen when it is still shown, then the GameObject destructor.
GUEST_FUNCTION(0x97910, ScreenFlagObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ScreenFlagObject_vtable);
  if (ld8(self + ScreenFlagObject::kShown)) {
    prompt_clear_text(c, site, 1);
    st8(self + ScreenFlagObject::kShown, 0);
  }
  // The calls above may have changed ECX, and the base destructor expects the object there. It is
  // entered by a jump, so it returns straight to this function's caller and no c.ret is needed.
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

// Puts the pad into its unbound state first, then searches the node table for a destination close
// to it. The default text and normal variant hold unless a node is found, and a completed node
// selects the other variant before the model is attached.
GUEST_FUNCTION(0x97CC0, LinkFlagObjectA_SetUp) {
  uint32_t self = c.g_ecx;
  st8(self + LinkFlagObjectA::kShown, 0);
  st8(self + LinkFlagObjectA::kArmed, 0);
  st8(self + LinkFlagObjectA::kMessage2, 0);
  st32(self + LinkFlagObjectA::kDestination, 0);
  st32(self + LinkFlagObjectA::kTextId, DestinationNode::kDefaultText);
  st32(self + LinkFlagObjectA::kModel, 0);
  c.vcall(site(1), self, kSlotPadActivate, 0u, 0u);
  st32(self + LinkFlagObjectA::kLinkedId, prompt_make_linked(c, site, self, ldf32(guest_data::RaisedPointHeight)));
  c.icall_cdecl(site(2), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectA::kLinkedId), 0u);
  st8(self + LinkFlagObjectA::kToldAway, 1);
  uint32_t variant = DestinationNode::kVariantNormal;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  c.icall_this(site(3), guest_addr::SmallObject_GetMember240, ld32(record + FlagPlacement::kTextRecord));
  uint32_t table = c.g_eax;
  // The last argument is the index to continue after. This first call starts before the table with
  // kAnyKey as second key; the calls inside the loop pass kKey42 and the current index.
  c.icall_this(site(4), guest_addr::NodeTable_FindNextByKeys, table, DestinationNode::kKey41, DestinationNode::kAnyKey,
               DestinationNode::kAnyKey);
  uint32_t i = c.g_eax;
  {
    GuestLocal point(c, Vec4::kSize, 4);
    while (i != 0xFFFFFFFFu) {
      c.icall_this(site(5), guest_addr::NodeTable_Get, table, i);
      uint32_t node = c.g_eax;
      uint32_t kind = ld32(node + DestinationNode::kKind);
      if (kind == DestinationNode::kKindA || kind == DestinationNode::kKindB) {
        st32(point + Vec4::kX, ld32(node + DestinationNode::kPosition + Vec4::kX));
        st32(point + Vec4::kY, ld32(node + DestinationNode::kPosition + Vec4::kY));
        st32(point + Vec4::kZ, ld32(node + DestinationNode::kPosition + Vec4::kZ));
        st32(point + Vec4::kW, 0);
        c.icall_this(site(6), guest_addr::GameObject_DistanceTo, self, point.addr());
        // A later node in range overwrites an earlier one, so the last match is bound, not the
        // nearest.
        if (c.fpop() < ldf32(guest_data::FloatOne)) st32(self + LinkFlagObjectA::kDestination, node);
      }
      c.icall_this(site(7), guest_addr::NodeTable_FindNextByKeys, table, DestinationNode::kKey41, DestinationNode::kKey42, i);
      i = c.g_eax;
    }
  }
  uint32_t node = ld32(self + LinkFlagObjectA::kDestination);
  if (node != 0) {
    c.icall_this(site(8), guest_addr::NodeMethod_GetId56IfClass28, node);
    st32(self + LinkFlagObjectA::kTextId, c.g_eax);
    if (pad_entry_complete(c, site, node, 9)) variant = DestinationNode::kVariantComplete;
  }
  c.icall_this(site(10), guest_addr::LinkFlagObjectA_AttachModelVariant, self, DestinationNode::kRecordType, variant);
  c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, prompt_scene(self), guest_data::AssetManager, kPadGroups);
  c.g_eax = 2;
  c.ret(0);
}

// Works in order: swap the model once the destination is complete, finish a running hand-off, then
// handle near or away. A press only starts the hand-off; later updates poll it until the character
// reports it done and the screen can open.
GUEST_FUNCTION(0x97E80, LinkFlagObjectA_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = prompt_scene(self);
  uint32_t active = ld32(guest_data::ActiveCharacterSceneObject);
  float dy = ldf32(active + MoverScene::kPosition + Vec4::kY) - ldf32(scene + MoverScene::kPosition + Vec4::kY);
  uint32_t node = ld32(self + LinkFlagObjectA::kDestination);
  if (node != 0 && pad_entry_complete(c, site, node, 1)) {
    c.icall_this(site(2), guest_addr::SceneObject_FindAttachmentByKey, scene, DestinationNode::kVariantNormal);
    uint32_t item = c.g_eax;
    // No normal variant is attached when SetUp already chose the complete one, and then there is
    // nothing to swap.
    if (item != 0) {
      st8(item + FlagModelItem::kFlags, ld8(item + FlagModelItem::kFlags) | 0x10);
      st32(self + LinkFlagObjectA::kModel, 0);
      c.icall_this(site(3), guest_addr::LinkFlagObjectA_AttachModelVariant, self, DestinationNode::kRecordType,
                   DestinationNode::kVariantComplete);
    }
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t gs = prompt_game_screen();
  if (ld32(character + FlagCharacter::kBehaviourState) == FlagCharacter::kStateHandOff) {
    // Repeated with mode 1 on each update in this state until AL is nonzero. The index is then
    // written before the screen opens, and mode 0 follows.
    c.icall_this(site(4), guest_addr::Character_SetState74Mode, character, 1u);
    if (c.al() != 0) {
      // Without a destination the global keeps its earlier value. The copy is a raw 16 bits, so a
      // negative index keeps its pattern.
      if (node != 0) st16(guest_data::DestinationIndex, ld16(node + DestinationNode::kIndex));
      uint32_t record = ld32(self + RegisteredObject::kResourceNode);
      c.icall_this(site(5), guest_addr::ShopHostScreen_OpenWithFlag, ld32(guest_data::MainScreenObjectPtr),
                   static_cast<uint32_t>(ld8(record + FlagPlacement::kFlags) & 1));
      c.icall_this(site(6), guest_addr::Character_SetState74Mode, character, 0u);
      if (ld8(self + LinkFlagObjectA::kMessage2)) st8(self + LinkFlagObjectA::kMessage2, 0);
    }
    if (ld8(self + LinkFlagObjectA::kShown)) {
      c.icall_this(site(7), guest_addr::ScreenObject_ResetMember508, gs);
      st8(self + LinkFlagObjectA::kShown, 0);
    }
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  bool near = active != 0 && prompt_horizontal(c, active, scene) < ldf32(guest_data::FloatFour) && prompt_in_band(dy);
  if (near) {
    uint32_t main = ld32(guest_data::MainScreenObjectPtr);
    uint32_t state = ld32(character + FlagCharacter::kBehaviourState);
    if (ld8(main + FlagCharacter::kScreenBusy) || state == FlagCharacter::kStateBusyA || state == FlagCharacter::kStateBusyB) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    // kArmed is set only on the away path, so a character already standing here at set-up, or
    // after a press, sees no text until it has stepped off.
    if (ld8(self + LinkFlagObjectA::kArmed) && !ld8(self + LinkFlagObjectA::kMessage2)) {
      st8(self + LinkFlagObjectA::kShown, 1);
      c.icall_this(site(8), guest_addr::ScreenObject_SetUpMember508, gs, ld32(self + LinkFlagObjectA::kTextId), kPromptTime);
    }
    if (ld8(self + LinkFlagObjectA::kToldAway) && !ld8(self + LinkFlagObjectA::kMessage2))
      c.icall_cdecl(site(9), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectA::kLinkedId), 1u);
    c.icall_cdecl(site(10), guest_addr::Input_TakeNewlyPressed, FlagCharacter::kButton, 1u);
    if (c.g_eax != 0) {
      c.icall_this(site(11), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
      // The busy byte is read again because the calls since the first check may have changed it.
      // The press has been taken by now even if this test fails.
      if (c.al() == 0 && ld8(main + FlagCharacter::kScreenBusy) == 0) {  // AL alone is the answer
        c.icall_cdecl(site(12), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectA::kLinkedId), 0u);
        c.icall_this(site(13), guest_addr::ScreenObject_ResetMember508, gs);
        st8(self + LinkFlagObjectA::kArmed, 0);
        st8(self + LinkFlagObjectA::kToldAway, 0);
        c.icall_this(site(14), guest_addr::Character_SetState74Mode, character, 1u);
        c.icall_cdecl(site(15), guest_addr::Sound_Start, DestinationNode::kHandOffSound);
      }
    }
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (ld8(self + LinkFlagObjectA::kShown)) {
    prompt_clear_text(c, site, 16);
    st8(self + LinkFlagObjectA::kShown, 0);
  }
  c.icall_cdecl(site(18), guest_addr::CallObjectSlot480ById, ld32(self + LinkFlagObjectA::kLinkedId), 0u);
  // A pad without a destination is never armed and so never shows its text, though it still drives
  // the linked object.
  if (node != 0) st8(self + LinkFlagObjectA::kArmed, 1);
  st8(self + LinkFlagObjectA::kToldAway, 1);
  c.g_eax = 2;
  c.ret(0);
}
