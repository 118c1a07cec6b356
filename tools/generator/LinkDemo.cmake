# Links every text file of the source demo folder into the build's demo folder, one symbolic link per
# file, so that the generator's files sit in the same folders and an edit made through the build's
# folder lands in the file a game maker commits. Run at every build: a link missing or aimed elsewhere
# is made again, and a link to a file the source no longer holds is removed. A real file in the build
# folder (the generator's) is left as it is.
# Usage: cmake -DSOURCE=<source demo folder> -DTARGET=<build demo folder> -P LinkDemo.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE OR NOT TARGET)
  message(FATAL_ERROR "LinkDemo.cmake: SOURCE and TARGET must be given")
endif()
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "${SOURCE}: no demo folder")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(file IN LISTS files)
  set(link "${TARGET}/${file}")
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" aimed_at)
    if(aimed_at STREQUAL "${SOURCE}/${file}")
      continue()
    endif()
    file(REMOVE "${link}")
  elseif(EXISTS "${link}")
    continue()
  endif()
  get_filename_component(folder "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(CREATE_LINK "${SOURCE}/${file}" "${link}" SYMBOLIC)
endforeach()

# Links into the source demo whose file is gone: only those are ours to remove.
file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${TARGET}" "${TARGET}/*")
foreach(file IN LISTS present)
  set(link "${TARGET}/${file}")
  if(NOT IS_SYMLINK "${link}" OR "${file}" IN_LIST files)
    continue()
  endif()
  file(READ_SYMLINK "${link}" aimed_at)
  string(FIND "${aimed_at}" "${SOURCE}/" at)
  if(at EQUAL 0)
    file(REMOVE "${link}")
  endif()
endforeach()
