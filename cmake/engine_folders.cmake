# What the source checks read of the engine's folders, given ROOT (the source
# dir) and LAYERS (a file of "folder:allowed,folders" lines, one per folder).
# Sources are C++ files and the scanner and grammar the parser is generated
# from.
set(source_patterns *.h *.cpp *.y *.l)

# The folder a line of the layers file names, and the folders it may use.
function(read_layer entry folder_var allowed_var)
  string(FIND "${entry}" ":" colon)
  string(SUBSTRING "${entry}" 0 ${colon} folder)
  math(EXPR rest "${colon} + 1")
  string(SUBSTRING "${entry}" ${rest} -1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  set(${folder_var} "${folder}" PARENT_SCOPE)
  set(${allowed_var} "${allowed}" PARENT_SCOPE)
endfunction()

# The sources directly in a folder (not in its subfolders, which are
# folders of their own).
function(folder_sources folder sources_var)
  set(globs "")
  foreach(pattern ${source_patterns})
    list(APPEND globs ${ROOT}/${folder}/${pattern})
  endforeach()
  file(GLOB sources ${globs})
  set(${sources_var} "${sources}" PARENT_SCOPE)
endfunction()

file(STRINGS ${LAYERS} layer_entries)
