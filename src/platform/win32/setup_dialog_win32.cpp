// The setup dialog on Win32: resource 101, created modeless and run by a message loop of its
// own. Messages never pass the dialog manager's keyboard handling, so Tab, Enter and Esc mean
// nothing here: the dialog is worked with the mouse.
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_signals.h"
#include "platform/setup_dialog.h"
#include "platform/win32/win32.h"

namespace {

constexpr int kSetupDialogResource = 101;

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dialog, kFullscreenBoxId, BM_SETCHECK, BST_CHECKED, 0);
    for (const VideoModeEntry &entry : VideoModeTable)
      SendDlgItemMessageA(dialog, kModeListId, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(entry.label));
    SendDlgItemMessageA(dialog, kModeListId, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(kPreselectedModeLabel));
    ShowWindow(dialog, SW_SHOW); // the template is hidden
    return TRUE;
  }
  if (message != WM_COMMAND)
    return FALSE;
  const int32_t id = LOWORD(wParam); // the notification code above it is not looked at
  if (id == kStartButtonId) {
    const bool fullscreen =
        SendDlgItemMessageA(dialog, kFullscreenBoxId, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const LRESULT index = SendDlgItemMessageA(dialog, kModeListId, CB_GETCURSEL, 0, 0);
    SetupDialogCommand(id, fullscreen, static_cast<int32_t>(index));
  } else if (id == kExitButtonId) {
    SetupDialogCommand(id, false, -1);
  } else {
    return FALSE;
  }
  DestroyWindow(dialog);
  return TRUE;
}

} // namespace

bool RunSetupDialog() {
  HWND dialog =
      CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kSetupDialogResource), nullptr,
                         SetupDialogProc, 0);
  if (!dialog) {
    ShowMessageBox("Failed: CreateDialog().", "Jajaj!...", MessageBoxIcon::Error);
    EndProcess(0);
  }
  MSG message;
  for (;;) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (GetMessageA(&message, nullptr, 0, 0) == 0)
        EndProcess(0);
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (EndSignalPending())
      EndProcess(1);
    if (SetupFinished)
      break;
    WaitMessage();
  }
  return SetupStarted;
}
