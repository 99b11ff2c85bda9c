# Compiles the files of src/platform/windows that need no Qt with Debian's
# mingw-w64 (Debian has no Qt for Windows), with our warnings as errors, and
# links them with CallsEveryFunction.cpp into a Windows program that is never
# run. LineServer.cpp and TerminationSignals.cpp implement QObject classes
# and stay out.
#   cmake -DCOMPILER=... -DSOURCE_DIR=<repository> -DWORK_DIR=... -P compile.cmake
if(NOT COMPILER)
  message(FATAL_ERROR "no mingw-w64 C++ compiler: install g++-mingw-w64-x86-64-posix (scripts/setup build)")
endif()
set(needs_qt LineServer.cpp TerminationSignals.cpp)
file(GLOB sources RELATIVE ${SOURCE_DIR}/src/platform/windows ${SOURCE_DIR}/src/platform/windows/*.cpp)
list(REMOVE_ITEM sources ${needs_qt})
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no file of src/platform/windows to compile")
endif()
set(flags -std=c++20 -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wpedantic -Werror
          -I${SOURCE_DIR}/src)
file(MAKE_DIRECTORY ${WORK_DIR})
list(TRANSFORM sources PREPEND ${SOURCE_DIR}/src/platform/windows/)
list(APPEND sources ${SOURCE_DIR}/tests/platform/windows/CallsEveryFunction.cpp)
set(objects)
foreach(path IN LISTS sources)
  get_filename_component(name ${path} NAME_WE)
  execute_process(COMMAND ${COMPILER} ${flags} -c ${path} -o ${WORK_DIR}/${name}.obj
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${path} does not compile for Windows:\n${errors}")
  endif()
  list(APPEND objects ${WORK_DIR}/${name}.obj)
  message(STATUS "compiled ${name}.cpp")
endforeach()
execute_process(COMMAND ${COMPILER} ${objects} -o ${WORK_DIR}/calls-every-function.exe
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Windows files do not link against platform/'s headers:\n${errors}")
endif()
message(STATUS "linked ${count} file(s) of src/platform/windows into a Windows program")
