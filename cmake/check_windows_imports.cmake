# Fails when a Windows program imports a DLL that is not part of every
# Windows installation (a MinGW runtime, zlib1.dll and the like), which would
# keep it from starting on a user's machine.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -P check_windows_imports.cmake -- PROGRAM.exe...
cmake_minimum_required(VERSION 3.25)
set(system_dlls
    KERNEL32.DLL USER32.DLL GDI32.DLL ADVAPI32.DLL SHELL32.DLL COMDLG32.DLL OLE32.DLL OLEAUT32.DLL WINMM.DLL
    COMCTL32.DLL MSVCRT.DLL)

include(${CMAKE_CURRENT_LIST_DIR}/script_arguments.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/program_imports.cmake)
vistrel_arguments_after_separator(programs)
if(NOT programs)
  message(FATAL_ERROR "no program to check")
endif()

set(failures)
foreach(program IN LISTS programs)
  vistrel_program_imports(${program} imports)
  foreach(dll IN LISTS imports)
    string(TOUPPER "${dll}" upper)
    if(NOT upper IN_LIST system_dlls AND NOT upper MATCHES "^API-MS-WIN-")
      list(APPEND failures "${program} imports ${dll}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "programs that need DLLs a Windows installation lacks:\n${report}")
endif()
