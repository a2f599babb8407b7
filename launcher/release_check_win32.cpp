// The release check on Windows: SHA-1 through the system's CNG provider, read through the
// worker's source reader; the header and certificate when the digest is not a known one.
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

int32_t release_from_header(InstallJob* job, const InstallFileEntry* entry) {
  EntryFile f{static_cast<HANDLE>(job->image), entry->image_offset};
  bool own = false;
  if (job->image == nullptr) {
    wchar_t path[kLauncherPathChars];
    if (!path_join(path, job->source, entry->path)) return kReleaseNone;
    f.file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f.file == INVALID_HANDLE_VALUE) return kReleaseNone;
    f.base = 0;
    own = true;
  }
  // Only the entry's own bytes count: in an image, what lies past its size is another file.
  int32_t release = xbe_release_identify(entry_read, &f, entry->size);
  if (own) CloseHandle(f.file);
  return release;
}

}  // namespace

int32_t release_check_sha1(InstallJob* job, const InstallFileEntry* entry) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) {
    // No digest to be had: the header and certificate decide alone.
    return release_from_header(job, entry);
  }
  int32_t result = kReleaseNone;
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
      if (result == kReleaseNone) result = release_from_header(job, entry);
    }
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return result;
}
