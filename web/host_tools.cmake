# The tools the browser build runs while it builds, made for the build
# machine by a host build of this same source: pakgen turns the pack into
# tables, mkglyphs renders the VGA glyphs. Only those two targets are built,
# so the host needs no test or picture libraries.
include(ExternalProject)

set(host_build "${CMAKE_BINARY_DIR}/host")
set(PAKSHOW_HOST_PAKGEN "${host_build}/tools/pakgen/pakgen")
set(PAKSHOW_GLYPH_GENERATOR "${host_build}/glyphs/mkglyphs")
set(PAKSHOW_GLYPH_BITMAPS ON)

# The host build only serves to run the two tools; the native build is the
# one that holds their warnings to account (GCC 12 at -O3 also warns falsely
# in the C++ library's own string code, which -O2 there does not).
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${host_build}"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DPAKSHOW_WERROR=OFF
             -DPAKSHOW_TESTS=OFF -DPAKSHOW_BENCH=OFF -DPAKSHOW_PAKCAT=OFF -DPAKSHOW_GLYPH_BITMAPS=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build "${host_build}" --target pakgen mkglyphs
  INSTALL_COMMAND ""
  # Always asked, so a change to either tool's source reaches the tables.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${PAKSHOW_HOST_PAKGEN}" "${PAKSHOW_GLYPH_GENERATOR}")
