# libwebm's muxer for the Windows build, compiled from Debian's source package
# that scripts/setup unpacks (there is no MinGW package of it). Provides
# vistrel::webm, as cmake/webm_libraries.cmake does natively.
get_filename_component(libwebm_default_dir "${VISTREL_GIFLIB_SOURCE_DIR}/../libwebm" ABSOLUTE)
vistrel_unpacked_source(libwebm VISTREL_LIBWEBM_SOURCE_DIR "${libwebm_default_dir}" mkvmuxer/mkvmuxer.h)

set(libwebm_sources mkvmuxer/mkvmuxer.cc mkvmuxer/mkvmuxerutil.cc mkvmuxer/mkvwriter.cc)
list(TRANSFORM libwebm_sources PREPEND ${VISTREL_LIBWEBM_SOURCE_DIR}/)
add_library(libwebm STATIC ${libwebm_sources})
target_include_directories(libwebm SYSTEM PUBLIC ${VISTREL_LIBWEBM_SOURCE_DIR})
add_library(vistrel::webm ALIAS libwebm)
