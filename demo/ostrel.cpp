// The demo viewer: one window that shows what the receiver card delivers.
#include <vcl.h>

#include "ostrelmain.h"

int main(int argc, char** argv) {
  try {
    Application->ParseCommandLine(argc, argv);
    Application->Initialize();
    Application->CreateForm(__classid(TMainForm), &MainForm);
    Application->Run();
  } catch (Exception& exception) {
    Application->ShowException(exception);
  }
  return ExitCode;
}
