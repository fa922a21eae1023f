// Temporary files.
//
// A temporary file lives in the folder named by $TMPDIR, or /tmp when that is
// unset or not UTF-8, under the name "<prefix><16 random hex digits>.<extension>".
// It is created new (O_CREAT | O_EXCL) with the mode 0600, so no other user can
// read it and no existing file is ever taken over.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/File.h"
#include "Tsl/String.h"

namespace Tsl::TempFile {

// The folder that receives temporary files.
TSL_API CUnicodeString GetFolder();

// Creates a new empty temporary file, closes it and returns its full name. The
// caller deletes it when done.
TSL_API CUnicodeString New(const CUnicodeString& prefix, const CUnicodeString& extension);

// Creates a new temporary file and leaves it open for reading and writing in
// `file` (which is closed first when open); returns its full name, which is
// also the file's name. A caller that wants no name left on disk deletes the
// name right away and keeps using the open file.
TSL_API CUnicodeString Open(CFile& file, const CUnicodeString& prefix, const CUnicodeString& extension);

// Removes the file's name; false when that fails (a missing file included).
// Never raises, so that destructors may call it.
TSL_API bool Delete(const CUnicodeString& name) noexcept;

} // namespace Tsl::TempFile
