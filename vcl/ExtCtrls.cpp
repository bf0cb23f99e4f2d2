#include "ExtCtrls.h"

namespace vcl {

static const wchar_t kPanelClass[] = L"TPanel";

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    // Redrawn whole on every size change: the bevel runs along the edges.
    RegisterOwnClass(kPanelClass, CS_HREDRAW | CS_VREDRAW, GetSysColorBrush(COLOR_BTNFACE));
    CreateOwnWindow(kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, 0);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    if (bevel == bevelOuter_) return;
    bevelOuter_ = bevel;
    InvalidateRect(Handle(), nullptr, TRUE);
    Realign();
}

layout::TRect TPanel::AlignArea() const {
    RECT r = ClientRect();
    return layout::PanelClientRect(r.right, r.bottom, BevelWidth());
}

void TPanel::Paint(HDC dc) {
    if (bevelOuter_ == TBevelCut::bvNone) return;
    RECT r = ClientRect();
    // The classic panel's 1-pixel bevel is highlight and shadow; of DrawEdge's edges,
    // BDR_RAISEDINNER and BDR_SUNKENOUTER are the ones drawn in exactly those two colours.
    DrawEdge(dc, &r, bevelOuter_ == TBevelCut::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        Paint(dc);
        EndPaint(Handle(), &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Themed children draw their parent's background through this.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r = ClientRect();
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        Paint(dc);
        return 0;
    }
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

} // namespace vcl
