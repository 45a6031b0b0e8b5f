# Precompiled headers, compiled once for each kind of target and reused by all targets of that kind.
# A compiled header only serves units built with the same position-independence and debug settings,
# so static libraries, executables and test programs have an owner each.
set(_pch_dir ${CMAKE_CURRENT_LIST_DIR})
set(_pch_qt Qt6::Core Qt6::Gui Qt6::Widgets quarvel_warnings)

# The headers are named in angle brackets through an include folder, never by absolute path, so that
# the compiled header of one clone or work tree is the same file as another's and ccache serves it
# (and then every unit compiled against it) to both.
add_library(quarvel_pch_lib STATIC ${_pch_dir}/QuarvelPch.cpp)
target_link_libraries(quarvel_pch_lib PRIVATE ${_pch_qt})
target_include_directories(quarvel_pch_lib PRIVATE ${_pch_dir})
target_precompile_headers(quarvel_pch_lib PRIVATE <QuarvelPch.h>)

add_executable(quarvel_pch_exe ${_pch_dir}/QuarvelPchMain.cpp)
target_link_libraries(quarvel_pch_exe PRIVATE ${_pch_qt})
target_include_directories(quarvel_pch_exe PRIVATE ${_pch_dir})
target_precompile_headers(quarvel_pch_exe PRIVATE <QuarvelPch.h>)

if(TARGET quarvel_testmain)
  add_executable(quarvel_pch_test ${_pch_dir}/QuarvelPchMain.cpp)
  find_package(GTest REQUIRED)
  # GoogleTest without QtTest: QtTest defines a build-folder macro that differs in every test folder.
  target_link_libraries(quarvel_pch_test PRIVATE GTest::gtest GTest::gmock ${_pch_qt})
  target_include_directories(quarvel_pch_test PRIVATE ${_pch_dir})
  target_precompile_headers(quarvel_pch_test PRIVATE <QuarvelPchTest.h>)
endif()
foreach(_owner quarvel_pch_lib quarvel_pch_exe quarvel_pch_test)
  if(TARGET ${_owner})
    set_target_properties(${_owner} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
  endif()
endforeach()

# Every C++ target of the listed folders takes the header of its kind.
function(_quarvel_pch_dir dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    if(_t MATCHES "^quarvel_pch_")
      continue()
    endif()
    get_target_property(_type ${_t} TYPE)
    # Only targets built on the widgets: a compiled header is refused by units that lack one of the
    # Qt modules it was made with (the simulator and the small tools use Qt Core alone).
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    list(FILTER _libs INCLUDE REGEX "^(Qt6::Widgets|quarvel_[a-z_]+)$")
    list(REMOVE_ITEM _libs quarvel_warnings)
    if(NOT _libs)
      continue()
    endif()
    if(_type STREQUAL "STATIC_LIBRARY" OR _type STREQUAL "OBJECT_LIBRARY")
      target_precompile_headers(${_t} REUSE_FROM quarvel_pch_lib)
    elseif(_type STREQUAL "EXECUTABLE")
      string(FIND "${dir}" "${CMAKE_SOURCE_DIR}/tests" _in_tests)
      if(_in_tests EQUAL 0 AND TARGET quarvel_pch_test)
        target_precompile_headers(${_t} REUSE_FROM quarvel_pch_test)
      else()
        target_precompile_headers(${_t} REUSE_FROM quarvel_pch_exe)
      endif()
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d ${_subdirs})
    _quarvel_pch_dir(${_d})
  endforeach()
endfunction()
_quarvel_pch_dir(${CMAKE_SOURCE_DIR})
