// Which release of the game a default.xbe is: by the SHA-1 digest of the whole file when the
// digest is a known one, otherwise from its image header and certificate, read as the game
// program reads them (title ID 0x515801A1; certificate version 1 = US, 2 = European).
//
// The table and the header rules are portable; the digest through the system's CNG provider and
// the reading of the file from the job's source are Windows code (release_check_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/install_job.h"
#include "runtime/core/xbe_whole.h"

// Outcome of `release_check_sha1` when Cancel was pressed while the file was read.
inline constexpr int32_t kReleaseCheckCancelled = -2;

// One known digest: 40 lower-case hexadecimal characters of the SHA-1 of a release's default.xbe.
struct ReleaseDigest {
  int32_t release;
  const char* sha1_hex;
};

// The digests the check compares with, US first, then European. It starts as the built-in table;
// tests point it at their own.
struct ReleaseDigestTable {
  const ReleaseDigest* entries;
  size_t count;
};
extern ReleaseDigestTable g_release_digests;
extern const ReleaseDigestTable kBuiltinReleaseDigests;

// The release whose digest equals `hex` exactly (first match in table order), else -1.
int32_t release_from_digest(const char* hex, const ReleaseDigestTable& table);

// The 20 digest bytes as 40 lower-case hexadecimal digits and a terminator.
void digest_to_hex(const uint8_t digest[20], char out[41]);

// Reads `bytes` bytes at `offset` of the file being identified; true only when all were read.
using ReleaseReadFn = XbeFileRead;

// The release that the header and certificate of a default.xbe of `file_size` bytes name, by the
// rules of `xbe_cert_offset` and `xbe_release_from_cert` (magic "XBEH", a certificate address
// above the base address, title ID 0x515801A1, certificate version 1 US or 2 European), with the
// certificate inside the file. -1 for anything else.
int32_t xbe_release_identify(ReleaseReadFn read, void* context, uint64_t file_size);

// Windows: the release of the job's default.xbe entry by digest, or by its header and
// certificate when the digest is not in the table (also when the system has no SHA-1
// provider); -1 when neither names a release or the file cannot be read through;
// kReleaseCheckCancelled when Cancel was pressed while it was read.
int32_t release_check_sha1(InstallJob* job, const InstallFileEntry* entry);

// Windows: the job's default.xbe entry judged as the game program judges default.xbe before it
// starts it (xbe_whole.h), over the entry's own bytes only; unreadable when it cannot be opened.
XbeWholeness xbe_entry_judge(InstallJob* job, const InstallFileEntry* entry);
