#include "uMain.h"
#include "ListColumns.h"
#include "Report.h"
#include "Sender.h"
#include "Survey.h"

using namespace vcl;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner, L"TForm1", L"Zedtap v0.0.0.1", 1394, 624) {
    LoadIconFromResource(L"WINDOWICON");
    // The sender's hand-back shows ActiveFormHandle, which is the application window once another
    // program has the foreground, and goes on only when that window was visible: hidden, the
    // first hand-back of a click would stop there and leave the target in front.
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
    // The run lets messages sent to our windows through (the system would call the program hung
    // otherwise): a click sent by another program then starts no second run, and a close waits
    // for the run's end, as they did when the run took nothing from the queue.
    static bool running = false;
    if (running) return;
    struct Run {
        TForm1& form;
        explicit Run(TForm1& f) : form(f) {
            running = true;
            form.HoldClose(true);
        }
        ~Run() {
            running = false;
            form.HoldClose(false);
        }
    } run(*this);
    NoteQueueLook();
    // Read once; exactly `count` deliveries, none for zero or less, unless one cannot be made.
    const int count = SpinEdit1->Value();
    int delivered = 0;
    SendResult result;
    for (int i = 0; i < count && result.stop == SendStop::None; ++i) {
        result = SendCtrlZ();
        delivered += result.delivered ? 1 : 0;
    }
    // Clicks made while the loop ran would each start another run, or close the report.
    Application->DiscardInput();
    if (delivered < count) ReportShortRun(delivered, count, result);
}
