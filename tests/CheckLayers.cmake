cmake_minimum_required(VERSION 3.25)
# Folders are layers: each folder holds one layer, and its rule names the
# folders whose headers it may include. The window code lives in folders of
# its own (ui/, app/, editors/, cardcfg/ and the ui/ subfolder of a
# widget-free folder); the widget-free folders include none of them and no
# widget header.
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
set(window_folders app ui editors cardcfg link/ui store/ui media/ui fleet/ui schedule/ui)
set(rules
    # folder        may include
    "domain"
    "store         domain"
    "link          domain store"
    "words         content control domain fleet link live media schedule store"
    "control       domain link store"
    "content       domain link store"
    "schedule      domain store"
    "media         content domain link store"
    "fleet         content control domain link store"
    "live          domain content control fleet link service store"
    "sim           domain link store"
    "cli           content control domain fleet link words live media schedule store"
    "service       cli content control domain fleet link words live media schedule store"
    "ui            domain content link store words"
    "store/ui      domain store ui words"
    "schedule/ui   domain schedule store ui words"
    "link/ui       domain control link store ui words"
    "fleet/ui      domain content control fleet link store ui words"
    "media/ui      domain content link media schedule schedule/ui store ui words"
    "editors       domain content media schedule schedule/ui store ui words"
    "cardcfg       content control domain link link/ui words store ui"
    "app           cardcfg content control domain editors fleet fleet/ui link link/ui words media media/ui schedule store store/ui ui")
set(rule_folders "")
foreach(rule IN LISTS rules)
  string(REGEX MATCH "^[^ ]+" f "${rule}")
  list(APPEND rule_folders "${f}")
endforeach()
# The folder a path belongs to: the longest folder with a rule that starts it.
function(folder_of path out)
  set(best "")
  foreach(f IN LISTS rule_folders)
    string(LENGTH "${f}" n)
    string(LENGTH "${best}" b)
    if(path MATCHES "^${f}/" AND n GREATER b)
      set(best "${f}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
set(failures "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE " +" ";" rule "${rule}")
  list(POP_FRONT rule folder)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(FIND window_folders "${folder}" window)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown "${ROOT}" "${source}")
    folder_of("${shown}" owner)
    if(NOT owner STREQUAL folder)
      continue()  # a subfolder with a rule of its own
    endif()
    file(STRINGS "${source}" includes REGEX "^#include \"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      folder_of("${included}" target)
      if(target STREQUAL "")
        # a folder of the project without a rule (tests/, bench/) is above all
        string(REGEX MATCH "^[^/]+" top "${included}")
        if(NOT IS_DIRECTORY "${ROOT}/${top}")
          continue()
        endif()
        set(target "${top}")
      endif()
      if(target STREQUAL folder OR target IN_LIST rule)
        continue()
      endif()
      list(JOIN rule " " allowed)
      list(APPEND failures "${shown}: ${line} (${folder} may include: ${allowed})")
    endforeach()
    if(window EQUAL -1)
      file(STRINGS "${source}" widgets REGEX "^#include [\"<](Q[A-Za-z]*(Widget|Dialog|Button|Label|Box|Edit|Window)[A-Za-z]*|QtWidgets/[A-Za-z]*)[\">]")
      foreach(line IN LISTS widgets)
        list(APPEND failures "${shown}: ${line} (a widget-free folder)")
      endforeach()
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes across the layers:\n  ${text}")
endif()
