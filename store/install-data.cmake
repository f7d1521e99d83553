# Copies the delivered files into DST when they are missing there.
foreach(f set.qxd images/black.jpg)
  if(NOT EXISTS "${DST}/${f}")
    get_filename_component(dir "${DST}/${f}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SRC}/${f}" "${DST}/${f}")
    message(STATUS "Installed ${DST}/${f}")
  endif()
endforeach()
