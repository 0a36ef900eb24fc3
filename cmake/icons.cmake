# The program's icon as PNG files, rendered at build time from packaging/resonance.svg with
# rsvg-convert: the hicolor sizes that desktops look up for the menu entries and the software
# centre, and the window's own icon, compiled into the SDL2 backend.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing: install the Debian package librsvg2-bin")
endif()

set(ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/resonance.svg)
set(ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_PNGS "")
foreach(size ${ICON_SIZES})
  set(png ${ICON_DIR}/${size}x${size}/resonance.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${ICON_DIR}/${size}x${size}
                     COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${ICON_SVG}
                     DEPENDS ${ICON_SVG}
                     COMMENT "Rendering the ${size}x${size} icon"
                     VERBATIM)
  list(APPEND ICON_PNGS ${png})
endforeach()
add_custom_target(icons ALL DEPENDS ${ICON_PNGS})

# The window shows the 64-pixel icon; the window manager scales it for the task bar.
set(WINDOW_ICON_PNG ${ICON_DIR}/64x64/resonance.png)
set(WINDOW_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/window_icon_data.cpp)
add_custom_command(OUTPUT ${WINDOW_ICON_SOURCE}
                   COMMAND ${CMAKE_COMMAND} -DINPUT=${WINDOW_ICON_PNG} -DOUTPUT=${WINDOW_ICON_SOURCE}
                           -DNAMESPACE=sdl2 -DSYMBOL=WINDOW_ICON_PNG -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
                   DEPENDS ${WINDOW_ICON_PNG} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
                   COMMENT "Compiling the window icon in"
                   VERBATIM)
target_sources(backends_sdl2 PRIVATE ${WINDOW_ICON_SOURCE})
target_link_libraries(backends_sdl2 PRIVATE PNG::PNG)
