# Tests of the settings table's generator: a sound row file gives the ids and rows in its order,
# and each kind of faulty row stops generation with the file, the line and what is wrong.
# Run as: cmake -DGENERATOR=<GenerateSettingsTable.cmake> -DWORK=<folder> -P GenerateSettingsTableTest.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

# generate(<rows text> <result variable> <message variable>)
function(generate rows result message)
  file(WRITE ${WORK}/Test.rows "${rows}")
  file(REMOVE ${WORK}/SettingsRows.h)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROWS=${WORK}/Test.rows -DOUTPUT=${WORK}/SettingsRows.h -P ${GENERATOR}
                  RESULT_VARIABLE code ERROR_VARIABLE error OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(${result} ${code} PARENT_SCOPE)
  set(${message} "${error}" PARENT_SCOPE)
endfunction()

macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# A sound file: groups, a comment, an explicit id for a control name on two forms.
string(CONCAT sound_rows "# comment\n== First group\nFormA  Slider_A  float  0  0.5  1  2  read  main\n\n== Second group\n"
               "FormA  Shared  color  0  0xFFFFFF  0xFFFFFF  0  push  none  sFormA_Shared\n"
               "FormB  Shared  list   0  1  3  0  read  preset  sFormB_Shared\n")
generate("${sound_rows}" code error)
if(NOT code EQUAL 0)
  fail("a sound row file fails: ${error}")
else()
  file(READ ${WORK}/SettingsRows.h header)
  foreach(expected
      "// generated from src/params/Settings.rows by src/params/GenerateSettingsTable.cmake, do not edit"
      "    // First group\n    sSlider_A,\n\n    // Second group\n    sFormA_Shared,\n    sFormB_Shared,\n\n    Count\n"
      "    {I::sSlider_A, \"FormA\", \"Slider_A\", skFloat, 0, 0.5, 1, 2, suReadEachUse, ssMain},\n"
      "    {I::sFormA_Shared, \"FormA\", \"Shared\", skColor, 0, 0xFFFFFF, 0xFFFFFF, 0, suPushOnChange, ssNone},\n"
      "    {I::sFormB_Shared, \"FormB\", \"Shared\", skList, 0, 1, 3, 0, suReadEachUse, ssPreset},\n")
    string(FIND "${header}" "${expected}" found)
    if(found EQUAL -1)
      fail("the generated header lacks:\n${expected}\nIt reads:\n${header}")
    endif()
  endforeach()
endif()

# Faulty files: the rows, then the message expected (a regular expression).
set(row "FormA  Slider_A  float  0  0.5  1  2  read  main")
set(cases
  "${row}\nFormA  Slider_A  int  0  1  2  0  read  main"
  "Test.rows:2: key FormA/Slider_A is on line 1 already"
  "${row}\nFormB  Other  int  0  1  2  0  read  main  sSlider_A"
  "Test.rows:2: id sSlider_A is on line 1 already"
  "\n${row}  extra  columns"
  "Test.rows:2: a row has 9 or 10 columns, this one has 11"
  "FormA  Slider_A  fraction  0  0.5  1  2  read  main"
  "Test.rows:1: unknown kind 'fraction'"
  "FormA  Slider_A  float  0  0.5  1  2  read  disk"
  "Test.rows:1: unknown storage 'disk'"
  "FormA  Slider_A  float  0  1.5  1  2  read  main"
  "Test.rows:1: default 1.5 lies outside 0 .. 1"
  "FormA  Slider_A  float  0  -0.5  1  2  read  main"
  "Test.rows:1: default -0.5 lies outside 0 .. 1"
  "FormA  Slider_A  float  0  0,5  1  2  read  main"
  "Test.rows:1: default '0,5' is not a number"
  "FormA  Slider_A  int  0  1  2  1  read  main"
  "Test.rows:1: decimals 1 on a int row, only float rows have decimals"
  "FormA  Slider-A  float  0  0.5  1  2  read  main"
  "Test.rows:1: control 'Slider-A' is not a C\\+\\+ name"
  "# nothing but a comment\n"
  "Test.rows: no rows")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  list(GET cases ${index} rows)
  math(EXPR message_index "${index} + 1")
  list(GET cases ${message_index} expected)
  generate("${rows}\n" code error)
  if(code EQUAL 0)
    fail("rows accepted, expected \"${expected}\":\n${rows}")
  elseif(NOT error MATCHES "${expected}")
    fail("expected \"${expected}\", got: ${error}")
  elseif(EXISTS ${WORK}/SettingsRows.h)
    fail("a faulty file still wrote the header:\n${rows}")
  endif()
endforeach()

# A semicolon, even in a comment, would split the rows wrongly.
generate("# a note: one;two\n${row}\n" code error)
if(code EQUAL 0 OR NOT error MATCHES "Test.rows: the characters")
  fail("a semicolon is accepted: ${error}")
endif()

# An unchanged file leaves the header untouched, so nothing that includes it rebuilds.
generate("${sound_rows}" code error)
file(TIMESTAMP ${WORK}/SettingsRows.h before "%s%f")
execute_process(COMMAND ${CMAKE_COMMAND} -DROWS=${WORK}/Test.rows -DOUTPUT=${WORK}/SettingsRows.h -P ${GENERATOR})
file(TIMESTAMP ${WORK}/SettingsRows.h after "%s%f")
if(NOT before STREQUAL after)
  fail("an unchanged row file rewrote the header")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} generator cases failed")
endif()
message(STATUS "settings table generator: every case holds")
