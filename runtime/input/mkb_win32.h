// The Windows services of the mouse-and-keyboard capture (input_mkb_host_ops()).
#pragma once

bool mkb_in_front();
double mkb_now_ms();
void mkb_cursor_update(int want);
bool mkb_start_thread();
