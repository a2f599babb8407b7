// The environment switches of the game programs and the launcher: one table of every variable
// they read (and of those start-up sets for the others), and the typed accessors every reader
// goes through. Nothing else in runtime/, program/ or launcher/ reads the environment; a test
// checks the sources for it, and another checks the tables of docs/switches.md against this one.
//
// Accessors read the environment on every call (modules that read a switch once keep their own
// cache), apply the switch's default when it is unset (or empty, for most switches) and parse
// the value the way the switch's entry says. No Windows header here: the table and its parsing
// are tested on both hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// Every switch, in the order of the table below.
enum class EnvSwitch : int {
  // Start-up of the game program and the defaults it sets for the other subsystems.
  kGameDir,
  // A reader has to compare the text here. By the text rule env_flag answers true for any value
  // that is not empty, so it would answer true for "0" as well, the one value that selects the
  // software renderer.
  kGpu,
  // Read by presence, so "0" opens the window just as "1" does; only removing the variable leaves
  // it closed. Start-up sets it when kGpu is "0", so the software renderer's picture has a window
  // to appear in.
  kFbWindow,
  // Read by presence: the value "0" also starts the profiler.
  kSample,
  // Has an effect only together with kSample. An empty value counts as unset, so env_text gives
  // null for both and no caller is looked for.
  kSampleCallers,
  kFenceMirror,
  // Read by presence, so "0" still selects the single window; the fixed address list is used only
  // when the variable does not exist.
  kWinPlaceholder,
  // Start-up fills this in from the setting only when it is unset, so a value given by the user
  // wins. Only the first character is tested: "0" and "01" are off, while "no" and "off" are on.
  kMkb,
  // The separator is a semicolon, unlike the comma-separated lists of kPoke, kPeek and kDspAck. A
  // value from the user replaces the two intro movies of the start-up default, so they must be
  // named again if they are to stay hidden.
  kHideFiles,
  // The mask comes before the shift: "1" gives 0x10000, and "0xFF" is cut to 0x5F and gives
  // 0x5F0000. The table holds no default, so env_int answers 0 both for "0" and for an unset
  // variable; the 3 that applies when unset needs a separate test for a missing value.
  kVideoFlags,
  // Read by presence and set by start-up in every run, so a "0" from the user does not keep the
  // codec or the emulated APU off.
  kAc97Ready,
  // One of three switches that each turn the NV2A diagnostics on, beside kPbScan and kNv2aTrace.
  // As start-up always sets this one, leaving out the other two does not turn the diagnostics off
  // in a game run.
  kPbExec,
  // Adds the inventory of methods to the walk; it does not replace the executor, which kPbExec
  // controls on its own.
  kPbScan,
  kNv2aTrace,
  // Read by presence and always set by start-up; the number, speed and place of the pads come from
  // kUsbNdp, kUsbPads and kUsbPort.
  kUsb,
  // Kept in the table because start-up sets it, and the table lists the variables that start-up
  // sets as well as those that are read.
  kVblankWallclock,
  // The entry gives the empty value its own text, so null (unset, no interrupt) and "" (set but
  // empty, the tick) stay apart; a test with env_flag would merge them. The 16 ms tick runs at
  // 62.5 Hz, a little faster than the 60 Hz of "paced".
  kVblank,
  // The table hands the list over as plain text, so splitting it into pairs is the reader's work.
  // Start-up always writes its own pair, which replaces a value the user gave before the start.
  kPoke,
  // Only the exact text "0" keeps freed blocks away from the heap; "00" or "0x0" still lets them
  // be reused, unlike the switches that look at the first character alone.
  kHeapReclaim,
  // Guest memory and diagnostics of the runtime core.
  kTrapNull,
  // The range it opens is 0x0BFE0000 bytes long, which is 192 MB less 128 KB. Read by presence, so
  // "0" opens it too.
  kExtVma,
  // A flag judged by its number, with the base taken from the prefix: "1", "0x1" and "010" (octal
  // 8) are on, while "0x0" is off and so is "yes", which has no digits and reads as 0.
  kContigAvoidImage,
  // Turns an event that is reported and skipped into a stop of the process. The first character
  // decides, so "0" keeps the skipping and "no" does not.
  kUnimplTrap,
  // The notation of addresses, offsets and leading brackets is shared with kPeek, so a change to
  // how it is parsed touches both switches.
  kWatch,
  // The one entry read by the rule for values that are not empty: "0" is on, as with a presence
  // flag, but a variable that is set and empty is off. It adds to the reports of kWatch and prints
  // nothing by itself.
  kWatchRaw,
  // The base comes from the prefix, so "010" means 8 seconds and not 10. A negative value wraps
  // instead of switching the watchdog off: "-1" becomes 4294967295 seconds, about 136 years.
  kWatchdogSecs,
  // Each item uses the notation of kWatch, but the GPU report can print only the items that are
  // plain addresses; those with an offset or a bracket appear only in the watchdog report and at
  // the return to the firmware.
  kPeek,
  // Stricter than the other flags: the first character must be '1', so "1" and "10" are on, while
  // "2", "true" and "yes" leave the lock off. kGuestQuantum and kGuestCpuTrace tune and observe
  // this lock.
  kGuestLock,
  // Unset reads 4, but an empty value is taken as it stands and reads 0, which lies inside the
  // range and is kept. "-5" falls outside and gives the default 4, not the nearest bound 0. The
  // upper bound keeps the later change to nanoseconds from overflowing 64 bits.
  kGuestQuantum,
  // Empty and unset differ: empty reads 1 millisecond, unset reads 0 and is off. Fractions count,
  // so "0.5" means half a millisecond. A negative value is clamped to 0 and so turns the trace
  // off, where kGuestQuantum would go back to its default.
  kGuestCpuTrace,
  // The kernel call path, the kernel log and the console.
  kKernelLogBudget,
  // Takes the whole unsigned 32-bit range, so guest addresses with the top bit set fit:
  // "0x80010000" reads 2147549184. Without the 0x the digits are read as decimal, and a leading 0
  // makes them octal. The value 0 means off, so guest address 0 cannot be watched.
  kKernelWatch,
  // Changes only what kKernelWatch prints; without a watched address it has no effect.
  kKernelWatchAll,
  // An empty value counts as unset and reads "xbox_kernel.log", so emptying the variable does not
  // turn the log off. Start-up names the NUL device when nothing is to be kept.
  kXboxKernelLog,
  // "9" is clamped to 4 and "-1" to 0. A level given by its name has no digits and so reads 0:
  // "TRACE" gives the quietest level, not the fullest. An empty value also reads 0, while an unset
  // one reads 2.
  kXboxLogLevel,
  // There is no way to hand the title an empty command line: empty and unset both give null from
  // env_text, and then no launch data is made.
  kCmdline,
  // A bad value goes back to 1 and is not moved to the nearest bound: "12" gives 1 and not 9, and
  // "french", which reads 0, gives 1 as well. "-1" wraps to 0xFFFFFFFF, which is out of range too.
  kLanguage,
  // A missing value has a meaning of its own here, since the setting is then answered as unknown.
  // env_int gives 0 both for "0" and for no value, so a reader has to look for null from env_text
  // first.
  kAvRegion,
  // The name is a negative, so turning the switch on takes a feature away; "0" leaves MMX
  // reported.
  kCpuidNoSimd,
  // Kernel objects, threads and interrupts.
  kTitleKevents,
  // Compared as text: only "single" selects the shared lock. env_flag would answer true for any
  // other text as well, so it does not fit this switch.
  kCsMode,
  // The entry gives the empty value its own text, so a variable that is set and empty still runs
  // the hook. Only null from env_text means off; env_flag would answer false for the empty value.
  // kCsWatch reports nothing unless this is set.
  kCsTraceCrt,
  // An unsigned 32-bit address with the base taken from the prefix, so a hexadecimal address needs
  // its 0x. Needs kCsTraceCrt, whose hook sees the takes and drops.
  kCsWatch,
  // Only the text "inline" changes the order of execution: the creating thread then waits for the
  // whole routine, so a routine that waits for its creator to go on can never finish.
  kWorkers,
  // Text and not a number, because "all" and an unset variable both mean every core, and a number
  // alone could not express that. A value that is neither a core number nor "all" still pins the
  // threads, to the lowest allowed core.
  kGuestCpus,
  // Read in base 10 and then tested against 0: "1" is on, but "0x1" stops at the x, reads 0 and is
  // off, and so is "yes". kIrqSafePoints and kDpcOnRaise act only while this gate is on, and it
  // also makes the vblank paced when kVblank holds some other value.
  kDispatchGate,
  // On by default, but only in effect with kDispatchGate. Unset and empty both read 1; any text
  // without digits, such as "off", reads 0 and turns it off.
  kIrqSafePoints,
  // Lets an interrupt run at the same time as the gate holder, which is what kDispatchGate
  // otherwise prevents. The wait before that happens is kIrqSafeMs.
  kIrqSafeForce,
  // No range is set, so 0 is accepted as no hold-off, and "-1" wraps to 4294967295 ms, about 49.7
  // days, which in practice holds a forced delivery back for good. The same number times the wait
  // reports, so they move with it.
  kIrqSafeMs,
  // The same reading as kIrqSafePoints: on when unset or empty, off for a decimal 0 or text
  // without digits, and without effect unless kDispatchGate is on.
  kDpcOnRaise,
  kIrqlTrace,
  // Listed as text but read by a flag rule, because it serves twice: env_flag says whether pacing
  // is on, and env_text tells "edge" from the other values. Only the exact text "0" is off, so
  // "00" turns pacing on.
  kFlipPacing,
  // Files and folders.
  kSaveDir,
  // Set by the system and not by the user of the program, hence the name without the RECOMP_
  // prefix. The table has no fallback, so env_text gives null when it is missing. It matters for
  // the saves as long as kSaveDir is unset or refused.
  kLocalAppData,
  // The suffix is added to the whole file name, so the overlay of "level.dat" is "level.dat.ovl".
  // The title's own files are not changed; the patch applies to the bytes as they are read.
  kReadOverlay,
  // Compare the text: env_flag would answer true for "0", the value that silences the report. An
  // unset or empty variable gives the summary, not silence.
  kMissingFiles,
  // An empty value counts as unset, so no list is written. It names a file and leaves the choice
  // of printed lines to kMissingFiles.
  kMissingFilesList,
  // The answer changes, not the timing: the bytes are already in the buffer when the title is told
  // "pending". Read by presence, so "0" turns it on as well.
  kAsyncIo,
  kFileTimes,
  // The movie plays in addition to the title's own opening of the file, which goes on as before.
  kFmvHost,
  // USB pads and host input.
  kUsbTrace,
  // Compared as text, so only "1" picks the second controller; "0", "2" and an unset variable all
  // leave the thread on controller 0.
  kUsbHc,
  // "0" and "5" both give 4, since a value outside the range goes back to the default and is not
  // clamped. The default port of the first pad depends on this count: with 2 ports it is index 1,
  // with 4 it is index 3.
  kUsbNdp,
  // A value too high gives 1 pad and not 4: "6" falls outside and returns to the default. "0" does
  // the same, so this switch cannot remove the last pad.
  kUsbPads,
  // The default is worked out from kUsbNdp, so the table cannot state it. env_int answers 0 for an
  // unset variable, which is also the valid index of the first port, so a reader must look for a
  // missing value first. No range is set, so comparing the index with the port count is also up to
  // the reader.
  kUsbPort,
  kUsbStats,
  // On unless the value begins with '0'. An empty value counts as unset and so reads "1", which
  // keeps unplugging on.
  kUsbHotplug,
  // When off, the title's reports are still accepted, so the title sees no failure; only the
  // motors stay still.
  kRumble,
  kInputDiag,
  // A second way to drive pad port 0 from the keyboard, with a fixed map; the one with bindings
  // from a file is kMkb.
  kKeyboard,
  // On by default: only a value beginning with '0' stops the HID reading, so "off" and "no" leave
  // it on.
  kSonyHid,
  // Names the file whose entries win over kMkbSens, kMkbDz, kMkbAcc, kMkbFull, kMkbInvertY and
  // kMkbSwapSticks; those six variables count only where the file is silent.
  kMkbIni,
  // Neither the default of 1.0 nor the bounds are in the table, because the bindings file comes
  // first. env_real gives 0 for an unset variable, which lies outside the allowed values and must
  // not be used as the multiplier.
  kMkbSens,
  // Here 0 is an allowed value, so the 0 that env_real gives for an unset variable cannot be told
  // from a real "0"; a reader has to ask env_text to know whether 0.18 applies.
  kMkbDz,
  // As with kMkbSens, the bounds are not applied by the table. An exponent of 1 leaves the curve
  // straight, while 0 would make every deflection the same, so 0 is outside the allowed values.
  kMkbAcc,
  // The base comes from the prefix, unlike the two flags below: "0x10" means 16 counts, and "010"
  // means 8. A lower number makes the mouse reach full deflection sooner.
  kMkbFull,
  // Read in base 10, so "1" inverts, while "0x1" and "yes" both read 0 and do not. An unset
  // variable also reads 0, so whether the user spoke at all has to be asked of env_text.
  kMkbInvertY,
  kMkbSwapSticks,
  // One variable holds either the script itself or, after "@", the name of a file with it, so a
  // script given directly cannot begin with "@".
  kPadScript,
  // The file may grow during the run, which is the difference from kPadScript, whose script is
  // fixed when it is read.
  kPadLive,
  // Three values in a fixed order, not a list of equal items. With the defaults a mask is held for
  // 250 ms out of every 2000 ms, one eighth of the time.
  kPadPress,
  // The GPU front end: device thread, pushbuffer walkers, executor, vertex programs, diagnostics.
  kPbWalk,
  // Only the lower bound is given, so the upper one stays at the 64-bit limit. "50" is raised to
  // 100, and so is text without digits, which reads 0; only an unset or empty variable gives
  // 10000. The bound keeps the reports from following one another without a pause.
  kPbReportMs,
  // Serves the same kind of word as kApuDspAck, but from the device thread and only for the
  // addresses listed; there is no automatic search here.
  kDspAck,
  kPbExecVerbose,
  // The value is the name of a file to watch for, not of the trace that is written. The file must
  // appear again for each further frame.
  kFrameTrace,
  // Adds lines to a frame that kFrameTrace has triggered; alone it traces nothing.
  kFrameTraceMethods,
  // Two writers share this path: the GPU side adds numbers and so keeps each picture, while the
  // framebuffer window writes to one name and keeps only the last.
  kFbDump,
  // The text "1" is reserved for every flip, so a trigger file cannot have that name. The dumps
  // still need a path from kFbDump.
  kFbDumpFlips,
  kPeekChain,
  // Searches the guest RAM again for every report, so its cost returns at the interval of
  // kPbReportMs; kFindQuad searches once.
  kFindNan,
  kFindQuad,
  kTexState,
  kPbUnhandledAll,
  kVshDump,
  // The triangle comes from the software rasteriser, so it shows whether that path reaches the
  // colour surface even when the title draws nothing.
  kRasterTest,
  // On by default. A value beginning with '0' changes how the software renderer addresses the
  // surface, not what the title asked for.
  kSwizzledRt,
  // The bounds are given by position, low then high, and the handling is left at clamping: "0"
  // becomes 1, which means no workers, and "64" becomes 16. The default depends on the number of
  // processors, so the table has none and the reader must work it out when the value is missing.
  kRasterThreads,
  // Read by presence: "0" turns the combiners off just as "1" does.
  kNoCombiners,
  // The plane at the eye is always clipped against; a value beginning with '0' removes only the
  // second test, at the near depth of the viewport. It concerns triangles transformed on the
  // processor, and so not the batches that kGpuVsh hands to the back end.
  kClipNearZ,
  // Stronger than turning kGpuVsh off: here the programs are not run at all and the raw positions
  // are used, while there they still run, on the processor.
  kNoVsh,
  // Moves the work and is not meant to change the result: "0" has the same programs run on the
  // processor. kClipNearZ and kVshTrace concern that path.
  kGpuVsh,
  // Narrower than kGpuVsh set to "0": only draws whose vertices lie in the pushbuffer itself move
  // to the processor.
  kInlineCpu,
  kFfpFlipNormals,
  kFfpTrace,
  // A limit on the number of traces and not a flag; 0 gives none. As one trace comes every 20,000
  // batches, a third trace lies some 40,000 batches after the first.
  kVshTrace,
  // The value is put in front of the file name, so a folder needs its separator at the end.
  // kTexDumpDir, by contrast, takes a folder and belongs to the Direct3D 11 back end.
  kTexDump,
  // The default 0 means that a texture already seen is not dumped again; a new one is dumped in
  // either case, as long as kTexDump is set.
  kTexDumpEvery,
  kSpike,
  // Shared by the dumps of kSpike, kGpuTrap and kGpuLuma, so files of several diagnostics can meet
  // in one folder. Setting it alone writes nothing.
  kGpuDumpDir,
  // The Direct3D 11 back end.
  kGpuScale,
  // Read by presence, so "0" also suppresses the tests. The reference value is still bound, so
  // only the testing is taken away.
  kGpuNoStencil,
  kGpuNoWbuf,
  // At 59.94 frames per second a present is due about every 16.68 ms; this removes that wait. It
  // is separate from kFlipPacing, which holds the title's own commands back.
  kGpuNoPace,
  // With the prefix "shot", the picture of second 12 is "shot-12.bmp". The moments come from
  // kShotAt, so both switches are needed.
  kShot,
  // The seconds count from the first present and not from the start of the process, so loading
  // time before the first picture does not shift them. Entries after the sixteenth are not used.
  kShotAt,
  kPrompts,
  // The table sets no bounds, so fractions and negative shifts pass: "-0.5" moves the positions
  // half a pixel back. "nan" reads as the default, 0, which keeps it out of the coordinates.
  kGpuPxShift,
  kVshDumpDir,
  // Rewrites its two trace files in turn, so a bad frame would soon be lost; the copies made when
  // the picture goes dark preserve it.
  kGpuTrap,
  kGpuLuma,
  // The name comes from the content, so the same picture at two guest addresses gives one file,
  // and a texture whose pixels change gives a further one.
  kTexDumpDir,
  // The audio processor and its output.
  kApuTrace,
  // An unset variable reads 0 through env_int, which looks the same as a request for voice 0, so a
  // reader has to check that there is a value first. The other voices still advance, so their
  // timing stays as it would be in a full mix.
  kApuSolo,
  // Only the first character decides, so "0" turns the filter off but "off" leaves it on. The text
  // "1" stands for both the unset and the empty variable.
  kApuHrtf,
  // The same defaults as kApuHrtf but a number rule, so the two differ on words: "off" has no
  // digits, reads 0 and turns the folding off here, while it leaves the filter there on.
  kApuMixdownAll,
  // Null never comes back from env_text here, since unset and empty both read "auto". The two
  // words for none must be compared as text, because env_flag would call "0" and "off" true.
  kApuDspAck,
  // At 48 kHz the default of 512 samples lasts about 10.7 ms, and with 4 buffers queued the output
  // runs about 43 ms behind. Values outside are clamped: "64" becomes 128.
  kAudioBufSamples,
  // Clamped to at least 2, so that one buffer can wait while another plays; "1" becomes 2. The
  // largest setting, 8 buffers of 4096 samples, holds about 683 ms of sound.
  kAudioBufCount,
  // The sound takes 192,000 bytes a second (48,000 samples of 2 channels and 2 bytes), so ten
  // minutes need about 115 MB. kAudioWavSecs limits it.
  kAudioWav,
  // Unset reads 0, which already means no limit, so a reader needs no separate test for a missing
  // value. "0.5" records half a second.
  kAudioWavSecs,
  // 7,500 frames in 5 seconds make 1,500 frames a second, so the report of kApuRing, every 1,500
  // frames, comes once a second.
  kApuBinstat,
  kApuAdpcmCheck,
  // Text, since it takes either a number or "all"; the choice also decides whether
  // kApuVoiceDumpFile names one file or the stem of several.
  kApuVoiceDump,
  // The default depends on kApuVoiceDump, so the table names none: "voice_dump.raw" for one voice
  // and the stem "voice_dump" for "all". With the stem "out", voice 12 goes to "out.12.raw".
  kApuVoiceDumpFile,
  kApuRing,
  kAudioHost,
  // The framebuffer window, its Direct3D 11 presentation and the host movie player.
  kWindowScale,
  // Sets only how the window opens; the keys can change it afterwards.
  kFullscreen,
  // An unsigned 32-bit address with the base taken from the prefix. It pins the picture to one
  // place, so the window no longer follows the title when it flips to another buffer.
  kFbVa,
  // Read by presence, so "0" also keeps the title running after its window is closed.
  kCloseKeepsRunning,
  kKeyTrace,
  // Unset, 0 and negative values all lead to the single picture at the 600th pass, so leaving it
  // out does not stop the dump; only a missing kFbDump does.
  kFbWindowDumpEvery,
  // Off by default, so the window normally draws through GDI and kPresentFilter then has nothing
  // to act on.
  kD3dPresent,
  // Words do not turn it off: "off" does not begin with '0' and keeps vertical sync on.
  kPresentVsync,
  // Only the first letter is looked at, so "point" and "P" select point filtering, while "nearest"
  // stays linear.
  kPresentFilter,
  // Only two fixed frames are written, so a movie shorter than 60 frames gives no file and one
  // shorter than 80 gives one.
  kFmvDump,
  // Not a switch but their number, which the two checks below the table use. It has to stay last
  // and must not be passed to an accessor, since it would index one place past the end of the
  // table.
  kCount
};

// What kind of value a switch takes (the "type" column of docs/switches.md).
enum class EnvType { kFlag, kInteger, kNumber, kText, kPath, kList };

// How a value reads. The flag rules answer env_flag; the number rules are C's readings of a
// number (leading blanks, a sign, digits; text after the number is ignored and a value without
// digits reads as 0), and env_flag on them is "the number is not 0".
enum class EnvRead {
  // The value "0" is on as well, so such a switch is turned off only by removing the variable.
  kPresent,       // flag: on when the variable exists, whatever its value (an empty one included)
  // Differs from the presence rule only for a variable that is set and empty; "0" is on under
  // both.
  kNonEmpty,      // flag: on when not empty
  // "01", "0x1" and "0.5" are off although they are not zero, and "off" is on. Use a number rule
  // where the amount matters.
  kNotZeroStart,  // flag: on when not empty and its first character is not '0'
  // Compares the whole text, so "01" is on here and off under the rule above.
  kNotZero,       // flag: on when not empty and not exactly "0"
  // The opposite leaning to the two rules above: anything unexpected is off, so "yes", "true" and
  // "2" do not switch it on.
  kOneStart,      // flag: on when its first character is '1'
  // Base 10 only: "0x10" stops at the x and reads 0, and "010" reads 10.
  kDecimal,       // signed 64-bit number, base 10 (strtoll, atoi's reading)
  // "0x10" reads 16 and "010" reads 8, so a leading zero added for looks changes the value.
  kAuto,          // signed 64-bit number, base from the prefix: 0x hexadecimal, 0 octal, else 10
  // "-1" reads 4294967295. A guest address of any height fits, and env_int can return it without a
  // sign change because its result has 64 bits.
  kAutoU32,       // unsigned 32-bit number as strtoul reads it where long has 32 bits (base from
                  // the prefix; a value out of range gives 0xFFFFFFFF, a negative one wraps)
  kReal,          // decimal number with a fraction (strtod)
  // env_flag on such a switch only asks whether there is any text, so "0" counts as true; a switch
  // where "0" means no must be compared through env_text.
  kText,          // text, taken as it is
};

// What happens to a number outside [low, high]. A real number that is not a number ("nan") reads
// as the default either way.
enum class EnvOutside { kClamp, kDefault };

// The default object sets no limit, so an entry that leaves the range out takes any number its
// rule can read. Some entries fill it by position, as in {1, 4, EnvOutside::kDefault}, so changing
// the order of the members would change their meaning without a compile error in every case.
struct EnvRange {
  // Inclusive: with {1, 8} the value 1 is kept.
  int64_t low = std::numeric_limits<int64_t>::min();
  // Inclusive as well. It stays at the 64-bit limit where an entry names only the lower bound, as
  // kPbReportMs does.
  int64_t high = std::numeric_limits<int64_t>::max();
  // Clamping applies unless an entry says otherwise, so {1, 16} turns 64 into 16, while {1, 4}
  // with kDefault turns 6 into the switch's default.
  EnvOutside outside = EnvOutside::kClamp;
};

// Entries name the members they fill, and C++ requires those names in the order of declaration, so
// members cannot be moved without editing the table. The last two have no default of their own and
// would be null if left out. The texts are string literals, so the pointers stay valid for the
// whole run.
struct EnvSwitchInfo {
  // Repeats the entry's position in the table. Lookup goes by position alone; this member lets the
  // compiler prove that the position is right.
  EnvSwitch id;
  // The exact name in the environment. It cannot be built from a prefix, since LOCALAPPDATA and
  // the two XBOX_ names do not follow the pattern of the others.
  const char* name;
  // Describes the switch and does not choose its parsing, so the two may differ: kFlipPacing is
  // listed as text but has a flag rule, and kContigAvoidImage is a flag with a number rule.
  EnvType type;
  // Decides how the accessors understand the value. Changing it can turn a switch around for
  // values already in use: "off" is on by its first character but 0 as a number.
  EnvRead read;
  // The value read when the variable is unset; null: none (flags off, numbers 0, no text).
  const char* unset = nullptr;
  // The value read when the variable is empty; null: an empty value counts as unset. ""
  // reads the empty text as it is (a number then reads 0).
  const char* empty = nullptr;
  // Applies to values read as numbers. The fallback texts above are written as a user would type
  // them, so they go through the same reading.
  EnvRange range = {};
  // The default as docs/switches.md states it (with who sets it, for the switches start-up sets).
  const char* shown_default;
  // What the switch does, in one line.
  const char* what;
};

// Held in 64 bits so that it can be a bound of EnvRange directly. As the upper bound of
// kKernelLogBudget it makes sure that the result fits a 32-bit counter.
inline constexpr int64_t kEnvInt32Max = std::numeric_limits<int32_t>::max();
// The whole-number division below cuts this down to 9223372036854 ms, and that many milliseconds
// times 1,000,000 still stays below the limit; one more would pass it.
inline constexpr int64_t kEnvInt64Max = std::numeric_limits<int64_t>::max();
// The most milliseconds whose count of nanoseconds fits a signed 64-bit number (about 292 years):
// the bound of the switches that are read in milliseconds and kept in nanoseconds.
inline constexpr int64_t kEnvMsInNsMax = kEnvInt64Max / 1000000;

// clang-format off
inline constexpr EnvSwitchInfo kEnvSwitches[] = {
    // --- start-up -------------------------------------------------------------------------------
    {.id = EnvSwitch::kGameDir, .name = "RECOMP_GAME_DIR", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "`game_files` beside the program",
     .what = "Folder of the installed game files (with default.xbe), taken unchanged"},
    {.id = EnvSwitch::kGpu, .name = "RECOMP_GPU", .type = EnvType::kText, .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "\"0\": no Direct3D 11 back end; the software renderer draws and start-up sets "
             "RECOMP_FB_WINDOW. Any other value: the Direct3D 11 back end"},
    {.id = EnvSwitch::kFbWindow, .name = "RECOMP_FB_WINDOW", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "\"1\" when RECOMP_GPU is \"0\" (start-up), else unset",
     .what = "Opens the framebuffer window, which shows the guest's video output straight from "
             "guest memory"},
    {.id = EnvSwitch::kSample, .name = "RECOMP_SAMPLE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Starts the sampling profiler: every 10 s, per thread, the host functions that took "
             "the time"},
    {.id = EnvSwitch::kSampleCallers, .name = "RECOMP_SAMPLE_CALLERS", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "With RECOMP_SAMPLE: the symbol of one function whose callers the profiler also "
             "records"},
    {.id = EnvSwitch::kFenceMirror, .name = "RECOMP_FENCE_MIRROR", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Start-up registers the fence mirror of the title's graphics device, which the "
             "device thread completes, instead of the back end's semaphore hand-over"},
    {.id = EnvSwitch::kWinPlaceholder, .name = "RECOMP_WIN_PLACEHOLDER", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "\"1\" under Wine (start-up), else unset",
     .what = "Places the guest memory in one reserved 4 GB host window (placeholders, else a "
             "probed free window) instead of the fixed host address list"},
    {.id = EnvSwitch::kMkb, .name = "RECOMP_MKB", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "\"1\" with the setting KeyboardMouse on, else \"0\" (start-up, when unset)",
     .what = "A value not beginning with \"0\": mouse and keyboard drive pad port 0 through "
             "the bindings of mkb.ini"},
    {.id = EnvSwitch::kHideFiles, .name = "RECOMP_HIDE_FILES", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "\"vantor.xmv;KRTAlogo.xmv\" with the setting SkipIntros on (start-up, "
                      "when unset), else unset",
     .what = "File names or path ends, separated by \";\", that the title's opens do not find "
             "(the default hides the two intro movies)"},
    {.id = EnvSwitch::kVideoFlags, .name = "RECOMP_VIDEO_FLAGS", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32,
     .shown_default = "\"1\" with the setting Widescreen on, else \"0\" (start-up, when unset)",
     .what = "The console's video flags: the value AND 0x5F, shifted left by 16 (bit 0: "
             "widescreen); unset, they read 3"},
    {.id = EnvSwitch::kAc97Ready, .name = "RECOMP_AC97_READY", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "\"1\" (start-up, always)",
     .what = "Reports the AC'97 codec ready, traps the audio processor's registers and starts "
             "the emulated APU"},
    {.id = EnvSwitch::kPbExec, .name = "RECOMP_PB_EXEC", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "\"1\" (start-up, always)",
     .what = "The pushbuffer walker hands the title's GPU methods to the executor; also turns "
             "the NV2A diagnostics on"},
    {.id = EnvSwitch::kPbScan, .name = "RECOMP_PB_SCAN", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The pushbuffer walker keeps an inventory of the GPU methods and reports it; also "
             "turns the NV2A diagnostics on"},
    {.id = EnvSwitch::kNv2aTrace, .name = "RECOMP_NV2A_TRACE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "NV2A trace lines; also turns the NV2A diagnostics on"},
    {.id = EnvSwitch::kUsb, .name = "RECOMP_USB", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "\"1\" (start-up, always)",
     .what = "Starts the emulated USB host controllers with the gamepad"},
    {.id = EnvSwitch::kVblankWallclock, .name = "RECOMP_VBLANK_WALLCLOCK",
     .type = EnvType::kFlag, .read = EnvRead::kPresent,
     .shown_default = "\"1\" (start-up, always)",
     .what = "Set by start-up for every run (child processes inherit it); nothing acts on its "
             "value"},
    {.id = EnvSwitch::kVblank, .name = "RECOMP_VBLANK", .type = EnvType::kText,
     .read = EnvRead::kText, .empty = "",
     .shown_default = "\"paced\" (start-up, when unset)",
     .what = "The vblank interrupt: unset none; \"paced\" 60 Hz from a base time; any other "
             "value a 16 ms tick (paced while the dispatch gate or flip pacing is on)"},
    {.id = EnvSwitch::kPoke, .name = "RECOMP_POKE", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "\"0xFE85A018:0xCCCCCC\" (start-up, always)",
     .what = "Up to 8 comma-separated address:value pairs that the device thread holds in guest "
             "memory on every pass"},
    {.id = EnvSwitch::kHeapReclaim, .name = "RECOMP_HEAP_RECLAIM", .type = EnvType::kFlag,
     .read = EnvRead::kNotZero,
     .shown_default = "\"1\" (start-up, always)",
     .what = "Guest-heap blocks that the title frees through the memory exports go back to the "
             "heap for reuse; \"0\" keeps them"},

    // --- guest memory and diagnostics -----------------------------------------------------------
    {.id = EnvSwitch::kTrapNull, .name = "RECOMP_TRAP_NULL", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Makes guest page 0 no-access so null dereferences fault (only where the host page "
             "is at most 16 KB)"},
    {.id = EnvSwitch::kExtVma, .name = "RECOMP_EXT_VMA", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Extended virtual memory: the title may reserve and commit memory above the RAM "
             "mirrors, from guest 0x74000000 to 0x7FFE0000"},
    {.id = EnvSwitch::kContigAvoidImage, .name = "RECOMP_CONTIG_AVOID_IMAGE",
     .type = EnvType::kFlag, .read = EnvRead::kAuto,
     .shown_default = "off",
     .what = "A number other than 0: contiguous allocations first keep clear of the pages of the "
             "XBE image's range"},
    {.id = EnvSwitch::kUnimplTrap, .name = "RECOMP_UNIMPL_TRAP", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "A value not beginning with \"0\": an untranslated guest instruction that is "
             "reached stops the process instead of being reported (the first 50) and skipped"},
    {.id = EnvSwitch::kWatch, .name = "RECOMP_WATCH", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Write watch on one guest word: an address, optionally \"+offset\", each leading "
             "\"[\" following one pointer first; changes print with the guest stack"},
    {.id = EnvSwitch::kWatchRaw, .name = "RECOMP_WATCH_RAW", .type = EnvType::kFlag,
     .read = EnvRead::kNonEmpty,
     .shown_default = "unset",
     .what = "A value that is not empty: write-watch reports also print 24 raw stack words"},
    {.id = EnvSwitch::kWatchdogSecs, .name = "RECOMP_WATCHDOG_SECS", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32,
     .shown_default = "0 (off)",
     .what = "After that many seconds the run ends with exit code 3 and a report of where the "
             "guest is"},
    {.id = EnvSwitch::kPeek, .name = "RECOMP_PEEK", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Comma-separated guest words (written as for RECOMP_WATCH) printed by the watchdog "
             "report and at the return to the firmware, and by the GPU report where they are "
             "plain addresses"},
    {.id = EnvSwitch::kGuestLock, .name = "RECOMP_GUEST_LOCK", .type = EnvType::kFlag,
     .read = EnvRead::kOneStart,
     .shown_default = "off",
     .what = "A value beginning with \"1\": one guest thread runs guest code at a time, as on "
             "the console's one processor"},
    {.id = EnvSwitch::kGuestQuantum, .name = "RECOMP_GUEST_QUANTUM", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "4", .empty = "",
     .range = {.low = 0, .high = kEnvMsInNsMax, .outside = EnvOutside::kDefault},
     .shown_default = "4",
     .what = "Guest CPU lock: milliseconds a thread keeps the lock while others wait; a negative "
             "value, or one above 9223372036854 (292 years), gives 4"},
    {.id = EnvSwitch::kGuestCpuTrace, .name = "RECOMP_GUEST_CPU_TRACE", .type = EnvType::kNumber,
     .read = EnvRead::kReal, .empty = "1",
     .range = {.low = 0, .high = kEnvMsInNsMax, .outside = EnvOutside::kClamp},
     .shown_default = "0 (off)",
     .what = "Guest CPU lock: prints the turns that held the lock at least this many "
             "milliseconds (set but empty: 1; at most 9223372036854, 292 years)"},

    // --- kernel call path, kernel log, console ------------------------------------------------
    {.id = EnvSwitch::kKernelLogBudget, .name = "RECOMP_KERNEL_LOG_BUDGET",
     .type = EnvType::kInteger, .read = EnvRead::kAuto, .unset = "200", .empty = "",
     .range = {.low = 0, .high = kEnvInt32Max, .outside = EnvOutside::kClamp},
     .shown_default = "200",
     .what = "Number of kernel calls whose per-call lines go to standard error (a negative value "
             "gives 0)"},
    {.id = EnvSwitch::kKernelWatch, .name = "RECOMP_KERNEL_WATCH", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32,
     .shown_default = "0 (off)",
     .what = "A guest address whose word is checked around every kernel call; changes print with "
             "the ordinal"},
    {.id = EnvSwitch::kKernelWatchAll, .name = "RECOMP_KERNEL_WATCH_ALL", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "With RECOMP_KERNEL_WATCH: also prints the word before a kernel call whenever it "
             "differs from the last value printed"},
    {.id = EnvSwitch::kXboxKernelLog, .name = "XBOX_KERNEL_LOG", .type = EnvType::kPath,
     .read = EnvRead::kText, .unset = "xbox_kernel.log",
     .shown_default = "\"xbox_kernel.log\" in the current folder",
     .what = "File of the kernel log, at any length; without a usable standard error start-up "
             "sets it to xbox_kernel.log beside the program (setting Log on) or to NUL"},
    {.id = EnvSwitch::kXboxLogLevel, .name = "XBOX_LOG_LEVEL", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "2", .empty = "",
     .range = {.low = 0, .high = 4, .outside = EnvOutside::kClamp},
     .shown_default = "2",
     .what = "Kernel log threshold, 0 (ERROR) to 4 (TRACE), read like atoi and clamped"},
    {.id = EnvSwitch::kCmdline, .name = "RECOMP_CMDLINE", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Command line handed to the title in its launch data (at most 3,071 characters); "
             "unset or empty: no launch data"},
    {.id = EnvSwitch::kLanguage, .name = "RECOMP_LANGUAGE", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32, .unset = "1",
     .range = {.low = 1, .high = 9, .outside = EnvOutside::kDefault},
     .shown_default = "1",
     .what = "The console's language setting; a value outside 1 to 9 gives 1"},
    {.id = EnvSwitch::kAvRegion, .name = "RECOMP_AV_REGION", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32,
     .shown_default = "unset",
     .what = "The answer to the console's AV region setting (index 0x103); unset, the setting is "
             "not known"},
    {.id = EnvSwitch::kCpuidNoSimd, .name = "RECOMP_CPUID_NO_SIMD", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "A value not beginning with \"0\": CPUID tells the title that the processor has "
             "no MMX"},

    // --- kernel objects, threads, interrupts ----------------------------------------------------
    {.id = EnvSwitch::kTitleKevents, .name = "RECOMP_TITLE_KEVENTS", .type = EnvType::kFlag,
     .read = EnvRead::kOneStart,
     .shown_default = "off",
     .what = "A value beginning with \"1\": events that the title filled in itself get a host "
             "event"},
    {.id = EnvSwitch::kCsMode, .name = "RECOMP_CS_MODE", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "\"single\": every guest critical section shares one recursive host lock"},
    {.id = EnvSwitch::kCsTraceCrt, .name = "RECOMP_CS_TRACE_CRT", .type = EnvType::kText,
     .read = EnvRead::kText, .empty = "",
     .shown_default = "unset",
     .what = "Set: the critical-section trace hook runs (RECOMP_CS_WATCH needs it); \"all\": a "
             "line for every take and drop"},
    {.id = EnvSwitch::kCsWatch, .name = "RECOMP_CS_WATCH", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32,
     .shown_default = "unset",
     .what = "With RECOMP_CS_TRACE_CRT: the guest address of a critical section whose takes and "
             "drops print with the guest call stack"},
    {.id = EnvSwitch::kWorkers, .name = "RECOMP_WORKERS", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "\"inline\": the title's worker threads run on the thread that creates them, which "
             "goes on only when the routine returns: with a routine the title runs for good (the "
             "sound system's output thread) start-up never ends"},
    {.id = EnvSwitch::kGuestCpus, .name = "RECOMP_GUEST_CPUS", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "every core",
     .what = "A core number: every guest thread runs on that one host core (another value but "
             "\"all\": the lowest allowed core)"},
    {.id = EnvSwitch::kDispatchGate, .name = "RECOMP_DISPATCH_GATE", .type = EnvType::kFlag,
     .read = EnvRead::kDecimal,
     .shown_default = "off",
     .what = "A decimal value other than 0: code at raised IRQL, DPCs and interrupt routines of "
             "different threads never run at the same time"},
    {.id = EnvSwitch::kIrqSafePoints, .name = "RECOMP_IRQ_SAFE_POINTS", .type = EnvType::kFlag,
     .read = EnvRead::kDecimal, .unset = "1",
     .shown_default = "on with the dispatch gate",
     .what = "With the dispatch gate: pending interrupts are delivered at the gate holder's safe "
             "points; a decimal 0 turns that off"},
    {.id = EnvSwitch::kIrqSafeForce, .name = "RECOMP_IRQ_SAFE_FORCE", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "off",
     .what = "A value not beginning with \"0\": a re-posted interrupt runs beside the dispatch "
             "gate holder once the hold-off has passed"},
    {.id = EnvSwitch::kIrqSafeMs, .name = "RECOMP_IRQ_SAFE_MS", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32, .unset = "250",
     .shown_default = "250",
     .what = "Hold-off in milliseconds for forced interrupt delivery and for the wait reports"},
    {.id = EnvSwitch::kDpcOnRaise, .name = "RECOMP_DPC_ON_RAISE", .type = EnvType::kFlag,
     .read = EnvRead::kDecimal, .unset = "1",
     .shown_default = "on with the dispatch gate",
     .what = "With the dispatch gate: raising IRQL runs the pending DPCs; a decimal 0 turns that "
             "off"},
    {.id = EnvSwitch::kIrqlTrace, .name = "RECOMP_IRQL_TRACE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Prints the first 20 IRQL transitions of the process"},
    {.id = EnvSwitch::kFlipPacing, .name = "RECOMP_FLIP_PACING", .type = EnvType::kText,
     .read = EnvRead::kNotZero,
     .shown_default = "off",
     .what = "Flip pacing, the title's commands after a flip wait for the vblank (\"edge\": on "
             "its edge): on unless unset, empty or \"0\"; it also paces the vblank"},

    // --- files and folders ----------------------------------------------------------------------
    {.id = EnvSwitch::kSaveDir, .name = "RECOMP_SAVE_DIR", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "the save folder (LOCALAPPDATA\\marrowkeep)",
     .what = "Folder of the title's user data (UDATA, TDATA, TitleCache), made at start-up, "
             "where the launcher's Saves folder button leads too (both read and judge it alike, "
             "runtime/core/save_dir.h). One trailing backslash goes from a value of more than 3 "
             "characters, and each of its names loses its trailing blanks and dots, as the "
             "system drops them from a path's last name (\"D:\\Saves \" is D:\\Saves, the folder "
             "the system makes and the saves go into). Refused by both, the saves then staying "
             "in the save folder: 164 characters or more, and a value where no folder can be "
             "made: a file of its name or on its way, a link that leads nowhere or below a file, "
             "only separators (\"\\\" and \"/\" alone too), the system's own forms (\\\\?\\, "
             "\\\\.\\, \\??\\), a device's name in it (NUL, nul.txt, C:\\saves\\COM1), a "
             "character that no name takes (angle brackets, a double quote, the bar, ? and *, a "
             "control character, a colon other than a drive's), a name of only blanks and dots, "
             "a drive or share that does not exist, and a folder the system does not make (a "
             "read-only volume, no rights: the game finds it when it cannot make it, the button "
             "by making it and removing it again); the game says so on standard error (\"  "
             "[PATH] RECOMP_SAVE_DIR ...: ...; using the default save dir\"; without a console "
             "in torvale.log when Log is on) and in the kernel log. A folder that is there but "
             "takes no new file (a read-only one) is taken, and the game says that saves cannot "
             "be written there (\"  [SAVE] The save folder ... is claimed in part only, and "
             "saves cannot be written there: ...\")"},
    {.id = EnvSwitch::kLocalAppData, .name = "LOCALAPPDATA", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "set by Windows",
     .what = "The user's local application-data folder; the save folder is its \"marrowkeep\" "
             "folder"},
    {.id = EnvSwitch::kReadOverlay, .name = "RECOMP_READ_OVERLAY", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Folder of read overlays (at most 259 characters; a longer one is not used, with "
             "a warning in the kernel log): a file there named as a game file with \".ovl\" "
             "appended patches that file's bytes as they are read"},
    {.id = EnvSwitch::kMissingFiles, .name = "RECOMP_MISSING_FILES", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "summary",
     .what = "Report of the files the title did not find: \"0\" none, \"all\" a line for every "
             "miss, any other value a summary"},
    {.id = EnvSwitch::kMissingFilesList, .name = "RECOMP_MISSING_FILES_LIST",
     .type = EnvType::kPath, .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "File to which the missing-file report writes its list of misses, once"},
    {.id = EnvSwitch::kAsyncIo, .name = "RECOMP_ASYNC_IO", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Reads on handles opened without synchronous I/O answer \"pending\" (the data is "
             "already in the buffer)"},
    {.id = EnvSwitch::kFileTimes, .name = "RECOMP_FILE_TIMES", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Prints the times that every file-information query answers"},
    {.id = EnvSwitch::kFmvHost, .name = "RECOMP_FMV_HOST", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "A .wmv movie that the title opens is also played by the host movie player"},
    // --- USB pads and host input -----------------------------------------------------------------
    {.id = EnvSwitch::kUsbTrace, .name = "RECOMP_USB_TRACE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Prints the first register accesses, endpoint and transfer descriptors of the emulated USB host controllers"},
    {.id = EnvSwitch::kUsbHc, .name = "RECOMP_USB_HC", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "\"1\": the controller thread serves host controller 1 instead of 0"},
    {.id = EnvSwitch::kUsbNdp, .name = "RECOMP_USB_NDP", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal,
     .unset = "4", .range = {1, 4, EnvOutside::kDefault},
     .shown_default = "4",
     .what = "Root-hub ports of each emulated host controller, 1 to 4 (another value gives 4)"},
    {.id = EnvSwitch::kUsbPads, .name = "RECOMP_USB_PADS", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal,
     .unset = "1", .range = {1, 4, EnvOutside::kDefault},
     .shown_default = "1",
     .what = "Emulated gamepads attached to the host controller, 1 to 4 (another value gives 1)"},
    {.id = EnvSwitch::kUsbPort, .name = "RECOMP_USB_PORT", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal,
     .shown_default = "port 1 with fewer than 4 root-hub ports, else port 3",
     .what = "Root-hub port index (from 0) on which the first emulated gamepad arrives"},
    {.id = EnvSwitch::kUsbStats, .name = "RECOMP_USB_STATS", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Prints the host controller's transfer statistics and endpoint lists every 5 s"},
    {.id = EnvSwitch::kUsbHotplug, .name = "RECOMP_USB_HOTPLUG", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .unset = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\": the first gamepad stays plugged in when its host controller goes away"},
    {.id = EnvSwitch::kRumble, .name = "RECOMP_RUMBLE", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .unset = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\": the title's rumble reports are consumed and ignored"},
    {.id = EnvSwitch::kInputDiag, .name = "RECOMP_INPUT_DIAG", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Prints the keyboard and pad state of port 0 once a second while reports are built"},
    {.id = EnvSwitch::kKeyboard, .name = "RECOMP_KEYBOARD", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "A value not beginning with \"0\": the keys held in the framebuffer window drive pad port 0 through a fixed map"},
    {.id = EnvSwitch::kSonyHid, .name = "RECOMP_SONY_HID", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .unset = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\": DualShock 4 and DualSense pads are not read over HID"},
    {.id = EnvSwitch::kMkbIni, .name = "RECOMP_MKB_INI", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "mkb.ini beside the program",
     .what = "The bindings file that mouse-and-keyboard input reads"},
    {.id = EnvSwitch::kMkbSens, .name = "RECOMP_MKB_SENS", .type = EnvType::kNumber,
     .read = EnvRead::kReal,
     .shown_default = "1.0 (mkb.ini wins)",
     .what = "Stick curve multiplier of mouse-and-keyboard input, above 0 and below 100"},
    {.id = EnvSwitch::kMkbDz, .name = "RECOMP_MKB_DZ", .type = EnvType::kNumber,
     .read = EnvRead::kReal,
     .shown_default = "0.18 (mkb.ini wins)",
     .what = "Smallest stick deflection of any mouse motion or movement key, 0 to below 0.9"},
    {.id = EnvSwitch::kMkbAcc, .name = "RECOMP_MKB_ACC", .type = EnvType::kNumber,
     .read = EnvRead::kReal,
     .shown_default = "1.0 (mkb.ini wins)",
     .what = "Exponent of the stick curve of mouse-and-keyboard input, above 0 and below 10"},
    {.id = EnvSwitch::kMkbFull, .name = "RECOMP_MKB_FULL", .type = EnvType::kInteger,
     .read = EnvRead::kAuto,
     .shown_default = "8 (mkb.ini wins)",
     .what = "Mouse counts per 16 ms for a full stick deflection, 1 to 999"},
    {.id = EnvSwitch::kMkbInvertY, .name = "RECOMP_MKB_INVERT_Y", .type = EnvType::kFlag,
     .read = EnvRead::kDecimal,
     .shown_default = "0 (mkb.ini wins)",
     .what = "A decimal value other than 0: mouse Y is inverted"},
    {.id = EnvSwitch::kMkbSwapSticks, .name = "RECOMP_MKB_SWAP_STICKS", .type = EnvType::kFlag,
     .read = EnvRead::kDecimal,
     .shown_default = "0 (mkb.ini wins)",
     .what = "A decimal value other than 0: the mouse drives the left stick and the movement keys the right"},
    {.id = EnvSwitch::kPadScript, .name = "RECOMP_PAD_SCRIPT", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Timed pad button script (\"@\" and a file name: the script is read from that file)"},
    {.id = EnvSwitch::kPadLive, .name = "RECOMP_PAD_LIVE", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "File whose appended lines of pad buttons are pressed while the game runs"},
    {.id = EnvSwitch::kPadPress, .name = "RECOMP_PAD_PRESS", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "mask,period,hold: pad 0 presses the button mask for hold ms of every period ms (defaults 2000 and 250)"},
    // --- the GPU front end ------------------------------------------------------------------------
    {.id = EnvSwitch::kPbWalk, .name = "RECOMP_PB_WALK", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset (the scan walker)",
     .what = "\"dma\": the pushbuffer is followed by the walker that keeps its own position and "
             "publishes it in DMA_GET; any other value the scan walker"},
    {.id = EnvSwitch::kPbReportMs, .name = "RECOMP_PB_REPORT_MS", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "10000", .range = {.low = 100},
     .shown_default = "10000",
     .what = "Milliseconds between two GPU reports of the device thread; values below 100 read "
             "100"},
    {.id = EnvSwitch::kDspAck, .name = "RECOMP_DSP_ACK", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Up to 8 comma-separated guest addresses of DSP command words that the device "
             "thread completes (sets to 0) on every pass"},
    {.id = EnvSwitch::kPbExecVerbose, .name = "RECOMP_PB_EXEC_VERBOSE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Lines for the first surface methods, draws and flip stalls the executor runs"},
    {.id = EnvSwitch::kFrameTrace, .name = "RECOMP_FRAME_TRACE", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Trigger file: each time it appears, one frame of GPU work is traced"},
    {.id = EnvSwitch::kFrameTraceMethods, .name = "RECOMP_FRAME_TRACE_METHODS",
     .type = EnvType::kFlag, .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "A traced frame also lists every method"},
    {.id = EnvSwitch::kFbDump, .name = "RECOMP_FB_DUMP", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Path prefix of framebuffer dumps (24-bit BMP files, numbered); no dumps when unset, "
             "and none where those paths pass 259 characters (one line says so). The framebuffer "
             "window writes its own picture to this path (overwritten), at any length"},
    {.id = EnvSwitch::kFbDumpFlips, .name = "RECOMP_FB_DUMP_FLIPS", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "\"1\": a framebuffer dump at every flip; another value: at flips while a file of "
             "that name exists"},
    {.id = EnvSwitch::kPeekChain, .name = "RECOMP_PEEK_CHAIN", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "A start address and offsets: the GPU report follows that pointer chain"},
    {.id = EnvSwitch::kFindNan, .name = "RECOMP_FIND_NAN", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Every GPU report searches guest RAM for stored NaN matrices"},
    {.id = EnvSwitch::kFindQuad, .name = "RECOMP_FIND_QUAD", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The GPU report searches guest RAM once for 640.0/480.0 pairs"},
    {.id = EnvSwitch::kTexState, .name = "RECOMP_TEX_STATE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The GPU report lists the stage-0 texture registers"},
    {.id = EnvSwitch::kPbUnhandledAll, .name = "RECOMP_PB_UNHANDLED_ALL", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The GPU report lists every unhandled method instead of the top 10"},
    {.id = EnvSwitch::kVshDump, .name = "RECOMP_VSH_DUMP", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Lists new vertex programs and logs vertex-program constant uploads"},
    {.id = EnvSwitch::kRasterTest, .name = "RECOMP_RASTER_TEST", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Each software clear of the colour surface is followed by a magenta test triangle "
             "drawn with the software rasteriser"},
    {.id = EnvSwitch::kSwizzledRt, .name = "RECOMP_SWIZZLED_RT", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .unset = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\": the software renderer treats swizzled colour "
             "surfaces as linear ones of the given pitch"},
    {.id = EnvSwitch::kRasterThreads, .name = "RECOMP_RASTER_THREADS", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .range = {1, 16},
     .shown_default = "the processors less 4",
     .what = "Threads of the software rasteriser, 1 (no workers) to 16; values outside are "
             "clamped"},
    {.id = EnvSwitch::kNoCombiners, .name = "RECOMP_NO_COMBINERS", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The software rasteriser never colours pixels with the register combiners"},
    {.id = EnvSwitch::kClipNearZ, .name = "RECOMP_CLIP_NEAR_Z", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .unset = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\": triangles transformed on the processor are clipped "
             "against the eye plane only, not also against the viewport's near depth"},
    {.id = EnvSwitch::kNoVsh, .name = "RECOMP_NO_VSH", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "No vertex program counts as active: such draws take positions as screen "
             "coordinates"},
    {.id = EnvSwitch::kGpuVsh, .name = "RECOMP_GPU_VSH", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .unset = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\": vertex-program draws are transformed on the "
             "processor instead of being handed to the back end as batches"},
    {.id = EnvSwitch::kInlineCpu, .name = "RECOMP_INLINE_CPU", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Draws whose vertices come inline in the pushbuffer are transformed on the "
             "processor"},
    {.id = EnvSwitch::kFfpFlipNormals, .name = "RECOMP_FFP_FLIP_NORMALS", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Fixed-function lighting turns normals that point away from the eye"},
    {.id = EnvSwitch::kFfpTrace, .name = "RECOMP_FFP_TRACE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Traces the first 4 fixed-function batches: matrix, positions in and out"},
    {.id = EnvSwitch::kVshTrace, .name = "RECOMP_VSH_TRACE", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "0",
     .shown_default = "0",
     .what = "At most this many traces of vertex-program primitives transformed on the "
             "processor (one every 20,000 program batches)"},
    {.id = EnvSwitch::kTexDump, .name = "RECOMP_TEX_DUMP", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "File-name prefix (may hold a folder) of BMP dumps of each new stage-0 texture the "
             "draws use; no dumps when unset, and none where those paths pass 259 characters (one "
             "line says so)"},
    {.id = EnvSwitch::kTexDumpEvery, .name = "RECOMP_TEX_DUMP_EVERY", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "0",
     .shown_default = "0",
     .what = "With RECOMP_TEX_DUMP: a known stage-0 texture is dumped again at every N-th use, "
             "at most 40 times"},
    {.id = EnvSwitch::kSpike, .name = "RECOMP_SPIKE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Vertex-program batches are checked for stretched triangles and vertices far behind "
             "the eye; findings are printed and dumped to the GPU dump folder"},
    {.id = EnvSwitch::kGpuDumpDir, .name = "RECOMP_GPU_DUMP_DIR", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset (the current folder)",
     .what = "Folder of the GPU diagnostics' dump files; where their paths pass 259 characters, "
             "one line says so and they are not written"},
    // --- the Direct3D 11 back end ----------------------------------------------------------------
    {.id = EnvSwitch::kGpuScale, .name = "RECOMP_GPU_SCALE", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal,
     .shown_default = "unset",
     .what = "A number above 0 replaces the RenderScale setting: render targets are that many "
             "times the guest size (lowered where a target would pass 16384 texels)"},
    {.id = EnvSwitch::kGpuNoStencil, .name = "RECOMP_GPU_NOSTENCIL", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The Direct3D 11 back end never runs stencil tests (the reference is still bound)"},
    {.id = EnvSwitch::kGpuNoWbuf, .name = "RECOMP_GPU_NOWBUF", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The Direct3D 11 back end never writes w-buffered depth"},
    {.id = EnvSwitch::kGpuNoPace, .name = "RECOMP_GPU_NOPACE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "The Direct3D 11 back end's presents are not held to 59.94 frames per second"},
    {.id = EnvSwitch::kShot, .name = "RECOMP_SHOT", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "File prefix of the timed screenshots of the game window (\"%s-%d.bmp\" with the "
             "second)"},
    {.id = EnvSwitch::kShotAt, .name = "RECOMP_SHOT_AT", .type = EnvType::kList,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "With RECOMP_SHOT: comma-separated whole seconds after the first present at which "
             "screenshots are taken (the first 16)"},
    {.id = EnvSwitch::kPrompts, .name = "RECOMP_PROMPTS", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "\"kb\": the button image always shows key caps; \"pad\": never; otherwise key caps "
             "when mouse and keyboard are on and no XInput pad answers"},
    {.id = EnvSwitch::kGpuPxShift, .name = "RECOMP_GPU_PXSHIFT", .type = EnvType::kNumber,
     .read = EnvRead::kReal,
     .shown_default = "0",
     .what = "Pixels added to both screen coordinates of vertex-program positions before the "
             "mapping onto the render target"},
    {.id = EnvSwitch::kVshDumpDir, .name = "RECOMP_VSH_DUMP_DIR", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Folder into which each vertex program's HLSL text is written as it is translated "
             "(\"vshNNN_Cins.hlsl\", with the program's number and instruction count); where "
             "those paths pass 259 characters, one line says so and nothing is written"},
    {.id = EnvSwitch::kGpuTrap, .name = "RECOMP_GPU_TRAP", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Traces every frame's clears and draws into t0.txt and t1.txt of the GPU dump "
             "folder, with the bloom probe and copies of the trace when the picture goes dark"},
    {.id = EnvSwitch::kGpuLuma, .name = "RECOMP_GPU_LUMA", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Watches the brightness of the shown picture and reports sudden changes, with "
             "picture dumps into the GPU dump folder"},
    {.id = EnvSwitch::kTexDumpDir, .name = "RECOMP_TEX_DUMP_DIR", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Folder into which the Direct3D 11 back end writes each new decoded texture of at "
             "least 16x16 once, as a 32-bit BMP named by its content hash; where those paths pass "
             "259 characters, one line says so and nothing is written"},
    // --- the audio processor and its output -----------------------------------------------------
    {.id = EnvSwitch::kApuTrace, .name = "RECOMP_APU_TRACE", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "Traces the audio processor's register reads and writes and its trapped accesses; "
             "also its interrupt, voice and (with XAudio2) sound-output reports"},
    {.id = EnvSwitch::kApuSolo, .name = "RECOMP_APU_SOLO", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal,
     .shown_default = "unset",
     .what = "Only this voice of the audio processor is mixed (the others still advance)"},
    {.id = EnvSwitch::kApuHrtf, .name = "RECOMP_APU_HRTF", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart, .unset = "1", .empty = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\" turns the audio processor's HRTF filter off"},
    {.id = EnvSwitch::kApuMixdownAll, .name = "RECOMP_APU_MIXDOWN_ALL", .type = EnvType::kFlag,
     .read = EnvRead::kDecimal, .unset = "1", .empty = "1",
     .shown_default = "1",
     .what = "0: the output carries only mix bins 0 and 1; otherwise bins 0-31 are folded into "
             "left and right"},
    {.id = EnvSwitch::kApuDspAck, .name = "RECOMP_APU_DSP_ACK", .type = EnvType::kText,
     .read = EnvRead::kText, .unset = "auto",
     .shown_default = "auto",
     .what = "DSP command words the APU thread clears: \"auto\" the GP doorbell found through "
             "GPSADDR, \"0\" or \"off\" none, else up to 8 comma-separated guest addresses"},
    {.id = EnvSwitch::kAudioBufSamples, .name = "RECOMP_AUDIO_BUF_SAMPLES",
     .type = EnvType::kInteger, .read = EnvRead::kDecimal, .unset = "512",
     .range = {128, 4096},
     .shown_default = "512",
     .what = "Length of each XAudio2 buffer in stereo samples (128 to 4096)"},
    {.id = EnvSwitch::kAudioBufCount, .name = "RECOMP_AUDIO_BUF_COUNT", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "4",
     .range = {2, 8},
     .shown_default = "4",
     .what = "Number of XAudio2 buffers queued at most (2 to 8)"},
    {.id = EnvSwitch::kAudioWav, .name = "RECOMP_AUDIO_WAV", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "WAV file that records everything the audio output plays (48 kHz stereo 16-bit)"},
    {.id = EnvSwitch::kAudioWavSecs, .name = "RECOMP_AUDIO_WAV_SECS", .type = EnvType::kNumber,
     .read = EnvRead::kReal,
     .shown_default = "unset",
     .what = "Seconds the WAV capture records (a fraction allowed); not above 0: no limit"},
    {.id = EnvSwitch::kApuBinstat, .name = "RECOMP_APU_BINSTAT", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "Prints the energy of the output and of every mix bin every 7,500 frames (5 s)"},
    {.id = EnvSwitch::kApuAdpcmCheck, .name = "RECOMP_APU_ADPCM_CHECK", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "Checks the headers of the ADPCM blocks the voices decode (the first 40 reports)"},
    {.id = EnvSwitch::kApuVoiceDump, .name = "RECOMP_APU_VOICE_DUMP", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Writes the samples an audio-processor voice fetches (a voice number, or \"all\") as "
             "raw 16-bit stereo"},
    {.id = EnvSwitch::kApuVoiceDumpFile, .name = "RECOMP_APU_VOICE_DUMP_FILE", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "voice_dump.raw",
     .what = "File of the voice dump (one voice), or the stem of the files \"STEM.VOICE.raw\" "
             "(\"all\", default \"voice_dump\"), at any length; a file that cannot be made is "
             "told once"},
    {.id = EnvSwitch::kApuRing, .name = "RECOMP_APU_RING", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "Watches the looping sample rings of the audio processor's voices, 1 KB at a time, "
             "for blocks played again unchanged after the title began refilling the ring, and "
             "for the title's lead over playback; a report every 1,500 frames"},
    {.id = EnvSwitch::kAudioHost, .name = "RECOMP_AUDIO_HOST", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "With XAudio2: the sound output's timing report (first and last hand-over, "
             "starvation, refused buffers, gaps, front-end trap spells), every second"},
    // --- the framebuffer window, its Direct3D 11 presentation and the host movie player ----------
    {.id = EnvSwitch::kWindowScale, .name = "RECOMP_WINDOW_SCALE", .type = EnvType::kInteger,
     .read = EnvRead::kDecimal, .unset = "2", .range = {1, 8, EnvOutside::kDefault},
     .shown_default = "2",
     .what = "Size of the framebuffer window's picture in multiples of 640 x 480 (1 to 8, else 2), "
             "made smaller until the window fits the desktop"},
    {.id = EnvSwitch::kFullscreen, .name = "RECOMP_FULLSCREEN", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "The framebuffer window opens fullscreen (F11 or Alt+Enter toggle it)"},
    {.id = EnvSwitch::kFbVa, .name = "RECOMP_FB_VA", .type = EnvType::kInteger,
     .read = EnvRead::kAutoU32,
     .shown_default = "unset",
     .what = "Guest address the framebuffer window always shows (flips are then not captured)"},
    {.id = EnvSwitch::kCloseKeepsRunning, .name = "RECOMP_CLOSE_KEEPS_RUNNING",
     .type = EnvType::kFlag, .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Closing the framebuffer window leaves the title running without it"},
    {.id = EnvSwitch::kKeyTrace, .name = "RECOMP_KEY_TRACE", .type = EnvType::kFlag,
     .read = EnvRead::kPresent,
     .shown_default = "unset",
     .what = "Prints the first 40 keys pressed in the framebuffer window"},
    {.id = EnvSwitch::kFbWindowDumpEvery, .name = "RECOMP_FB_WINDOW_DUMP_EVERY",
     .type = EnvType::kInteger, .read = EnvRead::kDecimal,
     .shown_default = "unset",
     .what = "With RECOMP_FB_DUMP: the framebuffer window writes its picture every this many "
             "passes; below 1: once, at the 600th pass"},
    {.id = EnvSwitch::kD3dPresent, .name = "RECOMP_D3D_PRESENT", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart,
     .shown_default = "unset",
     .what = "The framebuffer window shows its picture through Direct3D 11 instead of GDI"},
    {.id = EnvSwitch::kPresentVsync, .name = "RECOMP_PRESENT_VSYNC", .type = EnvType::kFlag,
     .read = EnvRead::kNotZeroStart, .unset = "1", .empty = "1",
     .shown_default = "on",
     .what = "A value beginning with \"0\" presents the framebuffer window without vertical sync"},
    {.id = EnvSwitch::kPresentFilter, .name = "RECOMP_PRESENT_FILTER", .type = EnvType::kText,
     .read = EnvRead::kText,
     .shown_default = "linear",
     .what = "A value beginning with \"P\" or \"p\": the framebuffer window's Direct3D 11 "
             "picture is scaled with point filtering"},
    {.id = EnvSwitch::kFmvDump, .name = "RECOMP_FMV_DUMP", .type = EnvType::kPath,
     .read = EnvRead::kText,
     .shown_default = "unset",
     .what = "Path prefix: the host movie player writes its 60th and 80th frames as "
             "\"PREFIX.60.bmp\" and \"PREFIX.80.bmp\", the prefix whole, at any length"},
};
// clang-format on

inline constexpr size_t kEnvSwitchCount = static_cast<size_t>(EnvSwitch::kCount);
// The array takes its size from its entries, so this stops the build when a switch is added to the
// enum without an entry, or an entry without a switch. It does not notice two entries in the wrong
// order; the next check does.
static_assert(sizeof kEnvSwitches / sizeof kEnvSwitches[0] == kEnvSwitchCount,
              "one table entry per switch");
// The function is called on the spot while compiling, so the check costs nothing at run time.
// Without it, two swapped entries would make each switch read the other's variable with the
// other's rule.
static_assert(
    [] {
      // Runs over the count from the enum, comparing the id at place i with i; for example the
      // entry at index 1 must be kGpu, the second enumerator.
      for (size_t i = 0; i < kEnvSwitchCount; ++i)
        if (static_cast<size_t>(kEnvSwitches[i].id) != i) return false;
      // Reached only when every entry stands at the index of its own id, which is what env_info
      // relies on.
      return true;
    }(),
    "table entries in the order of EnvSwitch");

// Constant-time lookup without a search, correct because of the two checks above. The argument
// must be a real switch and not kCount, as the index is not tested here. The reference points into
// the constant table and never goes out of date.
inline constexpr const EnvSwitchInfo& env_info(EnvSwitch s) {
  // kGpu has the value 1, so it selects the second entry, the one named RECOMP_GPU.
  return kEnvSwitches[static_cast<size_t>(s)];
}
// Useful for messages that must name the variable, so that the spelling comes from the table and
// not from a second copy.
inline constexpr const char* env_name(EnvSwitch s) { return env_info(s).name; }

// The variable exists in the environment, whatever its value (an empty one included; Windows'
// C runtime cannot hold an empty value, so there it is never set but empty).
bool env_set(EnvSwitch s);

// The value the switch reads: the variable's own value, else the table's value for an unset (or
// empty) switch; null when there is none.
const char* env_text(EnvSwitch s);

// The switch read as a flag, by its rule (number rules: the number is not 0; the text rule: a
// value that is not empty).
bool env_flag(EnvSwitch s);

// The switch read as a number by its rule, with its default when there is no value (0 when the
// table gives none) and its range applied.
int64_t env_int(EnvSwitch s);
// For switches whose fraction matters: "0.5" stays 0.5. The bounds are whole 64-bit numbers even
// here, so a limit such as below 0.9 cannot be expressed in the table and is left to the reader of
// the switch.
double env_real(EnvSwitch s);

// Reads an unsigned 32-bit number as strtoul(text, end, 0) reads it where unsigned long has 32
// bits (blanks, a sign, 0x hex, 0 octal; out of range gives 0xFFFFFFFF). *end is text when there
// is no number.
uint32_t env_parse_u32(const char* text, const char** end);

#ifdef _WIN32
// The variable's value as UTF-16 (paths with characters outside the ANSI code page), with
// GetEnvironmentVariableW's answer: the characters copied, or the size needed (with the
// terminator) when it does not fit, or 0 when unset or empty.
uint32_t env_wide(EnvSwitch s, wchar_t* buffer, uint32_t capacity);
#endif
