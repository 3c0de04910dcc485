# Build helpers shared by every folder.

set(KW_WARNINGS -Wall -Wextra -Werror)

# kw_library(<name> DIRS <folders...> DEPS <libs...>)
# One static library from every .cpp below the folders; an interface
# library while a folder holds headers only.
function(kw_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${KW_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kw_program(<name> DIRS <folders...> DEPS <libs...>): a program in build/bin.
function(kw_program name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  kw_resource_table(${name})
endfunction()

set(KW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KWEmbedResources.cmake)

# kw_resource_table(<target>): gives the program its table of embedded
# resources (Platform/System/EmbeddedResources.h), generated at build time
# from what kw_embed_resources adds to it; empty when nothing is embedded.
function(kw_resource_table target)
  get_target_property(done ${target} KW_RESOURCE_TABLE)
  if(done)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources)
  set(manifest ${dir}/manifest.txt)
  set(source ${dir}/EmbeddedResourceTable.cpp)
  set_target_properties(${target} PROPERTIES KW_RESOURCE_TABLE ON)
  # Generator expressions: resources added after this call are included.
  file(GENERATE OUTPUT ${manifest}
    CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},KW_RESOURCE_ENTRIES>,\n>\n")
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUTPUT=${source} -P ${KW_EMBED_SCRIPT}
    DEPENDS ${manifest} ${KW_EMBED_SCRIPT} "$<TARGET_PROPERTY:${target},KW_RESOURCE_FILES>"
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()

# kw_embed_resources(<target> <TYPE> <files>...): embeds the files into the
# program as resources of that type, each named after its file name upper
# case, with '.' and ' ' turned into '_' (my image.png: MY_IMAGE_PNG). A file
# name that is not ASCII, or a name used twice within a type, fails the build.
function(kw_embed_resources target type)
  kw_resource_table(${target})
  foreach(file IN LISTS ARGN)
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(TARGET ${target} APPEND PROPERTY KW_RESOURCE_ENTRIES "${type}|${path}")
    set_property(TARGET ${target} APPEND PROPERTY KW_RESOURCE_FILES "${path}")
  endforeach()
endfunction()
