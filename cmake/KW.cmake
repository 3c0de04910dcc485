# Build helpers shared by every folder.

set(KW_WARNINGS -Wall -Wextra -Werror)
# The framework's arrays hide their base's Insert on purpose (an RCPtrArray
# takes RCPtr elements), which clang's -Wall reports and g++'s does not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND KW_WARNINGS -Wno-overloaded-virtual)
endif()
# g++ 12 at -O3 (CMake's Release) reports overlapping copies inside the
# standard library's own string concatenation, where none can happen; a
# plain Release build would otherwise fail on the library's code, not ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KW_WARNINGS -Wno-restrict)
endif()

# Library sources compiled apart from the batches of their library: their
# file-local helpers share names with another source's, they need a macro
# defined before a header that the batch has already included, or the
# macros of the X11 headers they include would meet the names of the
# sources after them.
set(KW_UNITY_ALONE
  Platform/Window/MessageBoxPlacement.cpp
  Platform/Window/ForeignWindows.cpp
  Platform/Midi/VirtualMidiSocket.cpp
  KWFramework/Utilities/Storage/UnicodeConverter.cpp
  KWFramework/Utilities/Storage/XNode.cpp
  KWFramework/Utilities/Storage/CIniFileManagerProxy.cpp
  KWFramework/Utilities/Storage/File.cpp
  KWFramework/Utilities/Storage/LIniFileManager.cpp
  KWFramework/ControlBase/SkinStorage/StringTableHeader.cpp
  KWFramework/ControlBase/LNonClientList.cpp
  KWFramework/ControlBase/LVisualPartDescriptor.cpp
  KWFramework/ControlBase/LControlInput.cpp
  KWFramework/ControlBase/LControlPaint.cpp
  KWFramework/ControlBase/LLook.cpp
  KWFramework/Application/OSWindow.cpp
  KWFramework/Renderer/OpenGL/LGLRenderer.cpp
  KWFramework/Renderer/OpenGL/LGLRenderContextInfo.cpp
  KWFramework/Renderer/OpenGL/CGLPolygon.cpp
  KWFramework/Renderer/FontRenderer/LFreetypeFontRenderer.cpp
  KWFramework/Controls/LScrollbar.cpp)

# Inlined beside other sources, these meet a false array-bounds warning of
# g++'s optimiser in the standard vector; an unoptimised build (the
# sanitizer builds) and clang compile them in their batches.
set(KW_UNITY_ALONE_OPTIMISED
  KWFramework/Application/ShellServices.cpp
  KWFramework/Application/LFrameworkApp.cpp
  KWFramework/SkinEditor/SkinEditorWindows.cpp
  KWFramework/SkinEditor/LFontSelectionPanel.cpp
  KWFramework/SkinEditor/LRenameSkinDlg.cpp
  KWFramework/SkinEditor/LEditLookListDlg.cpp
  KWFramework/SkinEditor/LAddEditStringTableEntryDlg.cpp
  KWFramework/SkinEditor/LAddEditControlDlg.cpp
  KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.cpp
  KWFramework/SkinEditor/LControlEditStringPropertyPanel.cpp
  KWFramework/SkinEditor/LPartEditPanel.cpp
  KWFramework/SkinEditor/LNonClientListEditPanel.cpp)

# kw_unity_batches(<target> <root> <sources...>): the library is compiled in
# batches of sources, so the headers and templates they share are compiled
# once a batch, not once a file; the sources of KW_UNITY_ALONE (relative to
# <root>) are compiled alone.
function(kw_unity_batches target root)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  set(alone ${KW_UNITY_ALONE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(APPEND alone ${KW_UNITY_ALONE_OPTIMISED})
  endif()
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH rel ${root} ${source})
    if(rel IN_LIST alone)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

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
    kw_unity_batches(${name} ${PROJECT_SOURCE_DIR} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${KW_WARNINGS})
    if(KW_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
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
