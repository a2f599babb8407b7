// Which release of the game a default.xbe is: by the SHA-1 digest of the whole file when the
// digest is a known one, otherwise by the judgement of the file that the game program makes too
// (xbe_whole.h: a whole file whose certificate has title ID 0x515801A1 and version 1 is the US
// release, version 2 the European release).
//
// The table and the rules are portable; the digest through the system's CNG provider and the
// reading of the file from the job's source are Windows code (release_check_win32.cpp).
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

// The release that the judgement of a default.xbe names: 0 for the US release, 1 for the
// European release, -1 for a damaged file and for one of another game or version.
int32_t release_from_judgement(const XbeJudgement& j);

// Outcome of `release_check_sha1` when the file could not be read through.
inline constexpr int32_t kReleaseCheckUnreadable = -3;

// Windows: the release of the job's default.xbe entry, which `judged` (its judgement by
// `xbe_entry_judge`) found whole: by its digest when the digest is in the table, otherwise by the
// judgement (also when the system has no SHA-1 provider), -1 when that names neither release;
// kReleaseCheckUnreadable when the file cannot be read through, kReleaseCheckCancelled when
// Cancel was pressed while it was read.
int32_t release_check_sha1(InstallJob* job, const InstallFileEntry* entry,
                           const XbeJudgement& judged);

// Windows: the job's default.xbe entry judged as the game program judges default.xbe before it
// starts it (xbe_whole.h), over the entry's own bytes only; unreadable when it cannot be opened.
XbeJudgement xbe_entry_judge(InstallJob* job, const InstallFileEntry* entry);
