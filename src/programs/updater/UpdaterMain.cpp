// The updater's entry point: the framework runs the one application object.
#include "app/TheApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    return AfxWinMain(theApp, commandLine);
}
