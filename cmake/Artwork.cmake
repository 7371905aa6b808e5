# The Korvalinde mark, one PNG per size in resources/ (drawn by
# make_artwork.py and committed), which both shells compile into the program.
option(KORVALINDE_RESOURCES "Compile the icon, manifest and version block into the program" ON)

# Largest first: the order of the Windows icon group and of the GTK window icons.
set(KORVALINDE_ICON_SIZES 256 64 48 32 16)
set(KORVALINDE_ICON_IMAGES "")
foreach(_size IN LISTS KORVALINDE_ICON_SIZES)
  list(APPEND KORVALINDE_ICON_IMAGES "${PROJECT_SOURCE_DIR}/resources/korvalinde-${_size}.png")
endforeach()
