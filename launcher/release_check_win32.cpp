// The release check on Windows: SHA-1 through the system's CNG provider, read through the
// worker's source reader; the judgement of the file when the digest is not a known one.
#include <windows.h>
#include <bcrypt.h>

#include "launcher/install_worker.h"
#include "launcher/release_check.h"

namespace {

// Reads of the entry's own bytes: from the image at the entry's offset, or from its file.
struct EntryFile {
  HANDLE file;
  uint64_t base;
};

bool entry_read(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
  const EntryFile* f = static_cast<const EntryFile*>(context);
  return read_at(f->file, f->base + offset, buffer, bytes);
}

// The entry's bytes: in the job's image at the entry's offset, or its own file in the source
// folder (opened here; `own` tells to close it). False when that file cannot be opened.
bool entry_open(InstallJob* job, const InstallFileEntry* entry, EntryFile* f, bool* own) {
  *f = EntryFile{static_cast<HANDLE>(job->image), entry->image_offset};
  *own = false;
  if (job->image != nullptr) return true;
  f->file = static_cast<HANDLE>(source_entry_open(job, entry));
  if (f->file == nullptr) return false;
  f->base = 0;
  *own = true;
  return true;
}

}  // namespace

XbeJudgement xbe_entry_judge(InstallJob* job, const InstallFileEntry* entry) {
  EntryFile f;
  bool own = false;
  if (!entry_open(job, entry, &f, &own)) {
    XbeJudgement unreadable;
    unreadable.damage = XbeDamage::kUnreadable;
    unreadable.reason = "it could not be read";
    unreadable.file_size = entry->size;
    return unreadable;
  }
  // Only the entry's own bytes count: in an image, what lies past its size is another file.
  const XbeJudgement j = xbe_judge_file(entry_read, &f, entry->size);
  if (own) CloseHandle(f.file);
  return j;
}

int32_t release_check_sha1(InstallJob* job, const InstallFileEntry* entry,
                           const XbeJudgement& judged) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) {
    // No digest to be had: the judgement decides alone.
    return release_from_judgement(judged);
  }
  int32_t result = kReleaseCheckUnreadable;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0))) {
    int r = source_file_read(job, entry, nullptr, hash);
    uint8_t digest[20];
    if (r == kReadCancelled) {
      result = kReleaseCheckCancelled;
    } else if (r == kReadDone && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0))) {
      char hex[41];
      digest_to_hex(digest, hex);
      result = release_from_digest(hex, g_release_digests);
      if (result == kReleaseNone) result = release_from_judgement(judged);
    }
    BCryptDestroyHash(hash);
  } else {
    result = kReleaseNone;
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return result;
}
