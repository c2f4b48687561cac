# ccache when present. juce_core bakes __DATE__/__TIME__ into one file, so without time_macros
# sloppiness every JUCE rebuild would miss.
find_program(KAVELLA_CCACHE ccache)
if(KAVELLA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};${KAVELLA_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()
