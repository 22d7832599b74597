#include "no_windows.cpp"
