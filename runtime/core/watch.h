// Device-trap dispatch, the write watch, the watchdog and guest-word peeks.
//
//  - watch_exception_handler passes access violations on the emulated devices' no-access register
//    pages to the device models registered in device_traps.h.
//  - RECOMP_WATCH="[[0x293908]]+0x2C" traps writes to one guest word (each "[" follows one pointer
//    first; closing brackets are optional) and prints every change with the writer's guest stack.
//  - RECOMP_WATCHDOG_SECS=N ends a run that is still going after N seconds (exit code 3) with a
//    report of where the guest main thread is.
//  - RECOMP_PEEK="0x1000,[0x2000]+8" names guest words that peek_dump prints on one line.
//
// Numbers are read as the standard unsigned parse with base 0 reads them (decimal, 0x hex, 0
// octal). No Windows header here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _EXCEPTION_POINTERS;
struct GuestContext;

// Offers an access violation to the device models; true when one carried the access out (its
// result is in the context and the instruction pointer is past it).
bool watch_exception_handler(_EXCEPTION_POINTERS* ep);
// Reads RECOMP_WATCH once the memory layout exists and arms the watch, at once or from a resolver
// thread that follows the pointer chain until it leads somewhere mapped.
void watch_init();
// Traps writes to the page of the guest word; true when armed. One watch per process.
bool watch_arm(uint32_t guest);
// Reads RECOMP_WATCHDOG_SECS and, when it is not 0, starts the watchdog on the calling thread's
// guest registers; true when the watchdog started.
bool watchdog_start();
// Prints the RECOMP_PEEK words as one line tagged with tag ("peek" when null).
void peek_dump(const char* tag = nullptr);

// ---- Building blocks shared by the platform sides and the tests -----------------------------

// One "[[base]]+offset" item.
struct WatchItem {
  unsigned depth = 0;  // pointers to follow from base
  uint32_t base = 0;
  uint32_t offset = 0;
  bool has_number = false;  // a base number was there
};

// Reads an unsigned 32-bit number as strtoul(text, end, 0) reads it where unsigned long has 32
// bits (blanks, a sign, 0x hex, 0 octal; out of range gives 0xFFFFFFFF). *end is text when there
// is no number.
uint32_t watch_parse_u32(const char* text, const char** end);
// Parses one item from text; returns where the item's syntax ended.
const char* watch_parse_item(const char* text, WatchItem* item);

// Whether the four bytes at a guest address lie in a mapped guest window.
using GuestAddressCheck = bool (*)(uint32_t guest);
// poke_address_ok unless a test replaced it; null restores poke_address_ok.
GuestAddressCheck watch_address_check();
void watch_set_address_check(GuestAddressCheck check);

// Follows the item's chain: depth times, the word at the current address, which must be mapped and
// non-zero, becomes the current address. *reached is then the current address plus the offset
// (also when the chain stopped early). True when every step held and the sum did not pass 4 GB.
bool watch_follow_chain(const WatchItem& item, GuestAddressCheck ok, uint32_t* reached);

// The line peek_dump prints for the items text (without the environment and layout checks).
std::string peek_format(const char* items, const char* tag, GuestAddressCheck ok);

// Formats the change report of the watched word into buf (always NUL-terminated); returns the
// length. Scans the guest stack from esp for words inside the indirect-call code range.
size_t watch_format_change(char* buf, size_t cap, uint32_t guest, uint32_t old_value,
                           uint32_t new_value, uint32_t esp, bool raw, GuestAddressCheck ok);

// The resolver's loop: tries up to `tries` times, `interval_ms` apart, to follow the chain to a
// mapped word and arm it with `arm`; ends when `armed` says a watch is armed or after the first
// arm attempt. Prints the "never resolved" line after the last try. Returns whether a watch was
// armed.
bool watch_resolve_loop(const WatchItem& item, unsigned tries, unsigned interval_ms,
                        GuestAddressCheck ok, bool (*arm)(uint32_t guest), bool (*armed)());
// Whether a watch is armed in this process.
bool watch_is_armed();

// RECOMP_WATCHDOG_SECS as a number (0 when unset or empty).
uint32_t watchdog_seconds();
// Prints the watchdog report (everything before the exit) for the guest registers of ctx.
void watchdog_report(uint32_t seconds, const GuestContext& ctx);
// The watchdog's end: the report, a flush, up to 500 ms for the WAV capture, then the process ends
// with 3 (or the code of a failure told before) through the one end, which runs no exit handler.
[[noreturn]] void watchdog_fire(uint32_t seconds, const GuestContext& ctx);
