// A call into a higher layer, declared here with no include, as a lower layer's source could
// write it to get past the include path. The layer is chosen by ZEDTAP_CLIMB_<layer>.
#include <vector>

#if defined(ZEDTAP_CLIMB_vcl)
struct HWND__;
namespace vcl {
int WindowDpi(HWND__* window);
}
int Climb() { return vcl::WindowDpi(nullptr); }
#elif defined(ZEDTAP_CLIMB_automation)
void RefreshWindowList();
void Climb() { RefreshWindowList(); }
#elif defined(ZEDTAP_CLIMB_ui)
std::vector<int> ListColumnWidths(int clientWidth);
int Climb() { return int(ListColumnWidths(0).size()); }
#endif
