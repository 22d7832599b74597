// The capture program: receives the tuned channel's teletext and keeps every page as a
// text file in the output folder.
#include <vcl.h>

#include "Splash.h"
#include "ttxskimlomain.h"
#include "tune.h"

int main(int argc, char** argv) {
  try {
    Application->ParseCommandLine(argc, argv);
    SplashForm = new TSplashForm(Application);
    SplashForm->Show();
    SplashForm->Repaint();
    Application->Initialize();
    // Opens the card while the splash is up.
    Application->CreateForm(__classid(TVornakMainForm), &VornakMainForm);
    Application->CreateForm(__classid(TTunerForm), &TunerForm);
    SplashForm->Hide();
    SplashForm->Free();
    SplashForm = nullptr;
    Application->Run();
  } catch (Exception& exception) {
    Application->ShowException(exception);
  }
  return ExitCode;
}
