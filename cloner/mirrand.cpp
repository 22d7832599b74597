// The VxD cloner: makes numbered copies of the virtual device vornakm.vxd beside it, so
// that the 95 family can serve a second card (vornak2.vxd for channel 2).
#include <vcl.h>

#include "clonmain.h"

int main(int argc, char** argv) {
  try {
    Application->ParseCommandLine(argc, argv);
    Application->Initialize();
    Application->CreateForm(__classid(TForm1), &Form1);
    Application->Run();
  } catch (Exception& exception) {
    Application->ShowException(exception);
  }
  return ExitCode;
}
