# The private home of a test, benchmark or fuzz process; included by each, as each may be built alone.
include_guard(GLOBAL)
add_library(rw_privatehome STATIC ${CMAKE_CURRENT_LIST_DIR}/privatehome.cpp ${CMAKE_CURRENT_LIST_DIR}/privatehome.h)
target_include_directories(rw_privatehome PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rw_privatehome PUBLIC Qt6::Core)
