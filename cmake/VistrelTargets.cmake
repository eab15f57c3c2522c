# Helpers that give every Vistrel target the same settings.

# Warnings are errors on the project's own code only; third-party targets keep
# their own flags.
function(vistrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                         $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
endfunction()

# vistrel_library(name SOURCES ... [LIBS ...]): a static library of the
# project; its headers are included by folder ("raster/blit.h").
function(vistrel_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_LIBS})
  vistrel_warnings(${name})
endfunction()

# vistrel_test(name SOURCES ... [LIBS ...] [NEEDS_DISPLAY]): a GoogleTest
# program registered with ctest. On the Windows build ctest runs it under Wine
# through CMAKE_CROSSCOMPILING_EMULATOR; NEEDS_DISPLAY marks tests that open
# windows or read the screen, which scripts/test gives an Xvfb display.
function(vistrel_test name)
  if(NOT VISTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "NEEDS_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  vistrel_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(arg_NEEDS_DISPLAY)
    set_tests_properties(${name} PROPERTIES LABELS display)
  endif()
endfunction()

# vistrel_benchmark(name SOURCES ... [LIBS ...]): a Google Benchmark program
# (native build only); not run by ctest.
function(vistrel_benchmark name)
  if(NOT VISTREL_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} benchmark::benchmark)
  vistrel_warnings(${name})
endfunction()
