// Keyframe playback of screen items: lookup, interpolation, the per-step advance, playing and
// stopping an item tree, and the private keyframe copy that game code may edit.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// The track key of an item's current track (two items show the same track when equal).
uint32_t keyframes_track_key(uint32_t item) {
  // Comparing the key inside the track lets items match even when their track addresses differ.
  return ld32(ld32(item + ScreenItemA::kTrack) + ScreenTrack::kKey);
}

}  // namespace

// frame, next slot (may be 0), exact: EAX = the keyframe for the frame; *next = the one after it.
GUEST_FUNCTION(0x1B25D0, ScreenItemA_FindKeyframe) {
  uint32_t self = c.g_ecx;
  uint32_t frame = c.arg(0);
  uint32_t next_slot = c.arg(1);
  bool exact = (c.arg(2) & 0xFFu) != 0;
  uint32_t keys = ld32(self + ScreenItemA::kActiveKeys);
  int32_t count = lds32(self + ScreenItemA::kKeyCount);
  uint32_t found = 0;
  uint32_t next = 0;
  // The exact search takes the first keyframe with that very frame number and finds nothing when
  // there is none.
  if (exact) {
    for (int32_t i = 0; i < count; ++i) {
      uint32_t key = keys + static_cast<uint32_t>(i) * ScreenKeyframe::kSize;
      if (ld16(key + ScreenKeyframe::kFrame) == frame) {
        found = key;
        next = i + 1 < count ? key + ScreenKeyframe::kSize : 0;
        break;
      }
    }
  } else {
    // Otherwise the last keyframe at or before the frame wins. With keys at 0, 10 and 20, frame 15
    // finds 10 with 20 as next, and frame 25 finds 20 with no next. A frame before the first key
    // finds nothing.
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t key = keys + static_cast<uint32_t>(i) * ScreenKeyframe::kSize;
      if (ld16(key + ScreenKeyframe::kFrame) <= frame) last = i;
    }
    if (last >= 0) {
      found = keys + static_cast<uint32_t>(last) * ScreenKeyframe::kSize;
      next = last + 1 < count ? found + ScreenKeyframe::kSize : 0;
    }
  }
  // The slot is written on a miss too, with 0, so the caller does not read a stale address.
  if (next_slot != 0) st32(next_slot, next);
  c.g_eax = found;
  c.ret(12);
}

// Recomputes the current keyframe from the play time, then the layout box and the tint targets.
GUEST_FUNCTION(0x1B28D0, ScreenItemA_EvaluateKeyframes) {
  uint32_t self = c.g_ecx;
  double t = static_cast<double>(ldf32(self + ScreenItemA::kTime));
  // The lookup uses the time cut to a whole frame, while the blend below keeps the fraction.
  c.fpush(t);
  c.icall(site(1), guest_addr::Crt_ftol);
  uint32_t frame = c.g_eax;
  uint32_t cur = 0;
  uint32_t nxt = 0;
  {
    // The guest stack slot lives just for this block, so the next keyframe's address is copied out
    // before it ends.
    GuestLocal slot(c, 4, 4);
    st32(slot.addr(), 0);
    c.call_this(site(2), ScreenItemA_FindKeyframe, self, frame, slot.addr(), 0u);
    cur = c.g_eax;
    nxt = ld32(slot.addr());
  }
  const uint32_t out = self + ScreenItemA::kCurrent;
  // When no keyframe is found, the current values stay as they were, and the layout and tint below
  // are set from them again.
  if (cur != 0) {
    double cur_frame = static_cast<double>(ld16(cur + ScreenKeyframe::kFrame));
    if (nxt != 0 && t != cur_frame) {
      // The span cannot be 0: the lookup picked the last key at or before the frame, so the next
      // one lies after it. For keys at 10 and 20 and t = 12.5, f is 2.5 / 10 = 0.25, and an X
      // going from 100 to 200 becomes 125.
      double span = c.fprec_sub(static_cast<double>(ld16(nxt + ScreenKeyframe::kFrame)), cur_frame);
      double f = c.fprec_div(c.fprec_sub(t, cur_frame), span);
      for (uint32_t field : {ScreenKeyframe::kX, ScreenKeyframe::kY, ScreenKeyframe::kWidth,
                             ScreenKeyframe::kHeight}) {
        double a = static_cast<double>(ldf32(cur + field));
        double b = static_cast<double>(ldf32(nxt + field));
        stf32(out + field, static_cast<float>(c.fprec_add(a, c.fprec_mul(c.fprec_sub(b, a), f))));
      }
      for (uint32_t ch = 0; ch < ScreenKeyframe::kChannels; ++ch) {
        int32_t a = static_cast<int32_t>(ld8(cur + ScreenKeyframe::kColour + ch));
        // The difference is signed so a channel can fall as well: 200 to 100 at f = 0.25 gives 200
        // - 25 = 175.
        int32_t diff = static_cast<int32_t>(ld8(nxt + ScreenKeyframe::kColour + ch)) - a;
        c.fpush(c.fprec_add(static_cast<double>(a), c.fprec_mul(static_cast<double>(diff), f)));
        // Each channel has its own call site starting at 3, and site 7 is taken by the tint call
        // below, which leaves room for four channels.
        c.icall(site(3 + ch), guest_addr::Crt_ftol);
        st8(out + ScreenKeyframe::kColour + ch, c.g_eax & 0xFFu);
      }
      // Flags cannot be blended, so between two keyframes the ones of the upcoming keyframe apply.
      st16(out + ScreenKeyframe::kFlags, ld16(nxt + ScreenKeyframe::kFlags));
    } else {
      // Exactly on a keyframe, or past the last one, its values are taken unblended.
      guest_copy(out, cur, ScreenKeyframe::kWordsBeforeFrame);
      st16(out + ScreenKeyframe::kFlags, ld16(cur + ScreenKeyframe::kFlags));
    }
  }
  stf32(self + ScreenItemA::kLayoutX, ldf32(out + ScreenKeyframe::kX));
  stf32(self + ScreenItemA::kLayoutY, ldf32(out + ScreenKeyframe::kY));
  // Depth comes from the element record and not from a keyframe, so playback does not change it.
  uint32_t record = ld32(self + ScreenItemA::kRecord);
  stf32(self + ScreenItemA::kLayoutDepth,
        static_cast<float>(ld8(record + ScreenElementRecord::kDepth)));
  stf32(self + ScreenItemA::kLayoutWidth, ldf32(out + ScreenKeyframe::kWidth));
  stf32(self + ScreenItemA::kLayoutHeight, ldf32(out + ScreenKeyframe::kHeight));
  c.icall_this(site(7), guest_addr::ColourBlock_SetPacked, self + ScreenItemA::kTint,
               ld32(out + ScreenKeyframe::kColour));
  c.ret(0);
}

// One playback step, then the screen-object base step.
GUEST_FUNCTION(0x1B2AD0, ScreenItem_Animate) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + ScreenItemA::kPlayState);
  // Stopped and finished items skip the time step but still reach the base step at the end.
  if (state == ScreenItemA::kPlaying || state == ScreenItemA::kWrapped) {
    // The wrapped state lasts from the step that restarted the loop until the next one, which
    // turns it back into playing.
    if (state == ScreenItemA::kWrapped) st32(self + ScreenItemA::kPlayState, ScreenItemA::kPlaying);
    uint32_t track = ld32(self + ScreenItemA::kTrack);
    double rate = static_cast<double>(ld8(track + ScreenTrack::kRate));
    double base_rate = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));
    // The step in frames is rate / base rate * the global factor; a rate of 30 with a base of 60
    // and a factor of 2 would advance one frame.
    double step = c.fprec_mul(c.fprec_div(rate, base_rate),
                              static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
    float t = static_cast<float>(
        c.fprec_add(static_cast<double>(ldf32(self + ScreenItemA::kTime)), step));
    stf32(self + ScreenItemA::kTime, t);
    double end = static_cast<double>(ld16(track + ScreenTrack::kEndFrame));
    // Landing exactly on the end frame still counts as playing: with an end of 20, a time of 20
    // goes on and 20.5 finishes or wraps.
    if (!(static_cast<double>(t) > end)) {
      c.call_this(site(1), ScreenItemA_EvaluateKeyframes, self);
    } else if (ld8(self + ScreenItemA::kLoop) == 0) {
      // The time stays past the end, so the evaluation settles on the last keyframe at or before
      // it.
      st32(self + ScreenItemA::kPlayState, ScreenItemA::kFinished);
      c.call_this(site(2), ScreenItemA_EvaluateKeyframes, self);
    } else {
      st32(self + ScreenItemA::kPlayState, ScreenItemA::kWrapped);
      float restart = 0.0f;
      // A loop restarts at frame 0 or at the first active keyframe's frame. The overshoot is
      // dropped: a time of 20.5 with an end of 20 does not carry 0.5 into the next round.
      if (ld8(self + ScreenItemA::kRestartAtZero) == 0) {
        restart = static_cast<float>(
            ld16(ld32(self + ScreenItemA::kActiveKeys) + ScreenKeyframe::kFrame));
      }
      stf32(self + ScreenItemA::kTime, restart);
      c.call_this(site(3), ScreenItemA_EvaluateKeyframes, self);
    }
  }
  // The calls above may have changed ECX, so it is set again for the base method. The jump
  // replaces a return here: the base method returns straight to the caller.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceScene);
}

// loop, restart at zero: plays this item and the children that show the same track.
GUEST_FUNCTION(0x1B2CC0, ScreenItemA_Play) {
  uint32_t self = c.g_ecx;
  uint32_t loop = c.arg(0) & 0xFFu;
  // The time is not touched, so playback goes on from the stored position; ScreenItemA_Stop is
  // what rewinds it.
  st32(self + ScreenItemA::kPlayState, ScreenItemA::kPlaying);
  st8(self + ScreenItemA::kLoop, loop);
  st8(self + ScreenItemA::kRestartAtZero, c.arg(1) & 0xFFu);
  uint32_t key = keyframes_track_key(self);
  for (uint32_t child = ld32(self + ScreenItemA::kFirstChild); child != 0;
       child = ld32(child + ScreenItemA::kNextSibling)) {
    // Children inherit the loop flag but get restart at zero = 1 whatever this item was given. A
    // child with another track key is skipped together with everything below it.
    if (keyframes_track_key(child) == key) c.call_this(site(1), ScreenItemA_Play, child, loop, 1u);
  }
  c.ret(8);
}

// Stops and rewinds this item and the children that show the same track.
GUEST_FUNCTION(0x1B2D20, ScreenItemA_Stop) {
  uint32_t self = c.g_ecx;
  // An item that is already stopped returns at once, without evaluating again or visiting its
  // children.
  if (lds32(self + ScreenItemA::kPlayState) != ScreenItemA::kStopped) {
    st32(self + ScreenItemA::kPlayState, ScreenItemA::kStopped);
    // The time must be reset before the evaluation, which reads it to show the pose at frame 0.
    stf32(self + ScreenItemA::kTime, 0.0f);
    c.call_this(site(1), ScreenItemA_EvaluateKeyframes, self);
    uint32_t key = keyframes_track_key(self);
    for (uint32_t child = ld32(self + ScreenItemA::kFirstChild); child != 0;
         child = ld32(child + ScreenItemA::kNextSibling)) {
      if (keyframes_track_key(child) == key) c.call_this(site(2), ScreenItemA_Stop, child);
    }
  }
  c.ret(0);
}

// private: makes a heap copy of the track's keyframes, or drops it again.
GUEST_FUNCTION(0x1B2D80, ScreenItemA_SetKeyframesPrivate) {
  uint32_t self = c.g_ecx;
  bool want = (c.arg(0) & 0xFFu) != 0;
  bool has = ld8(self + ScreenItemA::kPrivateKeys) != 0;
  // Asking for the state the item already has does nothing, so a second request cannot replace the
  // private block and lose its address.
  if (want && !has) {
    uint32_t bytes = static_cast<uint32_t>(lds32(self + ScreenItemA::kKeyCount)) * ScreenKeyframe::kSize;
    c.icall_cdecl(site(1), guest_addr::MemAlloc, bytes, 0u);
    uint32_t block = c.g_eax;
    // Without memory the shared keyframes stay in use and the item keeps no private copy.
    if (block != 0) {
      st32(self + ScreenItemA::kActiveKeys, block);
      guest_copy(block, ld32(self + ScreenItemA::kSharedKeys), bytes);
      st8(self + ScreenItemA::kPrivateKeys, 1);
    }
  } else if (!want && has) {
    // The flag guarantees that the active pointer is the item's own block and not the shared
    // keyframes. Edits made in the copy are lost here.
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(self + ScreenItemA::kActiveKeys));
    st32(self + ScreenItemA::kActiveKeys, ld32(self + ScreenItemA::kSharedKeys));
    st8(self + ScreenItemA::kPrivateKeys, 0);
  }
  c.ret(4);
}

namespace {

// index, value: writes one coordinate of a private keyframe; other calls change nothing.
void keyframes_set_coordinate(GuestContext& c, uint32_t field) {
  uint32_t self = c.g_ecx;
  int32_t index = static_cast<int32_t>(c.arg(0));
  // The private flag keeps edits away from the shared keyframes. Valid indexes run from 0 to count
  // - 1, so index 3 of 3 keyframes is ignored.
  if (index >= 0 && index < lds32(self + ScreenItemA::kKeyCount) &&
      ld8(self + ScreenItemA::kPrivateKeys) != 0) {
    uint32_t key = ld32(self + ScreenItemA::kActiveKeys) + static_cast<uint32_t>(index) * ScreenKeyframe::kSize;
    // The argument is stored as raw bits and read back as a float, so callers pass the float's bit
    // pattern and not an integer.
    st32(key + field, c.arg(1));
  }
  c.ret(8);
}

}  // namespace

// The new position shows after the next ScreenItemA_EvaluateKeyframes, since the current keyframe
// is not recomputed here.
GUEST_FUNCTION(0x1B26B0, ScreenItemA_SetKeyframeX) { keyframes_set_coordinate(c, ScreenKeyframe::kX); }

GUEST_FUNCTION(0x1B26E0, ScreenItemA_SetKeyframeY) { keyframes_set_coordinate(c, ScreenKeyframe::kY); }
