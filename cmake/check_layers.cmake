# The layers of app/ (the same as the README's layout section). Run as
# `cmake -DROOT=<source dir> -P check_layers.cmake`; it fails on
#   - an include from a lower layer into a higher one,
#   - an include from one feature into another (only app/shell meets two),
#   - an include cycle between folders (a folder is the directory of a file).
#
#   0 app/core                   records, JSON, SQLite, string tables, theme tokens
#   1 app/im app/wallet/storage app/wallet/services app/media app/notify
#                                services without UI
#   2 app/ui app/webview app/rtc the one UI kit, web-view layer and room layer
#   3 app/chat app/social app/wallet/pages app/web3 app/call app/live   the features
#   4 app/shell                  composes the features into windows
#   5 app/app_library.*          the library's entry
# Folders of one layer may include each other (never in a cycle), except the
# features; app/wallet/storage includes nothing of app/wallet/services.
# app/wallet/services shows nothing on screen: it includes no toast and no
# widget header (it hands back what to tell the user; the page shows it).
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: pass -DROOT=<source dir>")
endif()

# The layer of `path` and, for a feature, its name.
function(_qv_layer_of path out feature)
  set(_l -1)
  set(_f "")
  if(path MATCHES "^app/core/")
    set(_l 0)
  elseif(path MATCHES "^app/(im|media|notify|wallet/storage|wallet/services)/")
    set(_l 1)
  elseif(path MATCHES "^app/(ui|webview|rtc)/")
    set(_l 2)
  elseif(path MATCHES "^app/(chat|social|wallet|web3|call|live)/")
    # (app/wallet/ here is app/wallet/pages: storage and services matched above)
    set(_l 3)
    set(_f ${CMAKE_MATCH_1})
  elseif(path MATCHES "^app/shell/")
    set(_l 4)
  elseif(path MATCHES "^app/app_library")
    set(_l 5)
  elseif(path MATCHES "^app/")
    set(_l 99)
  endif()
  set(${out} ${_l} PARENT_SCOPE)
  set(${feature} "${_f}" PARENT_SCOPE)
endfunction()

# Headers of Qt's widget module (a page's, never a service's).
set(_qt_widget_headers "^(QtWidgets|QWidget|QLabel|QDialog|QAbstractButton|QPushButton|QToolButton|QLineEdit|QTextEdit|QPlainTextEdit|QLayout|QBoxLayout|QHBoxLayout|QVBoxLayout|QGridLayout|QFormLayout|QStackedLayout|QStackedWidget|QScrollArea|QAbstractScrollArea|QApplication|QMessageBox|QMenu|QFrame|QListView|QListWidget|QTreeView|QTableView|QComboBox|QCheckBox|QRadioButton|QSpinBox|QProgressBar|QSlider|QTabWidget|QSplitter|QFileDialog|QToolTip|QSystemTrayIcon|QGraphics[A-Za-z]*|QStyle[A-Za-z]*)(/.*|\\.h)?$")

file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/app/*.h ${ROOT}/app/*.cpp)
set(_bad "")
set(_edges "")
set(_folders "")
foreach(f IN LISTS _files)
  _qv_layer_of(${f} _from _fromFeature)
  if(_from EQUAL 99)
    string(APPEND _bad "  ${f}: not in any layer (add its folder to cmake/check_layers.cmake)\n")
    continue()
  endif()
  get_filename_component(_dir ${f} DIRECTORY)
  list(APPEND _folders ${_dir})
  if(f MATCHES "^app/wallet/services/")
    file(STRINGS ${ROOT}/${f} _screen REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS _screen)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" _header "${line}")
      get_filename_component(_name ${_header} NAME)
      string(TOLOWER "${_name}" _lower)
      if(_header MATCHES "${_qt_widget_headers}" OR _lower MATCHES "toast")
        string(APPEND _bad "  ${f} includes ${_header} (wallet services show nothing: the page that asked does)\n")
      endif()
    endforeach()
  endif()
  file(STRINGS ${ROOT}/${f} _incs REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS _incs)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _target "${line}")
    _qv_layer_of(${_target} _to _toFeature)
    if(_to GREATER _from)
      string(APPEND _bad "  ${f} includes ${_target} (layer ${_from} -> ${_to})\n")
    elseif(_fromFeature AND _toFeature AND NOT _fromFeature STREQUAL _toFeature)
      string(APPEND _bad "  ${f} includes ${_target} (feature ${_fromFeature} -> ${_toFeature}: meet in app/shell)\n")
    elseif(f MATCHES "^app/wallet/storage/" AND _target MATCHES "^app/wallet/services/")
      string(APPEND _bad "  ${f} includes ${_target} (wallet storage under the wallet services)\n")
    endif()
    get_filename_component(_tdir ${_target} DIRECTORY)
    if(NOT _tdir STREQUAL _dir)
      list(APPEND _edges "${_dir}>${_tdir}")
    endif()
  endforeach()
endforeach()

# Folder cycles: peel off folders that include no other folder left, then
# folders no folder left includes; what remains lies on a cycle. The groups
# below are cycles the tree still has, each to be broken up; an include
# between two folders of one group is not counted, any other cycle fails.
set(_known_cycles)
foreach(_group IN LISTS _known_cycles)
  set(_kept "")
  foreach(e IN LISTS _edges)
    string(REPLACE ">" ";" _ends "${e}")
    list(GET _ends 0 _a)
    list(GET _ends 1 _b)
    if(NOT (_a MATCHES "${_group}" AND _b MATCHES "${_group}"))
      list(APPEND _kept "${e}")
    endif()
  endforeach()
  set(_edges ${_kept})
endforeach()
list(REMOVE_DUPLICATES _edges)
list(REMOVE_DUPLICATES _folders)
set(_left ${_folders})
set(_changed TRUE)
while(_changed)
  set(_changed FALSE)
  foreach(d IN LISTS _left)
    set(_out FALSE)
    set(_in FALSE)
    foreach(e IN LISTS _edges)
      if(e MATCHES "^${d}>")
        set(_out TRUE)
      endif()
      if(e MATCHES ">${d}$")
        set(_in TRUE)
      endif()
    endforeach()
    if(NOT _out OR NOT _in)
      list(REMOVE_ITEM _left ${d})
      list(FILTER _edges EXCLUDE REGEX "(^${d}>|>${d}$)")
      set(_changed TRUE)
    endif()
  endforeach()
endwhile()
if(_edges)
  string(REPLACE ";" "\n  " _cycle "${_edges}")
  string(APPEND _bad "  folders that include each other (break the cycle):\n  ${_cycle}\n")
endif()

if(_bad)
  message(FATAL_ERROR "Layer rules broken:\n${_bad}")
endif()
list(LENGTH _files _n)
list(LENGTH _folders _nf)
message(STATUS "layers: ${_n} files in ${_nf} folders checked: no include upwards, between features or in a cycle")
