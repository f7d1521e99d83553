cmake_minimum_required(VERSION 3.25)
# Which folder may include which: the application includes the window
# folders, never the reverse; the base of the windows includes no window
# folder; the widget-free code includes no window code at all.
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
#
# A window folder may hold a widget-free library below its windows (media's
# lumivex_media: transitions, preview pages and player, the U-disk program
# file and its export). Its headers are
# listed here; the command-line tool and the other window folders may use
# them, and they themselves include no window code.
set(widget_free_headers
    media/Transitions.h
    media/PreviewPages.h
    media/PreviewPlayer.h
    media/ImageProgram.h
    media/GifAnimation.h
    media/UdiskProgramFile.h
    media/UdiskExport.h
    # many screens: links, ledger, the changed plan, sending to many
    fleet/Ledger.h
    fleet/ScreenLinks.h
    fleet/ScreensSender.h
    fleet/ScreenJobs.h
    fleet/LinkStates.h
    fleet/LinkProbe.h
    # schedules: lumivex_schedule below the schedule dialog
    schedule/Schedule.h
    schedule/LocalClock.h
    schedule/Plan.h
    schedule/ScheduleTables.h
    schedule/PlanKeeper.h)
set(rules
    # folder        forbidden include prefixes
    "ui            app/ cardcfg/ media/ editors/"
    "store         app/ cardcfg/ media/ editors/ fleet/"
    "link          app/ ui/ content/ control/ link/ui/ cardcfg/ media/ editors/ fleet/"
    "link/ui       app/ cardcfg/ media/ editors/"
    "linktexts     app/ ui/ content/ control/ link/ui/ cardcfg/ media/ editors/ fleet/"
    "control       app/ ui/ store/ content/ link/ui/ cardcfg/ media/ editors/ fleet/"
    "content       app/ ui/ cardcfg/ media/ editors/"
    "live          app/ ui/ cardcfg/ media/ editors/"
    "sim           app/ ui/ control/ link/ui/ cardcfg/ media/ editors/"
    "cli           app/ ui/ cardcfg/ media/ editors/ fleet/"
    "cardcfg       app/ media/ editors/"
    "media         app/ cardcfg/ editors/ fleet/"
    "editors       app/ cardcfg/ media/"
    "fleet         app/ cardcfg/ media/ editors/"
    "schedule      app/ cardcfg/ media/ editors/")
# A folder's own rule leaves out its subfolders that have rules of their own
# (link/ui under link).
set(rule_folders "")
foreach(rule IN LISTS rules)
  string(REGEX MATCH "^[^ ]+" f "${rule}")
  list(APPEND rule_folders "${f}")
endforeach()
set(failures "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE " +" ";" rule "${rule}")
  list(POP_FRONT rule folder)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(other IN LISTS rule_folders)
    if(NOT other STREQUAL folder AND other MATCHES "^${folder}/")
      list(FILTER sources EXCLUDE REGEX "^${ROOT}/${other}/")
    endif()
  endforeach()
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      if(included IN_LIST widget_free_headers AND NOT folder STREQUAL "content")
        continue()
      endif()
      foreach(prefix IN LISTS rule)
        if(line MATCHES "^#include \"${prefix}")
          file(RELATIVE_PATH shown "${ROOT}" "${source}")
          list(APPEND failures "${shown}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
# The widget-free folders (the link below its windows, the control layer)
# include no window code at all.
foreach(folder IN ITEMS link control)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "^${ROOT}/link/ui/")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include [\"<](Q[A-Za-z]*(Widget|Dialog|Button|Label|Box|Edit|Window)[A-Za-z]*[\">])")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      list(APPEND failures "${shown}: ${line} (a widget-free folder)")
    endforeach()
  endforeach()
endforeach()
# The widget-free headers and their sources include no window code.
foreach(header IN LISTS widget_free_headers)
  string(REGEX REPLACE "\\.h$" ".cpp" source "${header}")
  foreach(file IN ITEMS "${header}" "${source}")
    if(EXISTS "${ROOT}/${file}")
      file(STRINGS "${ROOT}/${file}" includes REGEX "^#include [\"<](ui/|app/|editors/|cardcfg/|Q[A-Za-z]*(Widget|Dialog|Button|Label|Box|Edit|Window)[A-Za-z]*[\">])")
      foreach(line IN LISTS includes)
        list(APPEND failures "${file}: ${line} (a widget-free header)")
      endforeach()
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes across the layers:\n  ${text}")
endif()
