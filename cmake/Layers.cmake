# Which source folder may include which. Each folder under src/ is one library;
# a file may include headers of its own folder and of the folders listed for
# it, nothing else. The build checks every file against this table
# (cmake/CheckLayers.cmake) before it compiles anything, so a wrong include is a
# build failure, not a review comment.
#
# Layers from the bottom up:
#   platform/core       values, text, errors, timers, files, processes, the
#                       dialog service's interface (Qt Core and Gui only)
#   platform/draw       graphics, pictures, colours, native control images
#   platform/widgets    application, windows, controls, menus, dialogs,
#                       clipboard, drag
#   platform/scripting  the Terminal's socket protocol, its client, the script
#                       runner
#   support, canvas, grid/store, grid/view, grid, undo, sessions, windows, app,
#   terminal            the application's own components

set(MARQUELL_LAYER_FOLDERS
  platform/core platform/draw platform/widgets platform/scripting
  support canvas grid/store grid/view grid undo sessions windows app terminal)

set(MARQUELL_LAYER_platform/core "")
set(MARQUELL_LAYER_platform/draw platform/core)
set(MARQUELL_LAYER_platform/widgets platform/core platform/draw)
set(MARQUELL_LAYER_platform/scripting platform/core)
set(MARQUELL_LAYER_support platform/core platform/draw platform/widgets)
set(MARQUELL_LAYER_canvas platform/core platform/draw platform/widgets support)
set(MARQUELL_LAYER_grid/store platform/core)
set(MARQUELL_LAYER_grid/view platform/core platform/draw platform/widgets support canvas grid/store)
set(MARQUELL_LAYER_grid platform/core platform/draw platform/widgets support canvas grid/store grid/view)
set(MARQUELL_LAYER_undo platform/core platform/draw platform/widgets support)
set(MARQUELL_LAYER_sessions platform/core platform/scripting)
set(MARQUELL_LAYER_windows platform/core platform/draw platform/widgets platform/scripting support canvas
  grid/store grid/view grid undo sessions)
set(MARQUELL_LAYER_app platform/core platform/draw platform/widgets platform/scripting support canvas
  grid/store grid/view grid undo sessions windows)
set(MARQUELL_LAYER_terminal platform/core platform/scripting)

# Folders whose files may not use Qt Widgets at all.
set(MARQUELL_NO_WIDGETS_FOLDERS platform/core platform/scripting grid/store sessions)

# Private headers, and the folders (below the checkout, with their subfolders)
# whose files may include each, themselves or through another header: the grid
# view's state, its renderer and its heading strip (with their state records),
# its selection and its cell attributes are read by the view's own files and
# the grid control, by the grid's tests that look at that state, and by the
# benchmarks that set it up; the view's adapter of its collaborators' faces by
# the view's own files alone.
set(MARQUELL_PRIVATE_HEADERS grid/view/DataViewInternalsPrivate.h grid/view/GridRenderer.h grid/view/HeadingStrip.h
  grid/view/GridRendererState.h grid/view/HeadingStripState.h grid/view/HeadingStripFace.h grid/view/GridRendererFace.h
  grid/view/GridSelection.h grid/view/GridCellAttributes.h grid/view/ViewHosts.h)
list(APPEND MARQUELL_PRIVATE_HEADERS grid/view/GridGeometry.h grid/view/StoreBinding.h)
set(MARQUELL_PRIVATE_grid/view/DataViewInternalsPrivate.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/GridRenderer.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/HeadingStrip.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/GridRendererState.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/HeadingStripState.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/HeadingStripFace.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/GridRendererFace.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/GridSelection.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/GridCellAttributes.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/ViewHosts.h src/grid/view)
set(MARQUELL_PRIVATE_grid/view/GridGeometry.h src/grid tests/grid bench)
set(MARQUELL_PRIVATE_grid/view/StoreBinding.h src/grid tests/grid bench)
