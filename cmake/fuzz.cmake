# libFuzzer targets: one program per fuzz/*.cpp, linked with the archive library.
file(GLOB MORV_FUZZ_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(src ${MORV_FUZZ_SRCS})
  get_filename_component(n ${src} NAME_WE)
  add_executable(fuzz_${n} ${src})
  target_link_libraries(fuzz_${n} PRIVATE morv_archive)
  target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer)
endforeach()
# The date and path texts of the list controls are portable sources of their own.
target_sources(fuzz_datetext PRIVATE ${CMAKE_SOURCE_DIR}/controls/views/datetext.cpp
  ${CMAKE_SOURCE_DIR}/controls/views/explorertext.cpp)
# Inputs that once broke a target run through it once each as a test: every
# sanitizer report fails it.
enable_testing()
foreach(src ${MORV_FUZZ_SRCS})
  get_filename_component(n ${src} NAME_WE)
  file(GLOB inputs ${CMAKE_SOURCE_DIR}/fuzz/regressions/${n}/*)
  if(inputs)
    add_test(NAME fuzz_${n}_regressions COMMAND fuzz_${n} ${inputs})
    set_tests_properties(fuzz_${n}_regressions PROPERTIES
      ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1")
  endif()
endforeach()
