/*
 * Validates an icon file in memory, picks the image closest in width to the requested one and has
 * the system build an icon from it.
 */
#include "Graphics.h"
#include <cstdlib>

namespace vcl {

HICON CreateIconFromFileImage(const BYTE* file, size_t size, int cx, int cy) {
    // The file's layout: a 6-byte directory, then one 16-byte entry per image.
    auto word = [file](size_t at) { return WORD(file[at] | file[at + 1] << 8); };
    auto dword = [&word](size_t at) { return DWORD(word(at) | DWORD(word(at + 2)) << 16); };
    if (!file || size < 6 || word(0) != 0 || word(2) != 1) return nullptr;
    const size_t count = word(4);
    if (count == 0 || 6 + 16 * count > size) return nullptr;
    // No entry has the index count, so it marks that nothing is chosen yet.
    size_t best = count;
    int bestDistance = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const int width = file[entry] ? file[entry] : 256;  // 0 stands for 256
        const DWORD bytes = dword(entry + 8), offset = dword(entry + 12);
        // Testing offset first keeps size - offset from wrapping around; one bad entry rejects the
        // whole file.
        if (bytes == 0 || offset > size || bytes > size - offset) return nullptr;
        const int distance = std::abs(width - cx);
        // A tie keeps the earlier entry: for cx 32, widths 16 and 48 are both 16 away.
        if (best == count || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    const size_t entry = 6 + 16 * best;
    return CreateIconFromResourceEx(const_cast<BYTE*>(file) + dword(entry + 12), dword(entry + 8), TRUE, 0x00030000,
                                    cx, cy, LR_DEFAULTCOLOR);
}

} // namespace vcl
