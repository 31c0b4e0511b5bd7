# A TCP relay that can hang or hold back answers, for a mail server that stops answering or is
# slow; the tests and the benchmarks both use it.
include_guard(GLOBAL)
add_library(rw_tcprelay STATIC ${CMAKE_CURRENT_LIST_DIR}/tcprelay.cpp ${CMAKE_CURRENT_LIST_DIR}/tcprelay.h)
target_include_directories(rw_tcprelay PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rw_tcprelay PUBLIC Qt6::Network)
