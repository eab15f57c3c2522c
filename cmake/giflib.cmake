# giflib for the Windows build, compiled from Debian's source package that
# scripts/setup unpacks (there is no MinGW package of it). Provides GIF::GIF,
# the same target name that FindGIF gives the native build.
vistrel_unpacked_source(giflib VISTREL_GIFLIB_SOURCE_DIR "" gif_lib.h)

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
