// The command dispatch: a handed-over batch is walked twice, first for its stop commands, then to
// run every record through the engine operation of its type until the batch's end command.
#include "runtime/core/guest.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/manager/sound_manager.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace {

// The pending batch of a slot walked record by record. `fn(type, record)` answers whether to go
// on.
template <class Fn>
void sound_walk_batch(uint32_t buffer, Fn fn) {
  // The step is the record's own byte count, read after fn has returned, so fn must leave that
  // word intact. Nothing but a false answer ends the loop: a batch needs an end record, and each
  // record before it a nonzero size.
  for (uint32_t r = buffer;; r += ld32(r + SoundCommand::kBytes))
    if (!fn(ld32(r + SoundCommand::kType), r)) return;
}

}  // namespace

// The first pass covers both slots before the second runs anything, so a stop in slot 1 also holds
// back a matching start in slot 0. Order within a batch plays no part in the match: the list tells
// which pairs are stopped, not where the stop stood.
GUEST_FUNCTION(0x260430, SoundDispatcher_Run) {
  uint32_t self = c.g_ecx;
  // Resetting the count is enough to empty the list; entries of an earlier run stay in memory but
  // lie beyond the count.
  st32(self + SoundDispatcher::kStopCount, 0);
  for (uint32_t slot = 0; slot < SoundDispatcher::kSlots; ++slot) {
    if (ld32(self + SoundDispatcher::kPending + 4 * slot) == 0) continue;
    // The pending word serves as a flag here, and the records are read through kSlotBuffers.
    // SoundDispatcher_Accept stores that same buffer address in the pending word.
    sound_walk_batch(ld32(self + SoundDispatcher::kSlotBuffers + 4 * slot),
                     [self](uint32_t type, uint32_t r) {
                       // This pass must stop at the same records as the second one, where Dispatch
                       // answers 0 for these types. Otherwise leftover bytes behind the end
                       // command could be taken for stops.
                       if (type == SoundCommand::kShutdown || type == SoundCommand::kEnd)
                         return false;
                       if (type == SoundCommand::kStop) {
                         int32_t n = lds32(self + SoundDispatcher::kStopCount);
                         uint32_t e = self + SoundDispatcher::kStopList +
                                      static_cast<uint32_t>(n) * SoundDispatcher::kStopEntrySize;
                         st32(e + SoundDispatcher::kStopHandle, ld32(r + CmdStop::kHandle));
                         st32(e + SoundDispatcher::kStopId, ld32(r + CmdStop::kId));
                         n += 1;
                         // The entry is written before the count is capped, so the write index
                         // never passes kLastStopEntry. Once the cap is reached, further stops
                         // overwrite that last entry, which lies outside the range the search
                         // covers. With a cap of 19, entries 0 to 18 are searched.
                         if (n > SoundDispatcher::kLastStopEntry) n = SoundDispatcher::kLastStopEntry;
                         st32(self + SoundDispatcher::kStopCount, static_cast<uint32_t>(n));
                       }
                       return true;
                     });
  }
  for (uint32_t slot = 0; slot < SoundDispatcher::kSlots; ++slot) {
    uint32_t pending = self + SoundDispatcher::kPending + 4 * slot;
    if (ld32(pending) == 0) continue;
    sound_walk_batch(ld32(self + SoundDispatcher::kSlotBuffers + 4 * slot),
                     [&c, self, &site](uint32_t type, uint32_t r) {
                       // The dispatcher goes along as the this pointer because the start command
                       // needs it to search the stop list.
                       c.call_this(site(1), SoundDispatcher_Dispatch, self, type, r);
                       return c.g_eax != 0;
                     });
    // The slot is freed after its whole batch has run. Accept takes a slot whose pending word is
    // 0, so clearing it earlier would let a hand-over made during the run overwrite records still
    // to be read.
    st32(pending, 0);
  }
  c.ret(0);
}

// (handle, sound ID): EAX = 1 when the pair is among the first (count) stop-list entries.
GUEST_FUNCTION(0x25FE20, SoundDispatcher_IsStopListed) {
  uint32_t self = c.g_ecx;
  uint32_t handle = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t found = 0;
  // The list is the one the current run's first pass built. With a count of 0 the loop does not
  // run and the answer is 0.
  for (int32_t i = 0; i < lds32(self + SoundDispatcher::kStopCount); ++i) {
    uint32_t e = self + SoundDispatcher::kStopList +
                 static_cast<uint32_t>(i) * SoundDispatcher::kStopEntrySize;
    if (ld32(e + SoundDispatcher::kStopHandle) == handle && ld32(e + SoundDispatcher::kStopId) == id) {
      found = 1;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// (type, record): the case block that the title's jump table names for the type. EAX = 0 ends
// the batch (types 0 and 27), 1 goes on; a type above 32 is skipped. The blocks are known by
// their addresses, so the table's word selects the block directly; a word that names none of
// them goes on as the guest's jump would.
GUEST_FUNCTION(0x25FE60, SoundDispatcher_Dispatch) {
  // The type is taken from the argument; the type word in the record is not read again.
  uint32_t type = c.arg(0);
  uint32_t r = c.arg(1);
  // The comparison is unsigned, so 0xFFFFFFFF is skipped as well. It also bounds the table read
  // below to words 0 to 32. The answer 1 lets the walk step over the unknown record by its size.
  if (type > SoundCommand::kLastType) {
    c.g_eax = 1;
    c.ret(8);
    return;
  }
  uint32_t target = ld32(guest_data::SoundCommandJumpTable + 4 * type);
  // Loaded once for the blocks below, except that the start block loads it again after its
  // stop-list search.
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  // w passes a word of the record by value, while r + offset passes an address inside the slot
  // buffer. Such an address is good until a later hand-over is copied over the same buffer.
  auto w = [r](uint32_t off) { return ld32(r + off); };
  // The engine operations' own results are dropped; the two ending blocks are the ones that change
  // this to 0.
  uint32_t result = 1;
  namespace a = guest_addr;
  if (target == a::SoundDispatcher_Dispatch_Entry25FE7F) {
    c.icall_cdecl(site(1), a::EmptyFunction);
    result = 0;
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FE84) {
    result = 0;
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FE90) {
    c.icall_this(site(2), a::SoundVoiceEngine_Init, engine);
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FEAA) {
    c.icall_cdecl(site(3), a::EmptyFunction, guest_data::TextTraceStartLoad,
                  r + CmdLoadData::kFirst + SoundNameBlock::kNames,
                  r + CmdLoadData::kSecond + SoundNameBlock::kNames);
    c.icall_this(site(4), a::SoundVoiceEngine_StartLoad, engine, r + CmdLoadData::kFirst,
                 r + CmdLoadData::kSecond);
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FEEB) {
    c.icall_cdecl(site(5), a::EmptyFunction, guest_data::TextTraceQueueBank, w(CmdLoadBank::kId),
                  r + CmdLoadBank::kBlock + SoundNameBlock::kNames);
    c.icall_this(site(6), a::SoundVoiceEngine_QueueBankRequest, engine, w(CmdLoadBank::kId),
                 r + CmdLoadBank::kBlock);
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FF26) {
    c.icall_this(site(7), a::SoundVoiceEngine_UnloadBanks, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FF48) {
    c.icall_cdecl(site(8), a::EmptyFunction, guest_data::TextTraceStartSound, w(CmdStart::kId));
    // The dispatcher is taken from ECX as it stands after the trace call, so that call has to
    // leave ECX unchanged.
    c.call_this(site(9), SoundDispatcher_IsStopListed, c.g_ecx, w(CmdStart::kHandle),
                w(CmdStart::kId));
    // A listed start is dropped without ending the batch, since result stays 1. The eight
    // arguments make 32 bytes, which StartSound removes from the stack.
    if (c.g_eax != 1)
      c.icall_this(site(10), a::SoundVoiceEngine_StartSound, ld32(guest_data::SoundVoiceEngineInstance),
                   w(CmdStart::kId), r + CmdStart::kPosition, r + CmdStart::kVector,
                   w(CmdStart::kHandle), w(CmdStart::kVolume), w(CmdStart::kMinDistance),
                   w(CmdStart::kMaxDistance), w(CmdStart::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FFBF) {
    // The argument order differs from the record's layout: kD lies ahead of the block in the
    // record but is passed after the block's address.
    c.icall_cdecl(site(11), a::SoundMusic_Request, w(CmdStream::kNumber), w(CmdStream::kHigh),
                  w(CmdStream::kA), w(CmdStream::kB), w(CmdStream::kC), r + CmdStream::kBlock,
                  w(CmdStream::kD));
  } else if (target == a::SoundDispatcher_Dispatch_Entry25FFF6) {
    // The stop runs even though its pair was already listed. The list holds back starts of this
    // run, while this call reaches the engine for each stop, including those that no longer fitted
    // the searched part of the list.
    c.icall_this(site(12), a::SoundVoiceEngine_StopSounds, engine, w(CmdStop::kHandle),
                 w(CmdStop::kId));
  } else if (target == a::SoundDispatcher_Dispatch_Entry26001C) {
    c.icall_this(site(13), a::SoundVoiceEngine_SetValue528, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry26003E) {
    c.icall_this(site(14), a::SoundVoiceEngine_SetMusicLevel, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260060) {
    c.icall_this(site(15), a::SoundVoiceEngine_FadeInAll, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260082) {
    c.icall_this(site(16), a::SoundVoiceEngine_StartGlobalFade, engine, w(CmdWordFlag::kValue),
                 w(CmdWordFlag::kFlag));
  } else if (target == a::SoundDispatcher_Dispatch_Entry2600A8) {
    c.icall_this(site(17), a::SoundVoiceEngine_FadeInMusic, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry2600CA) {
    c.icall_this(site(18), a::SoundVoiceEngine_FadeOutMusic, engine, w(CmdWordFlag::kValue),
                 w(CmdWordFlag::kFlag));
  } else if (target == a::SoundDispatcher_Dispatch_Entry2600F0) {
    c.icall_this(site(19), a::SoundVoiceEngine_SetListener, engine, r + CmdListener::kPosition,
                 r + CmdListener::kVelocity, r + CmdListener::kFront, r + CmdListener::kTop,
                 r + CmdListener::kRight, w(CmdListener::kIndex));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260126) {
    c.icall_this(site(20), a::SoundVoiceEngine_SetListenerMode, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260148) {
    c.icall_this(site(21), a::SoundVoiceEngine_SetMasterTarget, engine, w(CmdMaster::kValue),
                 w(CmdMaster::kA), w(CmdMaster::kB));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260172) {
    c.icall_this(site(22), a::SoundVoiceEngine_SetSignalFlag, engine);
  } else if (target == a::SoundDispatcher_Dispatch_Entry26018C) {
    c.icall_this(site(23), a::SoundVoiceEngine_ClearSignalFlag, engine);
  } else if (target == a::SoundDispatcher_Dispatch_Entry2601A6) {
    c.icall_this(site(24), a::SoundVoiceEngine_ResumeAll, engine);
  } else if (target == a::SoundDispatcher_Dispatch_Entry2601C0) {
    c.icall_this(site(25), a::SoundVoiceEngine_SuspendAll, engine);
  } else if (target == a::SoundDispatcher_Dispatch_Entry2601DA) {
    c.icall_this(site(26), a::SoundVoiceEngine_SetImmediateMode, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry2601FC) {
    // The engine is not passed, as the routine loads the instance itself. The block goes by
    // address and the three words after it by value.
    c.icall_cdecl(site(27), a::SoundDispatch_ReadBankFile, r + CmdReadBankFile::kBlock,
                  w(CmdReadBankFile::kDestination), w(CmdReadBankFile::kFlags),
                  w(CmdReadBankFile::kOpenFlag));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260230) {
    c.icall_cdecl(site(28), a::SoundDispatch_ReleaseRead, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry26024F) {
    c.icall_this(site(29), a::SoundVoiceEngine_StartSoundSustained, engine, w(CmdWordFlag::kValue),
                 w(CmdWordFlag::kFlag));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260275) {
    // Seven consecutive words passed by value, beginning right behind the 8-byte header, so the
    // record must be at least 36 bytes long.
    c.icall_this(site(30), a::SoundVoiceEngine_SetOptions, engine, w(8), w(12), w(16), w(20),
                 w(24), w(28), w(32));
  } else if (target == a::SoundDispatcher_Dispatch_Entry2602AF) {
    c.icall_this(site(31), a::SoundVoiceEngine_SetSoundLevel, engine, w(CmdSetValue::kValue),
                 w(CmdSetValue::kHandle), w(CmdSetValue::kId));
  } else if (target == a::SoundDispatcher_Dispatch_Entry2602D9) {
    c.icall_this(site(32), a::SoundVoiceEngine_SetSoundValue820, engine, w(CmdSetValue::kValue),
                 w(CmdSetValue::kHandle), w(CmdSetValue::kId));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260303) {
    c.icall_this(site(33), a::SoundVoiceEngine_SetSoundPosition, engine, r + CmdMove::kPosition,
                 r + CmdMove::kVector, w(CmdMove::kHandle), w(CmdMove::kId));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260331) {
    c.icall_this(site(34), a::SoundVoiceEngine_SetOutputMode, engine, w(CmdWord::kValue));
  } else if (target == a::SoundDispatcher_Dispatch_Entry260353) {
    c.icall_cdecl(site(35), a::SoundDispatch_RegisterPartFiles, w(CmdPartFiles::kCount),
                  r + CmdPartFiles::kBlock);
  } else if (target == a::SoundDispatcher_Dispatch_Entry260367) {
    // No operation.
  } else {
    // Control leaves for the target here, and the lines that set EAX and drop the arguments are
    // not run. The walk therefore goes on or ends by the answer the target itself gives.
    c.ijump(target, 8);
    return;
  }
  c.g_eax = result;
  c.ret(8);
}

// Command 24 (block, destination, flags, open flag): open the named file in pool 2 and start the
// read of the block's span; neither result is tested.
GUEST_FUNCTION(0x2609D0, SoundDispatch_ReadBankFile) {
  uint32_t block = c.arg(0);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  c.vcall(site(1), engine, SoundVoiceEngine::kSlotOpenFile, block, 2u, c.arg(3));
  uint32_t handle = c.g_eax;
  // The instance is loaded again because the open call may have changed it. The offset and length
  // are likewise read from the block after the open, and the handle it returned goes straight into
  // the read.
  engine = ld32(guest_data::SoundVoiceEngineInstance);
  c.vcall(site(2), engine, SoundVoiceEngine::kSlotReadFile, handle,
          ld32(block + SoundNameBlock::kFileOffset), ld32(block + SoundNameBlock::kLength),
          c.arg(1), c.arg(2));
  // A cdecl routine: the caller removes the four arguments, so none are popped here.
  c.ret(0);
}

// Command 25 (value): releases the pool-2 read request that the value's low byte names.
GUEST_FUNCTION(0x260A10, SoundDispatch_ReleaseRead) {
  // The pool is a pointer stored in the scheduler and has to be loaded, unlike the scheduler,
  // which sits at a fixed address. The mask turns a value such as 0x1234 into request 0x34.
  c.icall_this(site(1), guest_addr::ReadRequestPool_Release,
               ld32(guest_data::ReadSchedulerInstance + ReadScheduler::kPool2), c.arg(0) & 0xFFu);
  c.ret(0);
}

// Command 32 (count, template).
GUEST_FUNCTION(0x260A30, SoundDispatch_RegisterPartFiles) {
  // The scheduler's own address is the this pointer, with no load. The second argument is an
  // address inside the command record, as Dispatch passes it.
  c.icall_this(site(1), guest_addr::ReadScheduler_RegisterPartFiles,
               guest_data::ReadSchedulerInstance, c.arg(0), c.arg(1));
  c.ret(0);
}
