# giflib for the Windows build, compiled from Debian's source package that
# scripts/setup unpacks (there is no MinGW package of it). Provides GIF::GIF,
# the same target name that FindGIF gives the native build.
set(VISTREL_GIFLIB_SOURCE_DIR "" CACHE PATH "Unpacked giflib source (Windows build)")
if(NOT EXISTS "${VISTREL_GIFLIB_SOURCE_DIR}/gif_lib.h")
  message(FATAL_ERROR "VISTREL_GIFLIB_SOURCE_DIR must name giflib's unpacked source; run scripts/setup")
endif()

add_library(giflib STATIC
  ${VISTREL_GIFLIB_SOURCE_DIR}/egif_lib.c
  ${VISTREL_GIFLIB_SOURCE_DIR}/dgif_lib.c
  ${VISTREL_GIFLIB_SOURCE_DIR}/gif_hash.c
  ${VISTREL_GIFLIB_SOURCE_DIR}/gifalloc.c
  ${VISTREL_GIFLIB_SOURCE_DIR}/gif_err.c
  ${VISTREL_GIFLIB_SOURCE_DIR}/openbsd-reallocarray.c)
target_include_directories(giflib SYSTEM PUBLIC ${VISTREL_GIFLIB_SOURCE_DIR})
set_target_properties(giflib PROPERTIES C_STANDARD 99)
add_library(GIF::GIF ALIAS giflib)
