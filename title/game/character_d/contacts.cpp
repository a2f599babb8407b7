// The model record's contacts: the movement block of the surfaces touched (two different ones are
// blended), the engine's contact response, and the impact rumble and sound.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace {

double character_d_ct(uint32_t at) { return static_cast<double>(ldf32(at)); }

// The key of a contact's surface record; 0 for a contacted object without a resource.
uint32_t character_d_surface_key(uint32_t contact) {
  // Only the resource link is tested for zero; the other pointers on the way to the record must be
  // valid.
  uint32_t object = ld32(contact + CharacterDSurfaceChain::kContactObject);
  uint32_t model = ld32(object + CharacterDSurfaceChain::kObjectModel);
  uint32_t resource = ld32(model + CharacterDSurfaceChain::kModelResource);
  if (resource == 0) return 0;
  uint32_t package = ld32(resource + CharacterDSurfaceChain::kResourcePackage);
  uint32_t surfaces = ld32(package + CharacterDSurfaceChain::kPackageSurfaces);
  uint32_t chunks = ld32(surfaces + CharacterDSurfaceChain::kSurfaceChunks);
  // The surface number is 16 bits wide and indexes a two-level table: the high bits pick a chunk
  // pointer, the low bits a record within that chunk.
  uint32_t n = ld16(ld32(contact + CharacterDSurfaceChain::kContactSurface));
  uint32_t record = ld32(chunks + 4 * (n >> CharacterDSurfaceChain::kChunkShift)) +
                    CharacterDSurfaceChain::kRecordSize * (n & CharacterDSurfaceChain::kChunkMask);
  return ld32(record + CharacterDSurfaceChain::kRecordKey);
}

uint32_t character_d_ct_trunc(GuestContext& c, uint32_t ret, double v) {
  // The runtime helper takes its operand from the FPU stack, drops the fraction and leaves the
  // integer in EAX, so 2.9 becomes 2.
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

}  // namespace

// EAX = out.
GUEST_FUNCTION(0x118620, CharacterDMoveBlock_Blend) {
  uint32_t a = c.arg(0), b = c.arg(1), out = c.arg(2);
  st32(out + CharacterDMoveBlock::kId, CharacterDMoveBlock::kBlendedId);
  double half = character_d_ct(guest_data::FloatHalf);
  // Averages the float words from the second parameter up to and including the ramp value.
  for (uint32_t off = CharacterDMoveBlock::kParams + 4; off <= CharacterDMoveBlock::kRampValue; off += 4) {
    stf32(out + off, static_cast<float>(c.fprec(c.fprec(character_d_ct(a + off) + character_d_ct(b + off)) * half)));
  }
  // These words come from a alone, so the order of the inputs matters. In SelectMoveBlock a is the
  // running block, which keeps the first contact's sounds through later blends.
  st32(out + CharacterDMoveBlock::kParams, ld32(a + CharacterDMoveBlock::kParams));
  st32(out + CharacterDMoveBlock::kLoopSoundB, ld32(a + CharacterDMoveBlock::kLoopSoundB));
  st32(out + CharacterDMoveBlock::kImpactSound, ld32(a + CharacterDMoveBlock::kImpactSound));
  st32(out + CharacterDMoveBlock::kLoopSoundA, ld32(a + CharacterDMoveBlock::kLoopSoundA));
  c.g_eax = out;
  c.ret(0);
}

// Folds the contacts into one block and installs it on the record. The first contact's entry is
// the start, and each later one with a different id is blended in at equal weight with the result
// so far. Three different surfaces A, B and C therefore count a quarter, a quarter and a half.
// Once blended, the running id matches no ordinary entry, so A, B, A gives three quarters A and
// one quarter B.
GUEST_FUNCTION(0x119EB0, CharacterDModelRecord_SelectMoveBlock) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  // Key 0 asks for the default entry, which stays in force when there are no contacts.
  c.icall_this(site(1), guest_addr::CharacterDModelRecord_FindEntry, self, 0u);
  uint32_t first = c.g_eax;
  // An empty entry table has no block to install.
  if (first == 0) {
    c.ret(4);
    return;
  }
  // Both blocks live on the guest stack because Blend takes guest addresses: acc is the running
  // result, tmp the output of a blend.
  GuestLocal blocks(c, 2 * CharacterDMoveBlock::kSize, 4);
  uint32_t acc = blocks.addr();
  uint32_t tmp = acc + CharacterDMoveBlock::kSize;
  guest_copy(acc, first, CharacterDMoveBlock::kSize);
  // The count is compared as signed, so zero or a negative value runs no pass.
  for (int32_t i = 0; i < static_cast<int32_t>(ld32(list + ContactQuery::kContactCount)); ++i) {
    uint32_t contact = ld32(list + ContactQuery::kContacts) + static_cast<uint32_t>(i) * CharacterDContact::kSize;
    c.icall_this(site(2), guest_addr::CharacterDModelRecord_FindEntry, self, character_d_surface_key(contact));
    uint32_t entry = c.g_eax;
    if (i == 0) {
      guest_copy(acc, entry, CharacterDMoveBlock::kSize);
    } else if (ld32(entry + CharacterDMoveBlock::kId) != ld32(acc + CharacterDMoveBlock::kId)) {
      c.call_cdecl(site(3), CharacterDMoveBlock_Blend, acc, entry, tmp);
      guest_copy(acc, tmp, CharacterDMoveBlock::kSize);
    }
  }
  uint32_t id = ld32(acc + CharacterDMoveBlock::kId);
  // An unchanged id means the block is already installed. Blends all share one id though their
  // contents can differ, so they are installed every time.
  if (id != ld32(self + CharacterDModelRecord::kBlock) || id == CharacterDMoveBlock::kBlendedId) {
    guest_copy(self + CharacterDModelRecord::kBlock, acc, CharacterDMoveBlock::kSize);
    c.icall_this(site(4), guest_addr::RollingBody_SetParams, self,
                 self + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kParams);
  }
  // The guest stack must be given back before c.ret, which expects the return address on top.
  blocks.release();
  c.ret(4);
}

// Turns the record's current velocity into rumble and an impact sound whose volume lies between
// low and high. The caller must put the velocity from before the contact response in place first.
GUEST_FUNCTION(0x119D10, CharacterDModelRecord_ImpactFeedback) {
  uint32_t self = c.g_ecx;
  uint32_t sound = c.arg(0);
  int32_t low = static_cast<int32_t>(c.arg(1));
  int32_t high = static_cast<int32_t>(c.arg(2));
  GuestVec4 v{self + CharacterDModelRecord::kVelocity};
  GuestVec4 u{self + CharacterDModelRecord::kUp};
  double len2 = 0.0, dot = 0.0;
  // All four components count, the fourth included, and the sums are built in component order with
  // each step passed through fprec.
  for (int k = 0; k < 4; ++k) {
    double vk = v.get(k);
    double sq = c.fprec(vk * vk);
    double pr = c.fprec(vk * static_cast<double>(u.get(k)));
    len2 = k == 0 ? sq : c.fprec(len2 + sq);
    dot = k == 0 ? pr : c.fprec(dot + pr);
  }
  double speed = len2 >= character_d_ct(guest_data::FloatZero) ? c.fprec_sqrt(len2) : 0.0;
  // Goes on only if the velocity's component along up is below the threshold; written as a
  // negation, the test also leaves on NaN.
  if (!(dot < character_d_ct(guest_data::Float_3090D8))) {
    c.ret(12);
    return;
  }
  double top = character_d_ct(guest_data::FloatColourMax);
  // Speed and the size of the dot product add up: a speed of 0.3 and a dot of -0.2 give half of
  // top. A result that does not stay below top becomes kStrengthMax.
  double strength = c.fprec(top * std::fabs(c.fprec(speed + std::fabs(dot))));
  if (!(strength < top)) strength = CharacterDSurfaceChain::kStrengthMax;
  // Weaker impacts send no rumble request but still play the sound.
  if (strength > character_d_ct(guest_data::FloatOne)) {
    uint32_t level = character_d_ct_trunc(c, site(1), strength);
    c.icall_this(site(2), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), level,
                 CharacterDSurfaceChain::kRumbleDuration);
  }
  double hundred = character_d_ct(guest_data::FloatHundred);
  // The speed picks a point between low and high, as a percentage that is capped from speed 1
  // upwards. With low 40, high 80 and speed 0.5, sel is 50 and the volume is 40 * 0.01 * 50 + 40 =
  // 60.
  double scaled = c.fprec(hundred * speed);
  double sel = scaled < hundred ? scaled : static_cast<double>(CharacterDSurfaceChain::kSelectMax);
  double span = static_cast<double>(high - low);
  double vol = c.fprec(c.fprec_mul(span, character_d_ct(guest_data::FloatHundredth)) * sel);
  vol = c.fprec_add(vol, static_cast<double>(low));
  uint32_t volume = character_d_ct_trunc(c, site(3), vol);
  {
    // Sound_StartEx gets this zero vector by address; the inner scope frees it before c.ret.
    GuestLocal zero(c, 16, 4);
    guest_fill32(zero.addr(), 0, 4);
    c.icall_cdecl(site(4), guest_addr::Sound_StartEx, sound, self + CharacterDModelRecord::kPosition, zero.addr(),
                  CharacterDQuery::kSoundVolume, CharacterDQuery::kSoundRange, volume, 0u);
  }
  c.ret(12);
}

GUEST_FUNCTION(0x11C6C0, CharacterDModelRecord_ApplyContacts) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  if (ld8(self + CharacterDModelRecord::kContactsEnabled) == 0) {
    c.ret(4);
    return;
  }
  // Comes before the response, so that the contacts are resolved with the parameters of the
  // surfaces touched.
  c.call_this(site(1), CharacterDModelRecord_SelectMoveBlock, self, list);
  uint32_t vel = self + CharacterDModelRecord::kVelocity;
  // Saved as raw words, so putting them back changes no bit.
  uint32_t old[4];
  for (uint32_t k = 0; k < 4; ++k) old[k] = ld32(vel + 4 * k);
  c.icall_this(site(2), guest_addr::RollingBody_ResolveContacts, self, list);
  if (ld32(list + ContactQuery::kContactCount) != 0) {
    uint32_t now[4];
    for (uint32_t k = 0; k < 4; ++k) now[k] = ld32(vel + 4 * k);
    // The response may have changed the velocity, but the feedback must measure the one at impact.
    // The old value is swapped in for that call only, and the resolved one goes back afterwards.
    for (uint32_t k = 0; k < 4; ++k) st32(vel + 4 * k, old[k]);
    c.call_this(site(3), CharacterDModelRecord_ImpactFeedback, self,
                ld32(self + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kImpactSound),
                CharacterDSurfaceChain::kLowVolume, CharacterDSurfaceChain::kHighVolume);
    for (uint32_t k = 0; k < 4; ++k) st32(vel + 4 * k, now[k]);
  }
  c.ret(4);
}
