// The opponent's update: its state bodies share one guest frame (TwentyFiveFrame) and end in tails
// of the update that several bodies enter. Each body runs with this object, the frame base and its
// own call sites (the body's guest address), and leaves through a tail that returns from the update.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

// The state bodies, by the guest address the update's jump table names.
namespace OpponentBodies {
inline constexpr uint32_t kProximity = 0x143;      // offsets from TwentyFiveStateObject_Update
inline constexpr uint32_t kNotifyFirst = 0x263;
inline constexpr uint32_t kNotifyReset = 0x2B7;
inline constexpr uint32_t kNotifyAgain = 0x31B;
inline constexpr uint32_t kNotifyLast = 0x346;
inline constexpr uint32_t kHoldThenEngage = 0x3A0;
inline constexpr uint32_t kHoldThenComplete = 0x4DF;
inline constexpr uint32_t kFaceCharacter = 0x5B2;
inline constexpr uint32_t kCameraWatch = 0x958;
inline constexpr uint32_t kFireWait = 0xB11;
inline constexpr uint32_t kCameraLaunch = 0xB3F;
inline constexpr uint32_t kVolley = 0xD62;
inline constexpr uint32_t kTimerRecover = 0x1181;
inline constexpr uint32_t kEndedToIdle = 0x11FC;
inline constexpr uint32_t kDrop = 0x124D;
inline constexpr uint32_t kSpawnWave = 0x13FF;
inline constexpr uint32_t kPathLaunch = 0x173B;
inline constexpr uint32_t kSweep = 0x194D;
inline constexpr uint32_t kEndedToHeld = 0x1F06;
inline constexpr uint32_t kCountEvents = 0x1F34;
inline constexpr uint32_t kWaitFlags = 0x1FFB;
inline constexpr uint32_t kEndedToStart = 0x20CB;
inline constexpr uint32_t kJumpTable = 0x2140;      // 25 words
inline constexpr uint32_t kStates = 25;
}  // namespace OpponentBodies

// The guest address of a body (or of the jump table) of the update.
inline uint32_t opponent_body_address(uint32_t offset) { return guest_addr::TwentyFiveStateObject_Update + offset; }

// Bodies (each leaves through a tail that returns from the update).
void opponent_body_proximity(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_notify(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame, uint32_t body);
void opponent_body_hold(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame, bool complete);
void opponent_body_face_character(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_camera_watch(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_camera_launch(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_fire_wait(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_timer_recover(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_ended_to_idle(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_volley(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_drop(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_spawn_wave(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_path_launch(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_sweep(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_ended_to_held(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_count_events(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_wait_flags(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);
void opponent_body_ended_to_start(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame);

// Continues in a tail of the update: EBP holds this object, ESP is as the tail expects it.
inline void opponent_tail(GuestContext& c, uint32_t self, uint32_t tail) {
  c.g_ebp = self;
  c.ijump(tail);
}

inline void opponent_common_end(GuestContext& c, uint32_t self) {
  opponent_tail(c, self, guest_addr::TailCommonEnd);
}

// The tail that requests the animation its body pushed, with the common end as the call's return
// address, then runs the common end.
inline void opponent_finish_with_animation(GuestContext& c, uint32_t self, uint32_t id) {
  c.push(id);
  c.g_ecx = self;
  c.icall(guest_addr::TailCommonEnd, guest_addr::GameObject_RequestAnimation);
  opponent_common_end(c, self);
}

// The tail that starts the state timer with the duration (f32 bits), then runs the common end.
inline void opponent_restart_timer(GuestContext& c, uint32_t self, uint32_t duration) {
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining, duration);
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  opponent_common_end(c, self);
}

// The event word cleared, then the animation requested.
inline void opponent_anim(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id) {
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, id);
}

inline uint32_t opponent_state(uint32_t self) { return ld32(self + GameObject::kBehaviourState); }
inline void opponent_set_state(uint32_t self, uint32_t s) { st32(self + GameObject::kBehaviourState, s); }
inline uint32_t opponent_event(uint32_t self) { return ld32(self + GameObject::kEventId); }

// Camera distance: the type-13 camera's position into the frame, the difference to this object's
// position (both copies), and +1044 = its x/z length (plus the title's five for the watching
// body).
void opponent_camera_distance(GuestContext& c, uint32_t ret, uint32_t self, uint32_t frame, bool add_five);

// The contact check of the launching bodies: skipped while the active character has one of the
// flags 0x103; on a touch `enter` (a state-22 entry of the opponent) runs and the contact is
// reported to the character through TailReportContact. Every path leaves the update.
void opponent_contact(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t enter);
