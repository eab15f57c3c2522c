# Client code of Wayland protocols, generated with wayland-scanner at build
# time from wayland-protocols and, for those no binary package ships, from
# the Debian source packages that scripts/setup unpacks: wlroots' screen copy
# in its version 3 (xdg-desktop-portal-wlr's source) and its virtual pointer
# (wlroots' source).
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
pkg_get_variable(protocols_dir wayland-protocols pkgdatadir)
pkg_get_variable(scanner wayland-scanner wayland_scanner)
if(NOT protocols_dir OR NOT scanner)
  message(FATAL_ERROR "The Wayland front end needs wayland-protocols and libwayland-bin (wayland-scanner)")
endif()
set(VISTREL_WAYLAND_PROTOCOLS_DIR ${protocols_dir} CACHE INTERNAL "")
set(VISTREL_WAYLAND_SCANNER ${scanner} CACHE INTERNAL "")

get_filename_component(wayland_deps_dir "${CMAKE_BINARY_DIR}/../deps" ABSOLUTE)
vistrel_unpacked_source(xdg-desktop-portal-wlr VISTREL_PORTAL_WLR_SOURCE_DIR "${wayland_deps_dir}/xdg-desktop-portal-wlr"
                        protocols/wlr-screencopy-unstable-v1.xml)
vistrel_unpacked_source(wlroots VISTREL_WLROOTS_SOURCE_DIR "${wayland_deps_dir}/wlroots"
                        protocol/wlr-virtual-pointer-unstable-v1.xml)

# vistrel_wayland_protocols(target XML...): a static library of the client
# code of each protocol, its header NAME-client-protocol.h on the include
# path of whatever links it.
function(vistrel_wayland_protocols target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(sources)
  foreach(xml IN LISTS ARGN)
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(OUTPUT ${out_dir}/${name}-client-protocol.h ${out_dir}/${name}-protocol.c
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
                       COMMAND ${VISTREL_WAYLAND_SCANNER} client-header ${xml} ${out_dir}/${name}-client-protocol.h
                       COMMAND ${VISTREL_WAYLAND_SCANNER} private-code ${xml} ${out_dir}/${name}-protocol.c
                       DEPENDS ${xml} VERBATIM)
    list(APPEND sources ${out_dir}/${name}-client-protocol.h ${out_dir}/${name}-protocol.c)
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
