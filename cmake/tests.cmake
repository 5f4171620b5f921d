# GoogleTest from the system's sources, built with whichever toolchain is active.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)

file(GLOB MORV_SUPPORT_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(morv_testsupport STATIC ${MORV_SUPPORT_SRCS})
target_link_libraries(morv_testsupport PUBLIC gtest morv_core)
# GoogleTest and the standard headers every test file includes, parsed once
# for all test programs: they were a good part of each test file's compile,
# and the builds are what grows most on a small or busy machine. Precompiled,
# the standard headers lose their system-header status to GCC 12's
# -Warray-bounds, -Wstringop-overflow and -Wstringop-overread, whose known
# false alarms on std::string copies then fill the build's log; test code is
# built without those three.
set(MORV_TEST_CODE_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
target_compile_options(morv_testsupport PRIVATE ${MORV_TEST_CODE_OPTIONS})
target_precompile_headers(morv_testsupport PRIVATE
  <gtest/gtest.h> <string> <vector> <algorithm> <functional> <memory> <cstring>)
target_compile_definitions(morv_testsupport PUBLIC
  MORV_SHARED_DIR="${MORV_SHARED_DIR}"
  MORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  MORV_BINARY_DIR="${CMAKE_BINARY_DIR}")

set(MORV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)

# No test program is stopped before the whole run is out of time: the test
# command gives CTest the run's end (--stop-time), which cuts this limit to
# what is left; run alone, a program that hangs ends after as long.
set(MORV_TEST_TIMEOUT 5400 CACHE STRING "Seconds a test program may run (the test command's whole run)")

# One test program per folder of tests/, named after it, so a failure names its
# subsystem. A folder without sources yet is skipped; EXTRA adds helper sources
# kept in another folder.
# The export names of one of our DLLs, read from the i686 file with objdump:
# only 32 bits decorate stdcall names, so the x86-64 build cannot show it.
function(morv_export_check name target)
  if(MORV_WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_OBJDUMP AND TARGET ${target})
    string(REPLACE ";" "," names "${ARGN}")
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:${target}> -DEXPECTED=${names}
              -P ${CMAKE_SOURCE_DIR}/cmake/check_exports.cmake)
  endif()
endfunction()

# With MORV_WINE_SESSIONS each program under Wine runs in a session of its own
# (scripts/wine-session): its own prefix copy, display and scratch folder, so
# CTest runs them side by side, and SHARDS splits a long program into that
# many tests, each running its share of whole suites. Without it the
# programs share one prefix and display and take turns on it.
option(MORV_WINE_SESSIONS "Run each Windows test program (and shard) in a Wine session of its own" ON)
if(MORV_WIN32 AND MORV_WINE_SESSIONS)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(MORV_WINE_BITS 64)
  else()
    set(MORV_WINE_BITS 32)
  endif()
  cmake_host_system_information(RESULT MORV_CORES QUERY NUMBER_OF_LOGICAL_CORES)
  set(MORV_TEST_SHARDS ${MORV_CORES} CACHE STRING "Shards of the longest Windows test program (the cores by default)")
endif()

# Entries program=file,file;...: the program is built from only these of
# its test files (*_test.cpp), for a build that runs no other test of it
# (the i686 build on the emulated guest's path, scripts/test-i686).
set(MORV_TEST_FILES "" CACHE STRING "Test programs built from only some of their test files")

function(morv_test_folder dir)
  cmake_parse_arguments(ARG "" "SHARDS" "LIBS;EXTRA" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  # A build that runs only some of a program's tests leaves out its other
  # test files (MORV_TEST_FILES); the program's helper sources stay.
  foreach(entry ${MORV_TEST_FILES})
    if(entry MATCHES "^${name}=(.+)$")
      string(REPLACE "," ";" wanted "${CMAKE_MATCH_1}")
      set(kept)
      foreach(s ${srcs})
        get_filename_component(file ${s} NAME)
        if(NOT file MATCHES "_test\\.cpp$" OR file IN_LIST wanted)
          list(APPEND kept ${s})
        endif()
      endforeach()
      set(srcs ${kept})
    endif()
  endforeach()
  add_executable(${name} ${srcs} ${ARG_EXTRA})
  target_link_libraries(${name} PRIVATE morv_testsupport gtest_main ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${MORV_TEST_CODE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM morv_testsupport)
  # Only a static initialiser: linked into each program, not taken from a
  # library where nothing would pull it in.
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/program/skip_report.cpp)
  if(MORV_WIN32)
    # Only static initialisers: linked into each program, not taken from a
    # library where nothing would pull them in.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/win32/unmanaged_windows.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/support/win32/crash_report.cpp)
  endif()
  set(tests)
  set(session ${CMAKE_SOURCE_DIR}/scripts/wine-session ${MORV_WINE_BITS} ${CMAKE_BINARY_DIR})
  if(MORV_WIN32 AND MORV_WINE_SESSIONS AND ARG_SHARDS GREATER 1)
    foreach(k RANGE 1 ${ARG_SHARDS})
      add_test(NAME ${name}_shard${k}
        COMMAND ${session} ${name}_shard${k} --shard ${k}/${ARG_SHARDS} $<TARGET_FILE:${name}> --gtest_color=no)
      list(APPEND tests ${name}_shard${k})
    endforeach()
  elseif(MORV_WIN32 AND MORV_WINE_SESSIONS)
    add_test(NAME ${name} COMMAND ${session} ${name} $<TARGET_FILE:${name}> --gtest_color=no)
    set(tests ${name})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${MORV_TEST_TIMEOUT}
    ENVIRONMENT "WINEPREFIX=${MORV_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d")
  set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

morv_test_folder(framework/core LIBS morv_core)
morv_test_folder(archive/core LIBS morv_archive)
morv_test_folder(archive/codecs LIBS morv_archive)
# Under Wine the formats' tests are the longest program by far: in halves,
# each in a session of its own, they no longer outlast the rest of the stage.
morv_test_folder(archive/formats LIBS morv_archive SHARDS 2)
morv_test_folder(archive/convert LIBS morv_archive)
morv_test_folder(archive/lister LIBS morv_archive
  EXTRA ${CMAKE_SOURCE_DIR}/tests/archive/formats/readers_util.cpp)
# The portable texts and orders of the list controls run natively as well.
if(MORV_WIN32)
  morv_test_folder(controls/portable LIBS morv_controls)
  # scripts/with-desktop starts it before a Windows suite, with the display.
  add_executable(desktop_keeper WIN32 ${CMAKE_SOURCE_DIR}/tests/support/win32/desktop_keeper.cpp)
else()
  morv_test_folder(controls/portable LIBS morv_core EXTRA
    ${CMAKE_SOURCE_DIR}/controls/views/datetext.cpp ${CMAKE_SOURCE_DIR}/controls/views/explorertext.cpp
    ${CMAKE_SOURCE_DIR}/controls/views/prncells.cpp)
  morv_test_folder(controls/commands/core LIBS morv_commands_core)
  morv_test_folder(controls/menutables LIBS morv_commands_core)
  # The test command's own bounds: a stage out of time starts nothing, one
  # running into the deadline is stopped with every process it started, one
  # that runs no test fails, skipped tests are named, a missing makensis
  # fails the run. The probe is a test program with a test that skips.
  add_executable(test_command_probe ${CMAKE_SOURCE_DIR}/tests/support/program/skip_probe.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/support/program/skip_report.cpp)
  target_link_libraries(test_command_probe PRIVATE gtest_main)
  add_test(NAME test_command
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-test-command ${CMAKE_BINARY_DIR}/testcommand
            $<TARGET_FILE:test_command_probe>)
  set_tests_properties(test_command PROPERTIES TIMEOUT 600)
endif()
# The entry points the RAR and ACE extractors look up by their plain names.
morv_export_check(unrar_exports morv_unrar RARCloseArchive RAROpenArchive RARProcessFile RARReadHeader
  RARSetChangeVolProc RARSetPassword RARSetProcessDataProc)
morv_export_check(unace_exports morv_unace ACECloseArchive ACEOpenArchive ACEProcessFile ACEReadHeader
  ACESetPassword)
if(MORV_WIN32)
  morv_test_folder(archive/external LIBS morv_archive)
  morv_test_folder(framework/ui LIBS morv_ui)
  # The table of chosen rows that the library's readers are tested with.
  morv_test_folder(zipbridge LIBS morv_zipbridge EXTRA ${CMAKE_SOURCE_DIR}/tests/archive/formats/choicetable.cpp)
  morv_test_folder(controls/views LIBS morv_controls)
  # Deletes go to the recycle bin, which Wine keeps under XDG_DATA_HOME: a
  # folder of the build, not the user's own.
  if(TARGET test_controls_views)
    set_property(TEST test_controls_views APPEND PROPERTY ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/xdg-data")
  endif()
  morv_test_folder(controls/commands LIBS morv_controls EXTRA ${MORV_MENU_BITMAPS_RC})
  morv_test_folder(controls/menutables LIBS morv_controls)
  morv_test_folder(libs LIBS morv_archive EXTRA ${CMAKE_SOURCE_DIR}/tests/archive/formats/choicetable.cpp)
  if(TARGET brimshex)
    morv_test_folder(shellext LIBS morv_shellext)
    # The tests start this recording stand-in in Morv's place.
    add_executable(morv_standin WIN32 ${CMAKE_SOURCE_DIR}/tests/shellext/standin/standin.c)
    target_link_options(morv_standin PRIVATE -mwindows)
    set_target_properties(morv_standin PROPERTIES OUTPUT_NAME morv
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/shellext-standin)
    add_dependencies(test_shellext brimshex morv_standin)
    # Its end-to-end tests hand over to the real program.
    if(TARGET morv)
      add_dependencies(test_shellext morv)
    endif()
    # The product DLL's export table shows plain names only if built right
    # for 32 bits; the x86-64 build cannot show a decoration fault.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_OBJDUMP)
      morv_export_check(shellext_exports brimshex
        DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
    endif()
  endif()
  if(TARGET morv_dialogs)
    morv_test_folder(dialogs LIBS morv_dialogs)
  endif()
  if(TARGET morv_app)
    # Hundreds of tests through the window: about 20 minutes in one
    # session, 35 on a loaded machine; with sessions they are shared out
    # over one session per core.
    if(MORV_WINE_SESSIONS)
      morv_test_folder(app LIBS morv_app EXTRA ${MORV_MENU_BITMAPS_RC} SHARDS ${MORV_TEST_SHARDS})
      # Each shard's cost is its share of the suites' measured seconds, so
      # CTest weighs the shards against the other programs by their times.
      file(STRINGS ${CMAKE_SOURCE_DIR}/tests/test_app.suite-times suite_times REGEX "^[A-Za-z]")
      set(total 0)
      foreach(line ${suite_times})
        string(REGEX REPLACE "^[^ ]+ +([0-9]+).*" "\\1" seconds "${line}")
        math(EXPR total "${total} + ${seconds}")
      endforeach()
      math(EXPR share "${total} / ${MORV_TEST_SHARDS}")
      set_tests_properties(${test_app_TESTS} PROPERTIES COST ${share})
    else()
      morv_test_folder(app LIBS morv_app EXTRA ${MORV_MENU_BITMAPS_RC})
    endif()
    # The end-to-end tests start the program itself.
    if(TARGET morv)
      add_dependencies(test_app morv morv_libraries product)
    endif()
    # The Help commands open the product folder's help file in a recording
    # stand-in viewer.
    if(TARGET morv_standin)
      add_dependencies(test_app morv_standin)
    endif()
  endif()
  # The setup program, installed and removed again in the test prefix; its
  # test reuses the shell extension's data object and menu reader.
  if(TARGET morv AND TARGET brimshex AND NOT MORV_MAKENSIS_MISSING)
    morv_test_folder(setup LIBS morv_shellext EXTRA ${CMAKE_SOURCE_DIR}/tests/shellext/helpers.cpp)
    add_dependencies(test_setup setup)
  elseif(TARGET morv AND TARGET brimshex)
    add_test(NAME test_setup
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=test_setup "-DTOOL=makensis (MORV_MAKENSIS=${MORV_MAKENSIS})"
              "-DHOW=scripts/setup installs NSIS" -P ${CMAKE_SOURCE_DIR}/cmake/missing_tool.cmake)
  endif()
  # The help file of the product folder, read back with chmls.
  if(TARGET morv)
    find_program(MORV_PYTHON python3 REQUIRED)
    add_test(NAME help_file
      COMMAND ${MORV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/help/check_chm.py ${CMAKE_BINARY_DIR}/product/MORV.CHM
              ${CMAKE_SOURCE_DIR})
  endif()
endif()

# Without sessions, programs that drive windows through the one display's
# mouse, keyboard focus and foreground take turns; the others run beside them.
if(NOT MORV_WINE_SESSIONS)
  foreach(t test_framework_ui test_controls_views test_controls_commands test_app test_dialogs test_zipbridge
            test_shellext test_setup)
    if(TEST ${t})
      set_tests_properties(${t} PROPERTIES RESOURCE_LOCK desktop)
    endif()
  endforeach()
endif()

# CTest starts the tests of a run by their cost, the highest first; on a
# fresh build it has no record of its own, so the costs are the seconds each
# program took in a measured run (tests/program-times), and a long program is
# never left to start behind the others and run alone at the end.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/program-times morv_program_times REGEX "^[a-z]")
if(MORV_WIN32)
  set(morv_times_kind wine)
else()
  set(morv_times_kind native)
endif()
foreach(line ${morv_program_times})
  string(REGEX REPLACE " +" ";" fields "${line}")
  list(GET fields 0 kind)
  list(GET fields 1 t)
  list(GET fields 2 seconds)
  if(NOT kind STREQUAL morv_times_kind)
  elseif(TEST ${t})
    set_tests_properties(${t} PROPERTIES COST ${seconds})
  elseif(${t}_TESTS)
    # A program run in shards: each its share.
    list(LENGTH ${t}_TESTS shards)
    math(EXPR seconds "${seconds} / ${shards}")
    set_tests_properties(${${t}_TESTS} PROPERTIES COST ${seconds})
  endif()
endforeach()
