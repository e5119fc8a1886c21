// <windows.h> for the Win32 platform layer. The rest of the program sees OpenGL's header with
// WINGDIAPI and APIENTRY given on the command line (cmake/windows.cmake); here the system's
// own definitions take their place.
#pragma once

#undef WINGDIAPI
#undef APIENTRY
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
