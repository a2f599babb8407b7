// The host-lock seam of the guest critical sections: a recursive host lock per guest lock
// (critical_section_win32.cpp: a critical section; critical_section_posix.cpp: the standard
// library's recursive mutex).
#pragma once

struct CsHostLock;

CsHostLock* cs_host_lock_create();
void cs_host_lock_destroy(CsHostLock* lock);
void cs_host_enter(CsHostLock* lock);
bool cs_host_try_enter(CsHostLock* lock);
void cs_host_leave(CsHostLock* lock);
