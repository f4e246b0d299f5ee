// archive.dat: the archives to register. A text file found through the platform's file path,
// first in "data", then in "csv". Fields are separated by ","; field n is one set of archives, a
// "|"-separated list of names; CR, LF, spaces and tabs inside a field are ignored.
#pragma once

// Registers the path "data", then every archive of field n: the name goes to
// KuvSystemPathSet and name + ".pac" is opened once through the platform. Problems show the
// system's box ("ArchiveData Fail", "ArchiveData Memory Allocate", "ArchiveData Read Fail",
// title "error") and the program goes on. 1 when field n was processed, else 0.
int AdvArchiveMount(int n);
