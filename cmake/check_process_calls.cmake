# Fails when library code reads the environment or ends the process itself:
# the process entry and the command loop (server/) read the environment and
# pass the values in, and the session they make returns to them, so that a
# library behaves alike in the engine, a test and a benchmark. Run as
#   cmake -DROOT=<source dir> -DLAYERS=<file of "folder:allowed;folders" lines> -P check_process_calls.cmake
include(${CMAKE_CURRENT_LIST_DIR}/engine_folders.cmake)
set(calls "(getenv|secure_getenv|[^_a-zA-Z]exit|_Exit|quick_exit|atexit|at_quick_exit)[ \t]*[(]")
set(failures 0)
foreach(entry ${layer_entries})
  read_layer("${entry}" dir allowed)
  if(dir STREQUAL "server")
    continue()
  endif()
  folder_sources(${dir} sources)
  foreach(source ${sources})
    file(STRINGS ${source} found REGEX "${calls}")
    foreach(line ${found})
      file(RELATIVE_PATH where ${ROOT} ${source})
      string(STRIP "${line}" line)
      message(SEND_ERROR "${where}: ${line}")
      math(EXPR failures "${failures} + 1")
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} library call(s) that only the process entry may make")
endif()
