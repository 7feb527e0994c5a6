# Checks that each test file's ctest entry runs exactly that file's cases:
#   cmake -DPROGRAM=<test program> -DENTRIES=<file> -DLISTING=<scratch.json>
#         -P check_test_entries.cmake
# ENTRIES holds one line "source|filter" per file entry. The program lists
# the cases a filter selects, each with the file that defines it; a case of
# the file that its entry leaves out must be run by the entry of unclaimed
# cases instead.

# The defining file of every case the filter selects, one list element each.
function(list_case_files out filter)
  execute_process(COMMAND ${PROGRAM} --gtest_list_tests "--gtest_filter=${filter}"
    "--gtest_output=json:${LISTING}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} could not list its cases: ${errors}")
  endif()
  file(READ ${LISTING} json)
  string(REGEX MATCHALL "\"file\": \"[^\"]*\"" found "${json}")
  set(files "")
  foreach(item ${found})
    string(REGEX REPLACE "^\"file\": \"(.*)\"$" "\\1" path "${item}")
    # A file may be named by its path from the build tree; the names of one
    # program's files differ, as their entries' names do.
    string(REPLACE "\\/" "/" path "${path}")
    get_filename_component(name "${path}" NAME)
    list(APPEND files "${name}")
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(count_of out list item)
  set(n 0)
  foreach(element ${list})
    if(element STREQUAL item)
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

file(STRINGS ${ENTRIES} entries)
list_case_files(every "*")
set(claimed "")
foreach(entry ${entries})
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} source)
  get_filename_component(source "${source}" NAME)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 filter)
  list(APPEND claimed "${filter}")
  list_case_files(selected "${filter}")
  set(entry_files_${source} "${selected}")
  foreach(file ${selected})
    if(NOT file STREQUAL source)
      message(SEND_ERROR "The entry of ${source} runs a case of ${file}")
    endif()
  endforeach()
endforeach()
list(JOIN claimed ":" all)
list_case_files(unclaimed "-${all}")
foreach(entry ${entries})
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} source)
  get_filename_component(source "${source}" NAME)
  count_of(defined "${every}" "${source}")
  count_of(left "${unclaimed}" "${source}")
  list(LENGTH entry_files_${source} run)
  math(EXPR missing "${defined} - ${run} - ${left}")
  if(NOT missing EQUAL 0)
    message(SEND_ERROR "The entry of ${source} runs ${run} of its ${defined} cases "
      "(${left} more run unclaimed)")
  endif()
endforeach()
