# Installs a built tree into a fresh prefix and moves the prefix elsewhere, checks what it holds,
# then configures, builds and runs the consumer project in this folder (a program and a plug-in
# that carries the library) against that prefix alone. Fails at the first step that does.
#
#   cmake -D BUILD_DIR=<built tree> -D WORK_DIR=<scratch folder> -D GENERATOR=<generator>
#         -D CXX_COMPILER=<compiler> -D BINDIR=… -D LIBDIR=… -D INCLUDEDIR=… (the tree's install
#         folders) [-D BUILD_TYPE=…] [-D CXX_FLAGS=…] [-D LAUNCHER=<ccache>] -P InstallAndBuild.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required BUILD_DIR WORK_DIR GENERATOR CXX_COMPILER BINDIR LIBDIR INCLUDEDIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "InstallAndBuild.cmake needs -D ${required}=…")
  endif()
endforeach()

set(installed ${WORK_DIR}/installed)
set(prefix ${WORK_DIR}/moved/prefix)
set(consumer ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${installed} OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
# The package finds its files from where it lies, not from where it was installed.
file(MAKE_DIRECTORY ${WORK_DIR}/moved)
file(RENAME ${installed} ${prefix})

set(package ${LIBDIR}/cmake/CorvaneCore)
foreach(expected ${BINDIR}/corvane-hook ${BINDIR}/corvane-setup ${LIBDIR}/libCorvaneCore.a
        ${INCLUDEDIR}/corvane/Foundation/Json.h ${INCLUDEDIR}/corvane/Model/BridgeCodec.h
        ${package}/CorvaneCoreConfig.cmake ${package}/CorvaneCoreConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "the install has no ${expected}")
  endif()
endforeach()
# Only the two programs are installed: no test, benchmark or test host.
file(GLOB programs RELATIVE ${prefix}/${BINDIR} ${prefix}/${BINDIR}/*)
list(SORT programs)
if(NOT programs STREQUAL "corvane-hook;corvane-setup")
  message(FATAL_ERROR "the install's programs are \"${programs}\", not corvane-hook and corvane-setup")
endif()
file(GLOB_RECURSE sources RELATIVE ${prefix} ${prefix}/*.cpp)
if(sources)
  message(FATAL_ERROR "the install holds sources: ${sources}")
endif()
# toml++ is the core's own: no installed header reaches it, and its mend is not installed.
file(GLOB_RECURSE headers RELATIVE ${prefix} ${prefix}/${INCLUDEDIR}/*.h)
foreach(header IN LISTS headers)
  file(STRINGS ${prefix}/${header} tomlIncludes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](toml\\+\\+/|Installers/TomlParser\\.h)")
  if(tomlIncludes OR header MATCHES "/TomlParser\\.h$")
    message(FATAL_ERROR "the install holds ${header}, which reaches toml++: it is no API")
  endif()
endforeach()

set(options -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
            -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
if(DEFINED BUILD_TYPE)
  list(APPEND options -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(DEFINED CXX_FLAGS)
  list(APPEND options "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}"
       "-DCMAKE_SHARED_LINKER_FLAGS=${CXX_FLAGS}")
endif()
if(LAUNCHER)
  list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${consumer} ${options} OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
# The package came from the fresh prefix, not from an install elsewhere on the machine.
file(STRINGS ${consumer}/CMakeCache.txt found REGEX "^CorvaneCore_DIR:")
if(NOT found STREQUAL "CorvaneCore_DIR:PATH=${prefix}/${package}")
  message(FATAL_ERROR "the consumer found the package elsewhere: ${found}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${consumer} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${consumer}/corvane-consumer COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${consumer}/corvane-consumer-plugin-user COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE_RECURSE ${WORK_DIR})
