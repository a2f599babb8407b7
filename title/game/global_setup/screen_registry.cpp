// The screen registry, the camera holder's base class Object2f0400 and its setters, the title's
// debug menu page and the single-jump entries beside them.
#include "title/game/global_setup/screen_registry.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

// this = the registry, (object, word, flags): EAX = the new entry's index.
//
// The guest does not check the count against the ten places: an eleventh registration would
// write past the registry into the globals behind it. It is refused here: nothing is stored and
// the answer is -1, a handle that names no entry.
GUEST_FUNCTION(0x18340, ScreenRegistry_Add) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(guest_data::ScreenRegistryCount);
  if (n >= ScreenRegistry::kPlaces) {
    c.g_eax = ScreenRegistry::kRejected;
    c.ret(12);
    return;
  }
  st32(self + ScreenRegistry::kObjects + 4 * n, c.arg(0));
  st32(self + ScreenRegistry::kWords + 4 * n, c.arg(1));
  st32(self + ScreenRegistry::kFlags + 4 * n, c.arg(2));
  st32(guest_data::ScreenRegistryCount, n + 1);
  c.g_eax = n;
  c.ret(12);
}

// stdcall (handle): opens the entry's screen when it is waiting to open, closes it otherwise,
// with the game-state actions of its flags (in reverse order when closing). An index beyond the
// ten places (a refused registration) names no entry.
GUEST_FUNCTION(0x18AA0, ScreenRegistry_Toggle) {
  uint32_t i = c.arg(0) & ScreenRegistry::kIndexMask;
  uint32_t registry = guest_data::ScreenRegistry;
  uint32_t screen =
      i < ScreenRegistry::kPlaces ? ld32(registry + ScreenRegistry::kObjects + 4 * i) : 0;
  if (screen == 0) {
    c.ret(4);
    return;
  }
  uint32_t flags = ld32(registry + ScreenRegistry::kFlags + 4 * i);
  if (lds32(screen + TaskNode::kState) == TaskNode::kStateInitial &&
      ld32(screen + TaskNode::kState2) != 0) {
    if ((flags & ScreenRegistry::kFlagTransition) != 0) {
      c.icall_this(site(1), guest_addr::GameState_BeginUnload, guest_data::GameState);
    }
    if ((flags & ScreenRegistry::kFlagPause) != 0) {
      c.icall_this(site(2), guest_addr::GameState_Pause, guest_data::GameState, 1u);
    }
    if ((flags & ScreenRegistry::kFlagGameFlag2) != 0) {
      c.icall_this(site(3), guest_addr::GameState_ClearFlag2, guest_data::GameState, 1u);
    }
    c.icall_this(site(4), guest_addr::TaskNode_AddChild, guest_data::FrontEndRoot, screen,
                 ScreenRegistry::kAddChildFlags);
  } else {
    c.vcall(site(5), screen, ScreenRegistry::kCloseSlot, 0u);
    if ((flags & ScreenRegistry::kFlagGameFlag2) != 0) {
      c.icall_this(site(6), guest_addr::GameState_SetFlag2, guest_data::GameState, 1u);
    }
    if ((flags & ScreenRegistry::kFlagPause) != 0) {
      c.icall_this(site(7), guest_addr::GameState_Resume, guest_data::GameState, 1u);
    }
    if ((flags & ScreenRegistry::kFlagTransition) != 0) {
      uint32_t area =
          ld32(guest_data::SmallObjectRegistry + 4 * ld32(guest_data::GameProgressAreaIndex));
      c.icall_this(site(8), guest_addr::GameState_BeginTransition, guest_data::GameState, area, 0u);
    }
  }
  c.ret(4);
}

// The vtable, the screen view's destructor, then the item host's.
GUEST_FUNCTION(0x18490, Object2f0400_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::Object2f0400_vtable);
  c.icall_this(site(1), guest_addr::Item33993c_dtor, self + Object2f0400::kScreenView);
  c.icall_this(site(2), guest_addr::ArrayHost_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x18550, Object2f0400_DeletingDtor) { deleting_dtor(c, site, Object2f0400_dtor); }

// The unwind handlers' entry: continues in the destructor.
GUEST_FUNCTION(0x18570, Object2f0400_DtorJump) { Object2f0400_dtor(); }

// (a, b): the pair, marked set.
GUEST_FUNCTION(0x184F0, Object2f0400_SetPair) {
  uint32_t self = c.g_ecx;
  st32(self + Object2f0400::kPairA, c.arg(0));
  st32(self + Object2f0400::kPairB, c.arg(1));
  st8(self + Object2f0400::kPairSet, 1);
  c.ret(8);
}

// (v): the low 16 bits of v.
GUEST_FUNCTION(0x18510, Object2f0400_SetWord1206) {
  st16(c.g_ecx + Object2f0400::kWord1206, static_cast<uint16_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x18520, Object2f0400_ClearWord1206) {
  st16(c.g_ecx + Object2f0400::kWord1206, 0);
  c.ret(0);
}

// (pointer to two floats): traced when the item asks for it, then stored at +104 and +108.
GUEST_FUNCTION(0x18440, Item_SetFloatPair104) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  if ((ld8(self + FloatPairItem::kFlags) & FloatPairItem::kTraceBit) != 0) {
    c.icall_cdecl(site(1), guest_addr::Debug_Printf, self, guest_data::TextDebugCentreFormat,
                  static_cast<double>(ldf32(p)), static_cast<double>(ldf32(p + WordPair::kSecond)));
  }
  st32(self + FloatPairItem::kPair, ld32(p));
  st32(self + FloatPairItem::kPair + WordPair::kSecond, ld32(p + WordPair::kSecond));
  c.ret(4);
}

// +0 = 0; EAX = this.
GUEST_FUNCTION(0x18430, WordHandle_ctor) {
  st32(c.g_ecx, 0);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// The glyph code (third argument) widened from 8 to 16 bits in place, then the glyph drawing.
GUEST_FUNCTION(0x18530, ScreenObject_DrawGlyphByte) {
  uint32_t slot = c.g_esp + 4 + 8;
  st16(slot, ld8(slot));
  c.ijump(guest_addr::ScreenObject_DrawGlyph, 24);
}

GUEST_FUNCTION(0x18540, ScreenObject_DrawGlyphJump) {
  c.ijump(guest_addr::ScreenObject_DrawGlyph, 24);
}
GUEST_FUNCTION(0x185A0, ResourceHandle_ReleaseJump) { c.ijump(guest_addr::ResourceHandle_Release); }

// EAX = this.
GUEST_FUNCTION(0x182A0, TitleMenuPage_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::InspectorPageB_ctor, self);
  st32(self, guest_data::TitleMenuPage_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x18B90, TitleMenuPage_dtor) { c.ijump(guest_addr::InspectorPageB_dtor); }

GUEST_FUNCTION(0x18B70, TitleMenuPage_DeletingDtor) { deleting_dtor(c, site, TitleMenuPage_dtor); }
