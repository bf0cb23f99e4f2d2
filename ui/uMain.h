/*
 * The constructor builds the controls and wires the handlers: creation fills the list, selecting a
 * row enables the button, and a click sends to that row.
 */
#pragma once
// The main window: a form description plus its three handlers.
#include "Forms.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "Spin.h"
#include "StdCtrls.h"

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* Owner);

    vcl::TPanel* Panel1;
    vcl::TPanel* Panel2;
    vcl::TPanel* Panel3;
    vcl::TListView* ListView1;
    vcl::TButton* Button1;
    vcl::TImageList* ImageList1;
    vcl::TPanel* Panel4;
    vcl::TSpinEdit* SpinEdit1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;

    void FormCreate(vcl::TObject* Sender);
    void ListView1SelectItem(vcl::TObject* Sender, vcl::TListItem* Item, bool Selected);
    // Ignored while an earlier click's run is still going; the run ends early at the first stop
    // the sender reports.
    void Button1Click(vcl::TObject* Sender);
};

// The survey fills the list through this pointer, so it must be set before FormCreate runs.
extern TForm1* Form1;
