#include "ListColumns.h"
#include <algorithm>

std::vector<int> ListColumnWidths(int listClientWidth) {
    // Narrower than the fixed columns: the shared ones get nothing and the list scrolls sideways.
    const int shared = std::max(0, listClientWidth - HandleColumnWidth - PidColumnWidth);
    return {shared - shared / 2, shared / 2, HandleColumnWidth, PidColumnWidth};
}
