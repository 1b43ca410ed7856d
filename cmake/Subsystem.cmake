# gv_add_library(<target> <folder> [DEPS <libs...>])
# A static library of every .cpp below <folder>. Headers are included as
# "platform/os/Ini.h", "engine/Renderer.h" ... relative to src/.
set(GV_ALL_LIBS "" CACHE INTERNAL "")

# gv_unity_build(<target>)
# Sixteen files to a unit where GV_UNITY_BUILD says so.
function(gv_unity_build target)
  if(GV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()
function(gv_add_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT srcs)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  else()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    gv_unity_build(${target})
  endif()
  # The platform libraries, then the game's subsystems, lowest first: one of
  # them links only our libraries below it, besides outside ones (SDL2, PNG ...),
  # so no platform library links a subsystem. The tools' libraries, in neither
  # list, are not checked.
  list(TRANSFORM GV_SUBSYSTEMS PREPEND "gv_" OUTPUT_VARIABLE subsystems)
  set(ranked ${GV_PLATFORM_LIBS} ${subsystems})
  list(FIND ranked "${target}" own_rank)
  foreach(dep ${ARG_DEPS})
    list(FIND ranked "${dep}" rank)
    if(own_rank GREATER_EQUAL 0 AND dep MATCHES "^gv_"
       AND (rank LESS 0 OR rank GREATER_EQUAL own_rank))
      message(FATAL_ERROR "${target} links ${dep}, which is not below it in "
                          "GV_PLATFORM_LIBS and GV_SUBSYSTEMS")
    endif()
  endforeach()
  set(GV_ALL_LIBS ${GV_ALL_LIBS} ${target} CACHE INTERNAL "")
endfunction()
