# The layers of the code, bottom up, each with the layers it may use. Every layer that holds
# sources is one library target, linked only to the layers it uses; the same table goes to
# layers.txt in the build directory, against which the include check of the tests reads every
# #include of the product.

set_property(GLOBAL PROPERTY KESTRO_LAYERS "")

function(kestro_record_layer name paths uses)
  list(JOIN paths " " path_text)
  list(JOIN uses " " use_text)
  set_property(GLOBAL APPEND_STRING PROPERTY KESTRO_LAYERS "${name} ${path_text} : ${use_text}\n")
endfunction()

# kestro_layer(<name> DIR <folder> [PARTS <subfolder>...] [EXCLUDE <file>...] [USES <layer>...])
# The layer of a folder's own files and of the subfolders named as its parts (those of other
# folders below it are other layers'): the library kestro_<name> of their .cpp files, an
# interface library while it has none.
function(kestro_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR" "PARTS;EXCLUDE;USES")
  set(folders ${arg_DIR})
  foreach(part ${arg_PARTS})
    list(APPEND folders ${arg_DIR}/${part})
  endforeach()
  set(sources "")
  set(paths "")
  foreach(folder ${folders})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
    list(APPEND paths "${folder}/")
  endforeach()
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${arg_DIR}/${excluded})
  endforeach()
  list(TRANSFORM arg_USES PREPEND kestro_ OUTPUT_VARIABLE used_targets)
  if(sources)
    add_library(kestro_${name} STATIC ${sources})
    target_include_directories(kestro_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kestro_${name} PUBLIC ${used_targets})
    kestro_warnings(kestro_${name})
  else()
    add_library(kestro_${name} INTERFACE)
    target_include_directories(kestro_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(kestro_${name} INTERFACE ${used_targets})
  endif()
  kestro_record_layer(${name} "${paths}" "${arg_USES}")
endfunction()

# kestro_program_layer(<name> FILES <file>... USES <layer>...)
# Files that belong to the programs rather than to a library (the mains and their start on a
# terminal); the executables link what they use.
function(kestro_program_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;USES")
  kestro_record_layer(${name} "${arg_FILES}" "${arg_USES}")
endfunction()

function(kestro_write_layers file)
  get_property(text GLOBAL PROPERTY KESTRO_LAYERS)
  file(WRITE ${file} "# layer, its paths, and after the colon the layers it may use\n${text}")
endfunction()
