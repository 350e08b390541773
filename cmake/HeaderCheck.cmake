# corvane_check_headers(<target> BASE <folder> LINK <library> HEADERS <header>...)
#
# An object library that compiles each header alone: one generated source per header, holding
# nothing but its include line, built with the usage requirements of <library>. A header that
# uses something it does not include then fails to compile, whatever its includers happen to
# include before it.
function(corvane_check_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BASE;LINK" "HEADERS")
  set(sources)
  foreach(header IN LISTS arg_HEADERS)
    file(RELATIVE_PATH name ${arg_BASE} ${header})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${name}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PRIVATE ${arg_LINK})
endfunction()
