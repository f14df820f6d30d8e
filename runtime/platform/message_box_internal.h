// Private to the platform folder: the host's own message box behind the portable one
// (message_box.cpp). Each host's message-box file defines it.
#pragma once

// Shows the box (text and title never null, buttons MESSAGE_BOX_OK or MESSAGE_BOX_YES_NO)
// and returns the answer; the box goes away with its Esc answer once
// message_box_cancelled() turns true.
int host_message_box(const char *text, const char *title, int buttons, bool system_modal);
// True when the program's cancel predicate asks for the open box to be taken away.
bool message_box_cancelled();
