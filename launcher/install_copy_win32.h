// The new copy of an install: the free space it needs, its files copied from the source, and
// their flush to the disk before the copy may take the installed one's place. Windows only.
#pragma once

#include "launcher/install_job.h"
#include "launcher/install_stage_win32.h"

namespace installer {

// Free space check: the bytes available to the caller on the volume of the new copy (beside the
// installed one, which stays until the new one is whole) must reach total + 64 MiB; the message of
// a reinstall says so. True (and no message) when the query fails.
bool enough_space(InstallJob* job, const Stage& st);

// Copies one entry into the new copy. False with status and message on failure.
bool copy_entry(InstallJob* job, const InstallFileEntry* entry, const Stage& st,
                const wchar_t* new_copy_dir);

// The list of the new copy's files and their sizes (program/install_aside.h), written into the copy
// once every file is copied and flushed at once: the copy counts as whole only with it. False with
// status and message on failure.
bool copy_list_write(InstallJob* job, const Stage& st, const wchar_t* new_copy_dir);

// The new copy's files on the disk before it takes the installed copy's place, so that not even a
// power cut afterwards leaves a game folder whose files were never written. Done once all are
// copied, while the system has been writing them out meanwhile.
bool copy_flush(InstallJob* job, const Stage& st, const wchar_t* new_copy_dir);

}  // namespace installer
