# Shared build helpers.

# Warnings for our own code.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# A static area library built from every source below `dir` (recursively).
# Each area of app/ is one such library; the shared App library links them all.
function(qv_area_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  qv_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY QV_APP_AREAS ${name})
endfunction()

# One Qt Test executable under ctest.
#   qv_add_test(tst_name SOURCES a.cpp ... LIBS lib ... [LABELS ...] [ENV K=V ...] [KEYRING])
# Tests run with the offscreen platform plugin and a private HOME/XDG tree so
# they never touch the user's files. KEYRING runs the test inside a private
# D-Bus session with an unlocked gnome-keyring (tests/testutil/with_test_keyring.sh),
# for code that uses SecureStorage. SESSION_BUS runs it inside a private D-Bus
# session (dbus-run-session) and nothing else.
function(qv_add_test name)
  cmake_parse_arguments(T "KEYRING;SESSION_BUS" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  qv_warnings(${name})
  if(T_KEYRING)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/testutil/with_test_keyring.sh $<TARGET_FILE:${name}>)
  elseif(T_SESSION_BUS)
    add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(_home ${CMAKE_BINARY_DIR}/test-home/${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${_home};XDG_CONFIG_HOME=${_home}/config;XDG_DATA_HOME=${_home}/data;XDG_CACHE_HOME=${_home}/cache;${T_ENV}"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# A benchmark program (built with everything, run by hand: `build/bin/bench_*`).
function(qv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  qv_warnings(${name})
endfunction()

# AUTOMOC under Ninja reruns only when a header it scanned last time changes,
# so a Q_OBJECT header that a globbed target gains later (e.g. after a rebase)
# would never be moc'ed. Whenever the header set of a target differs from the
# one of the last configure, its autogen stamp is removed so the step reruns.
# Called once at the end of the top-level CMakeLists.txt.
function(qv_autogen_track_headers dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${_targets})
    get_target_property(_automoc ${t} AUTOMOC)
    get_target_property(_type ${t} TYPE)
    if(NOT _automoc OR _type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_srcs ${t} SOURCES)
    set(_headers)
    foreach(s ${_srcs})
      if(s MATCHES "\\.(h|hpp|cpp)$")
        list(APPEND _headers ${s})
      endif()
    endforeach()
    list(SORT _headers)
    get_target_property(_bindir ${t} BINARY_DIR)
    set(_record ${_bindir}/CMakeFiles/${t}.qv_sources)
    set(_old)
    if(EXISTS ${_record})
      file(READ ${_record} _old)
    endif()
    if(NOT _old STREQUAL "${_headers}")
      file(REMOVE ${_bindir}/${t}_autogen/timestamp)
      file(WRITE ${_record} "${_headers}")
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${_subdirs})
    qv_autogen_track_headers(${d})
  endforeach()
endfunction()
