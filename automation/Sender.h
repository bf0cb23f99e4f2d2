#pragma once
// The Ctrl-Z sender: one delivery of Ctrl+Z to the window of the selected row of Form1->ListView1.
// The send loop that repeats it lives in TForm1::Button1Click.

void SendCtrlZ();
