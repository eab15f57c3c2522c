# libpng for the Windows build, compiled from Debian's source package that
# scripts/setup unpacks (there is no MinGW package of it), against the static
# MinGW zlib. Provides PNG::PNG, the same target name that FindPNG gives the
# native build.
# scripts/setup unpacks it beside giflib.
get_filename_component(libpng_default_dir "${VISTREL_GIFLIB_SOURCE_DIR}/../libpng" ABSOLUTE)
vistrel_unpacked_source(libpng VISTREL_LIBPNG_SOURCE_DIR "${libpng_default_dir}" png.h)

# The library's build-time options: the release's own default set.
set(libpng_config_dir ${CMAKE_BINARY_DIR}/libpng-config)
configure_file(${VISTREL_LIBPNG_SOURCE_DIR}/scripts/pnglibconf.h.prebuilt ${libpng_config_dir}/pnglibconf.h COPYONLY)

set(libpng_sources png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c
                   pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
list(TRANSFORM libpng_sources PREPEND ${VISTREL_LIBPNG_SOURCE_DIR}/)
add_library(libpng STATIC ${libpng_sources})
target_include_directories(libpng SYSTEM PUBLIC ${VISTREL_LIBPNG_SOURCE_DIR} ${libpng_config_dir})
target_link_libraries(libpng PUBLIC ZLIB::ZLIB)
set_target_properties(libpng PROPERTIES C_STANDARD 99)
add_library(PNG::PNG ALIAS libpng)
