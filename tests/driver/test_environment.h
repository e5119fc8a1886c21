// Setting and clearing an environment variable in a test, on both systems: Windows' C library
// has no setenv, and there a variable set to nothing is gone (the program reads an empty
// variable as one that is not set).
#pragma once

#include <cstdlib>

inline void SetTestVariable(const char *name, const char *value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}
