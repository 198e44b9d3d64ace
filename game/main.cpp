// Entry point of the game: WinMain does everything; arguments are ignored.
#include "framework/app.h"

int main(int, char**) { return WinMain(); }
