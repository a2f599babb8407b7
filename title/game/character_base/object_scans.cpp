// The character's scans and queries of the world objects near it: the flagged-object scan that
// tells each candidate where the character stands, the per-frame contact query of the scene's
// group 0, and the reacting query that turns the objects' result code into a rumble or a state.
#include "title/game/character_base/character_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kScanExtraMask = 1u << 17;
inline constexpr uint32_t kSlotAnswersMask = 45;
inline constexpr uint32_t kSlotContactQuery = 46;
inline constexpr uint32_t kSlotReactQuery = 48;
inline constexpr uint32_t kSlotTold = 49;
inline constexpr uint32_t kKindContact = 0x10000005;
inline constexpr uint32_t kKindReact = 0x1000000E;
inline constexpr uint32_t kNoWord56 = 0xFFFFFFFFu;
inline constexpr uint32_t kContactPushed = 0x8000;
inline constexpr uint32_t kStateNoContacts = 15;
inline constexpr uint32_t kModePush = 1;
inline constexpr uint32_t kModeResult = 0;
inline constexpr uint32_t kReactModeA = 1;
inline constexpr uint32_t kReactModeB = 2;
inline constexpr uint32_t kReactCodes = 8;
inline constexpr uint32_t kRumbleStrength = 64;
inline constexpr uint32_t kRumbleDuration = 50;
inline constexpr uint32_t kState38 = 38;
inline constexpr uint32_t kState24 = 24;

uint32_t scan_group0_first() {
  uint32_t heads = ld32(guest_data::AssetManager + GroupRegistry::kHeads);
  return ld32(heads + WordPair::kFirst);
}

// The common words of a query record; mask at +64.
void scan_fill_query(uint32_t rec, uint32_t mask, uint32_t kind) {
  st32(rec + ObjectQueryRecord::kMask, mask);
  st32(rec + ObjectQueryRecord::kWord68, 0);
  st32(rec + ObjectQueryRecord::kKind, kind);
  st32(rec + ObjectQueryRecord::kWord56, kNoWord56);
  st32(rec + ObjectQueryRecord::kStopAtFirst, 1);
  st32(rec + ObjectQueryRecord::kWord0, 0);
}

// Offers every object linked to a group-0 scene object the query; those that accept it go to the
// contact handling with the mode in +64. A scene object without a linked object is skipped.
void scan_walk_group0(GuestContext& c, GuestSite& site, uint32_t self, bool react) {
  uint32_t node = scan_group0_first();
  GuestLocal rec(c, ObjectQueryRecord::kSize, 4);
  while (node != 0) {
    uint32_t o = ld32(node + ObjectListNode::kOwner);
    uint32_t t = o == 0 ? 0 : ld32(o + SceneObject::kLinkA);
    if (t != 0) {
      uint32_t mask = ld32(self + CharacterObject::kQueryMask);
      if (react) {
        c.icall_cdecl(site(1), guest_addr::GetActiveCharacterKindMask);
        mask |= c.g_eax;
      }
      scan_fill_query(rec.addr(), mask, react ? kKindReact : kKindContact);
      c.vcall(site(2), t, react ? kSlotReactQuery : kSlotContactQuery, rec.addr());
      if ((c.g_eax & 0xFF) != 0) {
        st32(rec + ObjectQueryRecord::kMask, react ? kModeResult : kModePush);
        c.icall_this(site(3), guest_addr::Character_HandlePointTarget, self, o, rec.addr());
      }
    }
    node = ld32(node + ObjectListNode::kNext);
  }
}

}  // namespace

// Tells each flagged object that answers the mask and lies near the character (and within reach
// of its shape) the direction from the character to it and the character's position.
GUEST_FUNCTION(0x0CBDC0, Character_ScanObjectList) {
  uint32_t self = c.g_ecx;
  uint32_t bits = c.arg(0);
  float reach = c.arg_f32(1);
  c.icall_cdecl(site(1), guest_addr::GetActiveCharacterKindMask);
  uint32_t mask = bits | c.g_eax | kScanExtraMask;
  uint32_t node = ld32(guest_data::FlaggedObjectList);
  uint32_t pos = ld32(self + CharacterObject::kSceneObject) + CharacterScene::kPosition;
  double zero = ldf32(guest_data::FloatZero);
  {
    GuestLocal rec(c, ObjectQueryRecord::kSize, 4);
    while (node != 0) {
      uint32_t g = ld32(node + ObjectListNode::kOwner);
      bool told = false;
      if (g != 0) {
        c.vcall(site(2), g, kSlotAnswersMask, mask);
        uint32_t s = (c.g_eax & 0xFF) != 0 ? ld32(g + CharacterObject::kSceneObject) : 0;
        if (s != 0) {
          uint32_t spos = s + CharacterScene::kPosition;
          double dx = c.fprec(static_cast<double>(ldf32(spos + Vec4::kX)) - ldf32(pos + Vec4::kX));
          double dy = c.fprec(static_cast<double>(ldf32(spos + Vec4::kY)) - ldf32(pos + Vec4::kY));
          double dz = c.fprec(static_cast<double>(ldf32(spos + Vec4::kZ)) - ldf32(pos + Vec4::kZ));
          double d2 = c.fprec(c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)) + c.fprec(dx * dx));
          told = d2 < static_cast<double>(ldf32(guest_data::Float_2F0DB0));
          if (told) {
            c.icall_cdecl(site(3), guest_addr::SceneObject_VolumeTouchesSphere, s, ldf32(pos + Vec4::kX),
                          ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ), ldf32(pos + Vec4::kW), reach);
            told = (c.g_eax & 0xFF) != 0;
          }
          if (told) {
            dx = c.fprec(static_cast<double>(ldf32(spos + Vec4::kX)) - ldf32(pos + Vec4::kX));
            dy = c.fprec(static_cast<double>(ldf32(spos + Vec4::kY)) - ldf32(pos + Vec4::kY));
            dz = c.fprec(static_cast<double>(ldf32(spos + Vec4::kZ)) - ldf32(pos + Vec4::kZ));
            double w = zero;
            double q = c.fprec(c.fprec(c.fprec(dz * dz) + c.fprec(dy * dy)) + c.fprec(dx * dx));
            if (!(q < zero || std::isnan(q))) {
              double l = c.fprec_sqrt(q);
              if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
                double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / l);
                dx = c.fprec(dx * f);
                dy = c.fprec(dy * f);
                dz = c.fprec(dz * f);
                w = c.fprec(w * f);
              }
            }
            uint32_t dir = rec + ObjectQueryRecord::kDirection;
            stf32(dir + Vec4::kX, static_cast<float>(dx));
            stf32(dir + Vec4::kY, static_cast<float>(dy));
            stf32(dir + Vec4::kZ, static_cast<float>(dz));
            stf32(dir + Vec4::kW, static_cast<float>(w));
            GuestVec4{rec + ObjectQueryRecord::kPosition}.copy_from(GuestVec4{pos});
            st32(rec + ObjectQueryRecord::kMask, mask);
            c.vcall(site(4), g, kSlotTold, rec.addr());
          }
        }
      }
      node = ld32(node + ObjectListNode::kNext);
    }
  }
  c.ret(8);
}

// The frame's contact query: clears the contact vector and flags, then offers group 0's objects
// the contact query (not in behaviour state 15).
GUEST_FUNCTION(0x0CC0C0, Character_QueryObjects) {
  uint32_t self = c.g_ecx;
  uint32_t v = self + CharacterObject::kMotionVector;
  st32(v + Vec4::kW, 0);
  st32(v + Vec4::kZ, 0);
  st32(v + Vec4::kY, 0);
  st32(v + Vec4::kX, 0);
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kContactPushed);
  st8(self + CharacterObject::kByte1632, 0);
  if (ld32(self + CharacterObject::kState) != kStateNoContacts && scan_group0_first() != 0) {
    scan_walk_group0(c, site, self, false);
  }
  c.ret(0);
}

// The reacting query, then the reaction its result code asks for in query modes 1 and 2: the
// title's tables map the code to a rumble, a state change or nothing.
GUEST_FUNCTION(0x0CC180, Character_QueryObjectsAndReact) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterObject::kQueryResult, 0);
  st8(self + CharacterObject::kByte1632, 0);
  if (ld32(self + CharacterObject::kQueryMask) == 0) {
    c.ret(0);
    return;
  }
  if (scan_group0_first() != 0) scan_walk_group0(c, site, self, true);
  uint32_t mode = ld32(self + CharacterObject::kQueryMode);
  uint32_t index = ld32(self + CharacterObject::kQueryResult) - 1;
  uint32_t table = mode == kReactModeA ? guest_data::Character_QueryObjectsAndReact_JumpTableMode1
                   : mode == kReactModeB ? guest_data::Character_QueryObjectsAndReact_JumpTableMode2
                                         : 0;
  if (table == 0 || index >= kReactCodes) {
    c.ret(0);
    return;
  }
  uint32_t target = ld32(table + 4 * index);
  if (target == guest_addr::Character_QueryObjectsAndReact_EntryCC250 ||
      target == guest_addr::Character_QueryObjectsAndReact_EntryCC280) {
    c.icall_this(site(4), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kRumbleStrength, kRumbleDuration);
  } else if (target == guest_addr::Character_QueryObjectsAndReact_EntryCC29E) {
    c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self, kState38, 0u, 0u);
  } else if (target == guest_addr::Character_QueryObjectsAndReact_EntryCC2AF) {
    c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, kState38, 0u, 1u);
  } else if (target == guest_addr::Character_QueryObjectsAndReact_EntryCC2C1) {
    c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, kState24, 0u, 0u);
  } else if (target != guest_addr::Character_QueryObjectsAndReact_EntryCC2CC) {
    c.ijump(target, 0);
    return;
  }
  c.ret(0);
}
