# Turns the row file of the settings table into a C++ header holding the TSettingId values and
# the table's rows, in the file's order. Run as:
#   cmake -DROWS=<Settings.rows> -DOUTPUT=<SettingsRows.h> -P GenerateSettingsTable.cmake
# A faulty row stops the build with "<file>:<line>: <what is wrong>": a malformed row, an unknown
# kind, use or storage, a default outside its range, decimals on a row that is not float, and an
# id or "form/control" key given twice. The output is rewritten only when its text changes, so an
# unchanged table rebuilds nothing.

cmake_minimum_required(VERSION 3.25)  # policies of today: blank lines stay list elements

set(kind_float skFloat)
set(kind_int skInt)
set(kind_bool skBool)
set(kind_list skList)
set(kind_color skColor)
set(use_read suReadEachUse)
set(use_push suPushOnChange)
set(storage_main ssMain)
set(storage_casual ssCasual)
set(storage_preset ssPreset)
set(storage_none ssNone)

# The columns of a row, in order; an id may follow them.
set(columns form control kind min default max decimals use storage)
set(name_pattern "^[A-Za-z_][A-Za-z0-9_]*$")
set(number_pattern "^-?(0x[0-9A-Fa-f]+|[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?)$")

# Stops with "<where>: <column> '<value>' is not <what>" unless each named column matches pattern.
function(require_pattern pattern what)
  foreach(column IN LISTS ARGN)
    if(NOT "${${column}}" MATCHES "${pattern}")
      message(FATAL_ERROR "${where}: ${column} '${${column}}' is not ${what}")
    endif()
  endforeach()
endfunction()

get_filename_component(rows_name ${ROWS} NAME)
file(READ ${ROWS} body)
if(body MATCHES "[][;\\]")
  message(FATAL_ERROR "${rows_name}: the characters ; [ ] \\ have no place in the file, not even in comments")
endif()
string(REPLACE "\n" ";" lines "${body}")

set(enum_text "")
set(rows_text "")
set(ids "")
set(keys "")
set(key_lines "")
set(id_lines "")
set(line_number 0)
set(first_group TRUE)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  set(where "${rows_name}:${line_number}")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^== *(.+)$")
    set(heading "${CMAKE_MATCH_1}")
    if(NOT first_group)
      string(APPEND enum_text "\n")
      string(APPEND rows_text "\n")
    endif()
    set(first_group FALSE)
    string(APPEND enum_text "    // ${heading}\n")
    string(APPEND rows_text "    // ${heading}\n")
    continue()
  endif()

  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT (count EQUAL 9 OR count EQUAL 10))
    message(FATAL_ERROR "${where}: a row has 9 or 10 columns, this one has ${count}")
  endif()
  foreach(column IN LISTS columns)
    list(POP_FRONT fields ${column})
  endforeach()
  if(fields)
    set(id ${fields})
  else()
    set(id "s${control}")
  endif()

  require_pattern("${name_pattern}" "a C++ name" form control id)
  if(NOT id MATCHES "^s")
    message(FATAL_ERROR "${where}: id '${id}' does not start with s")
  endif()
  foreach(column IN ITEMS kind use storage)
    if(NOT DEFINED ${column}_${${column}})
      message(FATAL_ERROR "${where}: unknown ${column} '${${column}}'")
    endif()
  endforeach()
  require_pattern("${number_pattern}" "a number" min default max)
  if(default LESS min OR default GREATER max)
    message(FATAL_ERROR "${where}: default ${default} lies outside ${min} .. ${max}")
  endif()
  if(NOT decimals MATCHES "^[0-6]$")
    message(FATAL_ERROR "${where}: decimals '${decimals}' is not 0 .. 6")
  endif()
  if(NOT kind STREQUAL "float" AND NOT decimals EQUAL 0)
    message(FATAL_ERROR "${where}: decimals ${decimals} on a ${kind} row, only float rows have decimals")
  endif()

  list(FIND keys "${form}/${control}" earlier)
  if(NOT earlier EQUAL -1)
    list(GET key_lines ${earlier} earlier_line)
    message(FATAL_ERROR "${where}: key ${form}/${control} is on line ${earlier_line} already")
  endif()
  list(FIND ids ${id} earlier)
  if(NOT earlier EQUAL -1)
    list(GET id_lines ${earlier} earlier_line)
    message(FATAL_ERROR "${where}: id ${id} is on line ${earlier_line} already")
  endif()
  list(APPEND ids ${id})
  list(APPEND id_lines ${line_number})
  list(APPEND keys "${form}/${control}")
  list(APPEND key_lines ${line_number})

  string(APPEND enum_text "    ${id},\n")
  string(APPEND rows_text "    {I::${id}, \"${form}\", \"${control}\", ${kind_${kind}}, ${min}, ${default}, ${max}, "
                          "${decimals}, ${use_${use}}, ${storage_${storage}}},\n")
endforeach()
if(NOT ids)
  message(FATAL_ERROR "${rows_name}: no rows")
endif()

set(text "// generated from src/params/Settings.rows by src/params/GenerateSettingsTable.cmake, do not edit\n")
string(APPEND text [[
#pragma once
// The setting ids and the rows of the settings table; include params/SettingsTable.h, which
// declares the row type and includes this header.

namespace quillora {

enum class TSettingId : std::uint16_t {

]])
string(APPEND text "${enum_text}\n    Count\n};\n\n")
string(APPEND text [[
namespace settings_table_detail {
using enum TSettingKind;
using enum TSettingUse;
using enum TSettingStorage;
using I = TSettingId;

inline constexpr std::array<TSettingInfo, std::size_t(TSettingId::Count)> Rows{{
]])
string(APPEND text "${rows_text}}};\n} // namespace settings_table_detail\n\n} // namespace quillora\n")

file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
