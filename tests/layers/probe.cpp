// One include, compiled with the include path of one layer's own sources (see CMakeLists.txt).
#include ZEDTAP_PROBE_HEADER
