# Shared build helpers.

# QtTest defines QT_TESTCASE_SOURCEDIR/BUILDDIR (absolute paths, for
# QFINDTESTDATA, which no test uses) in every test's flags; they would keep
# ccache from sharing test objects between clones, so they are dropped.
if(TARGET Qt6::Test)
  get_target_property(_qv_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER _qv_test_defs EXCLUDE REGEX "^QT_TESTCASE_")
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${_qv_test_defs})
endif()

# Unity builds: the sources of each library of app/, platform/ and host/ are
# compiled in batches, one translation unit per batch, so the Qt, QCoro and JSON
# headers are parsed once per batch instead of once per file (a cold build costs
# a fraction of the CPU time). Tests, benchmarks and fuzz targets are one source
# file each; the tools and test fakes stay file by file too. -DQV_UNITY=OFF builds file by file, e.g. to check that each
# file includes what it uses, or for quicker rebuilds of one file.
option(QV_UNITY "Compile libraries and tools in unity batches" ON)
set(QV_UNITY_BATCH 64 CACHE STRING "Most source files per unity batch of a library or tool")
include(${CMAKE_CURRENT_LIST_DIR}/unity_skip.cmake)

# A target's moc output (AUTOMOC's mocs_compilation.cpp, which includes every
# moc file of the target) is compiled inside the target's last unity batch
# instead of as a translation unit of its own: the headers it includes (the
# target's own, with Qt, QCoro and JSON behind them) are then parsed once more
# in a batch that has most of them already, instead of once more from scratch
# (5-18 CPU-s per target). CMake does not batch AUTOMOC's file itself, so a
# small source that includes it takes its place.
function(_qv_unity_mocs target)
  get_target_property(_automoc ${target} AUTOMOC)
  if(NOT _automoc)
    return()
  endif()
  get_target_property(_bindir ${target} BINARY_DIR)
  get_target_property(_autogen ${target} AUTOGEN_BUILD_DIR)
  if(NOT _autogen)
    set(_autogen ${_bindir}/${target}_autogen)
  endif()
  set_source_files_properties(${_autogen}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
    PROPERTIES HEADER_FILE_ONLY ON)
  set(_batch ${_bindir}/${target}_mocs_batch.cpp)
  file(RELATIVE_PATH _mocs ${_bindir} ${_autogen}/mocs_compilation.cpp)
  file(CONFIGURE OUTPUT ${_batch} CONTENT "#include \"${_mocs}\"\n")
  target_sources(${target} PRIVATE ${_batch})
  set_source_files_properties(${_batch} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
endfunction()

# Warnings for our own code.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  file(RELATIVE_PATH _dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(QV_UNITY AND _dir MATCHES "^(app|platform|host|tools|tests/fakes)(/|$)")
    # A coroutine frame holding a type from a file's anonymous namespace draws
    # this warning once that file is included into a batch; it is harmless.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    _qv_unity_mocs(${target})
    # As few batches as QV_UNITY_BATCH allows, of even size: 107 sources make
    # two batches of 54, not 64 and 43 (nor a last batch of three that parses
    # every header for little).
    get_target_property(_srcs ${target} SOURCES)
    set(_cpp ${_srcs})
    list(FILTER _cpp INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH _cpp _n)
    set(_size ${QV_UNITY_BATCH})
    if(_n GREATER 0)
      math(EXPR _batches "(${_n} + ${QV_UNITY_BATCH} - 1) / ${QV_UNITY_BATCH}")
      math(EXPR _size "(${_n} + ${_batches} - 1) / ${_batches}")
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_size})
    foreach(_s ${_srcs})
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
      if(_rel IN_LIST QV_UNITY_SKIP)
        set_source_files_properties(${_s} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  # The developer tools (the development server, uishots, the command-line
  # clients) and the tests' fake servers stay at -O1 when the product is built
  # at -O2 (QV_OPTIMIZE): only tests and developers run them, and -O2 costs
  # them a quarter more compile time (the development server's batch: 45 CPU-s
  # at -O1, 59 at -O2).
  if(_dir MATCHES "^(tools|tests/fakes)(/|$)")
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_PCH_TARGETS ${target})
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

# Qt Test classes under ctest.
#   qv_add_test(tst_name SOURCES a.cpp ... LIBS lib ... [LABELS ...] [ENV K=V ...]
#               [DEPENDS target ...] [KEYRING | SESSION_BUS] [STANDALONE])
# A class that registers itself with QV_TEST_MAIN / QV_TEST_GUILESS_MAIN
# (tests/testutil/test_main.h) is linked, with every other such class of its
# folder, into one executable, `tests_<folder>`, compiled in unity batches: the
# Qt, QCoro and JSON headers are parsed and the shared templates compiled once
# per batch, and the folder has one link and one moc step instead of one per
# class. ctest runs each class in a process of its own (`tests_<folder>
# <Class>`). A test with a main() of its own, or marked STANDALONE (it
# replaces something process-wide, e.g. operator new), is an executable of its own.
# DEPENDS (e.g. a program the test starts, its path given in ENV) holds for the
# whole folder's executable.
# Tests run with the offscreen platform plugin and a private HOME/XDG tree
# (runtime folder included, qv_test_homes() below) so they never touch the
# user's files. KEYRING runs
# the test inside a private D-Bus session with an unlocked gnome-keyring
# (tests/testutil/with_test_keyring.sh), for code that uses SecureStorage.
# SESSION_BUS runs it inside a private D-Bus session (dbus-run-session) and
# nothing else.
option(QV_TEST_GROUPS "Link the test classes of one test folder into one executable" ON)
set(QV_TEST_UNITY_BATCH 32 CACHE STRING "Test sources per unity batch")

function(qv_add_test name)
  cmake_parse_arguments(T "KEYRING;SESSION_BUS;STANDALONE" "" "SOURCES;LIBS;LABELS;ENV;DEPENDS" ${ARGN})
  set(_class "")
  foreach(_s ${T_SOURCES})
    if(_s MATCHES "\\.cpp$")
      get_filename_component(_abs ${_s} ABSOLUTE)
      file(STRINGS ${_abs} _main REGEX "^QV_TEST_(GUILESS_)?MAIN\\(")
      if(_main)
        string(REGEX REPLACE "^QV_TEST_(GUILESS_)?MAIN\\(([A-Za-z0-9_]+)\\).*" "\\2" _class "${_main}")
      endif()
    endif()
  endforeach()
  if(_class AND QV_TEST_GROUPS AND NOT T_STANDALONE)
    get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(_target tests_${_folder})
    set_property(DIRECTORY APPEND PROPERTY QV_TEST_GROUP_SOURCES ${T_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY QV_TEST_GROUP_LIBS ${T_LIBS})
    set_property(DIRECTORY APPEND PROPERTY QV_TEST_GROUP_DEPENDS ${T_DEPENDS})
    get_property(_deferred DIRECTORY PROPERTY QV_TEST_GROUP_TARGET)
    if(NOT _deferred)
      set_property(DIRECTORY PROPERTY QV_TEST_GROUP_TARGET ${_target})
      cmake_language(DEFER CALL _qv_add_test_group)
    endif()
    set(_command $<TARGET_FILE:${_target}> ${_class})
  else()
    if(_class)
      list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/testutil/test_group_main.cpp)
    endif()
    _qv_test_executable(${name} "${T_SOURCES}" "${T_LIBS}" "${T_DEPENDS}")
    set(_command $<TARGET_FILE:${name}> ${_class})
  endif()
  if(T_KEYRING)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/testutil/with_test_keyring.sh ${_command})
  elseif(T_SESSION_BUS)
    add_test(NAME ${name} COMMAND dbus-run-session -- ${_command})
  else()
    add_test(NAME ${name} COMMAND ${_command})
  endif()
  qv_test_homes()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}" TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if("webengine" IN_LIST T_LABELS)
    qv_test_runs_web_engine(${name})
  endif()
endfunction()

# Every test of the calling folder, however it was added (qv_add_test, or
# add_test for a script, a tool or a fuzz target's regression run), gets a
# private HOME/XDG tree, `build/test-home/<test>/`, at the end of the folder:
# HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR
# below it, before the test's own ENVIRONMENT (a test that sets one of them
# itself keeps its own). A folder that declares tests calls this once
# (qv_add_test does); further calls change nothing.
function(qv_test_homes)
  get_property(_deferred DIRECTORY PROPERTY QV_TEST_HOMES_DEFERRED)
  if(NOT _deferred)
    set_property(DIRECTORY PROPERTY QV_TEST_HOMES_DEFERRED ON)
    cmake_language(DEFER CALL _qv_give_test_homes)
  endif()
endfunction()

function(_qv_give_test_homes)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(_test ${_tests})
    set(_home ${CMAKE_BINARY_DIR}/test-home/${_test})
    qv_test_runtime_dir(_runtime ${_home})
    get_test_property(${_test} ENVIRONMENT _env)
    set(_tree HOME=${_home} XDG_CONFIG_HOME=${_home}/config XDG_DATA_HOME=${_home}/data XDG_CACHE_HOME=${_home}/cache
              XDG_RUNTIME_DIR=${_runtime})
    if(_env)
      list(APPEND _tree ${_env})
    endif()
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT "${_tree}")
  endforeach()
endfunction()

# A test's runtime folder ($XDG_RUNTIME_DIR) below its home `home`, private
# (mode 0700), made now, into the variable `out`. Without one, Qt makes a
# `runtime-<user>` folder and the sound server's client `pulse-*` folders in
# the temporary folder, which nothing removes, and the tests running side by
# side share them.
function(qv_test_runtime_dir out home)
  set(_dir ${home}/runtime)
  file(MAKE_DIRECTORY ${_dir})
  file(CHMOD ${_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out} ${_dir} PARENT_SCOPE)
endfunction()

# Test `name` runs the real web engine: it carries the label "webengine" (the
# LABELS webengine of qv_add_test, or this call for a test added otherwise).
# Under the sanitizers (`make sanitize`) one check of AddressSanitizer is left
# out for every such test: the distribution's web engine (not built with the
# sanitizer) frees objects of its own with a sized delete of another type when
# a page closes, which AddressSanitizer reports inside the engine's library.
# The same options as the Makefile's otherwise.
function(qv_test_runs_web_engine name)
  get_property(_labels TEST ${name} PROPERTY LABELS)
  if(NOT "webengine" IN_LIST _labels)
    set_property(TEST ${name} APPEND PROPERTY LABELS webengine)
  endif()
  if(QV_SANITIZE)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                 "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0")
  endif()
endfunction()

# A test executable. Test code itself is compiled at -Og whatever the product's
# level (QV_OPTIMIZE): the time a test takes is the product's and the servers'
# it drives, and -Og compiles the test folders' batches in about three quarters
# of -O1's CPU time (a fifth less than that again against -O2).
function(_qv_test_executable target sources libs depends)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE Qt6::Test ${libs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(depends)
    add_dependencies(${target} ${depends})
  endif()
  qv_warnings(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
endfunction()

# The executable of a test folder's classes, at the end of the folder's CMakeLists.
function(_qv_add_test_group)
  get_property(_target DIRECTORY PROPERTY QV_TEST_GROUP_TARGET)
  foreach(_p SOURCES LIBS DEPENDS)
    get_property(_${_p} DIRECTORY PROPERTY QV_TEST_GROUP_${_p})
    list(REMOVE_DUPLICATES _${_p})
  endforeach()
  _qv_test_executable(${_target} "${PROJECT_SOURCE_DIR}/tests/testutil/test_group_main.cpp;${_SOURCES}" "${_LIBS}"
    "${_DEPENDS}")
  if(QV_UNITY)
    set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_TEST_UNITY_BATCH})
    target_compile_options(${_target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    _qv_unity_mocs(${_target})
    foreach(_s ${_SOURCES})
      get_filename_component(_abs ${_s} ABSOLUTE)
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
      if(_rel IN_LIST QV_UNITY_SKIP)
        set_source_files_properties(${_s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# A benchmark program (built by `make bench`, run by hand: `build/bin/bench_*`).
# Benchmarks declare no QObject classes of their own: no moc step.
function(qv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QV_BENCH_TARGETS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  qv_warnings(${name})
endfunction()

# The moc that AUTOMOC runs: Qt's, behind a filter that passes it only the
# include folders of this tree, and for each Qt module a prelude of what moc
# learns from its headers (cmake/moc_include_filter.sh.in and
# cmake/moc_qt_prelude.py say why). Set QV_MOC_INCLUDE_FILTER=OFF to run moc
# with every folder.
option(QV_MOC_INCLUDE_FILTER "Run moc with the include folders of this tree and preludes of Qt's" ON)
function(_qv_moc_executable out)
  set(${out} "" PARENT_SCOPE)
  if(NOT QV_MOC_INCLUDE_FILTER OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(QV_MOC Qt6::moc IMPORTED_LOCATION)
  if(NOT QV_MOC)
    get_target_property(QV_MOC Qt6::moc LOCATION)
  endif()
  set(QV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  set(QV_BINARY_DIR ${PROJECT_BINARY_DIR})
  # Qt's include folder is the one above QtCore's.
  set(QV_MOC_PRELUDE_DIR "")
  get_target_property(_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_d ${_qt_includes})
    if(_d MATCHES "/QtCore$")
      get_filename_component(_qt_root ${_d} DIRECTORY)
    endif()
  endforeach()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/moc_qt_prelude.py)
  if(_qt_root AND Python3_Interpreter_FOUND)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/moc_qt_prelude.py ${_qt_root}
                            ${PROJECT_BINARY_DIR}/moc_qt_prelude
                    RESULT_VARIABLE _prelude_result)
    if(_prelude_result EQUAL 0)
      set(QV_MOC_PRELUDE_DIR ${PROJECT_BINARY_DIR}/moc_qt_prelude)
    else()
      message(WARNING "moc preludes of Qt's modules not written: moc reads Qt's headers")
    endif()
  endif()
  set(_filter ${PROJECT_BINARY_DIR}/moc_include_filter.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_include_filter.sh.in ${_filter} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
  set(${out} ${_filter} PARENT_SCOPE)
endfunction()

# AUTOMOC under Ninja reruns only when a header it scanned last time changes,
# so a Q_OBJECT header that a globbed target gains later (e.g. after a rebase)
# would never be moc'ed. Whenever the header set of a target differs from the
# one of the last configure, its autogen stamp is removed so the step reruns.
# Every target with AUTOMOC also gets the filtered moc above.
# Called once at the end of the top-level CMakeLists.txt.
function(qv_autogen_track_headers dir)
  if(NOT DEFINED _qv_moc)
    _qv_moc_executable(_qv_moc)
  endif()
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${_targets})
    get_target_property(_automoc ${t} AUTOMOC)
    get_target_property(_type ${t} TYPE)
    if(NOT _automoc OR _type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    if(_qv_moc)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${_qv_moc})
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
# Precompiled headers. Every target that calls qv_warnings gets the standard
# library, Qt, QCoro, nlohmann/json and QtTest headers it
# can reach through what it links, precompiled once. Targets compiled with the
# same flags and definitions share one precompiled header (REUSE_FROM). A
# precompiled header costs a few seconds and 100-400 MB of disk and saves 1-3 s
# per file that uses it, so a group of fewer than QV_PCH_MIN_SOURCES files
# gets none. Configure with -DQV_PCH=OFF to build without them, e.g. to check
# that every file includes what it uses.
option(QV_PCH "Build our targets with precompiled headers" OFF)
set(QV_PCH_MIN_SOURCES 6 CACHE STRING "Fewest source files that share a precompiled header")

set(QV_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstring> <functional> <limits> <map>
  <memory> <optional> <string> <string_view> <utility> <variant> <vector>)
set(QV_PCH_Qt6::Core <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QHash> <QList> <QMap>
  <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)
set(QV_PCH_Qt6::Gui <QColor> <QFont> <QImage> <QPainter> <QPixmap>)
set(QV_PCH_Qt6::Widgets <QApplication> <QHBoxLayout> <QLabel> <QPushButton> <QVBoxLayout> <QWidget>)
set(QV_PCH_Qt6::Network <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QTcpSocket>)
set(QV_PCH_Qt6::Test <QSignalSpy> <QtTest>)
set(QV_PCH_QCoro6::Core <QCoroSignal> <QCoroTask> <QCoroTimer>)
set(QV_PCH_QCoro6::Network <QCoroAbstractSocket> <QCoroNetworkReply>)
set(QV_PCH_nlohmann_json::nlohmann_json <nlohmann/json.hpp>)
set(QV_PCH_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test QCoro6::Core QCoro6::Network
  nlohmann_json::nlohmann_json)

# Every target `target` links, directly or through others (LINK_ONLY entries
# included, other generator expressions skipped), into the variable `out`.
function(_qv_link_closure target out)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      set(_t ${CMAKE_MATCH_1})
    endif()
    if(_t IN_LIST _seen)
      continue()
    endif()
    if(NOT TARGET ${_t})
      # An imported target found in a subdirectory is not visible here: its
      # name still tells the kind of flags it brings.
      if(_t MATCHES "::")
        list(APPEND _seen ${_t})
      endif()
      continue()
    endif()
    get_target_property(_alias ${_t} ALIASED_TARGET)
    if(_alias)
      set(_t ${_alias})
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_type ${_t} TYPE)
    get_target_property(_imported ${_t} IMPORTED)
    set(_deps "")
    if(NOT _imported AND NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_deps ${_t} LINK_LIBRARIES)
    endif()
    get_target_property(_ideps ${_t} INTERFACE_LINK_LIBRARIES)
    foreach(_d IN LISTS _deps _ideps)
      if(_d AND NOT _d MATCHES "-NOTFOUND$")
        list(APPEND _todo ${_d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Runs once at the end of the configure step, when every target is complete.
# A target's precompiled header is a large file that stays in the build folder
# when the target no longer gets one: remove it at configure time.
function(_qv_remove_stale_pch targets owners)
  foreach(t IN LISTS targets)
    if(NOT t IN_LIST owners)
      get_target_property(_bindir ${t} BINARY_DIR)
      file(REMOVE ${_bindir}/CMakeFiles/${t}.dir/cmake_pch.hxx.gch)
    endif()
  endforeach()
endfunction()

function(_qv_apply_precompiled_headers)
  get_property(_targets GLOBAL PROPERTY QV_PCH_TARGETS)
  if(NOT QV_PCH OR NOT _targets)
    _qv_remove_stale_pch("${_targets}" "")
    return()
  endif()
  set(_keys "")
  foreach(t IN LISTS _targets)
    get_target_property(_srcs ${t} SOURCES)
    list(FILTER _srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT _srcs)
      continue()
    endif()
    list(LENGTH _srcs _n)
    # What decides a translation unit's flags: the kind of target (-fPIE or
    # -fPIC; a shared library defines its own <name>_EXPORTS), every imported
    # library reached (Qt modules bring their QT_*_LIB definitions), the
    # definitions and options of our own targets on the way, and the target's
    # directory.
    get_target_property(_type ${t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      set(_sig "exe")
    elseif(_type STREQUAL "STATIC_LIBRARY" OR _type STREQUAL "OBJECT_LIBRARY")
      set(_sig "lib")
    else()
      set(_sig "own:${t}")
    endif()
    _qv_link_closure(${t} _closure)
    set(_imported "")
    set(_plain FALSE)
    set(_headers ${QV_PCH_STD})
    foreach(_c IN LISTS _closure)
      set(_imp TRUE)
      if(TARGET ${_c})
        get_target_property(_imp ${_c} IMPORTED)
      endif()
      if(_imp)
        list(APPEND _imported ${_c})
      elseif(NOT _c STREQUAL t)
        # Our plain C++ code (no Qt of its own) may use names that Qt defines
        # as macros (slots, signals, emit): whoever includes its headers gets
        # no Qt headers in front of them.
        if(_c IN_LIST _targets)
          _qv_link_closure(${_c} _inner)
          if(NOT "Qt6::Core" IN_LIST _inner)
            set(_plain TRUE)
          endif()
        endif()
        foreach(_p INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
          get_target_property(_v ${_c} ${_p})
          if(_v)
            string(APPEND _sig "|${_c}:${_v}")
          endif()
        endforeach()
      endif()
    endforeach()
    string(APPEND _sig "|plain:${_plain}")
    foreach(_lib IN LISTS QV_PCH_LIBS)
      if(_lib IN_LIST _closure AND NOT _plain)
        list(APPEND _headers ${QV_PCH_${_lib}})
      endif()
    endforeach()
    list(SORT _imported)
    string(APPEND _sig "|${_imported}")
    foreach(_p COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS)
      get_target_property(_v ${t} ${_p})
      if(_v)
        string(APPEND _sig "|${_p}:${_v}")
      endif()
    endforeach()
    get_target_property(_dir ${t} SOURCE_DIR)
    foreach(_p COMPILE_DEFINITIONS COMPILE_OPTIONS)
      get_directory_property(_v DIRECTORY ${_dir} ${_p})
      if(_v)
        string(APPEND _sig "|dir${_p}:${_v}")
      endif()
    endforeach()
    string(MD5 _key "${_sig}")
    if(NOT _key IN_LIST _keys)
      list(APPEND _keys ${_key})
      set(_members_${_key} "")
      set(_sources_${_key} 0)
      set(_headers_${_key} ${_headers})
    endif()
    list(APPEND _members_${_key} ${t})
    math(EXPR _sources_${_key} "${_sources_${_key}} + ${_n}")
  endforeach()
  set(_owners "")
  foreach(_key IN LISTS _keys)
    if(_sources_${_key} LESS QV_PCH_MIN_SOURCES)
      continue()
    endif()
    # The owner builds the header; the others wait for it. It must not link
    # any of them (that would be a cycle), so take the first member whose link
    # closure holds no other member.
    set(_owner "")
    foreach(_m IN LISTS _members_${_key})
      _qv_link_closure(${_m} _mc)
      set(_leaf TRUE)
      foreach(_o IN LISTS _members_${_key})
        if(NOT _o STREQUAL _m AND _o IN_LIST _mc)
          set(_leaf FALSE)
          break()
        endif()
      endforeach()
      if(_leaf)
        set(_owner ${_m})
        break()
      endif()
    endforeach()
    if(NOT _owner)
      list(GET _members_${_key} 0 _owner)
    endif()
    list(REMOVE_ITEM _members_${_key} ${_owner})
    list(APPEND _owners ${_owner})
    set(_pch "")
    foreach(_h IN LISTS _headers_${_key})
      list(APPEND _pch "$<$<COMPILE_LANGUAGE:CXX>:${_h}>")
    endforeach()
    target_precompile_headers(${_owner} PRIVATE ${_pch})
    foreach(t IN LISTS _members_${_key})
      target_precompile_headers(${t} REUSE_FROM ${_owner})
    endforeach()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # ccache cannot use a precompiled header that carries a timestamp.
      foreach(t ${_owner} ${_members_${_key}})
        target_compile_options(${t} PRIVATE -Xclang -fno-pch-timestamp)
      endforeach()
    endif()
  endforeach()
  _qv_remove_stale_pch("${_targets}" "${_owners}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qv_apply_precompiled_headers)
