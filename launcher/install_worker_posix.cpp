// `read_at` on the host, where the file pointer carries a POSIX descriptor (tests and tools that
// drive the disc-image reader outside Windows).
#include <unistd.h>

#include <cstdint>

#include "launcher/install_worker.h"

bool read_at(void* file, uint64_t offset, void* buffer, uint32_t bytes) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(file));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < bytes) {
    ssize_t n = pread(fd, out + done, bytes - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<uint32_t>(n);
  }
  return true;
}
