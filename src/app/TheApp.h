// The program's one application object. Only the updater's entry point refers to it, so
// test programs, which make their own CVarnelApp, do not link it in.
#pragma once

#include "app/VarnelApp.h"

extern CVarnelApp theApp;
