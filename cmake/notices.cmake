# NOTICES.txt: Vistrel's licence and the licences of what the programs carry
# of others' work, assembled at build time from the licence files that come
# with each part (the unpacked Debian sources of the libraries the Windows
# programs link statically, the installed packages' copyright files) and
# copied beside each program handed to users.
include_guard(GLOBAL)

set(VISTREL_PACKAGE_DOCS /usr/share/doc CACHE PATH "Where the installed Debian packages' copyright files are")

# vistrel_notices(PROGRAMS target...): builds the notices file with the
# project and puts it beside each of the programs. The texts hold no
# semicolon, which would split them as CMake lists.
function(vistrel_notices)
  cmake_parse_arguments(arg "" "" "PROGRAMS" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(docs ${VISTREL_PACKAGE_DOCS})
  set(console_fonts --part "The console fonts of console-setup (glyphs beyond ASCII)"
      --file "console-setup-linux: copyright" ${docs}/console-setup-linux/copyright)
  # Debian's slimmer installations drop everything in the folder but the
  # copyright file; the fonts' own terms are in it otherwise.
  if(EXISTS ${docs}/console-setup-linux/copyright.fonts.gz)
    list(APPEND console_fonts --file "console-setup-linux: copyright.fonts" ${docs}/console-setup-linux/copyright.fonts.gz)
  endif()
  set(misaki --part "Misaki Gothic (glyphs beyond ASCII)" --file "fonts-misaki: copyright" ${docs}/fonts-misaki/copyright)

  if(WIN32)
    set(intro
        "vistrel.exe and vistrel-convert.exe are Vistrel, whose own code is under the MIT licence below. They are linked statically and so contain the work of others: the MinGW-w64 runtime and GCC's support libraries, giflib and zlib (both programs), libpng, libvpx and libwebm (vistrel-convert.exe), and the glyphs they draw beyond ASCII are taken from the console-setup fonts and Misaki Gothic. Each part's licence follows as its source ships it."
    )
    set(parts
        --part "giflib (GIF encoding)" --file "giflib: COPYING" ${VISTREL_GIFLIB_SOURCE_DIR}/COPYING
        --file "giflib: debian/copyright" ${VISTREL_GIFLIB_SOURCE_DIR}/debian/copyright
        --part "zlib (compression)" --file "libz-mingw-w64-dev: copyright" ${docs}/libz-mingw-w64-dev/copyright
        --part "libpng (PNG frames, vistrel-convert.exe)" --file "libpng: LICENSE" ${VISTREL_LIBPNG_SOURCE_DIR}/LICENSE
        --file "libpng: debian/copyright" ${VISTREL_LIBPNG_SOURCE_DIR}/debian/copyright
        --part "libvpx (VP9 encoding, vistrel-convert.exe)" --file "libvpx: LICENSE" ${VISTREL_LIBVPX_SOURCE_DIR}/LICENSE
        --file "libvpx: PATENTS" ${VISTREL_LIBVPX_SOURCE_DIR}/PATENTS
        --file "libvpx: debian/copyright" ${VISTREL_LIBVPX_SOURCE_DIR}/debian/copyright
        --part "libwebm (WebM files, vistrel-convert.exe)" --file "libwebm: LICENSE.TXT" ${VISTREL_LIBWEBM_SOURCE_DIR}/LICENSE.TXT
        --file "libwebm: PATENTS.TXT" ${VISTREL_LIBWEBM_SOURCE_DIR}/PATENTS.TXT
        --file "libwebm: debian/copyright" ${VISTREL_LIBWEBM_SOURCE_DIR}/debian/copyright
        --part "The MinGW-w64 runtime (C runtime start-up, winpthreads)"
        --file "mingw-w64-x86-64-dev: copyright" ${docs}/mingw-w64-x86-64-dev/copyright
        --part "GCC's runtime libraries (libgcc, libstdc++, GPL with the GCC Runtime Library Exception)"
        --file "gcc-mingw-w64-x86-64-posix-runtime: copyright" ${docs}/gcc-mingw-w64-x86-64-posix-runtime/copyright
        ${console_fonts} ${misaki})
  else()
    set(intro
        "vistrel and vistrel-convert are Vistrel, whose own code is under the MIT licence below. They use the system's shared libraries (GTK 3 under the LGPL 2.1 or later, Xlib and its extensions for vistrel, giflib, libpng, zlib, libvpx and libwebm), whose licences come with them. What the programs themselves contain of others' work are the glyphs they draw beyond ASCII, taken from the console-setup fonts and Misaki Gothic, whose licences follow as their packages ship them."
    )
    set(parts ${console_fonts} ${misaki})
  endif()

  set(arguments --intro "${intro}" --part "Vistrel" --file "LICENSE" ${PROJECT_SOURCE_DIR}/LICENSE ${parts})
  set(sources)
  foreach(argument IN LISTS arguments)
    if(argument MATCHES "^/")
      list(APPEND sources ${argument})
    endif()
  endforeach()
  set(notices ${PROJECT_BINARY_DIR}/NOTICES.txt)
  add_custom_command(
    OUTPUT ${notices}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/make_notices.py ${notices} ${arguments}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make_notices.py ${sources}
    VERBATIM)
  set(copies)
  foreach(program IN LISTS arg_PROGRAMS)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${notices} $<TARGET_FILE_DIR:${program}>/NOTICES.txt)
  endforeach()
  add_custom_target(notices ALL ${copies} DEPENDS ${notices} VERBATIM)
  add_dependencies(notices ${arg_PROGRAMS})
endfunction()
