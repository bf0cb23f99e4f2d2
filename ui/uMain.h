#pragma once
// The main window: a form description plus its three handlers.
#include "Forms.h"
#include "ComCtrls.h"
#include "ImgList.h"

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* Owner);

    vcl::TListView* ListView1;
    vcl::TImageList* ImageList1;

    void FormCreate(vcl::TObject* Sender);

protected:
    void Realign() override;
};

extern TForm1* Form1;
