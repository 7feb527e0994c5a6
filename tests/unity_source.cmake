# Writes one translation unit that compiles several test files:
#   cmake -DOUTPUT=<file> -DSOURCES=<a.cpp|b.cpp|...> -P unity_source.cmake
# Every header the files include comes first, so the same includes inside
# the files find their guards set and add nothing; each file then sits in a
# namespace of its own, where its local helpers cannot meet another file's
# helpers of the same name. That namespace sits in an anonymous one: a test
# class the file defines derives from the file's local fixture, which a
# class of a named namespace should not. The output is rewritten only when
# it changes.
string(REPLACE "|" ";" sources "${SOURCES}")
set(includes "")
set(bodies "")
foreach(src ${sources})
  get_filename_component(dir ${src} DIRECTORY)
  file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      # A quoted include is found next to the file that names it; the
      # generated unit lives elsewhere, so it names the file by its path.
      set(header ${CMAKE_MATCH_1})
      if(EXISTS ${dir}/${header})
        get_filename_component(header ${dir}/${header} ABSOLUTE)
      endif()
      set(line "#include \"${header}\"")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(line "#include <${CMAKE_MATCH_1}>")
    endif()
    list(FIND includes "${line}" known)
    if(known EQUAL -1)
      list(APPEND includes "${line}")
    endif()
  endforeach()
  get_filename_component(stem ${src} NAME_WE)
  string(MAKE_C_IDENTIFIER "korven_tu_${stem}" space)
  string(APPEND bodies "\nnamespace ${space} { namespace {\n#include \"${src}\"\n} } // namespace ${space}\n")
endforeach()
list(JOIN includes "\n" text)
set(text "// Generated from the test files below; edit those instead.\n${text}\n${bodies}")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
