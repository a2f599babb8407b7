// The host-lock seam of the guest critical sections: a recursive host lock per guest lock and a
// reader/writer lock over the table (critical_section_win32.cpp: a critical section and a slim
// reader/writer lock; critical_section_posix.cpp: the standard library's).
#pragma once

struct CsHostLock;

CsHostLock* cs_host_lock_create();
void cs_host_lock_destroy(CsHostLock* lock);
void cs_host_enter(CsHostLock* lock);
bool cs_host_try_enter(CsHostLock* lock);
void cs_host_leave(CsHostLock* lock);

void cs_table_lock_shared();
void cs_table_unlock_shared();
void cs_table_lock_exclusive();
void cs_table_unlock_exclusive();
