// Character D's per-frame sounds: four looping sounds kept playing and fed with the model record's
// position, velocity and values from the velocity's length, and the held-action sound.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

// Widens a guest float to double, which is exact; rounding happens only where fprec is applied.
double character_d_snd(uint32_t at) { return static_cast<double>(ldf32(at)); }

// The title's float-to-integer conversion of the value on the x87 stack.
uint32_t character_d_trunc(GuestContext& c, uint32_t ret, double v) {
  // The conversion takes its operand from the x87 stack and leaves the integer in EAX, dropping
  // the fraction, so 7.9 becomes 7.
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

}  // namespace

// Runs once per frame: restarts missing loops, sends position and velocity to the lists, derives
// loop values from the velocity's length, then handles the action sound. The site() numbers
// identify the guest calls in order, so adding or moving a call means renumbering.
GUEST_FUNCTION(0x1192B0, CharacterD_UpdateSounds) {
  uint32_t self = c.g_ecx;
  // Room for two 4-float vectors: z is scratch that gets reused, vb keeps the velocity needed for
  // the length.
  GuestLocal locals(c, 32, 4);
  uint32_t z = locals.addr();
  uint32_t vb = z + 16;

  // Only starting loops depends on this flag. The updates further down run even when muted or when
  // the bank isn't listed.
  bool start = false;
  if (ld32(guest_data::SoundQueueObject) != 0 && ld8(self + CharacterD::kSoundsMuted) == 0) {
    c.icall_cdecl(site(1), guest_addr::Sound_IsIdListed, CharacterDSounds::kBank);
    start = c.al() != 0;
  }
  if (start) {
    struct Loop {
      uint32_t list;
      uint32_t id_field;  // 0: the fixed ID
      uint32_t id;
    };
    const Loop loops[] = {
        {CharacterD::kSoundListA7, 0, CharacterDSounds::kSoundA7},
        {CharacterD::kSoundListA8, 0, CharacterDSounds::kSoundA8},
        {CharacterD::kSoundListBlock92, CharacterDModelRecord::kBlock + CharacterDMoveBlock::kLoopSoundA, 0},
        {CharacterD::kSoundListBlock84, CharacterDModelRecord::kBlock + CharacterDMoveBlock::kLoopSoundB, 0},
    };
    // Each loop uses three call sites, so the four cover 2 to 13 and the next call is 14.
    uint32_t first = 2;
    for (const Loop& l : loops) {
      uint32_t list = self + l.list;
      uint32_t id = l.id_field != 0 ? ld32(ld32(self + CharacterD::kModelRecord) + l.id_field) : l.id;
      c.icall_this(site(first), guest_addr::SoundList_IsIdActive, list, id);
      if (c.al() == 0) {
        // The whole list is stopped before starting. When the record's block names a different
        // sound, the old loop is no longer the wanted ID, so it is ended here and replaced.
        c.icall_this(site(first + 1), guest_addr::SoundList_Stop, list, CharacterDSounds::kForce);
        // Read again after the stop call, so the start uses the ID the record holds at that point.
        id = l.id_field != 0 ? ld32(ld32(self + CharacterD::kModelRecord) + l.id_field) : l.id;
        guest_fill32(z, 0, 4);
        c.icall_this(site(first + 2), guest_addr::SoundQueue_StartOnList, list, id,
                     ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition, z, 0u, 0u);
      }
      first += 3;
    }
  }
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  // The record still carries its path flag although the character has left path mode; its vector
  // is zeroed before the velocity is read below.
  if ((ld8(model + CharacterDModelRecord::kFlags) & CharacterDModelRecord::kFlagPath0) != 0 &&
      (ld32(self + CharacterD::kMode) & CharacterD::kModePath) == 0) {
    guest_fill32(z, 0, 4);
    c.vcall(site(14), model, CharacterDModelRecord::kSlotSetVector, z);
  }
  uint32_t at = 15;
  // Uses sites 15 to 20, two per list. The block-84 list gets its update further down, after its
  // value is set.
  for (uint32_t list : {CharacterD::kSoundListA7, CharacterD::kSoundListA8, CharacterD::kSoundListBlock92}) {
    model = ld32(self + CharacterD::kModelRecord);
    c.vcall(site(at), model, CharacterDModelRecord::kSlotGetVelocity, z);
    // EAX still holds the address returned by the velocity getter, so no other call may come
    // between the two.
    c.icall_this(site(at + 1), guest_addr::SoundList_SendCmd30, self + list,
                 model + CharacterDModelRecord::kPublished, c.g_eax);
    at += 2;
  }
  model = ld32(self + CharacterD::kModelRecord);
  c.vcall(site(21), model, CharacterDModelRecord::kSlotGetVelocity, vb);
  GuestVec4 v{vb};
  double zero = character_d_snd(guest_data::FloatZero);
  // Without horizontal movement the vertical part is dropped, so falling straight down is silent:
  // (0, -9, 0, 0) gives length 0 instead of 9.
  if (static_cast<double>(v.get(0)) == zero && static_cast<double>(v.get(2)) == zero) st32(vb + Vec4::kY, 0);
  // Sums the squares in the order w, y, z, x and rounds after each step. Another order could
  // change the last bits. A sum that fails the comparison with zero, NaN included, yields zero.
  auto length = [&]() {
    double v0 = v.get(0), v1 = v.get(1), v2 = v.get(2), v3 = v.get(3);
    double s = c.fprec(c.fprec(v3 * v3) + c.fprec(v1 * v1));
    s = c.fprec(s + c.fprec(v2 * v2));
    s = c.fprec(s + c.fprec(v0 * v0));
    return s >= zero ? c.fprec_sqrt(s) : zero;
  };
  double len = length();
  float a = static_cast<float>(c.fprec(len * character_d_snd(guest_data::Float_31D7CC)));
  // Written as a negated comparison so that a NaN also ends at the cap.
  if (!(a <= ldf32(guest_data::FloatHundred))) a = CharacterDSounds::kValueAMax;
  // a is kept as a float for the later lists; b and c go to the conversion from the x87 stack.
  double bound_b = ldf32(guest_data::Float_31D7C8);
  // The same number is both scale and limit, so the value rises linearly and reaches its top at
  // length 1: a length of 0.5 gives half the bound, and 2 gives the cap.
  double b = c.fprec(len * bound_b);
  if (!(b <= bound_b)) b = CharacterDSounds::kValueBMax;
  uint32_t list_a7 = self + CharacterD::kSoundListA7;
  uint32_t value = character_d_trunc(c, site(22), b);
  c.icall_this(site(23), guest_addr::SoundList_SetValueAll2, list_a7, value);
  value = character_d_trunc(c, site(24), a);
  c.icall_this(site(25), guest_addr::SoundList_SetValueAll, list_a7, value);
  len = length();
  double bound_c = ldf32(guest_data::Float_318A4C);
  // Same scheme as b with its own bound; a is reused below as the second value.
  double cv = c.fprec(len * bound_c);
  if (!(cv <= bound_c)) cv = CharacterDSounds::kValueCMax;
  uint32_t list_a8 = self + CharacterD::kSoundListA8;
  value = character_d_trunc(c, site(26), cv);
  c.icall_this(site(27), guest_addr::SoundList_SetValueAll2, list_a8, value);
  value = character_d_trunc(c, site(28), a);
  c.icall_this(site(29), guest_addr::SoundList_SetValueAll, list_a8, value);
  // The request lasts one frame: it is read here and cleared right after, so whoever wants the
  // sound must set the byte again each frame.
  c.icall_this(site(30), guest_addr::SoundList_SetValueAll, self + CharacterD::kSoundListBlock92,
               ld8(self + CharacterD::kSoundRequest) != 0 ? CharacterDSounds::kRequestValue : 0u);
  st8(self + CharacterD::kSoundRequest, 0);

  model = ld32(self + CharacterD::kModelRecord);
  uint32_t list_b84 = self + CharacterD::kSoundListBlock84;
  if (model != 0) {
    if (ld8(model + CharacterDModelRecord::kOnGround) == 0) {
      // Adds up time off the ground. The timer is a global, not a character field, so it is shared
      // by every caller.
      double t = c.fprec(character_d_snd(guest_data::CharacterDAirTimer) +
                         character_d_snd(guest_data::BaseOverFrameRate));
      stf32(guest_data::CharacterDAirTimer, static_cast<float>(t));
      // Compares the sum before it is narrowed to a float. Until it passes five the loop keeps the
      // last value set on the ground, so short hops don't cut the sound.
      if (t > character_d_snd(guest_data::FloatFive)) {
        c.icall_this(site(31), guest_addr::SoundList_SetValueAll, list_b84, 0u);
      }
    } else {
      value = character_d_trunc(c, site(32), a);
      c.icall_this(site(33), guest_addr::SoundList_SetValueAll, list_b84, value);
      st32(guest_data::CharacterDAirTimer, 0);
    }
    c.vcall(site(34), model, CharacterDModelRecord::kSlotGetVelocity, z);
    c.icall_this(site(35), guest_addr::SoundList_SendCmd30, list_b84,
                 ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kPublished, c.g_eax);
  }
  uint32_t list_action = self + CharacterD::kSoundListAction;
  // While the flag is clear, the list is stopped if something is playing. While it is set, the
  // sound is started only if the list is idle, and its position and velocity are refreshed every
  // frame.
  if (ld8(guest_data::CharacterDActionFlag) == 0) {
    c.icall_this(site(36), guest_addr::SoundList_IsAnyActive, list_action);
    if (c.al() != 0) c.icall_this(site(37), guest_addr::SoundList_Stop, list_action, CharacterDSounds::kForce);
  } else {
    c.icall_this(site(38), guest_addr::SoundList_IsAnyActive, list_action);
    if (c.al() == 0) {
      c.icall_this(site(39), guest_addr::Sound_StartOnListAtObject, list_action, CharacterDSounds::kSoundAction,
                   ld32(self + CharacterD::kSceneObject));
    }
    model = ld32(self + CharacterD::kModelRecord);
    c.vcall(site(40), model, CharacterDModelRecord::kSlotGetVelocity, z);
    c.icall_this(site(41), guest_addr::SoundList_SendCmd30, list_action, model + CharacterDModelRecord::kPublished,
                 c.g_eax);
  }
  // The locals must be off the guest stack before ret reads the return address from its top.
  locals.release();
  c.ret(0);
}
