# Fonts are generated at build time from Debian's font packages (filled in with the rasteriser).
set(FONT_SOURCES "")
set(FONT_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
