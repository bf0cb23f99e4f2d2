#pragma once
// The main window's list columns: Executable, Title, Handle and PID. Handle and PID are fixed at
// every dpi; Executable and Title share what they leave, Executable taking the odd pixel. A plain
// function of the list's client width, tested without windows; ListView1 applies it.
#include <vector>

inline constexpr int HandleColumnWidth = 75;
inline constexpr int PidColumnWidth = 50;

std::vector<int> ListColumnWidths(int listClientWidth);
