// The one name the automation layer takes from above: the shared main window, which
// ui/uMain.cpp defines. Its probes define it here, so that nothing else of ui/ can come along.
#include "Form1.h"

TForm1* Form1 = nullptr;
