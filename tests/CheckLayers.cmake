# Which folder may include which: the application includes the window
# folders, never the reverse; the base of the windows includes no window
# folder; the widget-free code includes no window code at all.
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
set(rules
    # folder        forbidden include prefixes
    "ui            app/ cardcfg/ media/ editors/"
    "store         app/ cardcfg/ media/ editors/"
    "link          app/ cardcfg/ media/ editors/"
    "content       app/ ui/ cardcfg/ media/ editors/"
    "sim           app/ ui/ cardcfg/ media/ editors/"
    "cli           app/ ui/ cardcfg/ media/ editors/"
    "cardcfg       app/ media/ editors/"
    "media         app/ cardcfg/ editors/"
    "editors       app/ cardcfg/ media/")
set(failures "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE " +" ";" rule "${rule}")
  list(POP_FRONT rule folder)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      foreach(prefix IN LISTS rule)
        if(line MATCHES "^#include \"${prefix}")
          file(RELATIVE_PATH shown "${ROOT}" "${source}")
          list(APPEND failures "${shown}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes across the layers:\n  ${text}")
endif()
