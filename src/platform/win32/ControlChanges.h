// Control changes that a thread other than the dialog's made (see Windows.cpp).
#pragma once

// Makes sure the dialog's thread is asked for the changes still waiting, so that they
// take effect with the next message it takes. Called when such a thread ends.
void PostPendingControlChanges();
