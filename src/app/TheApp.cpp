/*
 * Defines the single application object that TheApp.h declares.
 */
#include "app/TheApp.h"

CVarnelApp theApp;
