// One install job: the entry used by the settings dialog and "/import", the source chooser, the
// file picker and the progress dialog (resource 101).
#include <windows.h>
#include <commctrl.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <new>
#include <string>

#include "launcher/game_folder.h"
#include "launcher/install_job_ui.h"
#include "launcher/launcher_ids.h"
#include "launcher/settings_dialog.h"
#include "runtime/core/host_file.h"
#include "runtime/core/message_box.h"

namespace {

void text_copy(wchar_t* dst, size_t cap, const wchar_t* src) {
  size_t n = src ? wcsnlen(src, cap - 1) : 0;
  wmemcpy(dst, src ? src : L"", n);
  dst[n] = L'\0';
}

DWORD WINAPI worker_thread(void* job) { return install_worker(static_cast<InstallJob*>(job)); }

// A source path of nothing but blanks names nothing ("/import" with an empty argument).
bool source_named(const wchar_t* source) {
  for (; source && *source; ++source) {
    if (*source != L' ' && *source != L'\t') return true;
  }
  return false;
}

}  // namespace

int install_run(void* parent, const wchar_t* source, const wchar_t* game_dir, int mode) {
  InstallJob* job = new (std::nothrow) InstallJob{};
  if (!job) return kInstallFailed;
  text_copy(job->source, kLauncherPathChars, source);
  text_copy(job->game_dir, kLauncherPathChars, game_dir);
  job->mode = mode;

  // Until the worker has run, the job has failed: a dialog that does not open, or a worker that
  // does not start, never reads as installed.
  job->status = kInstallFailed;
  if (!source_named(job->source)) {
    job->message = kInstallNoSourceText;
  } else if (wcslen(source) >= size_t(kLauncherPathChars)) {
    // Cut to fit, the path would name another folder (or file) than the one the player gave.
    job->message = kInstallLongSourceText;
  } else if (wcsnlen(game_dir, kLauncherPathChars) < size_t(kLauncherPathChars) &&
             !game_dir_acceptable(game_dir)) {
    // An empty folder path would put the install (or the removal of another release) at the root
    // of a drive.
    job->message = kInstallBadGameDirText;
  } else if (!game_dir_usable(game_dir)) {
    // A copy there would be of no use: the game program would not find it. Refused before anything
    // is made or copied.
    job->message = kInstallGameDirTooLongText;
  } else {
    job->message = kInstallNoWindowText;
    job->installed_release = game_folder_release(job->game_dir);
    const bool made = CreateDirectoryW(job->game_dir, nullptr) != 0;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INSTALL),
                    static_cast<HWND>(parent), install_dlg_proc, reinterpret_cast<LPARAM>(job));
    // A job that made the game folder and ended without installing (a source that cannot be
    // opened, a refused copy, Cancel) leaves no folder behind: the folder itself, while it is an
    // empty one (never what a link made there meanwhile leads to).
    if (made && job->status != kInstallInstalled) {
      const std::wstring folder = host_long_path(std::wstring(job->game_dir));
      HostEntry made_folder(folder, host_own_path(folder));
      if (made_folder.kind() == HostEntry::kFolder) made_folder.remove();
    }
  }

  HWND owner = static_cast<HWND>(parent);
  if (job->status == kInstallFailed || job->status == kInstallWrongVersion) {
    message_box(owner, job->message.c_str(), L"Installing the game files", MB_ICONERROR | MB_OK);
  } else if (job->status == kInstallInstalled && !(mode & kInstallModeQuiet)) {
    // What of the earlier copy could not be removed is told with the success.
    std::wstring text = job->source_release == kReleaseEuropean
                            ? L"The game files (European release) are installed."
                            : L"The game files (US release) are installed.";
    if (!job->message.empty()) text += std::wstring(L"\n\n") + job->message;
    message_box(owner, text.c_str(), L"Torvale: The Ember Road", MB_ICONINFORMATION | MB_OK);
  } else if (job->status == kInstallInstalled && !job->message.empty()) {
    std::fprintf(stderr, "torvale_launcher: the game files are installed. %s\n",
                 host_utf8(job->message.c_str()).c_str());
    std::fflush(stderr);
  }
  const int status = job->status;
  delete job;
  return status;
}

void install_post_progress(InstallJob* job) {
  const LPARAM position = job->total ? LPARAM(job->copied * 1000 / job->total) : 0;
  PostMessageW(static_cast<HWND>(job->dialog), kInstallMsgProgress, 0, position);
}

INT_PTR CALLBACK install_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  InstallJob* job = reinterpret_cast<InstallJob*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG: {
      job = reinterpret_cast<InstallJob*>(lparam);
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      job->dialog = dialog;
      SendMessageW(dialog, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(
                       LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_LAUNCHER))));
      SendDlgItemMessageW(dialog, IDC_INSTALL_PROGRESS, PBM_SETRANGE32, 0, 1000);
      SetDlgItemTextW(dialog, IDC_INSTALL_STATUS, L"Reading the game's file list...");
      job->message.clear();
      HANDLE thread = CreateThread(nullptr, 0, worker_thread, job, 0, nullptr);
      if (thread) {
        CloseHandle(thread);
      } else {
        job->status = kInstallFailed;
        job->message = kInstallNoThreadText;
        EndDialog(dialog, 0);
      }
      return TRUE;
    }
    case kInstallMsgProgress:
      SendDlgItemMessageW(dialog, IDC_INSTALL_PROGRESS, PBM_SETPOS, WPARAM(lparam), 0);
      return TRUE;
    case kInstallMsgDone:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) != IDCANCEL || !job) return FALSE;
      job->cancel.exchange(1);
      EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
      SetDlgItemTextW(dialog, IDC_INSTALL_STATUS, L"Cancelling...");
      return TRUE;
    default:
      return FALSE;
  }
}

bool source_picker_show(HWND owner, bool folder_mode, wchar_t* out) {
  out[0] = L'\0';
  IFileOpenDialog* picker = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&picker)))) {
    return false;
  }
  if (folder_mode) {
    picker->SetOptions(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    picker->SetTitle(L"The game's folder or disc drive (the one with default.xbe)");
  } else {
    static const COMDLG_FILTERSPEC kTypes[] = {
        {L"Xbox disc images (*.iso, *.xiso)", L"*.iso;*.xiso"},
        {L"All files", L"*.*"},
    };
    picker->SetOptions(FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
    picker->SetFileTypes(2, kTypes);
    picker->SetTitle(L"The game's Xbox disc image");
  }
  bool copied = false;
  if (SUCCEEDED(picker->Show(owner))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(picker->GetResult(&item)) && item) {
      wchar_t* path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        text_copy(out, kLauncherPathChars, path);
        copied = out[0] != L'\0';
        CoTaskMemFree(path);
      }
      item->Release();
    }
  }
  picker->Release();
  return copied;
}

void install_source_choose(HWND settings_dialog) {
  // Beside a launcher whose folder's path is too long for the game, no copy would be of use: the
  // player is told so before choosing anything.
  const std::wstring game_dir = game_dir_path();
  if (!game_dir_usable(game_dir.c_str())) {
    message_box(settings_dialog, kInstallGameDirTooLongText, L"Installing the game files",
                MB_ICONERROR | MB_OK);
    return;
  }
  static const TASKDIALOG_BUTTON kLinks[] = {
      {100, L"From a folder or disc\nThe game's files on your PC, or the disc in a drive that can "
            L"read it."},
      {101, L"From a disc image\nAn .iso of the Xbox disc (a full image or a trimmed xiso)."},
  };
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = settings_dialog;
  config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  config.pszWindowTitle = L"Install game files";
  config.pszMainInstruction = L"Where is your copy of the game?";
  config.pszContent =
      L"The game's files are copied from your own copy of Torvale: The Ember Road for the "
      L"original Xbox (about 900 MB).";
  config.pButtons = kLinks;
  config.cButtons = 2;
  int chosen = 0;
  if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) return;
  if (chosen != 100 && chosen != 101) return;
  wchar_t path[kLauncherPathChars];
  if (!source_picker_show(settings_dialog, chosen == 100, path)) return;
  install_run(settings_dialog, path, game_dir.c_str(), 0);
  game_status_update(settings_dialog);
}
