# Helpers that give every Vistrel target the same settings.
include_guard(GLOBAL)

# Warnings are errors on the project's own code only; third-party targets keep
# their own flags.
function(vistrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                         $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
endfunction()

# The project's headers are included by folder: the portable core's from
# core/ ("raster/blit.h", "recording/recording_run.h"), the front ends', the
# tools' and the tests' from the top ("windows/main_window.h").
function(vistrel_include_roots target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/core)
endfunction()

# vistrel_library(name SOURCES ... [LIBS ...]): a static library of the
# project. A library of the core sees only core/, so that the core cannot
# include a front end's header; the others see the top as well.
function(vistrel_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  set(core_folder ${PROJECT_SOURCE_DIR}/core)
  cmake_path(IS_PREFIX core_folder ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE in_core)
  if(in_core)
    target_include_directories(${name} PUBLIC ${core_folder})
    set_property(GLOBAL APPEND PROPERTY VISTREL_CORE_LIBRARIES ${name})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${core_folder})
    set_property(GLOBAL APPEND PROPERTY VISTREL_OTHER_LIBRARIES ${name})
  endif()
  target_link_libraries(${name} PUBLIC ${arg_LIBS})
  vistrel_warnings(${name})
endfunction()

# A core library that linked a front end's or a tool's library would see the
# top folder through it again: configuring stops instead. Checked once the
# whole project has been read, since a library may be used before its
# folder defines it.
function(vistrel_check_core_links)
  get_property(core_libraries GLOBAL PROPERTY VISTREL_CORE_LIBRARIES)
  get_property(other_libraries GLOBAL PROPERTY VISTREL_OTHER_LIBRARIES)
  foreach(library IN LISTS core_libraries)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST other_libraries)
        message(FATAL_ERROR "the core's library ${library} links ${link}, which is not part of the core")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vistrel_check_core_links)

# vistrel_test(name SOURCES ... [LIBS ...] [NEEDS_DISPLAY]): a GoogleTest
# program registered with ctest. On the Windows build ctest runs it under Wine
# through CMAKE_CROSSCOMPILING_EMULATOR; NEEDS_DISPLAY marks tests that open
# windows or read the screen, which scripts/test gives an Xvfb display. They
# take turns on it: one test's new window would take the focus, or cover the
# screen, that another is checking.
function(vistrel_test name)
  if(NOT VISTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "NEEDS_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main)
  vistrel_include_roots(${name})
  vistrel_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(arg_NEEDS_DISPLAY)
    set_tests_properties(${name} PROPERTIES LABELS display RESOURCE_LOCK display)
  endif()
endfunction()

# vistrel_e2e_modules(prefix [LABELS ...] [RESOURCE_LOCK name] [RUN_SERIAL]
# [ENVIRONMENT ...]): one ctest case, prefix_GROUP, for each test_GROUP.py
# module in the calling folder, run from there by Debian's own python3 (it
# carries Pillow, so it is preferred to any other) with tests/support on the
# module path. A module may take ten minutes: most of it waits for recorded
# seconds, and a loaded machine is slow to start programs.
function(vistrel_e2e_modules prefix)
  if(NOT VISTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "RUN_SERIAL" "RESOURCE_LOCK" "LABELS;ENVIRONMENT" ${ARGN})
  find_program(VISTREL_E2E_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(VISTREL_E2E_PYTHON3 python3)
  file(GLOB modules RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.py)
  foreach(module IN LISTS modules)
    string(REGEX REPLACE "^test_(.*)\\.py$" "\\1" group ${module})
    set(name ${prefix}_${group})
    add_test(NAME ${name} COMMAND ${VISTREL_E2E_PYTHON3} -m unittest -v test_${group}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(environment "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support" ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" TIMEOUT 600 ENVIRONMENT "${environment}")
    if(arg_RUN_SERIAL)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(arg_RESOURCE_LOCK)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${arg_RESOURCE_LOCK})
    endif()
  endforeach()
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
  vistrel_include_roots(${name})
  vistrel_warnings(${name})
endfunction()

# vistrel_shipped_program(target): marks an executable as a program handed to
# users. In the Windows build with tests, the test shipped_programs_imports
# checks that each marked program imports only DLLs that every Windows
# installation has. Call it in any folder, before or after tools/: the test
# is set up once the whole project has been read.
function(vistrel_shipped_program target)
  set_property(GLOBAL APPEND PROPERTY VISTREL_SHIPPED_PROGRAMS ${target})
endfunction()

function(vistrel_add_shipped_imports_test)
  get_property(programs GLOBAL PROPERTY VISTREL_SHIPPED_PROGRAMS)
  if(NOT programs)
    return()
  endif()
  set(files)
  foreach(program IN LISTS programs)
    list(APPEND files "$<TARGET_FILE:${program}>")
  endforeach()
  add_test(NAME shipped_programs_imports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/check_windows_imports.cmake
                   -- ${files})
endfunction()

if(WIN32 AND VISTREL_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vistrel_add_shipped_imports_test)
endif()
