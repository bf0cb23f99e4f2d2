#include "uMain.h"
#include "ListColumns.h"
#include "Run.h"
#include "Survey.h"

using namespace vcl;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner, L"TForm1", L"Zedtap v0.0.0.1", 1394, 624) {
    LoadIconFromResource(L"WINDOWICON");
    // Shown for the sender's hand-back (HandBack in automation/Sender.cpp), which brings forward
    // the application window once another program has the foreground, and only a visible one.
    Application->ShowHandle();

    Panel1 = new TPanel(this, this);
    Panel1->SetAlign(alClient);
    Panel1->SetBevelOuter(TBevelCut::bvNone);

    Panel2 = new TPanel(this, Panel1);
    Panel2->SetAlign(alBottom);
    Panel2->SetAlignWithMargins(true);
    Panel2->SetDesignHeight(66);

    Button1 = new TButton(this, Panel2);
    Button1->SetAlign(alClient);
    Button1->SetAlignWithMargins(true);
    Button1->SetCaption(L"Send CTRL-Z to selected");
    Button1->SetEnabled(false);
    Button1->SetTabStop(false);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    Panel4 = new TPanel(this, Panel2);
    Panel4->SetAlign(alRight);
    Panel4->SetDesignWidth(115);
    Panel4->SetBevelOuter(TBevelCut::bvNone);

    Label1 = new TLabel(this, Panel4);
    Label1->SetAlign(alTop);
    Label1->SetAlignWithMargins(true);
    Label1->SetDesignHeight(13);
    Label1->SetCaption(L"Number of loops:");
    Label1->SetAlignment(TAlignment::taCenter);

    SpinEdit1 = new TSpinEdit(this, Panel4);
    SpinEdit1->SetAlign(alTop);
    SpinEdit1->SetAlignWithMargins(true);
    SpinEdit1->SetDesignHeight(22);
    SpinEdit1->SetMinValue(1);
    SpinEdit1->SetMaxValue(99);
    SpinEdit1->SetMaxLength(2);
    SpinEdit1->SetValue(1);
    SpinEdit1->SetTabStop(false);

    Label2 = new TLabel(this, Panel4);
    Label2->SetAlign(alBottom);
    Label2->SetAlignWithMargins(true);
    Label2->SetDesignHeight(13);
    Label2->SetCaption(L"(limited from 1 to 99)");
    Label2->SetAlignment(TAlignment::taCenter);

    Panel3 = new TPanel(this, Panel1);
    Panel3->SetAlign(alClient);
    Panel3->SetBevelOuter(TBevelCut::bvNone);

    ImageList1 = new TImageList(this);

    ListView1 = new TListView(this, Panel3);
    ListView1->SetAlign(alClient);
    ListView1->SetAlignWithMargins(true);
    ListView1->SetRowSelect(true);
    ListView1->SetGridLines(true);
    ListView1->SetFlatScrollBars(true);
    ListView1->SetDoubleBuffered(true);
    ListView1->SetShowHint(true);
    ListView1->SetTabStop(false);
    ListView1->SetSmallImages(ImageList1);
    ListView1->SetSortType(TSortType::stText);
    ListView1->AddColumn(L"Executable", 0);
    ListView1->AddColumn(L"Title", 0);
    ListView1->AddColumn(L"Handle", HandleColumnWidth);
    ListView1->AddColumn(L"PID", PidColumnWidth);
    ListView1->SetColumnWidthRule(ListColumnWidths);
    ListView1->OnSelectItem = [this](TObject* Sender, TListItem* Item, bool Selected) {
        ListView1SelectItem(Sender, Item, Selected);
    };

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

void TForm1::FormCreate(TObject*) { RefreshWindowList(); }

void TForm1::ListView1SelectItem(TObject*, TListItem*, bool Selected) { Button1->SetEnabled(Selected); }

void TForm1::Button1Click(TObject*) {
    SendRun run(*this);
    if (!run.Started()) return;
    // Read once; exactly `count` deliveries, none for zero or less, unless one cannot be made.
    const int count = SpinEdit1->Value();
    for (int i = 0; i < count; ++i)
        if (!run.Deliver()) break;
    run.Report(count);
}
