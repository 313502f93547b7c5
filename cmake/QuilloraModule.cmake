# Helpers every module uses, so that libraries and tests are declared alike.

# quillora_core_library(<module> <sources...>): the static library quillora_<module>,
# with src/ on its public include path. Core libraries never link Qt Widgets.
function(quillora_core_library module)
  add_library(quillora_${module} STATIC ${ARGN})
  target_include_directories(quillora_${module} PUBLIC ${QUILLORA_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY QUILLORA_CORE_LIBRARIES quillora_${module})
endfunction()

# quillora_load_test_costs(<file>): "<test> <seconds>" lines, each the variable
# QUILLORA_TEST_COST_<test> that quillora_add_test gives the test as its COST.
function(quillora_load_test_costs file)
  file(STRINGS ${file} lines REGEX "^[^#]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^ ]+) ([0-9]+)$" matched "${line}")
    if(matched)
      set(QUILLORA_TEST_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# quillora_add_test(NAME <name> [SHARDS <n>] [TIMEOUT <s>] [ENVIRONMENT <list>]
#                   [ENVIRONMENT_MODIFICATION <list>] COMMAND <command...>):
# one CTest test <name>, or with SHARDS n > 1 the GoogleTest shards <name>.0 .. <name>.<n-1>,
# each running its share of the suite, so a long suite spreads over the cores.
function(quillora_add_test)
  cmake_parse_arguments(ARG "" "NAME;SHARDS;TIMEOUT" "ENVIRONMENT;ENVIRONMENT_MODIFICATION;COMMAND" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(ARG_SHARDS EQUAL 1)
    set(names ${ARG_NAME})
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    set(names "")
    foreach(index RANGE ${last})
      list(APPEND names ${ARG_NAME}.${index})
    endforeach()
  endif()
  set(index 0)
  foreach(name IN LISTS names)
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    set(environment ${ARG_ENVIRONMENT})
    if(NOT ARG_SHARDS EQUAL 1)
      list(APPEND environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(DEFINED QUILLORA_TEST_COST_${name})
      set_tests_properties(${name} PROPERTIES COST ${QUILLORA_TEST_COST_${name}})
    endif()
    if(environment)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    if(ARG_ENVIRONMENT_MODIFICATION)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# quillora_module_tests(<module> SOURCES <files...> LIBS <targets...>):
# the test executable <module>_tests, registered with CTest as <module>.
function(quillora_module_tests module)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${module}_tests ${ARG_SOURCES})
  set_target_properties(${module}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${module}_tests PRIVATE ${QUILLORA_SOURCE_DIR}/src ${QUILLORA_SOURCE_DIR}/tests)
  target_link_libraries(${module}_tests PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${module}_tests PRIVATE QUILLORA_TEST_SOURCE_DIR="${QUILLORA_SOURCE_DIR}/tests")
  # A long suite runs as several GoogleTest shards, so CTest can spread it over the cores.
  set(shards 1)
  if(DEFINED QUILLORA_TEST_SHARDS_${module})
    set(shards ${QUILLORA_TEST_SHARDS_${module}})
  endif()
  quillora_add_test(NAME ${module} SHARDS ${shards} TIMEOUT 600
    ENVIRONMENT "QUILLORA_DATA_DIR=${QUILLORA_SOURCE_DIR}/data/Default;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home"
    COMMAND ${module}_tests --gtest_brief=1)
endfunction()

# quillora_test_comma_locale(<test target>): a locale with a decimal comma, made once at build
# time with localedef, so number formatting is tested against one whatever locales the machine
# has installed. The target gets its folder as QUILLORA_TEST_COMMA_LOCALE_DIR (see
# tests/CommaLocale.h); where localedef or the locale source is missing, tests find no locale
# there and say so.
function(quillora_test_comma_locale target)
  set(comma_locale ${CMAKE_BINARY_DIR}/tests/comma-locale)
  if(NOT TARGET quillora_comma_locale)
    find_program(QUILLORA_LOCALEDEF localedef)
    if(QUILLORA_LOCALEDEF AND EXISTS /usr/share/i18n/locales/de_DE)
      add_custom_command(OUTPUT ${comma_locale}/de_DE.UTF-8/LC_NUMERIC
        COMMAND ${CMAKE_COMMAND} -E make_directory ${comma_locale}
        COMMAND ${QUILLORA_LOCALEDEF} -i de_DE -f UTF-8 ${comma_locale}/de_DE.UTF-8 || ${CMAKE_COMMAND} -E true
        VERBATIM)
      add_custom_target(quillora_comma_locale DEPENDS ${comma_locale}/de_DE.UTF-8/LC_NUMERIC)
    else()
      add_custom_target(quillora_comma_locale)
    endif()
  endif()
  add_dependencies(${target} quillora_comma_locale)
  target_compile_definitions(${target} PRIVATE QUILLORA_TEST_COMMA_LOCALE_DIR="${comma_locale}")
endfunction()

# quillora_ui_tests(<name> SOURCES <files...> LIBS <targets...> [SCALES <factors...>]
#                   [SCALE_FILTER <gtest filter>] [FILTER <gtest filter>] [SHARDS <n>]
#                   [TIMEOUT <seconds>]):
# the test executable <name>_tests of windows, with the shared main of tests/UiTestMain.cpp
# (its watchdog fails a test that leaves a modal dialog open). CTest runs it as <name> (or as
# SHARDS parallel shards <name>.0 ..) on a private X server of its own, so windowed tests need no
# display and run in parallel; FILTER narrows the tests it runs. With SCALES, the tests matching
# SCALE_FILTER run again as <name>.scale<factor> under that QT_SCALE_FACTOR.
function(quillora_ui_tests name)
  cmake_parse_arguments(ARG "" "SCALE_FILTER;FILTER;SHARDS;TIMEOUT" "SOURCES;LIBS;SCALES" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  find_program(QUILLORA_XVFB Xvfb REQUIRED)
  find_program(QUILLORA_XAUTH xauth REQUIRED)
  if(NOT TARGET quillora_ui_test_main)
    add_library(quillora_ui_test_main STATIC ${QUILLORA_SOURCE_DIR}/tests/UiTestMain.cpp)
    target_include_directories(quillora_ui_test_main PUBLIC ${QUILLORA_SOURCE_DIR}/src ${QUILLORA_SOURCE_DIR}/tests)
    target_link_libraries(quillora_ui_test_main PUBLIC Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
    target_compile_definitions(quillora_ui_test_main PRIVATE
      QUILLORA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/tests/screenshots")
  endif()
  add_executable(${name}_tests ${ARG_SOURCES})
  set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} quillora_ui_test_main)
  target_compile_definitions(${name}_tests PRIVATE QUILLORA_TEST_SOURCE_DIR="${QUILLORA_SOURCE_DIR}/tests")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(run ${QUILLORA_SOURCE_DIR}/cmake/run-on-xvfb.sh $<TARGET_FILE:${name}_tests> --gtest_brief=1)
  set(environment "QUILLORA_DATA_DIR=${QUILLORA_SOURCE_DIR}/data/Default;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home")
  set(modification "QT_QPA_PLATFORM=set:xcb;QT_SCALE_FACTOR=unset:;QUILLORA_MODAL_ANSWERS=unset:")
  if(ARG_FILTER)
    string(APPEND modification ";GTEST_FILTER=set:${ARG_FILTER}")
  endif()
  quillora_add_test(NAME ${name} SHARDS "${ARG_SHARDS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}" ENVIRONMENT_MODIFICATION "${modification}" COMMAND ${run})
  foreach(factor IN LISTS ARG_SCALES)
    add_test(NAME ${name}.scale${factor} COMMAND ${run} --gtest_filter=${ARG_SCALE_FILTER})
    set_tests_properties(${name}.scale${factor} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300
      ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:xcb;QT_SCALE_FACTOR=set:${factor};QUILLORA_MODAL_ANSWERS=unset:")
  endforeach()
endfunction()

# quillora_test_executable(<name> SOURCES <files...> LIBS <targets...>): a test program in
# <build>/tests with src/ and tests/ on its include path, for suites that register themselves
# with add_test (under Xvfb, a private bus, their own main). Links GoogleTest, not its main.
function(quillora_test_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${QUILLORA_SOURCE_DIR}/src ${QUILLORA_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
endfunction()
