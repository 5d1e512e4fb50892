# One way to declare a library folder, a test folder and a benchmark.

# moraine_library(<folder> DEPS <targets...>)
# Builds src/<folder>/*.cpp into the static library moraine_<folder> (a sub-folder's slashes become
# underscores: handlers/dir is moraine_handlers_dir). Sources are globbed so that a new class is one
# new pair of files and no build edit; a sub-folder is a library of its own.
function(moraine_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "moraine_library: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.qrc)
  string(REPLACE "/" "_" target "moraine_${folder}")
  add_library(${target} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
endfunction()

# moraine_tests(<folder> DEPS <targets...> [GUI])
# Every tests/<folder>/*Test.cpp becomes one test program <folder>_<File> (slashes as underscores),
# each of its tests
# registered with CTest. GUI programs get a QApplication (offscreen); the others a QGuiApplication.
function(moraine_tests folder)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "moraine_tests: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*Test.cpp)
  if(ARG_GUI)
    set(main moraine_test_main_widgets)
  else()
    set(main moraine_test_main)
  endif()
  foreach(file ${tests})
    get_filename_component(name ${file} NAME_WE)
    string(REPLACE "/" "_" target "${folder}_${name}")
    add_executable(${target} ${file})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} moraine_testsupport ${main} GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      MORAINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MORAINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endforeach()
endfunction()

# moraine_bench(<name> SOURCES <files...> DEPS <targets...>)
function(moraine_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# moraine_fuzz(<name> SOURCES <files...> DEPS <targets...>)
# A libFuzzer program fuzz_<name>; its seed inputs live in fuzz/corpus/<name>/.
function(moraine_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
