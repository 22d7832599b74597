// The class library as a whole.
#ifndef VCL_VCL_H
#define VCL_VCL_H

#include "Classes.hpp"
#include "SysUtils.hpp"
#include "System.hpp"

#include "Buttons.hpp"
#include "ComCtrls.hpp"
#include "Controls.hpp"
#include "Dialogs.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "Messages.hpp"
#include "StdCtrls.hpp"

#endif
