# kx_windows_resources(TARGET DESCRIPTION): the program's icon, version information (from
# the project's version) and application manifest, compiled into the Windows executable.
# Does nothing on other systems.
set(KX_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/resources)

function(kx_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(KX_RC_NAME ${target})
  set(KX_RC_DESCRIPTION "${description}")
  set(version ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} 0 0)
  if(PROJECT_VERSION_PATCH)
    list(SET version 2 ${PROJECT_VERSION_PATCH})
  endif()
  list(JOIN version "," KX_RC_VERSION_COMMAS)
  list(JOIN version "." KX_RC_VERSION_DOTS)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  cmake_path(ABSOLUTE_PATH KX_RESOURCES_DIR NORMALIZE OUTPUT_VARIABLE resources)
  # windres takes the icon and the manifest by name from its include path, so no absolute
  # path of the build reaches the .rc text.
  set(KX_RC_ICON kximport.ico)
  set(KX_RC_MANIFEST ${target}.manifest)
  configure_file(${resources}/kximport.manifest.in ${dir}/${target}.manifest @ONLY)
  configure_file(${resources}/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${resources}/kximport.ico ${dir}/${target}.manifest)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY INCLUDE_DIRECTORIES
    ${resources} ${dir})
endfunction()
