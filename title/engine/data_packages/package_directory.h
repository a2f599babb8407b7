// The key with which the package indexes' names are scrambled. One 8-bit constant is shared by
// every index the title's tools wrote; the directory learns it from the first index whose names
// read under one key alone and keeps it for the rest of the run.
#pragma once

// The run's key, or -1 while no index has decided it.
int package_directory_name_key();

// Forgets the run's key, so that the next index decides it again (a run of its own, such as a
// test's).
void package_directory_forget_name_key();
