// The kernel's runtime-library exports for counted strings, character case, memory blocks,
// integer text conversion, 64-bit arithmetic, calendar time and status translation. Each bridge
// works directly on guest memory (the string records, their buffers and the output words are
// guest addresses); new string buffers come from the guest heap. Case mapping is plain ASCII;
// character-set conversion uses the host's ANSI code page.
#pragma once

#include <span>

#include "runtime/kernel/kernel_bridge.h"

// Counted strings.
void bridge_RtlAnsiStringToUnicodeString();    // 260
void bridge_RtlAppendStringToString();         // 261
void bridge_RtlAppendUnicodeStringToString();  // 262
void bridge_RtlAppendUnicodeToString();        // 263
void bridge_RtlCompareString();                // 270
void bridge_RtlCompareUnicodeString();         // 271
void bridge_RtlCopyString();                   // 272
void bridge_RtlCopyUnicodeString();            // 273
void bridge_RtlCreateUnicodeString();          // 274
void bridge_RtlDowncaseUnicodeChar();          // 275
void bridge_RtlDowncaseUnicodeString();        // 276
void bridge_RtlEqualString();                  // 279
void bridge_RtlEqualUnicodeString();           // 280
void bridge_RtlFreeAnsiString();               // 286
void bridge_RtlFreeUnicodeString();            // 287
void bridge_RtlInitAnsiString();               // 289
void bridge_RtlInitUnicodeString();            // 290
void bridge_RtlLowerChar();                    // 296
void bridge_RtlMultiByteToUnicodeN();          // 299
void bridge_RtlMultiByteToUnicodeSize();       // 300
void bridge_RtlUnicodeStringToAnsiString();    // 308
void bridge_RtlUnicodeToMultiByteN();          // 310
void bridge_RtlUnicodeToMultiByteSize();       // 311
void bridge_RtlUpcaseUnicodeChar();            // 313
void bridge_RtlUpcaseUnicodeString();          // 314
void bridge_RtlUpcaseUnicodeToMultiByteN();    // 315
void bridge_RtlUpperChar();                    // 316
void bridge_RtlUpperString();                  // 317

// Memory blocks, numbers, time, status codes and the stack-walk stubs.
void bridge_RtlCaptureContext();               // 265
void bridge_RtlCaptureStackBackTrace();        // 266
void bridge_RtlCharToInteger();                // 267
void bridge_RtlCompareMemory();                // 268
void bridge_RtlCompareMemoryUlong();           // 269
void bridge_RtlExtendedIntegerMultiply();      // 281
void bridge_RtlExtendedLargeIntegerDivide();   // 282
void bridge_RtlExtendedMagicDivide();          // 283
void bridge_RtlFillMemory();                   // 284
void bridge_RtlFillMemoryUlong();              // 285
void bridge_RtlGetCallersAddress();            // 288
void bridge_RtlIntegerToChar();                // 292
void bridge_RtlIntegerToUnicodeString();       // 293
void bridge_RtlMapGenericMask();               // 297
void bridge_RtlMoveMemory();                   // 298
void bridge_RtlNtStatusToDosError();           // 301
void bridge_RtlTimeFieldsToTime();             // 304
void bridge_RtlTimeToTimeFields();             // 305
void bridge_RtlUlongByteSwap();                // 307
void bridge_RtlUnicodeStringToInteger();       // 309
void bridge_RtlUshortByteSwap();               // 318
void bridge_RtlWalkFrameChain();               // 319
void bridge_RtlZeroMemory();                   // 320

// The bridges above by ordinal, in ascending order.
std::span<const KernelBridgeEntry> kernel_bridges_rtl_string();

// The error code that RtlNtStatusToDosError gives for a status.
uint32_t rtl_nt_status_to_dos_error(uint32_t status);
