# `cmake --install <build> --prefix P` installs the engine as a CMake package:
#   P/lib/libquorvo_engine.a                       the engine (exported as Quorvo::engine)
#   P/include/quorvo/<module>/*.h                  its headers, included as "engine/EngineCore.h"
#   P/lib/cmake/QuorvoEngine/                      QuorvoEngineConfig.cmake and the targets
#   P/share/QuorvoEngine/data/                     the files the engine reads at run time
#   P/bin/quorvo-viewer                            the model viewer
# The built-in shaders are compiled into the library; the data folder holds the window icon and
# the overlay font. A program finds it as QuorvoEngine_DATA_DIR after find_package(QuorvoEngine).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuorvoEngine)
set(QUORVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quorvo)
set(QUORVO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/QuorvoEngine/data)

# The warning flags are a private link item of the static engine, so the export names them too
# (as Quorvo::warnings, which a program never has to link).
set_target_properties(quorvo_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(quorvo_warnings PROPERTIES EXPORT_NAME warnings)
install(TARGETS quorvo_engine quorvo_warnings
    EXPORT QuorvoEngineTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/
    DESTINATION ${QUORVO_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
install(EXPORT QuorvoEngineTargets
    NAMESPACE Quorvo::
    DESTINATION ${QUORVO_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuorvoEngineConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/QuorvoEngineConfig.cmake
    INSTALL_DESTINATION ${QUORVO_INSTALL_CMAKEDIR}
    PATH_VARS QUORVO_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuorvoEngineConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/QuorvoEngineConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/QuorvoEngineConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/QuorvoBulletTarget.cmake
    DESTINATION ${QUORVO_INSTALL_CMAKEDIR})

# Run-time data, from the data set the build bakes.
install(FILES ${CMAKE_BINARY_DIR}/data/Textures/icon.png DESTINATION ${QUORVO_INSTALL_DATADIR}/Textures)
install(FILES ${CMAKE_BINARY_DIR}/data/Fonts/consolas.fnt ${CMAKE_BINARY_DIR}/data/Fonts/consolas.png
    DESTINATION ${QUORVO_INSTALL_DATADIR}/Fonts)

install(TARGETS quorvo-viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
