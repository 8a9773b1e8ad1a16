# The source folders are layers, each one static library, and a folder sees only the folders
# below it. The compiler enforces this: a layer's include root is a directory in the build tree
# holding a single link to its folder, so "hud/X.h" resolves only for targets that link sl_hud.
# An include that points upward fails to compile instead of quietly coupling two folders.
#
# sl_layer(folder [LINK libs...] [USES libs...] [INCLUDE dirs...])
#   LINK: layers (or libraries) this folder's headers use; dependants see them too.
#   USES: layers (or libraries) only this folder's sources use.
# Each layer becomes the library sl_<folder>. The graph is written to build/layers.txt for
# scripts/check-layers.py, which checks every include against it.
function(sl_layer folder)
  cmake_parse_arguments(ARG "" "" "LINK;USES;INCLUDE" ${ARGN})
  set(name sl_${folder})
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${root} ${ARG_INCLUDE})
  target_link_libraries(${name} ${scope} ${ARG_LINK})
  if(ARG_USES)
    if(sources)
      target_link_libraries(${name} PRIVATE ${ARG_USES})
    else()
      target_link_libraries(${name} INTERFACE ${ARG_USES})
    endif()
  endif()
  # Only links to other layers are part of the folder graph.
  set(below "")
  foreach(lib IN LISTS ARG_LINK ARG_USES)
    if(lib MATCHES "^sl_(.+)$")
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1})
        list(APPEND below ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  list(JOIN below " " below)
  set_property(GLOBAL APPEND PROPERTY SENTRYLUME_LAYER_LINES "${folder}: ${below}")
endfunction()

# Writes the folder graph once every layer is declared.
function(sl_write_layer_map)
  get_property(lines GLOBAL PROPERTY SENTRYLUME_LAYER_LINES)
  list(JOIN lines "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}\n")
endfunction()
