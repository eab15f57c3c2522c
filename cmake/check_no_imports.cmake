# Fails when a program loads one of the named libraries: a DLL it imports
# (Windows) or a shared library it needs (ELF), as objdump -p lists them.
# Names are compared without case and match from the start of the name
# ("libgtk" matches libgtk-3.so.0).
#   cmake -DOBJDUMP=objdump "-DFORBIDDEN=user32.dll;libgtk" -P check_no_imports.cmake -- PROGRAM...
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_arguments.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/program_imports.cmake)
vistrel_arguments_after_separator(programs)
if(NOT programs OR NOT FORBIDDEN)
  message(FATAL_ERROR "no program or no forbidden library named")
endif()

set(failures)
foreach(program IN LISTS programs)
  vistrel_program_imports(${program} loaded)
  if(NOT loaded)
    message(FATAL_ERROR "${program} lists no libraries it loads: not a program objdump reads")
  endif()
  foreach(library IN LISTS loaded)
    string(TOLOWER "${library}" lower)
    foreach(forbidden IN LISTS FORBIDDEN)
      string(TOLOWER "${forbidden}" prefix)
      string(FIND "${lower}" "${prefix}" position)
      if(position EQUAL 0)
        list(APPEND failures "${program} loads ${library}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "programs that load a library they must not:\n${report}")
endif()
