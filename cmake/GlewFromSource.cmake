# Windows has no system GLEW: build it statically from the upstream source that Debian ships
# (glew_2.2.0.orig.tar.xz, fetched and verified by scripts/fetch-glew-source.sh).
set(GLEW_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.cache/glew-2.2.0" CACHE PATH "Unpacked GLEW source")
if(NOT EXISTS "${GLEW_SOURCE_DIR}/src/glew.c")
  message(FATAL_ERROR "GLEW source not found in ${GLEW_SOURCE_DIR}; run scripts/fetch-glew-source.sh")
endif()
add_library(glew_static STATIC "${GLEW_SOURCE_DIR}/src/glew.c")
target_include_directories(glew_static SYSTEM PUBLIC "${GLEW_SOURCE_DIR}/include")
target_compile_definitions(glew_static PUBLIC GLEW_STATIC)
target_compile_options(glew_static PRIVATE -w)
target_link_libraries(glew_static PUBLIC OpenGL::GL)
add_library(GLEW::GLEW ALIAS glew_static)
