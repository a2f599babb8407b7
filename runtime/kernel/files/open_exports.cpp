// Opening files on the host's file calls (see open.h), and the confinement of what they reach.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/core/shared_mutex.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/overlay.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/handles.h"

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The guest return address of the kernel call in progress.
uint32_t kernel_return_address() { return guest_ctx().g_kernel_ret; }

uint32_t open_failed(const std::string& path, HostIoStatus* io,
                     uint32_t error = files_os_last_error()) {
  file_last_open_error_set(error);
  kernel_log(kKernelLogWarn, "FILE", "NtCreateFile FAILED: %s (err=%lu)", path.c_str(),
             static_cast<unsigned long>(error));
  io->status = STATUS_OBJECT_NAME_NOT_FOUND;
  io->information = 0;
  return file_open_error_status(error);
}

// A path that leads outside its folder through a link, or (`why` kHostErrorSecondName) a file to
// be written that has a second name: nothing is opened or created.
uint32_t open_refused(const std::string& path, HostIoStatus* io, uint32_t why = kHostErrorOutside) {
  file_last_open_error_set(kHostErrorAccessDenied);
  kernel_log(kKernelLogWarn, "FILE", "NtCreateFile refused (%s): %s",
             why == kHostErrorSecondName
                 ? "a file with a second name, which may lie outside its folder, is not written"
                 : "leads outside its folder",
             path.c_str());
  io->status = STATUS_ACCESS_DENIED;
  io->information = 0;
  return STATUS_ACCESS_DENIED;
}

// A create of the name of one of the program's own files (or, where `makes`, of a name that may
// reach one), or an open that reached one: answered as a name that is not there, and a create,
// which could not be made without harming the program's file, refused whether the file exists or
// not.
uint32_t open_own_refused(const std::string& path, HostIoStatus* io, bool makes) {
  kernel_log(kKernelLogWarn, "FILE", "NtCreateFile: %s is the program's own, none of the title's",
             path.c_str());
  if (!makes) return open_failed(path, io, kHostErrorFileNotFound);
  file_last_open_error_set(kHostErrorAccessDenied);
  io->status = STATUS_ACCESS_DENIED;
  io->information = 0;
  return STATUS_ACCESS_DENIED;
}

// The answer to an open that the host seam refused (`why`): as open_refused, but where the open
// reached a file of the program's own, as for a name that is not there (files_own_refusal).
uint32_t open_refusal(const std::string& path, HostIoStatus* io, uint32_t why, bool makes) {
  if (why == kHostErrorOutside) {
    const uint32_t seen = files_own_refusal(path);
    if (seen == kHostErrorFileNotFound) return open_own_refused(path, io, makes);
    if (seen == kHostErrorPathNotFound) return open_failed(path, io, seen);
  }
  return open_refused(path, io, why);
}

// True when `path` names a link (the name itself opens) whose target does not exist, and still so
// when both are looked at again: a name removed meanwhile is none, nor is a link whose target was
// made meanwhile (a name made while a call looks for it is answered as it is, as the host seam
// answers it).
bool names_a_link_to_nothing(const std::string& path) {
  const auto opens = [&](uint32_t flags) {
    const uint64_t h = files_os_open(path, 0, kHostShareAll, kHostOpenExisting, flags);
    if (h != 0) files_os_close(h);
    return h != 0;
  };
  const auto link_to_nothing = [&] {
    return opens(kHostFlagBackupSemantics | kHostFlagOpenReparsePoint) &&
           !opens(kHostFlagBackupSemantics);
  };
  return link_to_nothing() && link_to_nothing();
}

// Opens `path` as files_os_open does, judging what the open reaches: only what lies inside a
// confinement folder is made, cut or handed out; 0 with *refused set to the seam's refusal
// (kHostErrorOutside, kHostErrorSecondName) otherwise.
uint64_t open_confined(const std::string& path, uint32_t access, uint32_t sharing,
                       uint32_t disposition, uint32_t flags, uint32_t* refused) {
  const uint64_t h = files_os_open(path, access, sharing, disposition, flags, files_reach_inside);
  const uint32_t error = files_os_last_error();
  if (h == 0 && (error == kHostErrorOutside || error == kHostErrorSecondName)) *refused = error;
  return h;
}

SharedMutex g_namespace_lock;
std::atomic<int> g_namespace_waiting{0};

}  // namespace

std::string file_handle_path(uint64_t handle, size_t limit) {
  std::string p = files_os_final_path(handle);
  const size_t units = host_path_units(p) + 4;  // with the Windows host's "\\?\"
  if (p.empty() || units >= kHostPathMax || units >= limit) return std::string();
  return p;
}

// ---- confinement --------------------------------------------------------------------------------

std::string files_final_path_of(const std::string& path) {
  const uint64_t h = files_os_open(path, 0, kHostShareAll, kHostOpenExisting,
                                   kHostFlagBackupSemantics);
  if (h == 0) return std::string();
  std::string s = files_os_final_path(h);
  files_os_close(h);
  return s;
}

namespace {

// The keys of the final paths of the three folders, found again whenever the folders change, and
// those of the program's own files.
struct Folders {
  std::string game, save, user;
  uint64_t own_added = 0;           // files_own_file_add calls taken in
  std::vector<std::string> finals;  // of each folder found
  std::vector<std::string> saves;   // of the save and user-data folders found
  std::vector<std::string> own;     // own_key of each of the program's own files
};
std::mutex g_folders_lock;
std::vector<std::string> g_own_added;  // the paths files_own_file_add was given (under the lock)

// The key by which the program's own files are known: the host's key, and ASCII case ignored as
// well (as the POSIX side finds names).
std::string own_key(const std::string& p) {
  std::string key = files_os_path_key(p);
  for (char& ch : key)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return key;
}

// The file of the program's own named by a path's own_key `k`, or the one it lies beneath; "" for
// none.
std::string own_holding(const std::vector<std::string>& own, const std::string& k) {
  for (const std::string& o : own)
    if (k == o || (k.size() > o.size() && k.compare(0, o.size(), o) == 0 && k[o.size()] == '\\'))
      return o;
  return std::string();
}

Folders confinement_folders() {
  static Folders cached;
  std::vector<std::string> own_added;
  {
    std::lock_guard<std::mutex> hold(g_folders_lock);
    if (!cached.finals.empty() && cached.game == paths_game_dir() &&
        cached.save == paths_save_dir() && cached.user == paths_user_dir() &&
        cached.own_added == g_own_added.size())
      return cached;
    own_added = g_own_added;
  }
  // Found without the lock held: the host calls that find them take the seam's own locks, which a
  // caller holding this one must not wait for.
  Folders found;
  found.game = paths_game_dir();
  found.save = paths_save_dir();
  found.user = paths_user_dir();
  found.own_added = own_added.size();
  for (const std::string* folder : {&found.game, &found.save, &found.user}) {
    if (folder->empty()) continue;
    const std::string f = files_final_path_of(*folder);
    if (f.empty()) continue;
    found.finals.push_back(files_os_path_key(f));
    if (folder != &found.game) found.saves.push_back(found.finals.back());
  }
  // The rename note of the save folder, and the files the program added, each by the final path of
  // its folder.
  if (!found.save.empty()) own_added.push_back(found.save + "\\" + kFilesOsRenameNote);
  for (const std::string& p : own_added) {
    const size_t cut = p.find_last_of("\\/");
    if (cut == std::string::npos || cut == 0) continue;
    std::string f = files_final_path_of(p.substr(0, cut));
    if (f.empty()) {  // a folder not (yet) there: as it is named, in the seam's form
      f = p.substr(0, cut);
      std::replace(f.begin(), f.end(), '/', '\\');
    }
    found.own.push_back(own_key(f + "\\" + p.substr(cut + 1)));
  }
  std::lock_guard<std::mutex> hold(g_folders_lock);
  cached = found;
  return found;
}

// The program's own file that the last judgement of this thread (files_reach_inside) refused the
// call for reaching; "" when it refused none so.
thread_local std::string t_own_reached;

bool inside_or_is(const std::string& key, const std::string& folder) {
  if (folder.empty() || key.compare(0, folder.size(), folder) != 0) return false;
  return key.size() == folder.size() || key[folder.size()] == '\\' || folder.back() == '\\';
}

// The innermost of `folders` that holds the final path's key `key`; "" when none does.
std::string innermost(const std::string& key, const std::vector<std::string>& folders) {
  std::string best;
  for (const std::string& folder : folders)
    if (inside_or_is(key, folder) && folder.size() > best.size()) best = folder;
  return best;
}

}  // namespace

std::string files_confinement_of(const std::string& p) {
  if (p.empty()) return std::string();
  return innermost(files_os_path_key(p), confinement_folders().finals);
}

bool files_reach_inside(const std::string& final_path) {
  t_own_reached.clear();
  if (final_path.empty()) return false;
  const Folders folders = confinement_folders();
  if (innermost(files_os_path_key(final_path), folders.finals).empty()) return false;
  // The program's own files are none of the guest's.
  t_own_reached = own_holding(folders.own, own_key(final_path));
  return t_own_reached.empty();
}

bool files_reach_saves(const std::string& final_path) {
  if (final_path.empty()) return false;
  const Folders folders = confinement_folders();
  const std::string holder = innermost(files_os_path_key(final_path), folders.finals);
  return !holder.empty() &&
         std::find(folders.saves.begin(), folders.saves.end(), holder) != folders.saves.end() &&
         own_holding(folders.own, own_key(final_path)).empty();
}

void files_own_file_add(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_folders_lock);
  g_own_added.push_back(path);
}

void files_own_files_reset_for_test() {
  std::lock_guard<std::mutex> hold(g_folders_lock);
  g_own_added.clear();
}

bool files_is_own_file(const std::string& final_path) {
  return !final_path.empty() &&
         !own_holding(confinement_folders().own, own_key(final_path)).empty();
}

bool files_holds_own_files(const std::string& final_folder) {
  const Folders folders = confinement_folders();
  if (folders.own.empty() || final_folder.empty()) return false;
  const std::string key = own_key(final_folder);
  for (const std::string& o : folders.own)
    if (o.compare(0, o.find_last_of('\\'), key) == 0) return true;
  return false;
}

namespace {

// A name of the form the host gives a file for short (eight characters at most, one '~' among
// them, and an extension of three at most): under it a file of the program's own may be reached.
bool short_name_form(const std::string& leaf) {
  const size_t dot = leaf.find('.');
  const size_t base = dot == std::string::npos ? leaf.size() : dot;
  const size_t ext = dot == std::string::npos ? 0 : leaf.size() - dot - 1;
  return base >= 1 && base <= 8 && leaf.find('~') < base &&
         (dot == std::string::npos ||
          (ext >= 1 && ext <= 3 && leaf.find('.', dot + 1) == std::string::npos));
}

// The folder part of a path, as the host opens it ("" when it has none).
std::string parent_of(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) return std::string();
  std::string parent = path.substr(0, cut);
  if (parent.back() == ':') parent.push_back('\\');
  return parent;
}

}  // namespace

bool files_names_own_file(const std::string& path, bool makes) {
  const Folders folders = confinement_folders();
  const size_t cut = path.find_last_of("\\/");
  if (folders.own.empty() || cut == std::string::npos || cut + 1 >= path.size()) return false;
  const std::string leaf = path.substr(cut + 1);
  const std::string leaf_key = "\\" + own_key(leaf);
  bool named = false;
  for (const std::string& o : folders.own)
    named = named || (o.size() > leaf_key.size() &&
                      o.compare(o.size() - leaf_key.size(), leaf_key.size(), leaf_key) == 0);
  const bool short_form = makes && short_name_form(leaf);
  if (!named && !short_form) return false;
  // The folder that holds the name, by its final path, however the guest reached it.
  const std::string folder = files_final_path_of(parent_of(path));
  if (folder.empty()) return false;
  if (named && !own_holding(folders.own, own_key(folder + "\\" + leaf)).empty()) return true;
  if (!short_form) return false;
  if (!files_holds_own_files(folder)) return false;
  // There, such a name is made only where it is a file of the guest's own already.
  const std::string reached = files_final_path_of(path);
  return reached.empty() || !own_holding(folders.own, own_key(reached)).empty();
}

uint32_t files_own_refusal(const std::string& path) {
  const std::string own = t_own_reached;
  if (own.empty()) return kHostErrorOutside;
  const std::string folder = files_final_path_of(parent_of(path));
  if (folder.empty()) return kHostErrorPathNotFound;
  const std::string key = own_key(folder);
  if (!own_holding({own}, key).empty()) return kHostErrorPathNotFound;
  if (key == own.substr(0, own.find_last_of('\\'))) return kHostErrorFileNotFound;
  return kHostErrorOutside;
}

FilesNamespaceHold::FilesNamespaceHold(FilesNamespaceUse use) : use_(use) {
  const bool alone = use == FilesNamespaceUse::kChange;
  if (alone ? g_namespace_lock.try_lock() : g_namespace_lock.try_lock_shared()) return;
  g_namespace_waiting.fetch_add(1);
  if (alone) {
    g_namespace_lock.lock();
  } else {
    g_namespace_lock.lock_shared();
  }
  g_namespace_waiting.fetch_sub(1);
}

FilesNamespaceHold::~FilesNamespaceHold() {
  if (use_ == FilesNamespaceUse::kChange) {
    g_namespace_lock.unlock();
  } else {
    g_namespace_lock.unlock_shared();
  }
}

int files_namespace_waiting() { return g_namespace_waiting.load(); }

bool files_parent_outside(const std::string& path) {
  std::string parent = path;
  const size_t cut = parent.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) return true;
  parent.resize(cut);
  if (!parent.empty() && parent.back() == ':') parent.push_back('\\');
  const std::string final_parent = files_final_path_of(parent);
  return !final_parent.empty() && files_confinement_of(final_parent).empty();
}

bool files_is_protected_folder(const std::string& p) {
  if (p.empty()) return false;
  static const char* const kDriveRoots[] = {"", "\\TitleData", "\\UserData", "\\Cache",
                                            "\\SystemData", "\\UDATA", "\\TDATA",
                                            "\\TitleCache"};
  const std::string key = files_os_path_key(p);
  for (const std::string& folder : confinement_folders().finals)
    for (const char* sub : kDriveRoots)
      if (key == files_os_path_key(folder + sub)) return true;
  return false;
}

bool object_name_to_host_path(uint64_t root, const char* name, std::string* out) {
  if (name == nullptr) return false;
  const bool relative =
      name[0] != '\\' && !(name[0] != '\0' && name[1] == ':');
  if (root != 0 && relative) {
    std::string base = file_handle_path(root, kHostPathMax - 1);
    if (base.empty()) return false;
    // The name stays inside the root directory; it is checked as the host will see it.
    const std::string rest = guest_name_trimmed(files_os_ansi_to_utf8(name, std::strlen(name)));
    if (!host_rest_is_safe(rest.c_str())) return false;
    if (base.back() != '\\') base += '\\';
    std::string path = base + rest;
    if (host_path_units(path) >= kHostPathMax) return false;
    *out = std::move(path);
    return true;
  }
  return xbox_path_to_host(name, out);
}

namespace {

// The NtCreateFile back end; *handle gets the host handle on success.
uint32_t nt_create_file_host(uint64_t* handle, uint32_t desired, const HostObjectAttributes* attr,
                             HostIoStatus* io, uint32_t file_attributes, uint32_t share,
                             uint32_t disposition, uint32_t options) {
  if (handle == nullptr || attr == nullptr) return STATUS_INVALID_PARAMETER;
  std::string path;
  const char* name = attr->ObjectName != nullptr ? attr->ObjectName->Buffer : nullptr;
  if (!object_name_to_host_path(attr->RootDirectory, name, &path)) {
    kernel_log(kKernelLogError, "FILE", "NtCreateFile: path translation failed");
    return STATUS_OBJECT_PATH_NOT_FOUND;
  }
  hidden_files_load();
  if (hidden_file_match(path)) {
    io->status = STATUS_OBJECT_NAME_NOT_FOUND;
    io->information = 0;
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  const uint32_t access = file_access_map(desired);
  const uint32_t sharing = share & 7;
  // No rename of another guest thread comes between the checks of where the name leads and the
  // open, nor is half done when the open looks the name up.
  const FilesNamespaceHold names(FilesNamespaceUse::kSee);
  // Whether the open may make what it names: a folder for FILE_CREATE and FILE_OPEN_IF, a file for
  // every disposition but open and overwrite.
  const bool makes = (options & 1) ? (disposition == 2 || disposition == 3)
                                   : (disposition != 1 && disposition != 4);
  if (files_names_own_file(path, makes)) return open_own_refused(path, io, makes);

  if (options & 1) {  // FILE_DIRECTORY_FILE
    std::string dir = path;
    // What the name is, learnt through a judged handle: nothing is told of what lies outside.
    FileFacts facts;
    uint32_t refused = 0;
    const uint64_t probe =
        open_confined(dir, 0, kHostShareAll, kHostOpenExisting, kHostFlagBackupSemantics, &refused);
    if (refused != 0) return open_refusal(path, io, refused, makes);
    const bool file = probe != 0 && files_os_facts(probe, &facts) &&
                      !(facts.attributes & kHostAttributeDirectory);
    if (probe != 0) files_os_close(probe);
    if (file) {
      const size_t cut = dir.find_last_of('\\');
      if (cut != std::string::npos && cut != 0) dir.resize(cut);
      kernel_log(kKernelLogInfo, "FILE",
                 "NtCreateFile: directory open of a device image, using its containing directory "
                 "instead");
    }
    if (disposition == 2 || disposition == 3) {
      if (files_parent_outside(dir)) return open_refused(path, io);
      if (!files_os_create_dir(dir, files_reach_inside) &&
          files_os_last_error() == kHostErrorOutside)
        return open_refusal(path, io, kHostErrorOutside, makes);
    }
    const uint64_t h = open_confined(dir, access, sharing, kHostOpenExisting,
                                     kHostFlagBackupSemantics, &refused);
    if (refused != 0) return open_refusal(path, io, refused, makes);
    if (h == 0) return open_failed(path, io);
    *handle = h;
    read_overlay_detach(*handle);
  } else {
    uint32_t flags = kHostAttributeNormal;
    if (file_attributes & 1) flags |= kHostAttributeReadOnly;
    if (options & 8) flags |= kHostFlagNoBuffering;
    uint64_t h = 0;
    uint32_t refused = 0;
    // Dispositions other than open and overwrite may create the file: its folder is checked first,
    // and a link to nothing is refused (the host would make the file wherever the link leads
    // before the handle's final path could be judged).
    if (disposition != 1 && disposition != 4 &&
        (files_parent_outside(path) || names_a_link_to_nothing(path)))
      return open_refused(path, io);
    if (file_disposition_truncates(disposition) && (access & 0x50000002u) != 0) {
      FileFacts facts;
      if (files_os_path_facts(path, &facts) && !(facts.attributes & kHostAttributeDirectory) &&
          facts.size != 0) {
        h = open_confined(path, access, sharing, kHostOpenExisting, flags, &refused);
        if (refused != 0) return open_refusal(path, io, refused, makes);
        if (h != 0) {
          truncate_pending_take(h);
          if (!truncate_pending_add(h)) file_truncate_keep_position(h);
        }
      }
    }
    if (h == 0) {
      h = open_confined(path, access, sharing, file_disposition_map(disposition), flags, &refused);
      if (refused != 0) return open_refusal(path, io, refused, makes);
      if (h == 0) return open_failed(path, io);
      truncate_pending_take(h);
    }
    *handle = h;
    read_overlay_attach(*handle, path);
  }
  io->status = STATUS_SUCCESS;
  io->information = disposition == 2 ? 2 : 1;
  return STATUS_SUCCESS;
}

uint32_t guest_file_open(uint32_t handle_ptr, uint32_t desired, uint32_t attributes,
                         uint32_t iosb, uint32_t file_attributes, uint32_t share,
                         uint32_t disposition, uint32_t options, const char** name_out) {
  HostObjectAttributes host_attr;
  HostAnsiString host_name;
  guest_ansi_string_read(attributes, &host_attr, &host_name);
  *name_out = host_name.Buffer;
  // Where the handle and the status go is checked before anything is opened: a handle opened
  // for an address that cannot take it would be lost.
  if (handle_ptr == 0 || !guest_range_valid(handle_ptr, 4) ||
      !guest_record_ok(iosb, kIoStatusBlockSize))
    return STATUS_ACCESS_VIOLATION;
  if (host_name.Buffer == nullptr) {
    io_status_store(iosb, STATUS_OBJECT_PATH_NOT_FOUND, 0);
    return STATUS_OBJECT_PATH_NOT_FOUND;
  }
  if (file_name_is_dvd_device(host_name.Buffer)) {
    std::fprintf(stderr, "  [FILE] %s -> synthetic DVD device handle\n", host_name.Buffer);
    st32(handle_ptr, kDvdDeviceHandle);
    io_status_store(iosb, STATUS_SUCCESS, 1);
    return STATUS_SUCCESS;
  }
  uint64_t host = 0;
  HostIoStatus io;
  const uint32_t status = nt_create_file_host(&host, desired, &host_attr, &io, file_attributes,
                                              share, disposition, options);
  if (static_cast<int32_t>(status) < 0) {
    io_status_store(iosb, status, 0);
    return status;
  }
  handle_out_store(handle_ptr, host);
  io_status_store(iosb, io.status, io.information);
  return status;
}

}  // namespace

uint32_t file_open_logged(uint32_t handle_ptr, uint32_t desired, uint32_t attributes,
                          uint32_t iosb, uint32_t file_attributes, uint32_t share,
                          uint32_t disposition, uint32_t options, bool success_lines) {
  const char* name = nullptr;
  file_last_open_error_set(0);
  const uint32_t status = guest_file_open(handle_ptr, desired, attributes, iosb, file_attributes,
                                          share, disposition, options, &name);
  char text[160];
  std::snprintf(text, sizeof text, "%s", name != nullptr ? name : "?");
  if (static_cast<int32_t>(status) < 0) {
    const uint32_t error = file_last_open_error();
    if (!missing_files_is_repeat(name)) {
      const char* suffix = error == 32  ? " ERROR_SHARING_VIOLATION"
                           : error == 2 ? " ERROR_FILE_NOT_FOUND"
                           : error == 3 ? " ERROR_PATH_NOT_FOUND"
                                        : "";
      std::fprintf(stderr, "  [FILE] %s (disp %u) -> 0x%08X FAILED (win32 err=%u%s)\n", text,
                   disposition, status, error, suffix);
    }
    if (name != nullptr) missing_files_note(name, status, desired, disposition, options, false);
  } else if (success_lines || missing_files_list_all()) {
    std::fprintf(stderr, "  [FILE] %s (disp %u opts 0x%X from 0x%08X) -> 0x%08X\n", text,
                 disposition, options, kernel_return_address(), 0u);
  }
  std::fflush(stderr);
  return status;
}

OpenHooks& open_hooks() {
  static OpenHooks hooks;
  return hooks;
}

namespace {

// Every UTF-16 unit of a UTF-8 text narrowed to its low byte.
std::string narrow_units(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    if (cp >= 0x10000) {  // a surrogate pair
      cp -= 0x10000;
      out.push_back(static_cast<char>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char>(cp));
    }
  }
  return out;
}

bool ends_with_ascii_nocase(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower_ascii(s[s.size() - n + i]) != lower_ascii(tail[i])) return false;
  return true;
}

// Hands the file just opened to the host movie player when it is a ".wmv" file and no video
// plays: the thread's last host path with every UTF-16 unit narrowed to one byte.
void fmv_host_offer() {
  const OpenHooks& h = open_hooks();
  if (h.fmv_host_start == nullptr) return;
  const std::string path = narrow_units(last_host_path());
  if (path.size() <= 4 || !ends_with_ascii_nocase(path, ".wmv")) return;
  if (h.fmv_host_playing != nullptr && h.fmv_host_playing() != 0) return;
  h.fmv_host_start(path.c_str());
}

}  // namespace

void bridge_NtCreateFile() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_ptr = kernel_arg(c, 0);
  const uint32_t options = kernel_arg(c, 8);
  const uint32_t status =
      file_open_logged(handle_ptr, kernel_arg(c, 1), kernel_arg(c, 2), kernel_arg(c, 3),
                       kernel_arg(c, 5), kernel_arg(c, 6), kernel_arg(c, 7), options, true);
  if (status == STATUS_SUCCESS && handle_ptr != 0 && (options & 0x30) == 0)
    async_handle_note(ld32(handle_ptr));
  if (status == STATUS_SUCCESS && env_flag(EnvSwitch::kFmvHost)) fmv_host_offer();
  c.g_eax = status;
}

void bridge_NtOpenFile() {
  GuestContext& c = guest_ctx();
  c.g_eax = file_open_logged(kernel_arg(c, 0), kernel_arg(c, 1), kernel_arg(c, 2),
                             kernel_arg(c, 3), 0, kernel_arg(c, 4), 1, kernel_arg(c, 5), false);
}

void bridge_IoCreateFile() {
  GuestContext& c = guest_ctx();
  c.g_eax = file_open_logged(kernel_arg(c, 0), kernel_arg(c, 1), kernel_arg(c, 2),
                             kernel_arg(c, 3), kernel_arg(c, 5), kernel_arg(c, 6),
                             kernel_arg(c, 7), kernel_arg(c, 8), false);
}

void bridge_NtDeleteFile() {
  GuestContext& c = guest_ctx();
  HostObjectAttributes attr;
  HostAnsiString name;
  guest_ansi_string_read(kernel_arg(c, 0), &attr, &name);
  std::string path;
  if (name.Buffer == nullptr || !object_name_to_host_path(attr.RootDirectory, name.Buffer, &path)) {
    c.g_eax = STATUS_OBJECT_PATH_NOT_FOUND;
    return;
  }
  // Deleted through a handle whose final path is judged first, so that a link cannot lead the
  // delete outside the folder (a link itself, where the host opens it as such, is what goes). A
  // file of the program's own is as a name that is not there.
  const FilesNamespaceHold names(FilesNamespaceUse::kSee);
  if (files_names_own_file(path, false)) {
    c.g_eax = STATUS_OBJECT_NAME_NOT_FOUND;
    return;
  }
  const uint64_t h = files_os_open(path, kHostDelete, kHostShareAll, kHostOpenExisting,
                                   kHostFlagBackupSemantics | kHostFlagOpenReparsePoint,
                                   files_reach_inside);
  if (h == 0 && (files_os_last_error() != kHostErrorOutside ||
                 files_own_refusal(path) != kHostErrorOutside)) {
    c.g_eax = STATUS_OBJECT_NAME_NOT_FOUND;
    return;
  }
  if (h == 0) {
    kernel_log(kKernelLogWarn, "FILE", "NtDeleteFile refused (leads outside its folder): %s",
               path.c_str());
    c.g_eax = STATUS_ACCESS_DENIED;
    return;
  }
  // The deletion happens at the close: a host that cannot delete (a read-only volume) leaves the
  // file, and the delete failed.
  const bool marked = files_os_set_delete(h, true);
  const bool removed = files_os_close(h);
  if (marked && !removed)
    kernel_log(kKernelLogWarn, "FILE", "NtDeleteFile: %s stays (err=%lu)", path.c_str(),
               static_cast<unsigned long>(files_os_last_error()));
  c.g_eax = marked && removed ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

void bridge_NtQueryFullAttributesFile() {
  GuestContext& c = guest_ctx();
  HostObjectAttributes attr;
  HostAnsiString name;
  guest_ansi_string_read(kernel_arg(c, 0), &attr, &name);
  const uint32_t info = kernel_arg(c, 1);
  uint32_t status;
  std::string path;
  if (name.Buffer == nullptr) {
    c.g_eax = STATUS_OBJECT_PATH_NOT_FOUND;
    return;
  }
  if (!guest_record_ok(info, 56)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  // The facts come through a handle whose final path is judged, so that a link cannot show what
  // lies outside the folder (nor whether a name there exists).
  FileFacts f;
  uint64_t h = 0;
  uint32_t error = 0;
  if (info != 0 && object_name_to_host_path(attr.RootDirectory, name.Buffer, &path)) {
    const FilesNamespaceHold names(FilesNamespaceUse::kSee);
    // A file of the program's own is as a name that is not there.
    if (files_names_own_file(path, false)) {
      error = kHostErrorFileNotFound;
    } else {
      h = files_os_open(path, 0, kHostShareAll, kHostOpenExisting, kHostFlagBackupSemantics,
                        files_reach_inside);
      if (h == 0) error = files_os_last_error();
      if (h == 0 && error == kHostErrorOutside) error = files_own_refusal(path);
    }
  }
  const bool have = h != 0 && files_os_facts(h, &f);
  if (h != 0) files_os_close(h);
  if (info == 0) {
    status = STATUS_INVALID_PARAMETER;
  } else if (path.empty()) {
    status = STATUS_OBJECT_PATH_NOT_FOUND;
  } else if (h == 0) {
    status = error == kHostErrorOutside ? STATUS_ACCESS_DENIED
             : (error == kHostErrorFileNotFound || error == kHostErrorPathNotFound)
                 ? STATUS_OBJECT_NAME_NOT_FOUND
                 : STATUS_UNSUCCESSFUL;
  } else if (!have) {
    status = STATUS_UNSUCCESSFUL;
  } else {
    uint8_t record[56];
    file_network_open_record(f, record);
    std::memcpy(kernel_host_ptr(info), record, sizeof record);
    status = STATUS_SUCCESS;
  }
  static const bool times = env_flag(EnvSwitch::kFileTimes);
  if (times && info != 0) {
    std::fprintf(stderr, "  [FTIME] %s -> 0x%08X c=%08X%08X a=%08X%08X w=%08X%08X\n", name.Buffer,
                 status, ld32(info + 4), ld32(info), ld32(info + 12), ld32(info + 8),
                 ld32(info + 20), ld32(info + 16));
  }
  if (static_cast<int32_t>(status) < 0)
    missing_files_note(name.Buffer, status, 0, 1, 0, true);
  c.g_eax = status;
}

void file_truncate_keep_position(uint64_t handle) {
  uint64_t position = 0;
  files_os_position(handle, &position);
  files_os_seek(handle, 0);
  if (!files_os_set_end_here(handle))
    kernel_log(kKernelLogWarn, "FILE", "overwrite: truncate failed err=%lu",
               static_cast<unsigned long>(files_os_last_error()));
  files_os_seek(handle, static_cast<int64_t>(position));
}

std::span<const KernelBridgeEntry> kernel_bridges_open() {
  static const KernelBridgeEntry table[] = {
      {66, bridge_IoCreateFile},  {190, bridge_NtCreateFile},
      {195, bridge_NtDeleteFile}, {202, bridge_NtOpenFile},
      {210, bridge_NtQueryFullAttributesFile},
  };
  return table;
}
