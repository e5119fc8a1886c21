// The setup dialog on FLTK 1.3, whose plain grey look is close to the Windows build's. The
// layout is the dialog template's, in dialog units converted for an 8-point font (1.5 pixels
// across, 1.625 down per unit).
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_signals.h"
#include "platform/setup_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>

namespace {

constexpr char kDialogCaption[] = "  vorlanix:54 setup.";
constexpr int kFontSize = 11;

int AcrossPixels(int units) {
  return units * 3 / 2;
}
int DownPixels(int units) {
  return units * 13 / 8;
}

Fl_Check_Button *fullscreenBox = nullptr;
Fl_Choice *modeList = nullptr;

[[noreturn]] void DialogFailure() {
  ShowMessageBox("Failed: CreateDialog().", "Jajaj!...", MessageBoxIcon::Error);
  EndProcess(0);
}

// FLTK reports a display it cannot open through its fatal handler, which must not return.
void DialogFatal(const char *, ...) {
  DialogFailure();
}

void ButtonPressed(Fl_Widget *, void *id) {
  SetupDialogCommand(static_cast<int32_t>(reinterpret_cast<intptr_t>(id)),
                     fullscreenBox->value() != 0, modeList->value());
}

// The window's close box is the dialog's quit message. Esc has no meaning in the dialog.
void DialogClosed(Fl_Widget *, void *) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
    return;
  EndProcess(0);
}

// An ending signal wakes the dialog's wait; the loop then sees it pending.
void SignalArrived(int, void *) {
  DrainEndSignalWakeFd();
}

void Label(Fl_Widget *widget) {
  widget->labelsize(kFontSize);
  widget->labelfont(FL_HELVETICA);
}

} // namespace

bool RunSetupDialog() {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display)
    DialogFailure();
  void (*previousFatal)(const char *, ...) = Fl::fatal;
  Fl::fatal = DialogFatal;
  fl_open_display();
  Fl::visible_focus(0); // the dialog is worked with the mouse; Tab and Enter mean nothing

  const int width = AcrossPixels(142);
  const int height = DownPixels(58);
  auto *dialog = new Fl_Window(width, height, kDialogCaption);
  dialog->callback(DialogClosed);

  auto *start =
      new Fl_Button(AcrossPixels(32), DownPixels(38), AcrossPixels(50), DownPixels(14), "Start");
  start->callback(ButtonPressed, reinterpret_cast<void *>(intptr_t{kStartButtonId}));
  Label(start);
  auto *exit =
      new Fl_Button(AcrossPixels(82), DownPixels(38), AcrossPixels(50), DownPixels(14), "Exit");
  exit->callback(ButtonPressed, reinterpret_cast<void *>(intptr_t{kExitButtonId}));
  Label(exit);

  // The drop-down list shows one line closed; its 49 units include the opened list.
  modeList = new Fl_Choice(AcrossPixels(9), DownPixels(6), AcrossPixels(80), DownPixels(13));
  modeList->textsize(kFontSize);
  for (const VideoModeEntry &entry : VideoModeTable)
    modeList->add(entry.label, 0, nullptr, nullptr, 0);
  modeList->value(FindVideoModeEntry(kPreselectedModeLabel));

  fullscreenBox = new Fl_Check_Button(AcrossPixels(39), DownPixels(21), AcrossPixels(48),
                                      DownPixels(10), "Fullscreen");
  fullscreenBox->value(1);
  Label(fullscreenBox);

  auto *resolution =
      new Fl_Box(AcrossPixels(93), DownPixels(9), AcrossPixels(34), DownPixels(8), "Resolution");
  resolution->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  Label(resolution);

  dialog->end();
  dialog->position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  dialog->show();

  const int wakeFd = EndSignalWakeFd();
  if (wakeFd >= 0)
    Fl::add_fd(wakeFd, FL_READ, SignalArrived);
  // Fl::wait returns at once while no window is shown: a dialog that went away without a
  // button ends the loop as its close box does.
  while (!SetupFinished && !EndSignalPending() && dialog->shown())
    Fl::wait();
  if (wakeFd >= 0)
    Fl::remove_fd(wakeFd);
  dialog->hide();
  Fl::check();
  delete dialog;
  fullscreenBox = nullptr;
  modeList = nullptr;
  Fl::fatal = previousFatal;
  if (EndSignalPending())
    EndProcess(1);
  return SetupStarted;
}
