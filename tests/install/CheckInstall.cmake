# Installs the build into a fresh prefix and checks that exactly the program, its desktop entry,
# its hicolor icons and the user's guide (Help > Help topics) arrive there, that the uninstall list is printed, and that the installed
# entry validates. cmake -DBUILD=<build folder> -DVALIDATE=<desktop-file-validate> -P CheckInstall.cmake
set(prefix "${BUILD}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
set(expected bin/moraine share/applications/moraine.desktop share/doc/moraine/README.md
  share/doc/moraine/docs/screenshot.png)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected "share/icons/hicolor/${size}x${size}/apps/moraine.png")
endforeach()
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(file IN LISTS expected)
  string(FIND "${out}" "${prefix}/${file}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the uninstall list does not name ${file}:\n${out}")
  endif()
endforeach()

execute_process(COMMAND "${VALIDATE}" "${prefix}/share/applications/moraine.desktop"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate refused the installed entry (${rc}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${prefix}")
