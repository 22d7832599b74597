// The class library as a whole.
#ifndef VCL_VCL_H
#define VCL_VCL_H

#include "Classes.hpp"
#include "SysUtils.hpp"
#include "System.hpp"

#endif
