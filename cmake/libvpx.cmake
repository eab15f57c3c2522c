# libvpx for the Windows build: only the VP9 encoder, cross-compiled at build
# time from Debian's source package that scripts/setup unpacks (there is no
# MinGW package of it), with its own configure script and make, since its
# build generates the per-CPU function tables. Its x86 assembly is assembled
# with nasm; runtime CPU detection picks the SSE2 to AVX2 code on the user's
# machine. Provides vistrel::vpx, as cmake/webm_libraries.cmake does natively.
include(ExternalProject)
get_filename_component(libvpx_default_dir "${VISTREL_GIFLIB_SOURCE_DIR}/../libvpx" ABSOLUTE)
vistrel_unpacked_source(libvpx VISTREL_LIBVPX_SOURCE_DIR "${libvpx_default_dir}" vpx/vpx_encoder.h)
find_program(VISTREL_NASM nasm REQUIRED)
cmake_host_system_information(RESULT libvpx_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(VISTREL_LIBVPX_JOBS ${libvpx_cores} CACHE STRING "Parallel jobs of libvpx's make (Windows build)")

set(libvpx_build_dir ${CMAKE_BINARY_DIR}/libvpx-build)
ExternalProject_Add(libvpx_build
  SOURCE_DIR ${VISTREL_LIBVPX_SOURCE_DIR}
  BINARY_DIR ${libvpx_build_dir}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env CROSS=x86_64-w64-mingw32- CC=${CMAKE_C_COMPILER} CXX=${CMAKE_CXX_COMPILER}
                    AS=${VISTREL_NASM}
                    ${VISTREL_LIBVPX_SOURCE_DIR}/configure --target=x86_64-win64-gcc --as=nasm
                    --disable-vp8 --disable-vp9-decoder --disable-examples --disable-tools --disable-docs
                    --disable-unit-tests --disable-webm-io --disable-libyuv --disable-install-bins
                    --disable-dependency-tracking
  BUILD_COMMAND make -j${VISTREL_LIBVPX_JOBS} libvpx.a
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${libvpx_build_dir}/libvpx.a
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON)

add_library(vistrel_vpx STATIC IMPORTED GLOBAL)
set_target_properties(vistrel_vpx PROPERTIES IMPORTED_LOCATION ${libvpx_build_dir}/libvpx.a)
# The public headers are the source's own; the generated ones stay inside the
# build.
target_include_directories(vistrel_vpx SYSTEM INTERFACE ${VISTREL_LIBVPX_SOURCE_DIR})
add_dependencies(vistrel_vpx libvpx_build)
add_library(vistrel::vpx ALIAS vistrel_vpx)
