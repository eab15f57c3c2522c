# vistrel_unpacked_source(NAME VARIABLE DEFAULT MARKER): the cache path
# VARIABLE (DEFAULT unless set) names a library's source as scripts/setup
# unpacks it from Debian's source package; configuring stops, saying so,
# unless the file MARKER lies inside it.
function(vistrel_unpacked_source name variable default marker)
  set(${variable} "${default}" CACHE PATH "Unpacked ${name} source")
  if(NOT EXISTS "${${variable}}/${marker}")
    message(FATAL_ERROR "${variable} must name ${name}'s unpacked source; run scripts/setup")
  endif()
endfunction()
