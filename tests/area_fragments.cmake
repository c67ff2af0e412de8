# Each tests/<area>/CMakeLists.txt includes the *.cmake fragments beside it, so
# that units of one area can declare their tests in files of their own.
file(GLOB _fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
foreach(f ${_fragments})
  include(${f})
endforeach()
