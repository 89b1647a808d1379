# Helpers shared by the build files.

# Qt and standard headers that every library includes; compiled once and reused.
add_library(marquell_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(marquell_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(marquell_pch PRIVATE
  <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <string_view>
  <unordered_map> <utility> <vector>
  <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QColor> <QtGui/QPainter>
  <QtGui/QImage> <QtWidgets/QWidget>)

# marquell_library(<target> <folder> [PUBLIC deps...])
# Builds every .cpp of <folder> (not its subfolders) into a static library.
# A folder without sources yet gives an interface library, so the link graph
# already has its final shape.
function(marquell_library target folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC})
    target_precompile_headers(${target} REUSE_FROM marquell_pch)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()
