# The libraries of the converter's WebM output: vistrel::vpx (libvpx's VP9
# encoder) and vistrel::webm (libwebm's muxer). Natively they are Debian's
# libvpx-dev and libwebm-dev; Debian's libwebm-dev ships the library with
# the muxer but only the parser's headers, so the muxer's headers come from
# the same version's source package, which scripts/setup unpacks for the
# Windows build anyway. The Windows build compiles both from those sources.
if(WIN32)
  include(libvpx)
  include(libwebm)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(VISTREL_VPX REQUIRED IMPORTED_TARGET vpx)
add_library(vistrel::vpx ALIAS PkgConfig::VISTREL_VPX)

get_filename_component(libwebm_default_dir "${CMAKE_BINARY_DIR}/../deps/libwebm" ABSOLUTE)
vistrel_unpacked_source(libwebm VISTREL_LIBWEBM_SOURCE_DIR "${libwebm_default_dir}" mkvmuxer/mkvmuxer.h)
find_library(VISTREL_WEBM_LIBRARY webm REQUIRED)
add_library(vistrel_webm UNKNOWN IMPORTED GLOBAL)
set_target_properties(vistrel_webm PROPERTIES IMPORTED_LOCATION ${VISTREL_WEBM_LIBRARY})
target_include_directories(vistrel_webm SYSTEM INTERFACE ${VISTREL_LIBWEBM_SOURCE_DIR})
add_library(vistrel::webm ALIAS vistrel_webm)
