# The test tools in plain C++17 without Qt, which also build on their own.
include_guard(GLOBAL)

function(jorvel_plain_cxx target)
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 17
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    AUTOMOC OFF
    AUTOUIC OFF
    AUTORCC OFF
  )
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
