# Run by the install (install(SCRIPT)) twice: first, before any file is put in
# place (GV_LIST_STEP begin), and last (end). It writes the prefix's own list of
# what the install put there, GV_LIST_FILE below the prefix, which the remove
# script beside it reads: a list in the build folder is written again by every
# install of that build, the package's included, and would then name another
# tree. The list holds the files, then the folders the install made (ending in
# "/", deepest first, "/" for the prefix itself), so that a removal leaves no
# empty folder of ours and never one that was there before, such as /usr/local/bin.
#   GV_LIST_OWN      the game's own folders below the prefix: every folder in them is ours
#   GV_LIST_SHARED   folders the install puts files in that other programs may share
#   GV_LIST_ICONS    the icon stage, whose folders go below GV_LIST_ICONS_TO
# A folder counts as made when it was missing before the install, or when an
# earlier install's list in this prefix named it; the files that list named and
# this install did not put are kept in the list while they stand.
# The install script runs under the oldest policies; this one reads lists with IN_LIST.
cmake_policy(VERSION 3.20)
set(gv_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(gv_list "${gv_root}/${GV_LIST_FILE}")

if(GV_LIST_STEP STREQUAL "begin")
  set(gv_shared ${GV_LIST_SHARED} ${GV_LIST_OWN})
  file(GLOB_RECURSE gv_icons LIST_DIRECTORIES true RELATIVE "${GV_LIST_ICONS}" "${GV_LIST_ICONS}/*")
  foreach(icon IN LISTS gv_icons)
    if(IS_DIRECTORY "${GV_LIST_ICONS}/${icon}")
      list(APPEND gv_shared "${GV_LIST_ICONS_TO}/${icon}")
    endif()
  endforeach()
  set(gv_made "")
  foreach(dir IN LISTS gv_shared)
    while(TRUE)
      if(NOT IS_DIRECTORY "${gv_root}/${dir}")
        list(APPEND gv_made "${dir}/")
      endif()
      if(dir STREQUAL "")
        break()
      endif()
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  set(gv_earlier_files "")
  if(EXISTS "${gv_list}")
    file(STRINGS "${gv_list}" gv_earlier)
    foreach(entry IN LISTS gv_earlier)
      if(entry MATCHES "^#")
      elseif(entry STREQUAL "/")
        list(APPEND gv_made "/")
      elseif(entry MATCHES "/$")
        list(APPEND gv_made "${entry}")
      else()
        list(APPEND gv_earlier_files "${entry}")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES gv_made)
  return()
endif()

# The end: this install's files, relative to the prefix, the list among them
# (the manifest names them without DESTDIR).
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${GV_LIST_FILE}")
set(gv_files "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(RELATIVE_PATH rel "${CMAKE_INSTALL_PREFIX}" "${file}")
  list(APPEND gv_files "${rel}")
endforeach()
foreach(rel IN LISTS gv_earlier_files)
  if(EXISTS "${gv_root}/${rel}" OR IS_SYMLINK "${gv_root}/${rel}")
    list(APPEND gv_files "${rel}")
  endif()
endforeach()
list(REMOVE_DUPLICATES gv_files)
list(SORT gv_files)

set(gv_folders "")
foreach(rel IN LISTS gv_files)
  get_filename_component(dir "${rel}" DIRECTORY)
  while(NOT dir STREQUAL "")
    set(ours FALSE)
    foreach(own IN LISTS GV_LIST_OWN)
      string(FIND "${dir}/" "${own}/" at)
      if(at EQUAL 0)
        set(ours TRUE)
      endif()
    endforeach()
    if(ours OR "${dir}/" IN_LIST gv_made)
      list(APPEND gv_folders "${dir}/")
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES gv_folders)
list(SORT gv_folders)
list(REVERSE gv_folders)
if("/" IN_LIST gv_made)
  list(APPEND gv_folders "/")
endif()

string(JOIN "\n" gv_text
  "# What `cmake --install` put into this prefix: the files, then the folders it made"
  "# (ending in /, deepest first; / is the prefix). remove.sh beside it removes them."
  ${gv_files} ${gv_folders})
file(WRITE "${gv_list}" "${gv_text}\n")
