#include "uMain.h"
#include "Survey.h"

using namespace vcl;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner, L"TForm1", L"Zedtap v0.0.0.1", 1394, 624) {
    ImageList1 = new TImageList(this);
    ListView1 = new TListView(this, this, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    ListView1->AddColumn(L"Executable", 630);
    ListView1->AddColumn(L"Title", 629);
    ListView1->AddColumn(L"Handle", 75);
    ListView1->AddColumn(L"PID", 50);
    ListView1->SetSortType(TSortType::stText);
    ListView1->SetSmallImages(ImageList1);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

void TForm1::Realign() {
    RECT client = ClientRect();
    ListView1->SetBounds(3, 3, client.right - 6, client.bottom - 6);
}

void TForm1::FormCreate(TObject*) { RefreshWindowList(); }
