# The Windows build (MinGW-w64 toolchain files beside this one). Included by the top
# CMakeLists.txt when the target system is Windows.
enable_language(RC)

# OpenGL's header would pull in all of <windows.h> when these two are missing. Defined here,
# the engine, the parts and the GL recorder see plain declarations of the GL and GLU calls
# (the import library's entry points in the program, the recorder's in the tests) and no
# Windows macros; the Win32 platform layer includes <windows.h> itself (win32.h).
add_compile_definitions(WINGDIAPI= APIENTRY=__stdcall CALLBACK=__stdcall)
# M_PI and friends, which glibc offers without asking.
add_compile_definitions(_USE_MATH_DEFINES)

# 32-bit: floats in SSE registers, as on x86-64. The x87 unit keeps intermediate results in
# 80 bits, so the effects' 32-bit arithmetic (the engine's time values, colours) would come out
# differently from the other builds. Every x86 processor since 2001 has SSE2.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# Static libraries only (zlib for the archive tests): the programs need no DLL of ours.
set(ZLIB_USE_STATIC_LIBS ON)

# GoogleTest from the sources Debian ships, built with the cross compiler.
set(VX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(EXISTS ${VX_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# Only what runs on Windows: the program and the unit tests that need no Linux library.
# The default data set comes from the Linux build's generator.
set(VX_DIRS src/archive src/engine src/assets src/effects src/platform src/driver
            tests/gl_recorder tests/fakes content tests)
