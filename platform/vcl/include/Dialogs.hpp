// Simple message dialogs.
#ifndef VCL_DIALOGS_HPP
#define VCL_DIALOGS_HPP

#include "Forms.hpp"

// A message box with the application's title and an OK button.
void ShowMessage(const AnsiString& Msg);

#endif
