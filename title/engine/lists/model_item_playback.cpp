// Model item playback: modes, time in seconds, the per-frame update, playing to a time, seeking
// backwards, loop events, and evaluating the started records' animation channels onto their
// objects.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The sequence through the non-caching lookup (every entry point's "resolved" test), or 0.
uint32_t playback_sequence(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::PackageRef_Lookup124, self + ModelItem::kPackage);
  return c.g_eax != 0 ? ld32(c.g_eax + SequenceTable::kEntryObject) : 0;
}

// The sequence through the caching getter (advancing and seeking back), or 0.
uint32_t playback_sequence_cached(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::PackageRef_Get124, self + ModelItem::kPackage);
  return c.g_eax != 0 ? ld32(c.g_eax + SequenceTable::kEntryObject) : 0;
}

// x87: a x b, rounded by the precision control, stored as a float.
float playback_product(GuestContext& c, float a, float b) {
  c.fpush(static_cast<double>(a));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(b));
  return static_cast<float>(c.fpop());
}

}  // namespace

// Mode 2 rewinds to the start and plays; any other mode is stored.
GUEST_FUNCTION(0x1F87C0, ModelItem_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  if (mode == 2) {
    c.icall_this(site(1), guest_addr::ModelItem_RestartAt, self, 0u);
    st32(self + ModelItem::kMode, ModelItem::kModePlay);
  } else {
    st32(self + ModelItem::kMode, mode);
  }
  c.ret(4);
}

// The time in frames, when the sequence resolves.
GUEST_FUNCTION(0x1F8830, ModelItem_ApplyIfResolved) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg(0);
  if (playback_sequence(c, site(1), self) != 0)
    c.icall_this(site(2), guest_addr::ModelItem_SetTime, self, t);
  c.ret(4);
}

// The time in seconds (x the frame rate), when the sequence resolves.
GUEST_FUNCTION(0x1F87F0, ModelItem_SetTimeSeconds) {
  uint32_t self = c.g_ecx;
  float s = c.arg_f32(0);
  uint32_t seq = playback_sequence(c, site(1), self);
  if (seq != 0) {
    float t = playback_product(c, s, ldf32(seq + ModelSequence::kFrameRate));
    c.icall_this(site(2), guest_addr::ModelItem_SetTime, self, t);
  }
  c.ret(4);
}

// Per frame: advance by rate x the frame-step time, then release the records flagged for it.
GUEST_FUNCTION(0x1F8A90, ModelItem_Update) {
  uint32_t self = c.g_ecx;
  float dt = playback_product(c, ldf32(self + ModelItem::kRate),
                              ldf32(guest_data::ScaledTickOverFrameRate));
  c.icall_this(site(1), guest_addr::ModelItem_Advance, self, dt);
  c.icall_this(site(2), guest_addr::ModelItem_ReleaseFlaggedRecords, self);
  c.ret(0);
}

// Plays forward to the time in seconds (running the events on the way) or seeks back to it.
GUEST_FUNCTION(0x1F8C10, ModelItem_PlayTo) {
  uint32_t self = c.g_ecx;
  float s = c.arg_f32(0);
  uint32_t seq = playback_sequence(c, site(1), self);
  if (seq != 0) {
    float t = playback_product(c, s, ldf32(seq + ModelSequence::kFrameRate));
    float now = ldf32(self + ModelItem::kTime);
    double d = c.fprec(static_cast<double>(t) - static_cast<double>(now));
    if (d > 0) {
      stf32(self + ModelItem::kTime, static_cast<float>(c.fprec(static_cast<double>(now) + d)));
      c.icall_this(site(2), guest_addr::ModelItem_Advance, self, 0.0f);
      c.icall_this(site(3), guest_addr::ModelItem_ReleaseFlaggedRecords, self);
    } else if (d < 0) {
      c.call_this(site(4), ModelItem_SeekBackward, self, t);
    }
  }
  c.ret(4);
}

// Walks the stream back from the cursor over the events at or after the target frame that began
// before the current one: records of type 5 are restarted, questions and loops are asked (one
// that stops ends the walk at its frame); then the state is rebuilt at the (possibly moved) time.
GUEST_FUNCTION(0x1F8AC0, ModelItem_SeekBackward) {
  uint32_t self = c.g_ecx;
  float t = c.arg_f32(0);
  uint32_t seq = playback_sequence_cached(c, site(1), self);
  if (seq == 0) {
    c.ret(4);
    return;
  }
  int32_t f = model_frame_number(t);
  int32_t g = model_frame_number(ldf32(self + ModelItem::kTime));
  uint32_t events = seq + ModelSequence::kEvents;
  uint32_t e = events + ld32(self + ModelItem::kCursor);
  while (f <= lds16(e + SequenceEvent::kStartFrame)) {
    int32_t start = lds16(e + SequenceEvent::kStartFrame);
    uint32_t type = ld8(e + SequenceEvent::kType);
    if (start < g && model_event_enabled(self, type)) {
      int32_t r = 0;
      bool asked = false;
      if (type == ModelPlayback::kTypeRestartRecord) {
        uint32_t record = model_record_at(self, ld8(e + SequenceEvent::kRecord));
        if (ld32(record + ModelRecord::kObject) != 0)
          c.icall_this(site(2), guest_addr::ModelItem_UnbindRecord, self, record);
        c.icall_this(site(3), guest_addr::ModelItem_StartRecord, self, seq, e, record);
        uint32_t o = ld32(record + ModelRecord::kObject);
        if (o != 0) c.vcall(site(4), o, ModelPlayback::kObjectSlotRestarted);
      } else if (type == ModelPlayback::kTypeQuestion) {
        c.icall_this(site(5), guest_addr::ModelItem_AskController, self, e, 0u);
        r = static_cast<int32_t>(c.g_eax);
        asked = true;
      } else if (type == ModelPlayback::kTypeLoop) {
        c.call_this(site(6), ModelItem_RunLoopEvent, self, e, seq);
        r = static_cast<int32_t>(c.g_eax);
        asked = true;
      }
      if (asked && r > 0) {
        t = static_cast<float>(start);
        break;
      }
      if (asked && r < 0) {
        c.ret(4);
        return;
      }
    }
    uint32_t back = ld8(e + SequenceEvent::kPrevSize);
    if (back == 0) break;
    st32(self + ModelItem::kCursor, ld32(self + ModelItem::kCursor) - back);
    e = events + ld32(self + ModelItem::kCursor);
  }
  c.icall_this(site(7), guest_addr::ModelItem_SetTime, self, t);
  c.ret(4);
}

// A loop event: the controller may decide (0 go on, 1 stop, 2 rewind); otherwise the loop
// counter counts the repeats down (a repeat count of 0 loops for ever) and time jumps to the
// target frame. EAX = 1 stop, 0 go on, -1 time was set.
GUEST_FUNCTION(0x1F8730, ModelItem_RunLoopEvent) {
  uint32_t self = c.g_ecx;
  uint32_t e = c.arg(0);
  int32_t answer = 2;  // not decided yet
  if (ld8(e + ModelPlayback::kLoopAskController) == ModelPlayback::kLoopAsk) {
    c.icall_this(site(1), guest_addr::SceneNode_FindSceneObjectLink, self);
    uint32_t controller = c.g_eax;
    if (controller != 0) {
      c.vcall(site(2), controller, ModelPlayback::kControllerSlotLoop, e, self);
      uint32_t a = c.g_eax;
      if (a == 0) {
        answer = 0;
      } else if (a == 1) {
        answer = 1;
      } else if (a == 2) {
        c.icall_this(site(3), guest_addr::ModelItem_RestartAt, self, 0u);
        answer = -1;
      }
    }
  }
  if (answer == 2) {
    uint32_t counter = ld32(self + ModelItem::kCounters) +
                       ModelRecord::kCounterSize * ld8(e + ModelPlayback::kLoopCounter);
    int32_t n = lds32(counter);
    bool over = false;
    if (n < 1) {
      n = lds32(e + ModelPlayback::kLoopRepeat);
    } else {
      n = n - 1;
      over = n == 0;
    }
    st32(counter, static_cast<uint32_t>(n));
    if (over) {
      answer = 0;
    } else {
      uint32_t target = ld32(e + ModelPlayback::kLoopTarget);
      float t = static_cast<float>(x87_step::fild_unsigned(c, target));
      c.icall_this(site(4), guest_addr::ModelItem_SetTime, self, t);
      answer = -1;
    }
  }
  c.g_eax = static_cast<uint32_t>(answer);
  c.ret(8);
}

// Evaluates the master record at the item's time, then every started record (started when the
// pass begins) at its parent's local time (the item's time for a root record).
GUEST_FUNCTION(0x1F6D20, ModelItem_EvaluateRecords) {
  uint32_t self = c.g_ecx;
  uint32_t seq = c.arg(0);
  uint32_t count = ld8(self + ModelItem::kRecordCount);
  if (ld8(self + ModelItem::kHasMasterRecord) != 0)
    c.call_this(site(1), ModelRecord_Evaluate, model_record_at(self, count), self, seq,
                ld32(self + ModelItem::kTime));
  uint32_t started[4];
  for (uint32_t n = 0; n < 4; ++n) started[n] = ld32(self + ModelItem::kStartedBits + 4 * n);
  for (uint32_t i = 0; i < ld8(self + ModelItem::kRecordCount); ++i) {
    if ((started[i >> 5] & (1u << (i & 31))) == 0) continue;
    uint32_t record = model_record_at(self, i);
    uint32_t parent = ld8(record + ModelRecord::kParent);
    uint32_t time = parent == ModelRecord::kNone
                        ? ld32(self + ModelItem::kTime)
                        : ld32(model_record_at(self, parent) + ModelRecord::kLocalTime);
    c.call_this(site(2), ModelRecord_Evaluate, record, self, seq, time);
  }
  c.ret(4);
}

// Receiver the record: its track's channels at local time (parent time - start): the time
// curve gives the record's local time; the object's time, position, rotation, scale, colour and
// alpha channels and the two channel groups are evaluated onto its object. A channel that
// reaches its last key holds until the record is restarted.
GUEST_FUNCTION(0x1F6840, ModelRecord_Evaluate) {
  uint32_t record = c.g_ecx;
  uint32_t seq = c.arg(1);  // argument 0, the item, is not read
  float parent_time = c.arg_f32(2);
  uint32_t table = guest_self_relative(seq + ModelSequence::kTrackTable);
  uint32_t track = guest_self_relative(table + 4 * ld16(record + ModelRecord::kTrack));
  uint32_t mask = ld32(track + SequenceTrack::kChannelMask);
  uint32_t track_flags = ld32(track + SequenceTrack::kFlags);
  uint32_t active = ld32(record + ModelRecord::kActiveChannels) & mask;
  st32(record + ModelRecord::kActiveChannels, active);
  {
    GuestLocal locals(c, 24, 4);  // the stream and slot pointers, then a 16-byte value
    uint32_t ps = locals.addr();
    uint32_t pq = locals.addr() + 4;
    uint32_t value = locals.addr() + 8;
    st32(ps, track + SequenceTrack::kKeys);
    st32(pq, record + ld16(record + ModelRecord::kSlotOffset));
    auto take = [&]() {
      st32(ps, ld32(ps) + ModelPlayback::kChannelSize);
      st32(pq, ld32(pq) + ModelPlayback::kChannelSize);
    };
    float lt = parent_time - ldf32(record + ModelRecord::kStart);
    if ((mask & ModelPlayback::kChannelTime) != 0) {
      c.icall_cdecl(site(1), guest_addr::AnimTrack_MapTime, ld32(ps), ld32(pq), lt, track_flags);
      lt = static_cast<float>(c.fpop());
      take();
    }
    stf32(record + ModelRecord::kLocalTime, lt);
    float u = lt;
    uint32_t o = ld32(record + ModelRecord::kObject);
    if (o != 0) {
      if ((mask & ModelPlayback::kChannelObjectTime) != 0) {
        c.icall_cdecl(site(2), guest_addr::AnimTrack_MapTime, ld32(ps), ld32(pq), lt, track_flags);
        u = static_cast<float>(c.fpop());
        take();
      }
      uint32_t changed = 0;
      struct VectorChannel {
        uint32_t bit;
        uint32_t evaluator;
        uint32_t field;
        uint32_t change;
      };
      const VectorChannel vectors[] = {
          {ModelPlayback::kChannelPosition, guest_addr::AnimTrack_EvalVec3,
           ModelPlayback::kObjectPosition, 1},
          {ModelPlayback::kChannelRotation, guest_addr::AnimTrack_EvalQuat,
           ModelPlayback::kObjectRotation, 1},
          {ModelPlayback::kChannelScale, guest_addr::AnimTrack_EvalVec3, ModelPlayback::kObjectScale,
           3},
      };
      uint32_t n = 3;
      for (const VectorChannel& v : vectors) {
        ++n;
        if ((mask & v.bit) == 0) continue;
        if ((active & v.bit) != 0) {
          c.icall_cdecl(site(n), v.evaluator, ld32(ps), ld32(pq), lt, value);
          if (c.al() != 0) active &= ~v.bit;  // the evaluators answer their end flag in AL
          GuestVec4{o + v.field}.copy_from({value});
          st8(o + ModelRecordObject::kMatrixValid, 0);
          changed |= v.change;
        }
        take();
      }
      if ((mask & (ModelPlayback::kChannelColour | ModelPlayback::kChannelAlpha)) != 0) {
        GuestVec4{value}.copy_from({o + ModelPlayback::kObjectColour});
        if ((mask & ModelPlayback::kChannelColour) != 0) {
          if ((active & ModelPlayback::kChannelColour) != 0) {
            uint32_t alpha = ld32(value + Vec4::kW);
            c.icall_cdecl(site(7), guest_addr::AnimTrack_EvalVec3, ld32(ps), ld32(pq), lt, value);
            if (c.al() != 0) active &= ~ModelPlayback::kChannelColour;
            st32(value + Vec4::kW, alpha);
            st8(o + ModelPlayback::kObjectRenderFlags,
                ld8(o + ModelPlayback::kObjectRenderFlags) | ModelPlayback::kColourAnimated);
          }
          take();
        }
        if ((mask & ModelPlayback::kChannelAlpha) != 0) {
          if ((active & ModelPlayback::kChannelAlpha) != 0) {
            c.icall_cdecl(site(8), guest_addr::AnimTrack_EvalScalar, ld32(ps), ld32(pq), lt,
                          value + 12);
            if (c.al() != 0) active &= ~ModelPlayback::kChannelAlpha;
            uint16_t flags = ld16(o + ModelPlayback::kObjectRenderFlags);
            if (ldf32(value + Vec4::kW) < ldf32(guest_data::Float_31D7D4)) {
              flags = static_cast<uint16_t>(flags | ModelPlayback::kTranslucent);
            } else {
              flags = static_cast<uint16_t>(flags & ~ModelPlayback::kTranslucent);
            }
            st16(o + ModelPlayback::kObjectRenderFlags, flags);
          }
          take();
        }
        GuestVec4{o + ModelPlayback::kObjectColour}.copy_from({value});
      }
      st32(record + ModelRecord::kActiveChannels, active);
      if ((mask & ModelPlayback::kChannelsGroupA) != 0)
        c.icall_this(site(9), guest_addr::AnimPlayer_ApplyPropertyChannels, record, ps, pq, lt,
                     mask);
      if ((mask & ModelPlayback::kChannelsGroupB) != 0)
        c.icall_this(site(10), guest_addr::AnimPlayer_ApplyParamChannels, record, ps, pq, lt, mask);
      if (ld8(record + ModelRecord::kIsMaster) == 0) {
        st8(o + ModelRecordObject::kTransformFlags,
            ld8(o + ModelRecordObject::kTransformFlags) | static_cast<uint8_t>(changed));
        c.fpush(static_cast<double>(u));
        c.st(0) = c.fprec_div(c.st(0), static_cast<double>(ldf32(seq + ModelSequence::kFrameRate)));
        float seconds = static_cast<float>(c.fpop());
        c.vcall(site(11), o, ModelPlayback::kObjectSlotTime, seconds);
        st8(o + ModelRecordObject::kFlags,
            ld8(o + ModelRecordObject::kFlags) & static_cast<uint8_t>(~ModelPlayback::kEvaluated));
      }
    }
  }
  c.ret(12);
}
