// torvale_host_remove: the launcher's removal on the host, under Wine (a program of the host's own,
// built for it, beside the launcher; launcher/install_removal_win32.cpp starts it).
//
// Under Wine a Windows program removes a file by its path: Wine's server unlinks the path the name
// had when it was opened, resolved again as the handle closes, and renames by paths too. Another
// program at work in a folder being removed (one that puts a link to a folder of the player's
// where a folder of the copy was, or mounts one there) then has the removal act on what is outside.
// This program acts only through descriptors of the folders it opened itself, each entry looked up
// by its own name in a folder so held, never by a path resolved again:
//
// - its standard input is the folder whose entries it removes, a handle the launcher opened and
//   judged the folder of its own path; its arguments are the names of those entries (any bytes:
//   a name Windows cannot use too), or "--all" for every entry it lists there;
// - a folder is opened without following a link (O_NOFOLLOW) and entered only when it lies on the
//   mount of the folder that holds it (its mount's number and its device the same): a folder
//   where anything is mounted, when it is opened, is neither entered nor removed, and what is
//   mounted on a folder later does not meet the removal, which goes on in the folder it opened;
// - a file, a link or anything else that is no folder is unlinked by its name in the folder held
//   (a link itself, never what it leads to); the host refuses to unlink a file where another is
//   mounted (EBUSY), which is told as a mount; nothing of a file is changed before;
// - a folder is removed once empty; one whose name another program has given to something else
//   meanwhile is looked at again (a few times), and whatever came into it meanwhile is removed too.
//
// In each folder a copy's default.xbe goes first and the list of its files last, as the launcher's
// own removal takes them: a removal stopped part way leaves nothing that the judgement of a copy
// takes for a whole one, and a copy whose default.xbe stays is left as it is.
//
// Its standard output is the launcher's report file: "pid <n>" first, then one line for each entry
// that stays ("left mount", or "left <errno>"), and "end" once it is done. With "--steps" (the
// launcher's tests) it tells each folder it entered and each entry before it acts on it, "step <n>
// F|E <path>" (the path below the folder held, '\' and line ends written as "\\" and "\n"), and
// waits for the launcher to make the file "<report>.<n>" before it goes on.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kReport = 1, kMount = -1 };

static int steps_told = 0;
static int last_told = 0;  // the reason of the last entry told as staying
static unsigned long step_count = 0;
static char report_path[PATH_MAX];

static void say(const char* format, ...) {
  char line[PATH_MAX * 2 + 64];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0) return;
  size_t left = (size_t)n < sizeof line ? (size_t)n : sizeof line - 1;
  const char* at = line;
  while (left > 0) {
    const ssize_t put = write(kReport, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    at += put;
    left -= (size_t)put;
  }
}

// One entry that stays: kMount for a mount, else the host's error.
static int told(int why) {
  last_told = why;
  if (why == kMount) {
    say("left mount\n");
  } else {
    say("left %d\n", why);
  }
  return 1;
}

// A step of the tests: told, and waited on until the launcher has answered it.
static void step(char kind, const char* path) {
  if (!steps_told) return;
  char shown[PATH_MAX * 2];
  size_t n = 0;
  for (const char* c = path; *c != '\0' && n + 2 < sizeof shown; ++c) {
    if (*c == '\\' || *c == '\n') {
      shown[n++] = '\\';
      shown[n++] = *c == '\n' ? 'n' : '\\';
    } else {
      shown[n++] = *c;
    }
  }
  shown[n] = '\0';
  ++step_count;
  say("step %lu %c %s\n", step_count, kind, shown);
  char answer[PATH_MAX + 32];
  snprintf(answer, sizeof answer, "%s.%lu", report_path, step_count);
  // At most a minute, should the launcher be gone.
  const struct timespec pause = {0, 1000000};
  for (int waited = 0; waited < 60000 && access(answer, F_OK) != 0; ++waited) {
    nanosleep(&pause, NULL);
  }
}

// The number of the mount that holds what the descriptor `fd` holds.
static int mount_id(int fd, unsigned long long* id) {
#ifdef STATX_MNT_ID
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID) != 0) {
    *id = sx.stx_mnt_id;
    return 1;
  }
#endif
  // Older hosts: the descriptor's line in the process's table.
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
  FILE* info = fopen(path, "re");
  if (info == NULL) return 0;
  char line[256];
  int found = 0;
  while (!found && fgets(line, sizeof line, info) != NULL) {
    found = sscanf(line, "mnt_id: %llu", id) == 1;
  }
  fclose(info);
  return found;
}

// `name` below `path` ("" for the folder held).
static char* joined(const char* path, const char* name) {
  size_t a = strlen(path);
  const size_t b = strlen(name);
  char* out = malloc(a + b + 2);
  if (out == NULL) return NULL;
  memcpy(out, path, a);
  if (a > 0) out[a++] = '/';
  memcpy(out + a, name, b + 1);
  return out;
}

static int entry_remove(int dir, unsigned long long dir_mount, dev_t dir_device, const char* name,
                        const char* path);

// The order in a folder: default.xbe, then the rest, then the copy's list.
static int rank(const char* name) {
  return strcasecmp(name, "default.xbe") == 0          ? 0
         : strcasecmp(name, "torvale_files.list") == 0 ? 2
                                                       : 1;
}

// Removes what the folder `fd` (at `path`) holds; the number of entries that stay.
static int folder_empty(int fd, unsigned long long mount, dev_t device, const char* path) {
  const int listing = dup(fd);
  DIR* d = listing >= 0 ? fdopendir(listing) : NULL;
  if (d == NULL) {
    const int e = errno;
    if (listing >= 0) close(listing);
    return told(e);
  }
  char** names = NULL;
  size_t count = 0, room = 0;
  int failed = 0;
  for (struct dirent* e; (e = readdir(d)) != NULL;) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (count == room) {
      room = room != 0 ? room * 2 : 64;
      char** more = realloc(names, room * sizeof *names);
      if (more == NULL) {
        failed = ENOMEM;
        break;
      }
      names = more;
    }
    if ((names[count] = strdup(e->d_name)) == NULL) {
      failed = ENOMEM;
      break;
    }
    ++count;
  }
  closedir(d);
  int stayed = 0;
  if (failed != 0) {
    stayed = told(failed);
  } else {
    step('F', path);
    for (int r = 0; r <= 2; ++r) {
      for (size_t i = 0; i < count; ++i) {
        if (names[i] == NULL || rank(names[i]) != r) continue;
        char* below = joined(path, names[i]);
        const int here =
            below != NULL ? entry_remove(fd, mount, device, names[i], below) : told(ENOMEM);
        free(below);
        stayed += here;
        free(names[i]);
        names[i] = NULL;
        // A copy whose default.xbe stays is left as it is: what else it holds stays with it,
        // told with it (without the rest and its list, default.xbe alone would be judged a whole
        // copy without a list, which a start of the launcher puts back).
        if (r == 0 && here != 0) {
          for (size_t rest = 0; rest < count; ++rest) {
            if (names[rest] != NULL) stayed += told(last_told);
          }
          r = 3;
          break;
        }
      }
    }
  }
  for (size_t i = 0; i < count; ++i) free(names[i]);
  free(names);
  return stayed;
}

// Removes the entry `name` of the folder `dir` (at `path` below the folder held); the number of
// entries that stay, each told.
static int entry_remove(int dir, unsigned long long dir_mount, dev_t dir_device, const char* name,
                        const char* path) {
  step('E', path);
  for (int look = 0; look < 4; ++look) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? 0 : told(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(dir, name, 0) == 0 || errno == ENOENT) return 0;
      if (errno == EISDIR) continue;  // a folder has taken the name meanwhile
      return told(errno == EBUSY ? kMount : errno);
    }
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return 0;
      if (errno == ENOTDIR || errno == ELOOP) continue;  // no folder any more
      return told(errno);
    }
    struct stat here;
    unsigned long long mount = 0;
    if (fstat(fd, &here) != 0 || !mount_id(fd, &mount)) {
      const int e = errno != 0 ? errno : EIO;
      close(fd);
      return told(e);
    }
    // Where anything is mounted: neither entered nor removed.
    if (mount != dir_mount || here.st_dev != dir_device) {
      close(fd);
      return told(kMount);
    }
    const int stayed = folder_empty(fd, mount, here.st_dev, path);
    close(fd);
    // What stays in it is told; the folder stays with it.
    if (stayed != 0) return stayed;
    if (unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
    if (errno == EBUSY) return told(kMount);  // mounted on since it was opened
    // Something else has the name now (a link, a file), or came into the folder meanwhile:
    // looked at again.
    if (errno == ENOTDIR || errno == ENOTEMPTY || errno == EEXIST) {
      if (look < 3) continue;
    }
    return told(errno);
  }
  return told(ENOTEMPTY);
}

int main(int argc, char** argv) {
  int at = 1;
  if (at < argc && strcmp(argv[at], "--steps") == 0) {
    steps_told = 1;
    ++at;
    const ssize_t n = readlink("/proc/self/fd/1", report_path, sizeof report_path - 1);
    report_path[n > 0 ? n : 0] = '\0';
  }
  // Every entry of the folder held, as it lists them (names of any bytes, as the host holds them).
  int all = 0;
  if (at < argc && strcmp(argv[at], "--all") == 0) {
    all = 1;
    ++at;
  }
  if (at < argc && strcmp(argv[at], "--") == 0) ++at;
  say("pid %ld\n", (long)getpid());
  struct stat top;
  unsigned long long mount = 0, above = 0;
  const int up = openat(0, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int why = 0;
  if (fstat(0, &top) != 0 || !mount_id(0, &mount)) {
    why = errno != 0 ? errno : EBADF;
  } else if (!S_ISDIR(top.st_mode)) {
    why = ENOTDIR;
  } else if (up < 0 || !mount_id(up, &above)) {
    why = errno != 0 ? errno : EBADF;
  } else if (above != mount) {
    // The folder held is itself where something is mounted: nothing in it is the launcher's.
    why = kMount;
  }
  if (up >= 0) close(up);
  if (all) {
    if (why != 0) {
      told(why);
    } else {
      folder_empty(0, mount, top.st_dev, "");
    }
  }
  for (; at < argc; ++at) {
    if (why != 0) {
      told(why);
    } else {
      entry_remove(0, mount, top.st_dev, argv[at], argv[at]);
    }
  }
  say("end\n");
  return 0;
}
