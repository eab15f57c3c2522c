# For scripts run with cmake -P: vistrel_program_imports(PROGRAM OUT) puts
# into OUT the libraries PROGRAM loads, as ${OBJDUMP} -p lists them: the
# DLLs a Windows program imports, the shared libraries an ELF program needs.
function(vistrel_program_imports program out)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${program}")
  endif()
  string(REGEX MATCHALL "(DLL Name:|NEEDED) +[^\r\n]+" lines "${dump}")
  set(imports)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^(DLL Name:|NEEDED) +" "" library "${line}")
    string(STRIP "${library}" library)
    list(APPEND imports ${library})
  endforeach()
  list(JOIN imports ", " joined)
  message(STATUS "${program}: ${joined}")
  set(${out} "${imports}" PARENT_SCOPE)
endfunction()
