# Each layer sees only itself and the layers below it: a layer's include directory holds a
# link to its own folder only, and a target gets the directories of what it links, so
# "#include "ui/..."" from a core file does not build.
function(voltarc_layer_dir layer out_var)
  set(dir ${CMAKE_BINARY_DIR}/layers/${layer})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${dir}/${folder})
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

voltarc_layer_dir(core VOLTARC_CORE_INCLUDE core)
voltarc_layer_dir(platform VOLTARC_PLATFORM_INCLUDE platform)
voltarc_layer_dir(ui VOLTARC_UI_INCLUDE ui)
voltarc_layer_dir(cli VOLTARC_CLI_INCLUDE cli)

# One static library per domain folder, built from every source in it, so a
# domain can grow by adding files without touching the build. LAYER picks the include
# directory (core by default).
function(voltarc_domain_library name folder)
  cmake_parse_arguments(ARG "" "LAYER" "DEPS" ${ARGN})
  if(NOT ARG_LAYER)
    set(ARG_LAYER ${VOLTARC_CORE_INCLUDE})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ARG_LAYER})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_LAYER})
    set(scope INTERFACE)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VOLTARC_CORE_TARGETS ${name})
endfunction()

# One GoogleTest executable per test folder. Its tests carry the label LABEL (core by
# default): ctest -L core, -L cli, -L ui, -L hardware.
function(voltarc_gtest name folder)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL core)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE VOLTARC_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${ARG_LABEL})
endfunction()
