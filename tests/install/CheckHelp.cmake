# --help and --version print and end without a window: they must work with no display at all.
# cmake -DPROGRAM=<moraine> -P CheckHelp.cmake
foreach(option --help --version)
  execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${PROGRAM}" ${option}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "moraine ${option} ended with ${rc}:\n${out}${err}")
  endif()
  if(option STREQUAL "--help")
    set(want "Usage: moraine [FOLDER [FOLDER]]")
  else()
    set(want "Moraine Version")
  endif()
  string(FIND "${out}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "moraine ${option} printed:\n${out}${err}")
  endif()
endforeach()
