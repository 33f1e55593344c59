// Resource identifiers of the updater: the dialog, its controls, the icon and the
// publisher's key. Included by Varnel.rc and by the C++ code that creates the dialog or
// touches its controls, so it holds nothing but #defines (the resource compiler reads it
// too).
#pragma once

#define IDR_MAINFRAME 128     // the application icon: window icon and the dialog's picture
#define IDD_VARNEL_DIALOG 102 // the update dialog
// RCDATA: the slot for the publisher's public key (patch/PublisherKeySlot.h), built empty;
// updpack writes the key into the executable's copy of it.
#define IDR_PUBLISHER_KEY 200

// Controls of IDD_VARNEL_DIALOG. IDOK (1) is the update button, IDCANCEL (2) the close
// button; the icon and the fixed label carry no id of their own.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDC_GAME_TITLE 1000     // game title and the version this package installs
#define IDC_INSTALL_FOLDER 1001 // read-only edit: the game's installation folder
#define IDC_PROGRESS 1003       // progress bar: the whole update, 0 to 100
#define IDC_CURRENT_FILE 1004   // path of the file being written
#define IDC_FILE_PERCENT 1005   // progress within the file being written, "n%"
