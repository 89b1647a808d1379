# Helpers shared by the build files.
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# Qt and standard headers that the libraries include; compiled once and reused.
# Two of them: libraries that use Qt Widgets share one, those that may not
# (cmake/Layers.cmake) share one without the Widgets headers.
set(marquell_pch_std <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <string_view>
  <unordered_map> <utility> <vector>)
add_library(marquell_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(marquell_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(marquell_pch PRIVATE ${marquell_pch_std}
  <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QColor> <QtGui/QPainter> <QtGui/QImage>
  <QtWidgets/QWidget>)
add_library(marquell_pch_core OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(marquell_pch_core PUBLIC Qt6::Core Qt6::Gui)
target_precompile_headers(marquell_pch_core PRIVATE ${marquell_pch_std}
  <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QColor>)

# Every file under src/ is checked against the include rules before anything
# compiles, and every file of the tests, benchmarks and fuzz harnesses against
# the private headers' readers (cmake/CheckLayers.cmake).
file(GLOB_RECURSE marquell_all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp
  ${CMAKE_SOURCE_DIR}/tests/*.h ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h
  ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/fuzz/*.h ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/layers.stamp
          -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${marquell_all_sources} ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking which library includes which")
add_custom_target(marquell_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)

# marquell_library(<target> <folder> [PUBLIC deps...])
# Builds every .cpp of <folder> (not its subfolders) into a static library.
# A folder without sources yet gives an interface library, so the link graph
# already has its final shape.
function(marquell_library target folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  set_property(GLOBAL APPEND PROPERTY MARQUELL_HEADERS ${headers})
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC})
    list(FIND MARQUELL_NO_WIDGETS_FOLDERS ${folder} no_widgets)
    if(no_widgets GREATER -1)
      target_precompile_headers(${target} REUSE_FROM marquell_pch_core)
    else()
      target_precompile_headers(${target} REUSE_FROM marquell_pch)
    endif()
    add_dependencies(${target} marquell_layers)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()

# marquell_headers_alone(<target> <libraries...>): an object library, built on
# demand, with one source for each header of the libraries that includes only
# that header, so a header that does not compile on its own is found.
function(marquell_headers_alone target)
  get_property(headers GLOBAL PROPERTY MARQUELL_HEADERS)
  set(sources "")
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${header})
    string(REGEX REPLACE "[/.]" "_" name ${relative})
    set(source ${CMAKE_BINARY_DIR}/headers_alone/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${relative}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
