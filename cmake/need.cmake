# What the tests need from the machine. A developer's own build leaves out the tests whose
# tools or libraries are missing and says which at the end of the configure; with
# -DVX_STRICT=ON (scripts/test) anything missing stops the configure, naming the Debian package
# that brings it, so that the full suite never shrinks without a word.
option(VX_STRICT "Stop the configure when anything the full test suite needs is missing" OFF)

# vx_left_out(WHAT): the tests that need WHAT are left out (a stop in strict mode).
function(vx_left_out what)
  if(VX_STRICT)
    message(FATAL_ERROR "The full test suite needs ${what}: scripts/install-deps --test installs it.")
  endif()
  set_property(GLOBAL APPEND PROPERTY VX_LEFT_OUT "${what}")
endfunction()

# vx_need_program(VAR NAME PACKAGE): finds the program NAME into VAR.
function(vx_need_program var name package)
  find_program(${var} ${name})
  if(NOT ${var})
    vx_left_out("the program ${name} (Debian package ${package})")
  endif()
endfunction()

# vx_need_file(PATH PACKAGE): a file that no find_* looks for, such as a server's driver.
function(vx_need_file path package)
  if(NOT EXISTS ${path})
    vx_left_out("${path} (Debian package ${package})")
  endif()
endfunction()

# vx_expect_tests(DIRS dir... TESTS name...): in strict mode, each of these tests must have been
# registered in one of these folders.
function(vx_expect_tests)
  if(NOT VX_STRICT)
    return()
  endif()
  cmake_parse_arguments(E "" "" "DIRS;TESTS" ${ARGN})
  set(registered "")
  foreach(dir ${E_DIRS})
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    list(APPEND registered ${tests})
  endforeach()
  foreach(name ${E_TESTS})
    if(NOT name IN_LIST registered)
      message(FATAL_ERROR "The full test suite lacks the test ${name}: what it needs was not found.")
    endif()
  endforeach()
endfunction()

# Called last: the list of what this build leaves out.
function(vx_report_left_out)
  get_property(left GLOBAL PROPERTY VX_LEFT_OUT)
  if(left)
    list(REMOVE_DUPLICATES left)
    string(REPLACE ";" "\n  " left "${left}")
    message(WARNING "Tests left out of this build for want of:\n  ${left}\n"
                    "scripts/install-deps --test installs them; scripts/test configures with -DVX_STRICT=ON.")
  endif()
endfunction()
