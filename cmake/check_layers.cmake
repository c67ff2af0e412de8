# The layers of app/: each file may include only from its own layer and the
# layers below it. Run as `cmake -DROOT=<source dir> -P check_layers.cmake`;
# every include from a lower layer into a higher one is listed and fails.
#
#   0 app/core
#   1 app/im, app/wallet/storage, app/wallet/services, app/media
#     (services without UI; the media pieces need only the core and the
#     session keeps the window's media cache)
#   2 app/ui                     the UI kit, no feature code
#   3 app/chat app/social app/wallet/pages app/web3 app/call app/live
#   4 app/shell                  composes the features into windows
#   5 app/app_library.*          the library's entry
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: pass -DROOT=<source dir>")
endif()

function(_qv_layer_of path out)
  set(_l -1)
  if(path MATCHES "^app/core/")
    set(_l 0)
  elseif(path MATCHES "^app/(im|media|wallet/storage|wallet/services)/")
    set(_l 1)
  elseif(path MATCHES "^app/ui/")
    set(_l 2)
  elseif(path MATCHES "^app/(chat|social|wallet|web3|call|live)/")
    set(_l 3)
  elseif(path MATCHES "^app/shell/")
    set(_l 4)
  elseif(path MATCHES "^app/app_library")
    set(_l 5)
  elseif(path MATCHES "^app/")
    set(_l 99)
  endif()
  set(${out} ${_l} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/app/*.h ${ROOT}/app/*.cpp)
set(_bad "")
foreach(f IN LISTS _files)
  _qv_layer_of(${f} _from)
  if(_from EQUAL 99)
    string(APPEND _bad "  ${f}: not in any layer (add its folder to cmake/check_layers.cmake)\n")
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} _incs REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS _incs)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _target "${line}")
    _qv_layer_of(${_target} _to)
    if(_to GREATER _from)
      string(APPEND _bad "  ${f} includes ${_target} (layer ${_from} -> ${_to})\n")
    endif()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Includes from a lower layer into a higher one:\n${_bad}")
endif()
list(LENGTH _files _n)
message(STATUS "layers: ${_n} files checked, no include into a higher layer")
