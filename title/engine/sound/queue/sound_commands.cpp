// The builders of the sound command records: each assembles its record in the queue's scratch
// area and appends it at once.
#include "title/engine/sound/queue/sound_commands.h"

#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_command_build.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/queue/sound_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// A record of one word.
void sound_cmd_word(GuestContext& c, uint32_t ret, uint32_t queue, uint32_t type, uint32_t v) {
  uint32_t r = sound_cmd_begin(queue, type, CmdWord::kSize);
  st32(r + CmdWord::kValue, v);
  sound_cmd_append(c, ret, queue);
}

// A record of a word and a byte flag, sign-extended.
void sound_cmd_word_flag(GuestContext& c, uint32_t ret, uint32_t queue, uint32_t type, uint32_t v,
                         uint32_t flag) {
  uint32_t r = sound_cmd_begin(queue, type, CmdWordFlag::kSize);
  st32(r + CmdWordFlag::kValue, v);
  st32(r + CmdWordFlag::kFlag, static_cast<uint32_t>(static_cast<int8_t>(flag)));
  sound_cmd_append(c, ret, queue);
}

}  // namespace

GUEST_FUNCTION(0x1CBC10, SoundQueue_PostCmd23) {
  sound_cmd_begin(c.g_ecx, SoundCommand::kMovie23, SoundCommand::kHeaderSize);
  sound_cmd_append(c, site(1), c.g_ecx);
  c.ret(0);
}

GUEST_FUNCTION(0x1CBC30, SoundQueue_PostCmd22) {
  sound_cmd_begin(c.g_ecx, SoundCommand::kMovie22, SoundCommand::kHeaderSize);
  sound_cmd_append(c, site(1), c.g_ecx);
  c.ret(0);
}

// (w8, w12, a, b, c, block, d): the block is copied only when given; otherwise the record carries
// whatever the scratch area held.
GUEST_FUNCTION(0x1CBC50, SoundQueue_PostCmd6) {
  uint32_t self = c.g_ecx;
  uint32_t r = sound_cmd_begin(self, SoundCommand::kStream, CmdStream::kSize);
  st32(r + CmdStream::kNumber, c.arg(0));
  st32(r + CmdStream::kHigh, c.arg(1));
  st32(r + CmdStream::kA, c.arg(2));
  st32(r + CmdStream::kB, c.arg(3));
  st32(r + CmdStream::kC, c.arg(4));
  st32(r + CmdStream::kD, c.arg(6));
  uint32_t block = c.arg(5);
  if (block != 0) guest_copy(r + CmdStream::kBlock, block, SoundNameBlock::kSize);
  sound_cmd_append(c, site(1), self);
  c.ret(28);
}

// (item, position, vector): command 30 for the item.
GUEST_FUNCTION(0x1CBCB0, SoundQueue_PostCmd30) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t r = sound_cmd_begin(self, SoundCommand::kMove, CmdMove::kSize);
  sound_cmd_vec3(r + CmdMove::kPosition, c.arg(1));
  sound_cmd_vec3(r + CmdMove::kVector, c.arg(2));
  st32(r + CmdMove::kHandle, sound_item_handle(item));
  st32(r + CmdMove::kId, sound_item_id24(item));
  sound_cmd_append(c, site(1), self);
  c.ret(12);
}

// (position, velocity, front, top, right, index): command 14.
GUEST_FUNCTION(0x1CBD10, SoundQueue_PostListener) {
  uint32_t self = c.g_ecx;
  uint32_t r = sound_cmd_begin(self, SoundCommand::kListener, CmdListener::kSize);
  sound_cmd_vec3(r + CmdListener::kPosition, c.arg(0));
  sound_cmd_vec3(r + CmdListener::kVelocity, c.arg(1));
  sound_cmd_vec3(r + CmdListener::kFront, c.arg(2));
  sound_cmd_vec3(r + CmdListener::kTop, c.arg(3));
  sound_cmd_vec3(r + CmdListener::kRight, c.arg(4));
  st32(r + CmdListener::kIndex, c.arg(5));
  sound_cmd_append(c, site(1), self);
  c.ret(24);
}

GUEST_FUNCTION(0x1CBDA0, SoundQueue_PostCmd25) {
  sound_cmd_word(c, site(1), c.g_ecx, SoundCommand::kReleaseRead, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1CBDC0, SoundQueue_PostCmd18) {
  uint32_t self = c.g_ecx;
  uint32_t r = sound_cmd_begin(self, SoundCommand::kMaster, CmdMaster::kSize);
  st32(r + CmdMaster::kValue, c.arg(0));
  st32(r + CmdMaster::kA, c.arg(1));
  st32(r + CmdMaster::kB, c.arg(2));
  sound_cmd_append(c, site(1), self);
  c.ret(12);
}

GUEST_FUNCTION(0x1CBDF0, SoundQueue_PostCmd27) {
  sound_cmd_begin(c.g_ecx, SoundCommand::kEnd, SoundCommand::kHeaderSize);
  sound_cmd_append(c, site(1), c.g_ecx);
  c.ret(0);
}

// Keeps the output mode before appending.
GUEST_FUNCTION(0x1CBE10, SoundQueue_PostCmd31) {
  st32(c.g_ecx + SoundQueue::kCmd31Value, c.arg(0));
  sound_cmd_word(c, site(1), c.g_ecx, SoundCommand::kOutputMode, c.arg(0));
  c.ret(4);
}

// (item): the stop command 7 for the item.
GUEST_FUNCTION(0x1CC630, SoundQueue_PostStop) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t r = sound_cmd_begin(self, SoundCommand::kStop, CmdStop::kSize);
  st32(r + CmdStop::kHandle, sound_item_handle(item));
  st32(r + CmdStop::kId, sound_item_id24(item));
  sound_cmd_append(c, site(1), self);
  c.ret(4);
}

// Keeps the value after appending.
GUEST_FUNCTION(0x1CC670, SoundQueue_PostCmd8) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  sound_cmd_word(c, site(1), self, SoundCommand::kValue8, v);
  st32(self + SoundQueue::kCmd8Value, v);
  c.ret(4);
}

// Keeps the music level after appending.
GUEST_FUNCTION(0x1CC6A0, SoundQueue_PostCmd9) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  sound_cmd_word(c, site(1), self, SoundCommand::kMusicLevel, v);
  st32(self + SoundQueue::kCmd9Value, v);
  c.ret(4);
}

// A flag of 0 also leaves no stream current (after appending).
GUEST_FUNCTION(0x1CC6D0, SoundQueue_PostCmd13) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(1);
  sound_cmd_word_flag(c, site(1), self, SoundCommand::kFadeOutMusic, c.arg(0), flag);
  if (static_cast<uint8_t>(flag) == 0) {
    st32(self + SoundQueue::kStreamId, 0xFFFFFFFFu);
    st8(self + SoundQueue::kStreamFlag, 0);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1CC710, SoundQueue_PostCmd12) {
  sound_cmd_word(c, site(1), c.g_ecx, SoundCommand::kFadeInMusic, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1CC730, SoundQueue_PostCmd11) {
  sound_cmd_word_flag(c, site(1), c.g_ecx, SoundCommand::kGlobalFade, c.arg(0), c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x1CC760, SoundQueue_PostCmd10) {
  sound_cmd_word(c, site(1), c.g_ecx, SoundCommand::kFadeInAll, c.arg(0));
  c.ret(4);
}

// (typed ID, f32 level): the level times 100 in single precision, truncated (0x80000000 when
// out of range or not a number).
GUEST_FUNCTION(0x1CC780, SoundQueue_PostCmd17) {
  uint32_t self = c.g_ecx;
  float scaled = c.arg_f32(1) * ldf32(guest_data::FloatHundred);
  uint32_t r = sound_cmd_begin(self, SoundCommand::kStartSustained, CmdWordFlag::kSize);
  st32(r + CmdWordFlag::kValue, c.arg(0) & kSoundId24Mask);
  st32(r + CmdWordFlag::kFlag, static_cast<uint32_t>(sse_cvt_to_int32(scaled, 0, true)));
  sound_cmd_append(c, site(1), self);
  c.ret(8);
}

// (typed ID): unload one bank (a bank ID) or all (-1); any other ID is only recorded.
GUEST_FUNCTION(0x1CC7C0, SoundQueue_PostCmd4) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  if (id == 0xFFFFFFFFu) {
    sound_cmd_word(c, site(1), self, SoundCommand::kUnloadBank, id);
  } else if ((id & SoundIds::kBankBits) == SoundIds::kBankBits) {
    sound_cmd_word(c, site(2), self, SoundCommand::kUnloadBank, id & kSoundId24Mask);
  } else {
    st32(guest_data::LastRefusedUnloadId, id);
  }
  c.ret(4);
}

// (id24, position, vector, handle, volume, minimum, maximum, value): notes the start, then
// appends command 5.
GUEST_FUNCTION(0x1CC8E0, SoundQueue_PostStart) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t handle = c.arg(3);
  uint32_t r = sound_cmd_begin(self, SoundCommand::kStart, CmdStart::kSize);
  st32(r + CmdStart::kId, id);
  sound_cmd_vec3(r + CmdStart::kPosition, c.arg(1));
  sound_cmd_vec3(r + CmdStart::kVector, c.arg(2));
  st32(r + CmdStart::kHandle, handle);
  st32(r + CmdStart::kVolume, c.arg(4));
  st32(r + CmdStart::kMinDistance, c.arg(5));
  st32(r + CmdStart::kMaxDistance, c.arg(6));
  st32(r + CmdStart::kValue, c.arg(7));
  c.icall_this(site(1), guest_addr::SoundQueue_NoteRecentStart, self, id, handle);
  sound_cmd_append(c, site(2), self);
  c.ret(32);
}

// Virtual slot 2 (block, destination, flags, open flag): command 24 with a copy of the block.
GUEST_FUNCTION(0x1CCA90, SoundQueue_PostBankRequest) {
  uint32_t self = c.g_ecx;
  uint32_t r = sound_cmd_begin(self, SoundCommand::kReadBankFile, CmdReadBankFile::kSize);
  guest_copy(r + CmdReadBankFile::kBlock, c.arg(0), SoundNameBlock::kSize);
  st32(r + CmdReadBankFile::kDestination, c.arg(1));
  st32(r + CmdReadBankFile::kFlags, c.arg(2));
  st32(r + CmdReadBankFile::kOpenFlag, c.arg(3));
  sound_cmd_append(c, site(1), self);
  c.ret(16);
}
